/*
 * Holds the palette's rows for the list view and its delegate. `setCommands` swaps the whole list,
 * `data` serves the fields under their roles, and `row` finds a command again by id, for instance
 * after a reset.
 */
#include "ui/palette/PaletteListModel.h"

#include "ui/Icons.h"

#include <algorithm>

int PaletteListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a row has no children, so a valid parent yields 0.
    return parent.isValid() ? 0 : int(m_commands.size());
}

QVariant PaletteListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_commands.size())
        return {};
    const PaletteCommand &command = m_commands.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return command.title;
    case Qt::DecorationRole:
        return Icons::symbol(command.icon);
    case subtitleRole:
        // An invalid QVariant stands for no subtitle; the delegate tests isValid() to decide on a
        // second line.
        return command.subtitle ? QVariant(*command.subtitle) : QVariant();
    case shortcutRole:
        return command.shortcut ? QVariant(*command.shortcut) : QVariant();
    case idRole:
        return command.id;
    default:
        return {};
    }
}

namespace {

// `run` is left out because std::function values cannot be compared. Equal rows may thus hold
// different closures, which is why setCommands stores the new list in either case.
bool sameRow(const PaletteCommand &a, const PaletteCommand &b)
{
    return a.id == b.id && a.title == b.title && a.subtitle == b.subtitle && a.icon == b.icon && a.shortcut == b.shortcut;
}

} // namespace

void PaletteListModel::setCommands(QList<PaletteCommand> commands)
{
    // Rows that look the same take the new actions without a reset, so the view keeps its place.
    if (std::equal(commands.cbegin(), commands.cend(), m_commands.cbegin(), m_commands.cend(), sameRow)) {
        m_commands = std::move(commands);
        return;
    }
    beginResetModel();
    m_commands = std::move(commands);
    endResetModel();
}

int PaletteListModel::row(const QString &id) const
{
    for (qsizetype i = 0; i < m_commands.size(); ++i)
        if (m_commands.at(i).id == id)
            return int(i);
    return -1;
}
