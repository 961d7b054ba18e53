#pragma once

#include "Keychain.h"
#include "SessionEnvironment.h"
#include "async/CancelToken.h"
#include "async/Clock.h"
#include "async/Spawn.h"
#include "async/TaskHandle.h"
#include "feed/FeedItem.h"
#include "icloud/ICloudMail.h"
#include "icloud/ICloudWatcher.h"
#include "model/AddressSuggestions.h"
#include "model/Compose.h"
#include "model/Feed.h"
#include "model/Folder.h"
#include "model/Id.h"
#include "model/MailCache.h"
#include "model/MailDetails.h"
#include "model/MailLink.h"
#include "model/MailSummary.h"
#include "model/Measure.h"
#include "model/NetworkWatch.h"
#include "model/PendingChanges.h"
#include "model/QuoteDateStyle.h"
#include "model/SentMail.h"
#include "model/SentRecipients.h"
#include "model/SnoozeStore.h"
#include "support/Date.h"
#include "protocols/OutgoingMail.h"
#include "tuta/LiveUpdate.h"
#include "tuta/TutaBridge.h"
#include "tuta/TutaMail.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class Badge;
class BodyStore;
class FeedServer;
class QNetworkAccessManager;
class Settings;
class WakeWatch;

// The application's one model object. The main window reads everything it shows from it and
// changes it only through its members. Lives on the GUI thread; every member runs there, and
// callbacks from elsewhere are posted there first.
//
// Observed fields are properties whose signal fires only when the value really changes; the
// fields whose types have no equality (details, compose, undoable, pendingICloudSend,
// addressBook, icloudAccounts, snoozes, held) signal on every set. Setting `state`,
// `selectedMailIDs` or `feed` runs its after-set step on every set, changed or not.
class Session : public QObject {
    Q_OBJECT

public:
    // The Tuta account's sign-in state.
    struct State {
        enum class Kind { failed, starting, resuming, loggedOut, loggingIn, waitingForSecondFactor, loggedIn };

        Kind kind = Kind::starting;
        QString failure; // the web client's report, for `failed` only

        State(Kind kind = Kind::starting) : kind(kind) {} // implicit: a case without a text is a state
        static State failed(QString failure);

        // The case name; for `failed` also the report, quoted and escaped.
        QString logText() const;

        bool operator==(const State &) const = default;
    };

    // The notice at the foot of the main window.
    struct Notice {
        QUuid id;
        QString text;
        bool canUndo = false;

        bool operator==(const Notice &) const = default;
    };

    // The removal held back for undo.
    struct HeldAction {
        QList<MailSummary> mails;
        Folder folder;
        std::optional<Folder> counted;
        std::function<void()> send; // hands the removal to the server queues
        std::optional<Async::TaskHandle> timer; // the 10-second hold
    };

    // The last Tuta send that can still be undone, with the message that was sent.
    struct Undoable {
        SentMail sent;
        Compose compose;
    };

    // An iCloud send waiting out its delay.
    struct PendingICloudSend {
        Async::TaskHandle task;
        Compose compose;
    };

    // A unified folder's merged list; `complete` when every source answered from its server.
    struct UnifiedList {
        QList<MailSummary> mails;
        bool complete = true;
    };

    using IdSet = QSet<Id>;
    using Counters = QHash<QString, qint64>;
    using FolderLists = QHash<QString, QList<Folder>>;
    using Texts = QHash<QString, QString>;
    using Mails = QList<MailSummary>;
    using Folders = QList<Folder>;
    using Accounts = QList<std::shared_ptr<ICloudMail>>;
    using Task = Async::TaskHandle;

    Q_PROPERTY(Session::State state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(Session::Folders folders READ folders WRITE setFolders NOTIFY foldersChanged)
    Q_PROPERTY(std::optional<Folder> selectedFolder READ selectedFolder WRITE selectFolder NOTIFY selectedFolderChanged)
    Q_PROPERTY(Session::Mails mails READ mails WRITE setMails NOTIFY mailsChanged)
    Q_PROPERTY(bool refreshing READ refreshing WRITE setRefreshing NOTIFY refreshingChanged)
    Q_PROPERTY(Session::IdSet selectedMailIDs READ selectedMailIDs WRITE setSelectedMailIDs NOTIFY selectionChanged)
    Q_PROPERTY(bool isOffline READ isOffline WRITE setIsOffline NOTIFY isOfflineChanged)
    Q_PROPERTY(std::optional<Id> waitingForConnection READ waitingForConnection WRITE setWaitingForConnection NOTIFY waitingForConnectionChanged)
    Q_PROPERTY(QSet<QString> freshLists READ freshLists WRITE setFreshLists NOTIFY freshListsChanged)
    Q_PROPERTY(std::optional<QString> listError READ listError WRITE setListError NOTIFY listErrorChanged)
    Q_PROPERTY(std::optional<MailDetails> details READ details WRITE setDetails NOTIFY detailsChanged)
    Q_PROPERTY(std::optional<Id> detailsFor READ detailsFor WRITE setDetailsFor NOTIFY detailsForChanged)
    Q_PROPERTY(bool confirmFinalDelete READ confirmFinalDelete WRITE setConfirmFinalDelete NOTIFY confirmFinalDeleteChanged)
    Q_PROPERTY(std::optional<Compose> compose READ compose WRITE setCompose NOTIFY composeChanged)
    Q_PROPERTY(bool sending READ sending WRITE setSending NOTIFY sendingChanged)
    Q_PROPERTY(std::optional<QUrl> quickLook READ quickLook WRITE setQuickLook NOTIFY quickLookChanged)
    Q_PROPERTY(std::optional<Session::Notice> notice READ notice WRITE setNotice NOTIFY noticeChanged)
    Q_PROPERTY(std::optional<Session::Undoable> undoable READ undoable WRITE setUndoable NOTIFY undoableChanged)
    Q_PROPERTY(std::optional<Session::PendingICloudSend> pendingICloudSend READ pendingICloudSend WRITE setPendingICloudSend NOTIFY pendingICloudSendChanged)
    Q_PROPERTY(AddressSuggestions addressBook READ addressBook WRITE setAddressBook NOTIFY addressBookChanged)
    Q_PROPERTY(bool confirmUnsubscribe READ confirmUnsubscribe WRITE setConfirmUnsubscribe NOTIFY confirmUnsubscribeChanged)
    Q_PROPERTY(std::optional<QString> error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(Session::Counters unread READ unread WRITE setUnreadCounters NOTIFY unreadChanged)
    Q_PROPERTY(Session::Accounts icloudAccounts READ icloudAccounts WRITE setICloudAccounts NOTIFY icloudAccountsChanged)
    Q_PROPERTY(Session::FolderLists icloudFolders READ icloudFolders WRITE setICloudFolders NOTIFY icloudFoldersChanged)
    Q_PROPERTY(Session::Counters icloudUnread READ icloudUnread WRITE setICloudUnread NOTIFY icloudUnreadChanged)
    Q_PROPERTY(Session::Texts icloudErrors READ icloudErrors WRITE setICloudErrors NOTIFY icloudErrorsChanged)
    Q_PROPERTY(std::optional<Async::TaskHandle> reloadTask READ reloadTask WRITE setReloadTask NOTIFY reloadTaskChanged)
    Q_PROPERTY(bool workerReady READ workerReady WRITE setWorkerReady NOTIFY workerReadyChanged)
    Q_PROPERTY(std::optional<Folder> loadInFlight READ loadInFlight WRITE setLoadInFlight NOTIFY loadInFlightChanged)
    Q_PROPERTY(std::optional<Id> pendingSelection READ pendingSelection WRITE setPendingSelection NOTIFY pendingSelectionChanged)
    Q_PROPERTY(std::optional<MailSummary> pendingMail READ pendingMail WRITE setPendingMail NOTIFY pendingMailChanged)
    Q_PROPERTY(std::optional<QUrl> pendingURL READ pendingURL WRITE setPendingURL NOTIFY pendingURLChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(std::optional<Session::Mails> searchResults READ searchResults WRITE setSearchResults NOTIFY searchResultsChanged)
    Q_PROPERTY(bool searching READ searching WRITE setSearching NOTIFY searchingChanged)
    Q_PROPERTY(std::optional<Date> indexedSince READ indexedSince WRITE setIndexedSince NOTIFY indexedSinceChanged)
    Q_PROPERTY(Feed feed READ feed WRITE setFeed NOTIFY feedChanged)
    Q_PROPERTY(SnoozeStore snoozes READ snoozes WRITE setSnoozes NOTIFY snoozesChanged)
    Q_PROPERTY(bool snoozing READ snoozing WRITE setSnoozing NOTIFY snoozingChanged)
    Q_PROPERTY(bool showingPalette READ showingPalette WRITE setShowingPalette NOTIFY showingPaletteChanged)
    Q_PROPERTY(bool paletteMovesOnly READ paletteMovesOnly WRITE setPaletteMovesOnly NOTIFY paletteMovesOnlyChanged)
    Q_PROPERTY(std::optional<Session::HeldAction> held READ held WRITE setHeld NOTIFY heldChanged)

    // Builds every store and service in a fixed order, restores the window's content from the
    // cache, starts the web client and the iCloud accounts (see Session.cpp).
    explicit Session(SessionEnvironment environment, QObject *parent = nullptr);
    ~Session() override;

    const SessionEnvironment &environment() const { return m_environment; }
    Clock &clock() const { return *m_environment.clock; }
    Date now() const { return m_environment.wallClock(); }
    const Keychain &keychain() const { return m_keychain; }
    Settings &settings() const { return *m_settings; }
    Badge &badge() const;
    // False when the saved session could not be read at launch: then nothing of Tuta is
    // forgotten for its absence.
    bool savedSessionKnown() const { return m_savedSessionKnown; }
    // False when the cache key lives in memory for this run only: then no cache file is written.
    bool cacheKeyStored() const { return m_cacheKeyStored; }
    // Changes at every sign-in and sign-out: a Tuta result fetched under an earlier value is
    // dropped instead of written to the cache, the body store or the window.
    quint64 signInGeneration() const { return m_signInGeneration; }

    // ---- Stored properties, in declaration order. Observed ones through their accessors,
    // ---- the others as plain members.

    const State &state() const { return m_state; }
    void setState(State state);
    const Folders &folders() const { return m_folders; }
    void setFolders(Folders folders);
    const std::optional<Folder> &selectedFolder() const { return m_selectedFolder; }
    void selectFolder(std::optional<Folder> folder);
    const Mails &mails() const { return m_mails; }
    void setMails(Mails mails);
    bool refreshing() const { return m_refreshing; }
    void setRefreshing(bool refreshing);
    const IdSet &selectedMailIDs() const { return m_selectedMailIDs; }
    void setSelectedMailIDs(IdSet ids);
    QHash<QString, Id> lastSelected; // the last single selection per list key
    bool wantsSelection = false;
    bool isOffline() const { return m_isOffline; }
    void setIsOffline(bool offline);
    const std::optional<Id> &waitingForConnection() const { return m_waitingForConnection; }
    void setWaitingForConnection(std::optional<Id> id);
    const QSet<QString> &freshLists() const { return m_freshLists; }
    void setFreshLists(QSet<QString> keys);
    const std::optional<QString> &listError() const { return m_listError; }
    void setListError(std::optional<QString> text);
    std::optional<Id> readWhenFresh;
    std::optional<Id> pickedByMavrel;
    std::optional<MailSummary> keptFromLink;
    const std::optional<MailDetails> &details() const { return m_details; }
    void setDetails(std::optional<MailDetails> details);
    const std::optional<Id> &detailsFor() const { return m_detailsFor; }
    void setDetailsFor(std::optional<Id> id);
    bool confirmFinalDelete() const { return m_confirmFinalDelete; }
    void setConfirmFinalDelete(bool confirm);
    const std::optional<Compose> &compose() const { return m_compose; }
    void setCompose(std::optional<Compose> compose);
    bool sending() const { return m_sending; }
    void setSending(bool sending);
    const std::optional<QUrl> &quickLook() const { return m_quickLook; }
    void setQuickLook(std::optional<QUrl> file);
    const std::optional<Notice> &notice() const { return m_notice; }
    void setNotice(std::optional<Notice> notice);
    const std::optional<Undoable> &undoable() const { return m_undoable; }
    void setUndoable(std::optional<Undoable> undoable);
    const std::optional<PendingICloudSend> &pendingICloudSend() const { return m_pendingICloudSend; }
    void setPendingICloudSend(std::optional<PendingICloudSend> send);
    const AddressSuggestions &addressBook() const { return m_addressBook; }
    void setAddressBook(AddressSuggestions book);
    std::optional<QList<Address>> contactAddresses;
    SentRecipients sentRecipients;
    bool confirmUnsubscribe() const { return m_confirmUnsubscribe; }
    void setConfirmUnsubscribe(bool confirm);
    const std::optional<QString> &error() const { return m_error; }
    void setError(std::optional<QString> text);
    const Counters &unread() const { return m_unread; }
    void setUnreadCounters(Counters counters);
    const Accounts &icloudAccounts() const { return m_icloudAccounts; }
    void setICloudAccounts(Accounts accounts);
    const FolderLists &icloudFolders() const { return m_icloudFolders; }
    void setICloudFolders(FolderLists folders);
    const Counters &icloudUnread() const { return m_icloudUnread; }
    void setICloudUnread(Counters counters);
    const Texts &icloudErrors() const { return m_icloudErrors; }
    void setICloudErrors(Texts errors);
    std::unique_ptr<Clock::Alarm> icloudPoll; // the next tick of the poll, re-armed at each tick
    // By iCloud address; each one is stopped before it goes, or its loop would run on.
    std::map<QString, std::unique_ptr<ICloudWatcher>> icloudWatchers;
    QHash<QString, CancelToken> icloudChangeTasks; // debounce of pushed changes, by iCloud address
    QHash<QString, quint32> icloudSeenUID; // highest inbox UID taken into account, by iCloud address
    std::unique_ptr<TutaBridge> bridge;
    std::unique_ptr<TutaMail> mail;
    std::shared_ptr<Notifier> notifier;
    const std::optional<Task> &reloadTask() const { return m_reloadTask; }
    void setReloadTask(std::optional<Task> task);
    bool hasSavedSession = false; // a saved Tuta session existed at launch
    bool workerReady() const { return m_workerReady; }
    void setWorkerReady(bool ready);
    QByteArray cacheKey;
    QString cacheFile;
    MailCache cache;
    std::optional<Task> cacheSaveTask;
    std::unique_ptr<Measure> launch;
    bool launchMeasured = false;
    bool resumeRunning = false;
    std::optional<Task> resumeRetry;
    const std::optional<Folder> &loadInFlight() const { return m_loadInFlight; }
    void setLoadInFlight(std::optional<Folder> folder);
    bool loadAgain = false;
    std::unique_ptr<Measure> openMeasure;
    PendingChanges pending;
    QHash<QString, Task> actionQueues; // the last queued server action, by account key
    int runningActions = 0;
    std::unique_ptr<BodyStore> bodies;
    std::unique_ptr<NetworkWatch> network;
    std::optional<Task> fetchAheadTask;
    QSet<Id> fetchedAhead;
    std::optional<Task> attachmentsPrepared;
    const std::optional<Id> &pendingSelection() const { return m_pendingSelection; }
    void setPendingSelection(std::optional<Id> id);
    const std::optional<MailSummary> &pendingMail() const { return m_pendingMail; }
    void setPendingMail(std::optional<MailSummary> mail);
    const std::optional<QUrl> &pendingURL() const { return m_pendingURL; }
    void setPendingURL(std::optional<QUrl> url);
    const QString &searchText() const { return m_searchText; }
    void setSearchText(QString text);
    const std::optional<Mails> &searchResults() const { return m_searchResults; }
    void setSearchResults(std::optional<Mails> results);
    bool searching() const { return m_searching; }
    void setSearching(bool searching);
    const std::optional<Date> &indexedSince() const { return m_indexedSince; }
    void setIndexedSince(std::optional<Date> date);
    std::optional<Task> searchTask;
    const Feed &feed() const { return m_feed; }
    void setFeed(Feed feed);
    std::unique_ptr<FeedServer> feedServer;
    const SnoozeStore &snoozes() const { return m_snoozes; }
    void setSnoozes(SnoozeStore snoozes);
    bool snoozing() const { return m_snoozing; }
    void setSnoozing(bool snoozing);
    bool showingPalette() const { return m_showingPalette; }
    void setShowingPalette(bool showing);
    bool paletteMovesOnly() const { return m_paletteMovesOnly; }
    void setPaletteMovesOnly(bool movesOnly);
    std::unique_ptr<Clock::Alarm> wakeTimer;
    bool waking = false;
    QString tempFolder;
    const std::optional<HeldAction> &held() const { return m_held; }
    void setHeld(std::optional<HeldAction> held);

    // ---- Session model (Session.cpp)

    // A notice without undo, cleared 4 s later unless another has replaced it.
    void showNotice(const QString &text);
    // Picks a mail when `wantsSelection` asks for one and a list is there.
    void selectWantedMail();
    // The after-set step of `selectedMailIDs`.
    void selectedMailIDsChanged();
    std::optional<MailSummary> selectedMail() const;
    bool listIsStale() const;
    bool isLoadingList() const;
    bool canRefresh() const;
    QCoro::Task<> refresh();

    // ---- Start-up and platform callbacks (Session.cpp)

    void handle(const TutaBridge::Event &event);
    void openFromNotification(const Id &mailId);
    void networkChanged(bool online);
    void macDidWake();

    // ---- Tuta sign-in (SessionSignIn.cpp)

    QCoro::Task<> resume();
    void scheduleResumeRetry();
    QCoro::Task<> login(QString address, QString password);
    QCoro::Task<> logout();
    void removeTempFolder();
    // The user's text for a failure: Tuta's error classes become fixed Dutch sentences.
    static QString message(const QString &description);
    static QString message(const std::exception &error);
    static QString message(const std::exception_ptr &error);

    // ---- Folder loading and opened URLs (SessionFolders.cpp)

    QCoro::Task<> loadFolders();
    void open(const QUrl &url);
    void startFeedServer();
    QCoro::Task<> mergeDuplicateFolders();
    void showMovePalette();

    // ---- List loading (SessionLists.cpp)

    QCoro::Task<> loadList();
    void finishLoad(const Folder &folder);
    // Lays a fetched list of `folder` over the window and the cache.
    // The number of mails of the list as applied (as cached when its folder is no longer shown).
    qsizetype applyList(Mails list, const Folder &folder, bool complete);
    // Account key ("tuta" or the iCloud user) to that account's mails, each in input order.
    static QHash<QString, Mails> byAccount(const Mails &mails);
    QCoro::Task<> reloadAfterReconnect();

    // ---- Unified folders (SessionUnified.cpp)

    Folders sources(const Folder &folder) const;
    QSet<QString> listKeys(const Folder &folder) const;
    QCoro::Task<UnifiedList> loadUnified(Folder folder);

    // ---- Cache, counters and badge (SessionCache.cpp)

    void openCache();
    void saveCache();
    void scheduleCacheSave();
    void updateBadge();
    void adjustUnread(const MailSummary &mail, qint64 by, const std::optional<Folder> &countedIn);
    qint64 unreadCount(const Folder &folder) const;

    // ---- Selection after a fresh list (SessionSelection.cpp)

    Mails keepingPreviews(const Mails &fresh, const Folder &folder) const;
    void reconcileSelection(const Mails &previous);
    void applyReadWhenFresh();
    void firstListShown();

    // ---- Live updates (SessionLive.cpp)

    void apply(const LiveUpdate &update);
    QCoro::Task<> insertLiveMail(Id entry, std::optional<Folder> shown);
    void insert(const MailSummary &mail, const Folder &folder);
    QCoro::Task<> announceNewMail(Id entry);
    void reloadList(bool again);

    // ---- Opening a mail (SessionOpening.cpp)

    QCoro::Task<> openSelectedMail();
    QCoro::Task<> store(MailDetails details, MailSummary mail);
    void updatePreview(const Id &mailId, const std::optional<QString> &text);
    // Called by the body view once the opened mail is on screen.
    void mailShown();

    // ---- Inline images (SessionInlineImages.cpp)

    QCoro::Task<> loadInlineImages(MailSummary mail, MailDetails fetched);

    // ---- Fetch-ahead (SessionFetchAhead.cpp)

    void scheduleFetchAhead();
    Mails fetchAheadCandidates() const;
    QCoro::Task<> prefetchInChunks(Mails mails, int width, CancelToken token = {});
    QCoro::Task<bool> prefetch(MailSummary mail, CancelToken token = {});

    // ---- Mail actions (SessionHold.cpp, SessionQueues.cpp,
    // ---- SessionRemoval.cpp, SessionReadState.cpp, SessionAttachments.cpp)

    // The server work of a removal, for the mails of one account.
    using ServerOperation = std::function<QCoro::Task<>(Mails)>;

    // Takes the selected mails out of the window, the cache and the counters at once; the server
    // work is queued at once (no `done` text) or held for undo behind a notice.
    void removeSelection(const QString &verb, const QString &label, const std::optional<QString> &done, bool final,
        ServerOperation server);
    void commitHeldAction();
    void undoHeldAction();
    // Undoes the held removal, or else the last send, as the task that runs it finds them.
    void undo();
    // Puts mails back into the shown list, the search results and the folder's cached list.
    void restore(const Mails &mails, const Folder &folder);
    // The list with those of the mails it lacks, newest first (a stable sort).
    static Mails reinsert(Mails list, const Mails &mails);

    // Queues the server step of a removal on the queue of each account among the mails.
    void enqueueServerAction(const Mails &mails, ServerOperation server, bool final, const QString &verb,
        const Folder &folder, const std::optional<Folder> &counted, const QString &label);
    // Waits while offline or while the Tuta session is still starting or resuming; then whether
    // the mail's account can take server work.
    QCoro::Task<bool> waitUntilReady(MailSummary mail);
    // The failure report of the actions that are not optimistic: a notice and an error log line.
    void report(const std::exception_ptr &error, const QString &action);

    bool canActOnSelection() const;
    bool canArchive() const;
    bool selectionHasUnread() const;
    Folders moveTargets() const;
    void archiveSelected();
    void deleteSelected();
    void performDelete();
    void moveSelected(const Folder &target);
    QCoro::Task<> archiveOnServer(Mails mails);
    QCoro::Task<> deleteOnServer(Mails mails, Folder from);
    QCoro::Task<> moveOnServer(Mails mails, Folder target);

    void toggleReadSelected();
    void setUnread(bool unread, const Mails &mails);
    void applyUnread(bool unread, const Mails &mails, const std::optional<Folder> &counted);
    // `signedIn`: the Tuta sign-in the change was made under, when it was made signed in.
    QCoro::Task<> setUnreadOnServer(Mails mails, bool unread, QList<Id> ids, std::optional<Folder> counted,
        std::optional<quint64> signedIn = std::nullopt);
    QCoro::Task<> autoMarkReadTask(MailSummary mail);

    QCoro::Task<> prepareAttachmentsTask(MailSummary mail);

    // ---- Compose, sending, links, unsubscribe, attachments (SessionCompose.cpp,
    // ---- SessionSending.cpp, SessionRecipients.cpp, SessionLinks.cpp, SessionUnsubscribe.cpp,
    // ---- SessionAttachmentFiles.cpp, SessionNextcloud.cpp)

    bool canCompose() const;
    bool canActOnSelectedMail() const;
    bool canReply() const;
    void newCompose();
    void startCompose(Compose::Kind kind);

    // Remembers the recipients of a sent message and rebuilds the suggestions.
    void recordRecipients(const Compose &message);
    QCoro::Task<> rebuildAddressSuggestions();

    // None when sent; else the Dutch text the compose window shows.
    QCoro::Task<std::optional<QString>> send(Compose compose, std::optional<Date> at);
    QCoro::Task<> undoSend();
    QCoro::Task<std::optional<QString>> sendICloud(Compose compose);

    // The bytes of the iCloud account whose mail holds the attachment; none for any other.
    QCoro::Task<std::optional<QByteArray>> icloudAttachment(MailAttachment attachment);
    QCoro::Task<QByteArray> attachmentData(MailAttachment attachment);
    // A fresh copy under `tempFolder`, rewritten on every call.
    QCoro::Task<QUrl> downloadToTemp(MailAttachment attachment);
    // Where the copy lies; none when the names would lead outside the folder.
    std::optional<QString> tempCopyPath(const MailAttachment &attachment) const;
    // A file or folder name as given, without "", "." and "..", cut to 255 bytes with its extension.
    static QString pathComponent(const QString &name);
    // Opens a fresh copy with the desktop's application for it; never a program or launcher.
    QCoro::Task<> openAttachment(MailAttachment attachment);
    // A fresh copy shown in the preview.
    QCoro::Task<> previewAttachment(MailAttachment attachment);
    // Saves where the user chooses; the panel comes before the download.
    QCoro::Task<> saveAttachment(MailAttachment attachment);
    // Whether the file would run code when opened: launchers, scripts, programs.
    static bool runsWhenOpened(const QString &path);

    // The stored Nextcloud folder while it exists, else the one chosen in the panel.
    QCoro::Task<std::optional<QString>> nextcloudFolder(bool choose);
    QCoro::Task<> saveToNextcloud(MailAttachment attachment);
    // Writes a file that must not exist yet and never leaves it half written.
    static void writeNew(const QString &path, const QByteArray &data);

    void unsubscribe();
    QCoro::Task<> unsubscribeConfirmed();
    // The RFC 8058 request; throws on a network failure or a status outside 200 to 299.
    QCoro::Task<> unsubscribeOneClick(QUrl url, std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // The unsubscribe mail of a mailto target.
    static Compose unsubscribeMessage(const QUrl &mailto);

    bool canUndoSend() const;

    // The mail's link, with its Message-ID when that can be learned; none when none can be built.
    QCoro::Task<std::optional<QUrl>> link(MailSummary mail);
    QCoro::Task<> copyLink();
    QCoro::Task<> makeThingsTask();
    QCoro::Task<> openMailLink(Id mailId);

    // ---- iCloud (SessionICloudAccounts.cpp, SessionICloudRouting.cpp,
    // ---- SessionICloudRefresh.cpp, SessionICloudPush.cpp, SessionICloudFiling.cpp)

    // The keychain's accounts, once, with their folder loads, watchers and the poll.
    void startICloud();
    // Verifies and adds the account; nothing on success, else the text to show.
    QCoro::Task<std::optional<QString>> addICloudAccount(QString user, QString password);
    // The account and everything kept for it: watcher, keychain item, counters, cache, bodies.
    QCoro::Task<> removeICloudAccount(QString user);
    // The account's folders, then a refresh of it and the wake of snoozed mails.
    QCoro::Task<> loadICloudFolders(std::shared_ptr<ICloudMail> account);
    // Unread counters and the newest inbox mails: announces new mail, files newsletters and
    // reloads the shown list when it shows the account and the refresh changed it.
    QCoro::Task<> refreshICloud(std::shared_ptr<ICloudMail> account, bool reloadList);
    void startICloudWatcher(const std::shared_ptr<ICloudMail> &account);
    // A push of the account's watcher: one refresh after half a second without another.
    void icloudChanged(const QString &user);
    // (Re)arms the poll, replacing any armed one.
    void startICloudPoll();
    // Refreshes every account, or loads its folders when they are not known, one after another.
    QCoro::Task<> pollICloud();
    // New watchers for every account, then the accounts caught up one after another.
    void reconnectICloud();
    void stopICloudWatchers();
    // Moves the newsletters among the mails into their account's newsletter folder.
    QCoro::Task<> fileICloudNewsletters(Mails mails);
    // The mails by the address in their ids, each list in input order; "" for other ids.
    static std::map<QString, Mails> groupByICloudAccount(const Mails &mails);
    // Trusted besides the system's certificates by every iCloud connection and one-click post.
    const QList<QSslCertificate> &trustedCertificates() const;
    std::shared_ptr<ICloudMail> icloudAccount(const std::optional<QString> &user) const;
    // The known folders of the account that holds the mail id; empty for any other id.
    Folders icloudFoldersOfMail(const Id &mailId) const;
    // The known archive or trash folder of the account that holds the mail.
    std::optional<Folder> icloudArchive(const MailSummary &mail) const;
    std::optional<Folder> icloudTrash(const MailSummary &mail) const;
    // The known folders of the iCloud account of the selection (or of the selected folder).
    Folders icloudFoldersForSelection() const;
    bool selectionIsICloud() const;
    QCoro::Task<Mails> icloudMails(Folder folder);
    qint64 icloudInboxUnread() const;

    // ---- iCloud details, attachments, links and sending (SessionICloudDetails.cpp,
    // ---- SessionICloudLinks.cpp, SessionICloudSending.cpp, SessionAttachmentFiles.cpp)

    // Fetched from the account and cleaned by the web client, once that is ready (10 s at most).
    QCoro::Task<MailDetails> icloudDetails(MailSummary mail, bool images);
    // Opens the linked mail once signed in with the account's folders known; parks it until then.
    void openICloudLink(const MailLink::ICloudTarget &target, const QUrl &url);
    // The account's folder of that name, created when missing and added to its known folders.
    QCoro::Task<Folder> ensureICloudFolder(QString name, std::shared_ptr<ICloudMail> account);
    // The date of a quoted original's header line, in the user's locale and time zone now.
    static QuoteDateStyle quoteDateFormat() { return QuoteDateStyle(); }

    // ---- Newsletters, snooze and search (SessionNewsletters.cpp, SessionSnooze.cpp)

    void saveFeedSettings();
    QCoro::Task<> fileNewsletters(Mails mails);
    QCoro::Task<> fileTutaNewsletters(Mails mails);

    // ---- Snooze and wake (SessionSnooze.cpp)

    // Sends the selected mails to their account's "Later" until the date, behind the hold's
    // undo; mails that already wait in "Later" only get the new date.
    void snoozeSelected(Date until);
    QCoro::Task<> resnooze(Mails mails, Date until);
    // The server step of a snooze: one account's mails into its "Later", each one recorded.
    QCoro::Task<> snoozeOnServer(Mails mails, Date until);
    // Replaces the wake alarm by one at the next wake time, 1 to 300 s ahead; none without snoozes.
    void scheduleWake();
    // Brings every due mail back into its inbox, unread and announced; one run at a time.
    QCoro::Task<> wakeSnoozed();
    QCoro::Task<> wakeICloudSnoozed();

    // ---- Tuta search (SessionSearch.cpp)

    // The reaction to a new search text (the signal searchTextChanged() has the plain name):
    // a new debounced search, or at once no results for a blank text.
    void searchTextEdited();
    // Waits out the typing, searches and shows the answer unless the text moved on meanwhile.
    QCoro::Task<> runSearch(QString query, CancelToken token);
    // Asks the web client for one more year of index before `indexedSince` (or before now).
    QCoro::Task<> extendSearchIndex();
    // Forgets the search of the account that signs out.
    void endSearch();
    // The text without tabs and spaces (every Unicode space separator) at either end; line ends stay.
    static QString searchQuery(const QString &text);

    // ---- Newsletter rules, commands and the local feed (SessionNewsletters.cpp, SessionFeedItems.cpp)

    void alwaysToFeed();
    void keepInInbox();
    std::optional<Folder> inboxFolder(const MailSummary &mail) const;
    QCoro::Task<> moveToFeedOnServer(Mails mails);
    QCoro::Task<> moveToInboxOnServer(Mails mails, Folder inbox);
    void selectNextUnreadNewsletter();
    bool hasFeedFolder() const;
    // The newsletter folders of every account, newest first.
    QCoro::Task<QList<FeedItem>> feedItems();
    // One item with its HTML; none when the id names no mail of a newsletter folder.
    QCoro::Task<std::optional<FeedItem>> feedItem(Id id);
    QCoro::Task<> setFeedItemRead(Id id, bool read);
    struct ICloudFeedTarget {
        std::shared_ptr<ICloudMail> account;
        Id mailId;
    };
    // The account and mail an item id names when it is a mail of an iCloud "Nieuwsbrieven".
    std::optional<ICloudFeedTarget> icloudFeedTarget(const Id &id) const;

    // ---- What the quit waits for (SessionICloudSending.cpp)

    // Ends the wait of every iCloud send at once; a task that ends when all of them were
    // submitted (none when no send waits or submits).
    std::optional<Task> submitPendingICloudSend();

signals:
    void stateChanged();
    void foldersChanged();
    void selectedFolderChanged();
    void mailsChanged();
    void refreshingChanged();
    void selectionChanged(); // `selectedMailIDs`; its after-set step is selectedMailIDsChanged()
    void isOfflineChanged();
    void waitingForConnectionChanged();
    void freshListsChanged();
    void listErrorChanged();
    void detailsChanged();
    void detailsForChanged();
    void confirmFinalDeleteChanged();
    void composeChanged();
    void sendingChanged();
    void quickLookChanged();
    void noticeChanged();
    void undoableChanged();
    void pendingICloudSendChanged();
    void addressBookChanged();
    void confirmUnsubscribeChanged();
    void errorChanged();
    void unreadChanged();
    void icloudAccountsChanged();
    void icloudFoldersChanged();
    void icloudUnreadChanged();
    void icloudErrorsChanged();
    void reloadTaskChanged();
    void workerReadyChanged();
    void loadInFlightChanged();
    void pendingSelectionChanged();
    void pendingMailChanged();
    void pendingURLChanged();
    void searchTextChanged();
    void searchResultsChanged();
    void searchingChanged();
    void indexedSinceChanged();
    void feedChanged();
    void snoozesChanged();
    void snoozingChanged();
    void showingPaletteChanged();
    void paletteMovesOnlyChanged();
    void heldChanged();

private:
    // ================================================================================
    // Session core: construction, observed storage, sign-in
    // ================================================================================

    // Starts a member coroutine once control is back in the event loop; nothing runs when the
    // session is gone by then.
    template<typename... Params, typename... Args>
    void startTask(QCoro::Task<> (Session::*member)(Params...), Args... args)
    {
        const QPointer<Session> self(this);
        Async::spawn([self, member, args...]() -> QCoro::Task<> {
            if (self)
                co_await (self.data()->*member)(args...);
        }, this);
    }

    void installCallbacks();
    void readSettings();
    // Empties the Tuta account's folder of the body store, in a task.
    void forgetStoredTutaMails();
    QCoro::Task<> forgetTutaBodies();
    QCoro::Task<> dismissNotice(QUuid id);
    QCoro::Task<> resumeAfter(CancelToken token);

    SessionEnvironment m_environment;
    Keychain m_keychain;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<WakeWatch> m_wakeWatch;
    CancelToken m_lifetime; // cancelled when the session goes: ends its sleeps
    bool m_savedSessionKnown = true;
    bool m_cacheKeyStored = true;
    quint64 m_signInGeneration = 0;


    // Storage of the observed properties, in declaration order.
    State m_state;
    Folders m_folders;
    std::optional<Folder> m_selectedFolder;
    Mails m_mails;
    bool m_refreshing = false;
    IdSet m_selectedMailIDs;
    bool m_isOffline = false;
    std::optional<Id> m_waitingForConnection;
    QSet<QString> m_freshLists;
    std::optional<QString> m_listError;
    std::optional<MailDetails> m_details;
    std::optional<Id> m_detailsFor;
    bool m_confirmFinalDelete = false;
    std::optional<Compose> m_compose;
    bool m_sending = false;
    std::optional<QUrl> m_quickLook;
    std::optional<Notice> m_notice;
    std::optional<Undoable> m_undoable;
    std::optional<PendingICloudSend> m_pendingICloudSend;
    AddressSuggestions m_addressBook;
    bool m_confirmUnsubscribe = false;
    std::optional<QString> m_error;
    Counters m_unread;
    Accounts m_icloudAccounts;
    FolderLists m_icloudFolders;
    Counters m_icloudUnread;
    Texts m_icloudErrors;
    std::optional<Task> m_reloadTask;
    bool m_workerReady = false;
    std::optional<Folder> m_loadInFlight;
    std::optional<Id> m_pendingSelection;
    std::optional<MailSummary> m_pendingMail;
    std::optional<QUrl> m_pendingURL;
    QString m_searchText;
    std::optional<Mails> m_searchResults;
    bool m_searching = false;
    std::optional<Date> m_indexedSince;
    Feed m_feed;
    SnoozeStore m_snoozes;
    bool m_snoozing = false;
    bool m_showingPalette = false;
    bool m_paletteMovesOnly = false;
    std::optional<HeldAction> m_held;

    // ================================================================================
    // Lists and folders
    // ================================================================================

    // Whether a mail of the list has exactly this id.
    static bool listHolds(const Mails &mails, const Id &id);

    // ================================================================================
    // Cache and badge
    // ================================================================================

    QCoro::Task<> saveCacheAfterDelay(CancelToken token);

    // ================================================================================
    // Selection
    // ================================================================================


    // ================================================================================
    // Live updates
    // ================================================================================

    // The mail a new entry names; nothing when it cannot be read or belongs to an earlier sign-in.
    QCoro::Task<std::optional<MailSummary>> liveMail(Id entry);
    // The body of the delayed reload: 0.3 s, a load, and with `again` 2.2 s and one more.
    QCoro::Task<> reloadAfterDelay(bool again, CancelToken token);

    // ================================================================================
    // Opening, inline images and fetch-ahead
    // ================================================================================

    // Whether exactly this mail is the one selected.
    bool isSingleSelection(const Id &mailId) const;
    // Whether the measure in `openMeasure` is still the one the open numbered `open` began.
    bool ownsOpenMeasure(quint64 open) const;
    // The fetch of an open or of fetch-ahead, from the account the mail belongs to.
    QCoro::Task<MailDetails> fetchDetails(MailSummary mail, bool images);
    QCoro::Task<> openFailed(MailSummary mail, std::exception_ptr failure);
    QCoro::Task<> fetchAhead(CancelToken token);
    // The wanted candidates: neither fetched ahead nor stored; stored ones get their preview.
    QCoro::Task<Mails> wantedForFetchAhead(Mails candidates);

    quint64 m_opens = 0; // numbers the opens, so a late step never touches a newer open's measure

    // ================================================================================
    // Mail actions
    // ================================================================================

    // The server step of one account's part of a removal, as queued.
    struct Removal {
        Mails mails;
        ServerOperation server;
        bool final = false;
        QString verb;
        Folder folder; // where the mails were removed from
        std::optional<Folder> counted;
        QString label;
        std::optional<quint64> signedIn; // the Tuta sign-in it was made under, when signed in
    };

    static QList<Id> idsOf(const Mails &mails);
    // `searchResults` when shown, else `mails`.
    const Mails &visibleList() const;
    // The visible list's mails whose id is selected, in list order.
    Mails selectedMails() const;
    // removeSelection() for the visible mails among `chosen`.
    void removeMails(const IdSet &chosen, const QString &verb, const QString &label, const std::optional<QString> &done,
        bool final, const ServerOperation &server);
    QCoro::Task<> holdTask(QUuid notice, CancelToken token);
    // Ends the hold: `held` absent and its timer cancelled; the hold as it was.
    HeldAction takeHeld();
    // The iCloud account that holds the mail, none for a Tuta mail or a removed account.
    std::shared_ptr<ICloudMail> icloudAccountOf(const MailSummary &mail) const;
    // Queues the removal's server step for each account among its mails.
    void enqueueRemoval(const Removal &removal);
    // Chains `step` behind the last queued task of the account; `runningActions` counts it.
    void enqueue(const QString &key, std::function<QCoro::Task<>()> step);
    QCoro::Task<> actionQueueTask(std::optional<Task> previous, std::function<QCoro::Task<>()> step);
    QCoro::Task<> runServerAction(Removal removal);
    // Whether a Tuta result of work made under `signedIn` must not be written back: the account
    // was signed out since.
    bool signedOutSince(const std::optional<quint64> &signedIn) const;
    std::optional<quint64> currentSignIn() const;
    // A final delete of search hits: each hit is deleted from the folder it lies in.
    QCoro::Task<> deleteHitsOnServer(Mails mails, Folder from);

    std::optional<QUuid> m_heldNotice; // the id of the held removal's notice
    std::optional<IdSet> m_finalDeleteIds; // the selection when the final delete was asked


    // ================================================================================
    // iCloud
    // ================================================================================

    // A new account object for the address, on the session's server, clock and certificates.
    std::shared_ptr<ICloudMail> makeICloudAccount(const QString &user, const QString &password) const;
    // The known folders under the address, its letter case ignored.
    Folders icloudFoldersOfUser(const std::optional<QString> &user) const;
    // Whether this very account object is still one of the session's: work that resumes after
    // an await writes nothing for an account removed meanwhile.
    bool holdsICloudAccount(const std::shared_ptr<ICloudMail> &account) const;
    // What one operation of the account gives; none when it failed (noted as the account's
    // error) or when the account was removed while it ran.
    template<typename T>
    QCoro::Task<std::optional<T>> icloudStep(std::shared_ptr<ICloudMail> account, QCoro::Task<T> step, const char *failureLog);
    // Keeps the account's error text for its sidebar section and logs it.
    void noteICloudFailure(const QString &user, const QString &text, const char *logFormat);
    // Whether a refresh of the account reloads the shown list; `changed` when it saw a newer
    // mail or other counters.
    bool icloudRefreshReloads(const ICloudMail &account, bool reloadList, bool changed) const;
    // Announces the fetched inbox mails above the seen UID and fetches their bodies ahead.
    void announceNewICloudMail(const QString &user, const Mails &fetched);
    QCoro::Task<> pushedRefresh(QString user, CancelToken token);

    QSet<QString> m_icloudAdding; // lower-cased addresses whose add waits in verify()

    // ---- iCloud details, links and sending

    QCoro::Task<> openICloudMail(std::shared_ptr<ICloudMail> account, MailLink::ICloudTarget target, Folders folders);
    // The Message-ID of the mail answered or forwarded, from its own account; none when unknown.
    QCoro::Task<std::optional<QString>> originalMessageId(Compose compose);
    // The send task: the 10-second wait, then the submission; nothing once undone. `now` ends
    // the wait at quit.
    QCoro::Task<> submitICloudLater(std::shared_ptr<ICloudMail> account, OutgoingMail outgoing, std::optional<Id> original,
        Compose compose, CancelToken token, CancelToken now);
    // Clears the send's undo notice 10 s on, unless another notice replaced it.
    QCoro::Task<> endICloudSendNotice(QUuid notice);

    QList<Task> m_icloudSends; // waiting or submitting, so a quit can send and await them all
    CancelToken m_icloudSendNow; // cancelled at quit: every waiting send goes at once


    // ================================================================================
    // Newsletters, snooze and search
    // ================================================================================

    // The Tuta newsletter folder, created when missing; the folders reload when they lack it.
    QCoro::Task<Folder> tutaFeedFolder();
    // Puts the sender into one rule set and then out of the other, each step saved and signalled.
    void moveSenderRule(const QString &sender, QSet<QString> Feed::*into, QSet<QString> Feed::*outOf);
    // The iCloud account of the first mail; none for a Tuta mail or a removed account.
    std::shared_ptr<ICloudMail> accountOfFirst(const Mails &mails) const;
    // The shown list's mail with this id gets the read state; nothing else changes.
    void patchShownRead(const Id &id, bool read);


    // ================================================================================
    // Mail actions: compose, sending, links, unsubscribe, attachments
    // ================================================================================

    // `details` when they are the single selected mail's.
    std::optional<MailDetails> detailsOfSelection() const;
    // The user's own addresses, lower-cased: kept out of replies and suggestions.
    QSet<QString> ownAddresses() const;
    // The sender when nothing names one: Tuta while signed in, else the first iCloud account.
    std::optional<QString> defaultSender() const;

    // Clears the undo state of one send 10 s after it, unless a newer one replaced it.
    QCoro::Task<> endUndoWindow(QUuid notice, Id draftId);
    // Closes the compose window when it still shows the message just sent.
    void closeCompose(QUuid sent);
    // Opens a message taken back, after the compose window that is open now, if any.
    void reopen(const Compose &message);

    std::optional<Compose> m_reopenAfterCompose;
    bool m_reopenConnected = false;

    // The one-click target the confirmation was asked for, with its mail.
    struct UnsubscribeRequest {
        MailSummary mail;
        QUrl url;
    };
    std::optional<UnsubscribeRequest> m_unsubscribeAsked;
    QNetworkAccessManager *m_oneClickNetwork = nullptr; // made at the first request, a child of the session

};
