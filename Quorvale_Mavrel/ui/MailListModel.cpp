#include "ui/MailListModel.h"

#include "icloud/ICloudMail.h"
#include "session/Session.h"
#include "ui/AccountColor.h"

#include <QSet>
#include <vector>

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

QList<int> MailListModel::rows(const QSet<Id> &ids) const
{
    constexpr qsizetype walkedAtMost = 16;
    QList<int> found;
    if (ids.isEmpty())
        return found;
    found.reserve(ids.size());
    if (m_rows.isEmpty() && ids.size() <= walkedAtMost) {
        for (qsizetype i = 0; i < m_mails.size() && found.size() < ids.size(); ++i) {
            const Id &id = m_mails.at(i).id;
            if (std::any_of(ids.cbegin(), ids.cend(), [&id](const Id &each) { return each == id; }))
                found.append(int(i));
        }
        return found;
    }
    for (const Id &id : ids)
        if (const int at = row(id); at >= 0)
            found.append(at);
    std::sort(found.begin(), found.end());
    return found;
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
    // Snoozed rows are taller: the view lays the rows out again, keeping selection and scroll.
    emit layoutAboutToBeChanged();
    m_snoozed = std::move(snoozed);
    countSnoozedShown();
    emit layoutChanged();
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

namespace {

// Which old rows stay and which new rows are new, found by walking both lists side by side and
// looking a few rows ahead at a mismatch: the usual fresh list (new mail on top, some gone)
// needs no hashing. None when the lists differ too much for that.
bool alignNear(const QList<MailSummary> &old, const QList<MailSummary> &fresh, std::vector<char> &keepOld, std::vector<char> &isNew)
{
    constexpr qsizetype lookahead = 64;
    constexpr qsizetype unmatchedAllowed = 4 * lookahead;
    qsizetype unmatched = 0;
    keepOld.assign(size_t(old.size()), 0);
    isNew.assign(size_t(fresh.size()), 0);
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < fresh.size() && j < old.size()) {
        if (fresh.at(i).id == old.at(j).id) {
            keepOld[size_t(j++)] = 1;
            ++i;
            continue;
        }
        qsizetype inFresh = -1;
        for (qsizetype d = 1; d <= lookahead && i + d < fresh.size(); ++d)
            if (fresh.at(i + d).id == old.at(j).id) {
                inFresh = d;
                break;
            }
        qsizetype inOld = -1;
        for (qsizetype d = 1; d <= lookahead && j + d < old.size(); ++d)
            if (old.at(j + d).id == fresh.at(i).id) {
                inOld = d;
                break;
            }
        unmatched += inFresh < 0 && inOld < 0 ? 2 : std::max(inFresh, inOld);
        if (unmatched > unmatchedAllowed)
            return false;
        if (inFresh < 0 && inOld < 0) {
            // Both rows are unmatched nearby: the new one is new and the old one gone, as long
            // as neither turns up later (checked once the walk is done).
            isNew[size_t(i++)] = 1;
            ++j;
        } else if (inOld < 0 || (inFresh >= 0 && inFresh <= inOld)) {
            for (qsizetype d = 0; d < inFresh; ++d)
                isNew[size_t(i++)] = 1;
        } else {
            j += inOld;
        }
    }
    for (; i < fresh.size(); ++i)
        isNew[size_t(i)] = 1;
    // A row taken for new must not be one of the old rows that stay, and the other way round:
    // with the few unmatched rows checked against each other, a moved row is caught.
    QList<const Id *> added;
    QSet<Id> dropped;
    for (qsizetype k = 0; k < fresh.size(); ++k)
        if (isNew[size_t(k)])
            added.append(&fresh.at(k).id);
    if (added.size() > unmatchedAllowed)
        return false;
    for (qsizetype k = 0; k < old.size(); ++k)
        if (!keepOld[size_t(k)])
            dropped.insert(old.at(k).id);
    return std::none_of(added.cbegin(), added.cend(), [&dropped](const Id *id) { return dropped.contains(*id); });
}

} // namespace

// Finds the rows that stay, then removes the rows that are gone and walks the new list: a row
// in place that differs is changed, a row further down is moved up, a new one is inserted
// (runs of new rows at once). Gives up, untouched, when a reset is cheaper.
bool MailListModel::patch(const QList<MailSummary> &mails)
{
    if (m_mails.isEmpty() || mails.isEmpty())
        return false;
    std::vector<char> keepOld;
    std::vector<char> isNew;
    if (!alignNear(m_mails, mails, keepOld, isNew)) {
        // The general case: one index of the old rows.
        QHash<Id, int> oldRows;
        oldRows.reserve(m_mails.size());
        for (qsizetype k = 0; k < m_mails.size(); ++k)
            oldRows.insert(m_mails.at(k).id, int(k));
        keepOld.assign(size_t(m_mails.size()), 0);
        isNew.assign(size_t(mails.size()), 0);
        qsizetype shared = 0;
        int moves = 0;
        int last = -1;
        for (qsizetype k = 0; k < mails.size(); ++k) {
            const int at = oldRows.value(mails.at(k).id, -1);
            if (at < 0) {
                isNew[size_t(k)] = 1;
                continue;
            }
            keepOld[size_t(at)] = 1;
            ++shared;
            if (at < last && ++moves > movesAllowed)
                return false;
            last = std::max(last, at);
        }
        if (shared < sharedAtLeast * double(std::max(mails.size(), m_mails.size())))
            return false;
    }

    for (qsizetype end = m_mails.size(); end > 0;) {
        if (keepOld[size_t(end - 1)]) {
            --end;
            continue;
        }
        qsizetype begin = end - 1;
        while (begin > 0 && !keepOld[size_t(begin - 1)])
            --begin;
        beginRemoveRows({}, int(begin), int(end - 1));
        m_mails.remove(begin, end - begin);
        endRemoveRows();
        end = begin;
    }

    for (qsizetype i = 0; i < mails.size();) {
        const MailSummary &target = mails.at(i);
        if (isNew[size_t(i)]) {
            qsizetype runEnd = i + 1;
            while (runEnd < mails.size() && isNew[size_t(runEnd)])
                ++runEnd;
            beginInsertRows({}, int(i), int(runEnd - 1));
            m_mails.insert(i, runEnd - i, MailSummary());
            for (qsizetype k = i; k < runEnd; ++k)
                m_mails[k] = mails.at(k);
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
