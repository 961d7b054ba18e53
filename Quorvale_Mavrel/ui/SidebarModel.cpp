#include "ui/SidebarModel.h"

#include "session/Session.h"
#include "platform/Settings.h"
#include "ui/AccountColor.h"
#include "ui/FolderSymbol.h"
#include "ui/StringSet.h"

namespace {

const QString foldedKey = QStringLiteral("sidebarFolded");
const QString moreOpenKey = QStringLiteral("sidebarMoreOpen");

bool countsOnItsOwnRow(const Folder &folder)
{
    return folder.kind != Folder::Kind::sent && folder.kind != Folder::Kind::trash && folder.kind != Folder::Kind::draft;
}

bool countsInMore(const Folder &folder)
{
    return countsOnItsOwnRow(folder) && folder.kind != Folder::Kind::spam;
}

} // namespace

struct SidebarModel::Node {
    RowKind kind = RowKind::folder;
    QString key;   // the account of a section, "Meer" group or folder
    QString title;
    QString symbol; // of a unified row; the others take their folder's
    std::optional<Folder> folder;
    std::optional<QColor> color;
    Node *parent = nullptr;
    int row = 0;
    mutable qint64 shownBadge = 0; // the badge last handed out, so a counter change touches only its rows
    std::vector<std::unique_ptr<Node>> children;

    Node &add(std::unique_ptr<Node> child)
    {
        child->parent = this;
        child->row = int(children.size());
        children.push_back(std::move(child));
        return *children.back();
    }
};

SidebarModel::SidebarModel(Session &session, QObject *parent)
    : QAbstractItemModel(parent), m_session(session), m_root(std::make_unique<Node>())
{
    m_folded = m_session.settings().text(foldedKey).value_or(QString());
    m_moreOpen = m_session.settings().text(moreOpenKey).value_or(QString());
    for (auto signal : {&Session::foldersChanged, &Session::icloudAccountsChanged, &Session::icloudFoldersChanged,
                        &Session::icloudErrorsChanged})
        connect(&m_session, signal, this, &SidebarModel::rebuild);
    connect(&m_session, &Session::unreadChanged, this, &SidebarModel::countersChanged);
    connect(&m_session, &Session::icloudUnreadChanged, this, &SidebarModel::countersChanged);
    rebuild();
}

SidebarModel::~SidebarModel() = default;

void SidebarModel::addFolders(Node &parent, const QString &key, const QList<Folder> &folders)
{
    auto folderNode = [&key](const Folder &folder) {
        auto node = std::make_unique<Node>();
        node->kind = RowKind::folder;
        node->key = key;
        node->title = folder.displayName();
        node->folder = folder;
        return node;
    };
    for (const Folder &folder : folders)
        if (folder.isMain())
            parent.add(folderNode(folder));
    if (std::all_of(folders.cbegin(), folders.cend(), [](const Folder &folder) { return folder.isMain(); }))
        return;
    auto more = std::make_unique<Node>();
    more->kind = RowKind::more;
    more->key = key;
    more->title = QStringLiteral("Meer");
    Node &group = parent.add(std::move(more));
    for (const Folder &folder : folders)
        if (!folder.isMain())
            group.add(folderNode(folder));
}

void SidebarModel::rebuild()
{
    beginResetModel();
    m_root = std::make_unique<Node>();
    const auto &accounts = m_session.icloudAccounts();
    if (accounts.isEmpty()) {
        addFolders(*m_root, QStringLiteral("tuta"), m_session.folders());
    } else {
        auto unified = [](const Folder &folder, const QString &symbol) {
            auto node = std::make_unique<Node>();
            node->title = folder.displayName();
            node->folder = folder;
            node->symbol = symbol;
            return node;
        };
        m_root->add(unified(Folder::unifiedInbox(), QStringLiteral("tray.2")));
        if (m_session.hasFeedFolder())
            m_root->add(unified(Folder::unifiedFeed(), QStringLiteral("newspaper")));
        QStringList users;
        for (const auto &account : accounts)
            users.append(account->user());
        auto section = [](const QString &key, const QColor &color) {
            auto node = std::make_unique<Node>();
            node->kind = RowKind::section;
            node->key = key;
            node->title = key == QLatin1String("tuta") ? QStringLiteral("Tuta") : key;
            node->color = color;
            return node;
        };
        Node &tuta = m_root->add(section(QStringLiteral("tuta"), accountColor(QStringLiteral("tuta"), {})));
        addFolders(tuta, QStringLiteral("tuta"), m_session.folders());
        for (const QString &user : std::as_const(users)) {
            Node &account = m_root->add(section(user, accountColor(user.toLower(), users)));
            addFolders(account, user, m_session.icloudFolders().value(user));
            if (const auto error = m_session.icloudErrors().constFind(user); error != m_session.icloudErrors().cend()) {
                auto caption = std::make_unique<Node>();
                caption->kind = RowKind::error;
                caption->key = user;
                caption->title = *error;
                account.add(std::move(caption));
            }
        }
    }
    endResetModel();
    emit rebuilt();
}

void SidebarModel::countersChanged()
{
    emitBadges(*m_root);
}

void SidebarModel::emitBadges(Node &node)
{
    for (const auto &child : node.children) {
        const qint64 now = badge(*child);
        if (now != child->shownBadge) {
            child->shownBadge = now;
            const QModelIndex changed = createIndex(child->row, 0, child.get());
            emit dataChanged(changed, changed, {BadgeRole, Qt::AccessibleDescriptionRole});
        }
        emitBadges(*child);
    }
}

qint64 SidebarModel::badge(const Node &node) const
{
    switch (node.kind) {
    case RowKind::folder:
        return countsOnItsOwnRow(*node.folder) ? m_session.unreadCount(*node.folder) : 0;
    case RowKind::more: {
        if (stringSetContains(node.key, m_moreOpen))
            return 0;
        qint64 sum = 0;
        for (const auto &child : node.children)
            if (countsInMore(*child->folder))
                sum += m_session.unreadCount(*child->folder);
        return sum;
    }
    default:
        return 0;
    }
}

SidebarModel::Node *SidebarModel::node(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

QModelIndex SidebarModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *owner = node(parent);
    if (column != 0 || row < 0 || row >= int(owner->children.size()))
        return {};
    return createIndex(row, 0, owner->children.at(size_t(row)).get());
}

QModelIndex SidebarModel::parent(const QModelIndex &child) const
{
    const Node *item = node(child);
    if (!child.isValid() || item->parent == m_root.get())
        return {};
    return createIndex(item->parent->row, 0, item->parent);
}

int SidebarModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(node(parent)->children.size());
}

int SidebarModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant SidebarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node &item = *node(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item.title;
    case KindRole:
        return int(item.kind);
    case BadgeRole:
        item.shownBadge = badge(item);
        return item.shownBadge;
    case Qt::AccessibleDescriptionRole: {
        // The counter as a screen reader says it after the row's name.
        const qint64 count = badge(item);
        return count > 0 ? QString::number(count) + QStringLiteral(" ongelezen") : QString();
    }
    case SymbolRole:
        if (item.kind == RowKind::folder)
            return item.symbol.isEmpty() ? folderSymbol(*item.folder) : item.symbol;
        if (item.kind == RowKind::more)
            return QStringLiteral("folder");
        if (item.kind == RowKind::error)
            return QStringLiteral("exclamationmark.icloud");
        return {};
    case ColorRole:
        return item.color ? QVariant(*item.color) : QVariant();
    case KeyRole:
        return item.key;
    default:
        return {};
    }
}

Qt::ItemFlags SidebarModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return node(index)->kind == RowKind::folder ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}

std::optional<Folder> SidebarModel::folder(const QModelIndex &index) const
{
    return index.isValid() ? node(index)->folder : std::nullopt;
}

QModelIndex SidebarModel::indexOf(const Folder &folder) const
{
    std::function<QModelIndex(const Node &)> find = [&](const Node &owner) -> QModelIndex {
        for (const auto &child : owner.children) {
            if (child->folder && *child->folder == folder)
                return createIndex(child->row, 0, child.get());
            if (const QModelIndex inner = find(*child); inner.isValid())
                return inner;
        }
        return {};
    };
    return find(*m_root);
}

QModelIndexList SidebarModel::groups() const
{
    QModelIndexList found;
    std::function<void(const Node &)> walk = [&](const Node &owner) {
        for (const auto &child : owner.children) {
            if (child->kind == RowKind::section || child->kind == RowKind::more)
                found.append(createIndex(child->row, 0, child.get()));
            walk(*child);
        }
    };
    walk(*m_root);
    return found;
}

bool SidebarModel::isExpanded(const QModelIndex &index) const
{
    const Node &item = *node(index);
    if (item.kind == RowKind::section)
        return !stringSetContains(item.key, m_folded);
    if (item.kind == RowKind::more)
        return stringSetContains(item.key, m_moreOpen);
    return false;
}

void SidebarModel::setExpanded(const QModelIndex &index, bool expanded)
{
    const Node &item = *node(index);
    if (isExpanded(index) == expanded)
        return;
    if (item.kind == RowKind::section) {
        m_folded = stringSetToggling(item.key, m_folded, !expanded);
        m_session.settings().setText(foldedKey, m_folded);
    } else if (item.kind == RowKind::more) {
        m_moreOpen = stringSetToggling(item.key, m_moreOpen, expanded);
        m_session.settings().setText(moreOpenKey, m_moreOpen);
        node(index)->shownBadge = badge(item);
        emit dataChanged(index, index, {BadgeRole});
    }
}
