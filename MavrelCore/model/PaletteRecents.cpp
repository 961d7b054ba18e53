#include "model/PaletteRecents.h"

PaletteRecents::PaletteRecents(const QString &stored)
    : ids(stored.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
{
}

QString PaletteRecents::stored() const
{
    return ids.join(QLatin1Char('\n'));
}

void PaletteRecents::used(const QString &id)
{
    ids.removeAll(id);
    ids.prepend(id);
    while (ids.size() > limit)
        ids.removeLast();
}

std::optional<qsizetype> PaletteRecents::rank(const QString &id) const
{
    const qsizetype index = ids.indexOf(id);
    if (index < 0)
        return std::nullopt;
    return index;
}
