#pragma once

#include "model/Folder.h"

#include <QAbstractItemModel>
#include <QColor>
#include <memory>
#include <optional>
#include <vector>

class Session;

// The rows of the folder column. With iCloud accounts: the unified inbox, the unified
// newsletter folder (when some account has one), then one section per account (Tuta first),
// each with its main folders, a "Meer" group of the rest and an error caption. Without: the
// Tuta folders flat. A change of counters updates the badges in place; a change of folders,
// accounts or errors rebuilds.
class SidebarModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum class RowKind { folder, section, more, error };
    enum Role { KindRole = Qt::UserRole + 1, BadgeRole, SymbolRole, ColorRole, KeyRole };

    SidebarModel(Session &session, QObject *parent = nullptr);
    ~SidebarModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    std::optional<Folder> folder(const QModelIndex &index) const;
    QModelIndex indexOf(const Folder &folder) const;
    // Every section and "Meer" row, for restoring their expansion.
    QModelIndexList groups() const;

    // The stored key sets of collapsed sections and open "Meer" groups.
    const QString &folded() const { return m_folded; }
    const QString &moreOpen() const { return m_moreOpen; }
    void setExpanded(const QModelIndex &index, bool expanded);
    bool isExpanded(const QModelIndex &index) const;

    void rebuild();

signals:
    // After a rebuild: the view restores expansion and highlight.
    void rebuilt();

private:
    struct Node;

    void countersChanged();
    void emitBadges(Node &node);
    qint64 badge(const Node &node) const;
    void addFolders(Node &parent, const QString &key, const QList<Folder> &folders);
    Node *node(const QModelIndex &index) const;

    Session &m_session;
    std::unique_ptr<Node> m_root;
    QString m_folded;
    QString m_moreOpen;
};
