#include "Session.h"

// The setters of the observed properties. A value of a type with equality notifies only when it
// differs from the stored one; the others notify on every set.

namespace {

template<typename T>
bool replace(T &field, T value)
{
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

} // namespace

void Session::setState(State state)
{
    const bool changed = replace(m_state, std::move(state));
    qCInfo(logSession, "state: %s", qUtf8Printable(m_state.logText()));
    if (changed)
        emit stateChanged();
}

void Session::setFolders(Folders folders)
{
    if (replace(m_folders, std::move(folders)))
        emit foldersChanged();
}

void Session::selectFolder(std::optional<Folder> folder)
{
    if (replace(m_selectedFolder, std::move(folder)))
        emit selectedFolderChanged();
}

void Session::setMails(Mails mails)
{
    if (replace(m_mails, std::move(mails)))
        emit mailsChanged();
}

void Session::setRefreshing(bool refreshing)
{
    if (replace(m_refreshing, std::move(refreshing)))
        emit refreshingChanged();
}

void Session::setSelectedMailIDs(IdSet ids)
{
    const bool changed = replace(m_selectedMailIDs, std::move(ids));
    selectedMailIDsChanged();
    if (changed)
        emit selectionChanged();
}

void Session::setIsOffline(bool offline)
{
    if (replace(m_isOffline, std::move(offline)))
        emit isOfflineChanged();
}

void Session::setWaitingForConnection(std::optional<Id> id)
{
    if (replace(m_waitingForConnection, std::move(id)))
        emit waitingForConnectionChanged();
}

void Session::setFreshLists(QSet<QString> keys)
{
    if (replace(m_freshLists, std::move(keys)))
        emit freshListsChanged();
}

void Session::setListError(std::optional<QString> text)
{
    if (replace(m_listError, std::move(text)))
        emit listErrorChanged();
}

void Session::setDetails(std::optional<MailDetails> details)
{
    m_details = std::move(details);
    emit detailsChanged();
}

void Session::setDetailsFor(std::optional<Id> id)
{
    if (replace(m_detailsFor, std::move(id)))
        emit detailsForChanged();
}

void Session::setConfirmFinalDelete(bool confirm)
{
    if (replace(m_confirmFinalDelete, std::move(confirm)))
        emit confirmFinalDeleteChanged();
}

void Session::setCompose(std::optional<Compose> compose)
{
    m_compose = std::move(compose);
    emit composeChanged();
}

void Session::setSending(bool sending)
{
    if (replace(m_sending, std::move(sending)))
        emit sendingChanged();
}

void Session::setQuickLook(std::optional<QUrl> file)
{
    if (replace(m_quickLook, std::move(file)))
        emit quickLookChanged();
}

void Session::setNotice(std::optional<Notice> notice)
{
    if (replace(m_notice, std::move(notice)))
        emit noticeChanged();
}

void Session::setUndoable(std::optional<Undoable> undoable)
{
    m_undoable = std::move(undoable);
    emit undoableChanged();
}

void Session::setPendingICloudSend(std::optional<PendingICloudSend> send)
{
    m_pendingICloudSend = std::move(send);
    emit pendingICloudSendChanged();
}

void Session::setAddressBook(AddressSuggestions book)
{
    m_addressBook = std::move(book);
    emit addressBookChanged();
}

void Session::setConfirmUnsubscribe(bool confirm)
{
    if (replace(m_confirmUnsubscribe, std::move(confirm)))
        emit confirmUnsubscribeChanged();
}

void Session::setError(std::optional<QString> text)
{
    if (replace(m_error, std::move(text)))
        emit errorChanged();
}

void Session::setUnreadCounters(Counters counters)
{
    if (replace(m_unread, std::move(counters)))
        emit unreadChanged();
}

void Session::setICloudAccounts(Accounts accounts)
{
    m_icloudAccounts = std::move(accounts);
    emit icloudAccountsChanged();
}

void Session::setICloudFolders(FolderLists folders)
{
    if (replace(m_icloudFolders, std::move(folders)))
        emit icloudFoldersChanged();
}

void Session::setICloudUnread(Counters counters)
{
    if (replace(m_icloudUnread, std::move(counters)))
        emit icloudUnreadChanged();
}

void Session::setICloudErrors(Texts errors)
{
    if (replace(m_icloudErrors, std::move(errors)))
        emit icloudErrorsChanged();
}

void Session::setReloadTask(std::optional<Task> task)
{
    if (replace(m_reloadTask, std::move(task)))
        emit reloadTaskChanged();
}

void Session::setWorkerReady(bool ready)
{
    if (replace(m_workerReady, std::move(ready)))
        emit workerReadyChanged();
}

void Session::setLoadInFlight(std::optional<Folder> folder)
{
    if (replace(m_loadInFlight, std::move(folder)))
        emit loadInFlightChanged();
}

void Session::setPendingSelection(std::optional<Id> id)
{
    if (replace(m_pendingSelection, std::move(id)))
        emit pendingSelectionChanged();
}

void Session::setPendingMail(std::optional<MailSummary> mail)
{
    if (replace(m_pendingMail, std::move(mail)))
        emit pendingMailChanged();
}

void Session::setPendingURL(std::optional<QUrl> url)
{
    if (replace(m_pendingURL, std::move(url)))
        emit pendingURLChanged();
}

void Session::setSearchText(QString text)
{
    if (replace(m_searchText, std::move(text)))
        emit searchTextChanged();
}

void Session::setSearchResults(std::optional<Mails> results)
{
    if (replace(m_searchResults, std::move(results)))
        emit searchResultsChanged();
}

void Session::setSearching(bool searching)
{
    if (replace(m_searching, std::move(searching)))
        emit searchingChanged();
}

void Session::setIndexedSince(std::optional<Date> date)
{
    if (replace(m_indexedSince, std::move(date)))
        emit indexedSinceChanged();
}

void Session::setFeed(Feed feed)
{
    const bool changed = replace(m_feed, std::move(feed));
    saveFeedSettings();
    if (changed)
        emit feedChanged();
}

void Session::setSnoozes(SnoozeStore snoozes)
{
    m_snoozes = std::move(snoozes);
    emit snoozesChanged();
}

void Session::setSnoozing(bool snoozing)
{
    if (replace(m_snoozing, std::move(snoozing)))
        emit snoozingChanged();
}

void Session::setShowingPalette(bool showing)
{
    if (replace(m_showingPalette, std::move(showing)))
        emit showingPaletteChanged();
}

void Session::setPaletteMovesOnly(bool movesOnly)
{
    if (replace(m_paletteMovesOnly, std::move(movesOnly)))
        emit paletteMovesOnlyChanged();
}

void Session::setHeld(std::optional<HeldAction> held)
{
    m_held = std::move(held);
    emit heldChanged();
}
