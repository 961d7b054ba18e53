#include "ui/AccountColor.h"

#include "ui/NamedColors.h"

#include <array>

QColor accountColor(const QString &key, const QStringList &among)
{
    if (key == QLatin1String("tuta"))
        return NamedColors::indigo();
    static const std::array<QColor, 6> palette{NamedColors::teal(), NamedColors::orange(), NamedColors::green(),
                                               NamedColors::brown(), NamedColors::mint(), NamedColors::cyan()};
    qsizetype position = 0;
    for (qsizetype i = 0; i < among.size(); ++i) {
        if (among.at(i).toLower() == key) {
            position = i;
            break;
        }
    }
    return palette.at(size_t(position % qsizetype(palette.size())));
}
