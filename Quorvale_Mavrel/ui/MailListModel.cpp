#include "ui/MailListModel.h"

#include "icloud/ICloudMail.h"
#include "session/Session.h"
#include "ui/AccountColor.h"

namespace {

// Fewer shared mails than this share of the larger list, or more moves than `movesAllowed`,
// and a reset is cheaper than the patch.
constexpr double sharedAtLeast = 0.1;
constexpr int movesAllowed = 256;

} // namespace

MailListModel::MailListModel(Session &session, QObject *parent) : QAbstractListModel(parent), m_session(session)
{
    connect(&m_session, &Session::mailsChanged, this, &MailListModel::reload);
    connect(&m_session, &Session::searchResultsChanged, this, &MailListModel::reload);
    connect(&m_session, &Session::snoozesChanged, this, &MailListModel::readSnoozes);
    connect(&m_session, &Session::selectedFolderChanged, this, &MailListModel::readAccounts);
    connect(&m_session, &Session::icloudAccountsChanged, this, &MailListModel::readAccounts);
    m_mails = m_session.searchResults().value_or(m_session.mails());
    for (const auto &entry : m_session.snoozes().entries)
        m_snoozed.insert(entry.mailId, entry.until);
    countSnoozedShown();
    readAccounts();
}

int MailListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_mails.size());
}

QVariant MailListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_mails.size())
        return {};
    const MailSummary &mail = m_mails.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return mail.subject.isEmpty() ? QStringLiteral("(geen onderwerp)") : mail.subject;
    case Qt::AccessibleTextRole: {
        QStringList parts;
        if (mail.unread)
            parts.append(QStringLiteral("Ongelezen"));
        parts.append(mail.sender());
        parts.append(mail.subject.isEmpty() ? QStringLiteral("(geen onderwerp)") : mail.subject);
        if (mail.replied && mail.forwarded)
            parts.append(QStringLiteral("Beantwoord en doorgestuurd"));
        else if (mail.replied)
            parts.append(QStringLiteral("Beantwoord"));
        else if (mail.forwarded)
            parts.append(QStringLiteral("Doorgestuurd"));
        if (mail.hasAttachments)
            parts.append(QStringLiteral("Bijlage"));
        return parts.join(QStringLiteral(", "));
    }
    case IdRole:
        return QVariant::fromValue(mail.id);
    case UnreadRole:
        return mail.unread;
    case SnoozedRole:
        return m_snoozed.contains(mail.id);
    default:
        return {};
    }
}

int MailListModel::row(const Id &id) const
{
    if (m_rows.isEmpty() && !m_mails.isEmpty()) {
        m_rows.reserve(m_mails.size());
        for (qsizetype i = 0; i < m_mails.size(); ++i)
            m_rows.insert(m_mails.at(i).id, int(i));
    }
    return m_rows.value(id, -1);
}

MailRow MailListModel::mailRow(int row) const
{
    const MailSummary &mail = m_mails.at(row);
    return MailRow{mail, snoozedUntil(mail.id), accountColor(mail)};
}

std::optional<Date> MailListModel::snoozedUntil(const Id &id) const
{
    const auto found = m_snoozed.constFind(id);
    if (found == m_snoozed.cend())
        return std::nullopt;
    return *found;
}

std::optional<QColor> MailListModel::accountColor(const MailSummary &mail) const
{
    if (!m_unified)
        return std::nullopt;
    const auto ref = ICloudMail::parse(mail.id);
    return ::accountColor(ref ? ref->user.toLower() : QStringLiteral("tuta"), m_accounts);
}

void MailListModel::reload()
{
    apply(m_session.searchResults().value_or(m_session.mails()));
}

void MailListModel::readSnoozes()
{
    QHash<Id, Date> snoozed;
    for (const auto &entry : m_session.snoozes().entries)
        snoozed.insert(entry.mailId, entry.until);
    if (snoozed == m_snoozed)
        return;
    m_snoozed = std::move(snoozed);
    countSnoozedShown();
    // Snoozed rows are taller: the view lays the rows out again.
    beginResetModel();
    endResetModel();
}

void MailListModel::readAccounts()
{
    const auto &folder = m_session.selectedFolder();
    const bool unified = folder && folder->isUnified();
    QStringList accounts;
    for (const auto &account : m_session.icloudAccounts())
        accounts.append(account->user());
    if (unified == m_unified && accounts == m_accounts)
        return;
    m_unified = unified;
    m_accounts = accounts;
    if (!m_mails.isEmpty())
        emit dataChanged(index(0), index(int(m_mails.size()) - 1));
}

void MailListModel::countSnoozedShown()
{
    m_snoozedShown = 0;
    if (m_snoozed.isEmpty())
        return;
    for (const MailSummary &mail : std::as_const(m_mails))
        m_snoozedShown += m_snoozed.contains(mail.id) ? 1 : 0;
}

void MailListModel::senderChanged(const QString &key)
{
    for (qsizetype i = 0; i < m_mails.size(); ++i)
        if (m_mails.at(i).senderAddress.compare(key, Qt::CaseInsensitive) == 0)
            emit dataChanged(index(int(i)), index(int(i)));
}

void MailListModel::apply(QList<MailSummary> mails)
{
    if (mails == m_mails)
        return;
    emit aboutToApply();
    m_rows.clear();
    m_lastReset = !patch(mails);
    if (m_lastReset)
        reset(std::move(mails));
    m_rows.clear();
    countSnoozedShown();
    emit applied();
}

void MailListModel::reset(QList<MailSummary> mails)
{
    beginResetModel();
    m_mails = std::move(mails);
    endResetModel();
}

// Removes the rows that are gone, then walks the new list: a row in place that differs is
// changed, a row further down is moved up, a new one is inserted (runs of new rows at once).
// Gives up, untouched, when a reset is cheaper.
bool MailListModel::patch(const QList<MailSummary> &mails)
{
    QHash<Id, int> wanted;
    wanted.reserve(mails.size());
    for (qsizetype i = 0; i < mails.size(); ++i)
        wanted.insert(mails.at(i).id, int(i));
    qsizetype shared = 0;
    for (const MailSummary &mail : std::as_const(m_mails))
        shared += wanted.contains(mail.id) ? 1 : 0;
    if (shared < sharedAtLeast * double(std::max(mails.size(), m_mails.size())))
        return false;

    // Rows out of order among the shared ones, counted before anything changes.
    {
        int moves = 0;
        int last = -1;
        for (const MailSummary &mail : std::as_const(m_mails)) {
            const auto found = wanted.constFind(mail.id);
            if (found == wanted.cend())
                continue;
            if (*found < last && ++moves > movesAllowed)
                return false;
            last = std::max(last, *found);
        }
    }

    for (qsizetype end = m_mails.size(); end > 0;) {
        if (wanted.contains(m_mails.at(end - 1).id)) {
            --end;
            continue;
        }
        qsizetype begin = end - 1;
        while (begin > 0 && !wanted.contains(m_mails.at(begin - 1).id))
            --begin;
        beginRemoveRows({}, int(begin), int(end - 1));
        m_mails.remove(begin, end - begin);
        endRemoveRows();
        end = begin;
    }

    QSet<Id> present;
    present.reserve(m_mails.size());
    for (const MailSummary &mail : std::as_const(m_mails))
        present.insert(mail.id);
    for (qsizetype i = 0; i < mails.size();) {
        const MailSummary &target = mails.at(i);
        if (!present.contains(target.id)) {
            qsizetype runEnd = i + 1;
            while (runEnd < mails.size() && !present.contains(mails.at(runEnd).id))
                ++runEnd;
            beginInsertRows({}, int(i), int(runEnd - 1));
            m_mails.insert(i, runEnd - i, MailSummary());
            for (qsizetype j = i; j < runEnd; ++j)
                m_mails[j] = mails.at(j);
            endInsertRows();
            i = runEnd;
            continue;
        }
        if (m_mails.at(i).id != target.id) {
            qsizetype from = i + 1;
            while (m_mails.at(from).id != target.id)
                ++from;
            beginMoveRows({}, int(from), int(from), {}, int(i));
            m_mails.move(from, i);
            endMoveRows();
        }
        if (!(m_mails.at(i) == target)) {
            m_mails[i] = target;
            emit dataChanged(index(int(i)), index(int(i)));
        }
        ++i;
    }
    return true;
}
