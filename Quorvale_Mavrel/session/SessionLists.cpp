#include "Session.h"

#include "ErrorText.h"
#include "model/Measure.h"
#include "support/Logging.h"

#include <QPointer>

namespace {

constexpr qint64 pageSize = 50;

} // namespace

QCoro::Task<> Session::loadList()
{
    if (!m_selectedFolder)
        co_return;
    const Folder folder = *m_selectedFolder;
    const bool tuta = !folder.isICloud() && !folder.isUnified();
    if (tuta && m_state != State::Kind::loggedIn)
        co_return;
    if (!network->isOnline())
        co_return;
    if (m_loadInFlight == folder) {
        loadAgain = true;
        co_return;
    }
    setLoadInFlight(folder);
    Measure measure("load list", clock());
    // A list with Tuta mails in it that was fetched for an earlier sign-in goes nowhere.
    const quint64 generation = m_signInGeneration;
    const QPointer<Session> self(this);

    UnifiedList fetched;
    std::exception_ptr failure;
    try {
        if (folder.isUnified())
            fetched = co_await loadUnified(folder);
        else if (folder.isICloud())
            fetched.mails = co_await icloudMails(folder);
        else
            fetched.mails = co_await mail->mails(folder, pageSize);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;

    if (!folder.isICloud() && generation != m_signInGeneration) {
        measure.end(QStringLiteral("failed"));
        finishLoad(folder);
        co_return;
    }
    if (failure) {
        measure.end(QStringLiteral("failed"));
        if (m_selectedFolder == folder)
            setListError(folder.displayName() + QStringLiteral(" kon niet ververst worden: ") + message(failure));
        qCCritical(logSession, "mails failed: %s", qUtf8Printable(errorText(failure)));
    } else {
        const qsizetype applied = applyList(std::move(fetched.mails), folder, fetched.complete);
        measure.end(QString::number(applied) + QStringLiteral(" mails"));
    }
    firstListShown();
    finishLoad(folder);
}

void Session::finishLoad(const Folder &folder)
{
    if (m_loadInFlight == folder)
        setLoadInFlight(std::nullopt);
    if (loadAgain) {
        loadAgain = false;
        startTask(&Session::loadList);
    }
}

qsizetype Session::applyList(Mails list, const Folder &folder, bool complete)
{
    list = keepingPreviews(list, folder);
    list = pending.applied(list, listKeys(folder), now());
    cache.store(list, folder);
    scheduleCacheSave();
    if (m_selectedFolder != folder)
        return list.size(); // the user has moved on: only cached

    const Mails previous = m_mails;
    if (keptFromLink) {
        if (!m_selectedMailIDs.contains(keptFromLink->id))
            keptFromLink.reset();
        else if (!listHolds(list, keptFromLink->id))
            list.append(*keptFromLink);
    }
    setMails(list);
    setListError(std::nullopt);
    if (complete) {
        QSet<QString> fresh = m_freshLists;
        fresh.insert(folder.entries);
        setFreshLists(std::move(fresh));
    }
    scheduleFetchAhead();
    if (folder.kind == Folder::Kind::inbox)
        startTask(&Session::fileNewsletters, list);

    if (m_pendingSelection) {
        if (listHolds(list, *m_pendingSelection)) {
            setSelectedMailIDs(IdSet{*m_pendingSelection});
            setPendingSelection(std::nullopt);
        } else if (complete) {
            setPendingSelection(std::nullopt);
            showNotice(QStringLiteral("Deze mail bestaat niet meer"));
        }
    }
    if (m_pendingMail) {
        const MailSummary wanted = *m_pendingMail;
        if (!listHolds(m_mails, wanted.id)) {
            Mails shown = m_mails;
            shown.append(wanted);
            setMails(std::move(shown));
            keptFromLink = wanted;
        }
        setSelectedMailIDs(IdSet{wanted.id});
        setPendingMail(std::nullopt);
    }
    if (complete && !m_searchResults) {
        reconcileSelection(previous);
        applyReadWhenFresh();
    }
    selectWantedMail();
    wantsSelection = false;
    return list.size();
}

bool Session::listHolds(const Mails &mails, const Id &id)
{
    return std::any_of(mails.cbegin(), mails.cend(), [&](const MailSummary &each) { return each.id == id; });
}

QHash<QString, Session::Mails> Session::byAccount(const Mails &mails)
{
    QHash<QString, Mails> grouped;
    for (const MailSummary &each : mails) {
        const auto ref = ICloudMail::parse(each.id);
        grouped[ref ? ref->user : QStringLiteral("tuta")].append(each);
    }
    return grouped;
}

QCoro::Task<> Session::reloadAfterReconnect()
{
    const QPointer<Session> self(this);
    co_await loadList();
    if (!self)
        co_return;
    if (m_selectedMailIDs.size() == 1 && m_waitingForConnection && *m_waitingForConnection == *m_selectedMailIDs.begin()) {
        co_await openSelectedMail();
        if (!self)
            co_return;
    }
    scheduleFetchAhead();
}
