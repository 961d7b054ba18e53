#pragma once

#include "ui/palette/PaletteCommand.h"

#include <QAbstractListModel>
#include <QList>

// The commands shown in the palette, one row each.
class PaletteListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { subtitleRole = Qt::UserRole + 1, shortcutRole, idRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Replaces every row; the view is reset only when what it shows changes.
    void setCommands(QList<PaletteCommand> commands);
    const QList<PaletteCommand> &commands() const { return m_commands; }
    // The row of the command with this id, -1 when none is shown.
    int row(const QString &id) const;

private:
    QList<PaletteCommand> m_commands;
};
