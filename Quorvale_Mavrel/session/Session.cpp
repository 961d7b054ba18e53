#include "Session.h"

#include "async/Sleep.h"
#include "async/Spawn.h"
#include "feed/FeedServer.h"
#include "model/BodyStore.h"
#include "platform/Badge.h"
#include "platform/Notifier.h"
#include "platform/Settings.h"
#include "platform/WakeWatch.h"
#include "support/Logging.h"

#include <QDir>
#include <QPointer>
#include <chrono>

using namespace std::chrono_literals;

namespace {

// Stand-ins when the program gives no badge or notifier (a run without a desktop).
class SilentBadge final : public Badge {
public:
    void setLabel(const std::optional<QString> &) override {}
};

class SilentNotifier final : public Notifier {
public:
    void post(const MailSummary &) override {}
    void removeAllDelivered() override {}
};

constexpr int bodyStoreMails = 500;
constexpr qint64 bodyStoreBytes = 209715200;

} // namespace

Session::State Session::State::failed(QString failure)
{
    State state(Kind::failed);
    state.failure = std::move(failure);
    return state;
}

QString Session::State::logText() const
{
    switch (kind) {
    case Kind::failed: {
        QString quoted = QStringLiteral("failed(\"");
        for (const QChar c : failure) {
            if (c == u'"' || c == u'\\')
                quoted += u'\\' + QString(c);
            else if (c == u'\n')
                quoted += QStringLiteral("\\n");
            else if (c == u'\r')
                quoted += QStringLiteral("\\r");
            else if (c == u'\t')
                quoted += QStringLiteral("\\t");
            else if (c.category() == QChar::Other_Control)
                quoted += QStringLiteral("\\u{%1}").arg(c.unicode(), 0, 16);
            else
                quoted += c;
        }
        return quoted + QStringLiteral("\")");
    }
    case Kind::starting:
        return QStringLiteral("starting");
    case Kind::resuming:
        return QStringLiteral("resuming");
    case Kind::loggedOut:
        return QStringLiteral("loggedOut");
    case Kind::loggingIn:
        return QStringLiteral("loggingIn");
    case Kind::waitingForSecondFactor:
        return QStringLiteral("waitingForSecondFactor");
    case Kind::loggedIn:
        return QStringLiteral("loggedIn");
    }
    return {};
}

Session::Session(SessionEnvironment environment, QObject *parent)
    : QObject(parent),
      m_environment(std::move(environment)),
      m_keychain(m_environment.keychainService, m_environment.olderKeychainService),
      m_settings(std::make_unique<Settings>(m_environment.settingsFile))
{
    if (!m_environment.badge)
        m_environment.badge = std::make_shared<SilentBadge>();
    if (!m_environment.notifier)
        m_environment.notifier = std::make_shared<SilentNotifier>();

    // The fields in declaration order, computing along the way.
    sentRecipients = SentRecipients::fromData(m_settings->data(QStringLiteral("sentRecipients")).value_or(QByteArray()));
    notifier = m_environment.notifier;
    try {
        hasSavedSession = m_keychain.session().has_value();
    } catch (const Keychain::ReadError &error) {
        m_savedSessionKnown = false;
        qCWarning(logSession, "saved session unreadable, treated as unknown: %s", qUtf8Printable(error.description()));
    }
    // Read once: the cache and the body store share the key.
    const Keychain::CacheKey key = m_keychain.cacheKey();
    cacheKey = key.bytes;
    m_cacheKeyStored = key.stored;
    cacheFile = m_environment.cacheFile();
    cache = MailCache();
    launch = std::make_unique<Measure>("launch", clock());
    pending = PendingChanges();
    const QString runFolder = QDir(m_environment.tempFolder).filePath(QStringLiteral("Mavrel-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // With a key for this run only, stored mails stay untouched in their folder; the run keeps
    // its own in the temporary folder.
    const QString bodiesFolder = m_cacheKeyStored ? m_environment.bodiesFolder() : runFolder + QStringLiteral("/bodies");
    bodies = std::make_unique<BodyStore>(bodiesFolder, cacheKey, bodyStoreMails, bodyStoreBytes, m_environment.wallClock);
    network = std::make_unique<NetworkWatch>(m_environment.pathSource());
    readSettings();
    m_snoozes = SnoozeStore(m_environment.snoozeFile());
    tempFolder = runFolder;

    bridge = std::make_unique<TutaBridge>(m_environment.webFolder, m_environment.profilePath);
    mail = std::make_unique<TutaMail>(*bridge, clock());

    installCallbacks();
    openCache();
    bridge->start();
    startICloud();
    if (m_environment.wakeBus) {
        m_wakeWatch = std::make_unique<WakeWatch>(*m_environment.wakeBus);
        connect(m_wakeWatch.get(), &WakeWatch::woke, this, &Session::macDidWake);
    }
}

Session::~Session()
{
    // No reachability report may arrive while the rest goes.
    network.reset();
    m_lifetime.cancel();
    // A dropped watcher's loop would keep its connection for ever.
    stopICloudWatchers();
}

void Session::readSettings()
{
    m_feed.autoFile = m_settings->boolean(QStringLiteral("feedAutoFile")).value_or(true);
    const QStringList keep = m_settings->stringList(QStringLiteral("feedKeepInInbox")).value_or(QStringList());
    m_feed.keepInInbox = QSet<QString>(keep.begin(), keep.end());
    const QStringList always = m_settings->stringList(QStringLiteral("feedAlways")).value_or(QStringList());
    m_feed.alwaysFeed = QSet<QString>(always.begin(), always.end());
}

void Session::installCallbacks()
{
    const QPointer<Session> self(this);
    bridge->onEvent = [self](const TutaBridge::Event &event) {
        if (self)
            self->handle(event);
    };
    notifier->onOpen = [self](const Id &mailId) {
        if (self)
            self->openFromNotification(mailId);
    };
    // Reports come on the watch's thread; each is posted to the session in report order.
    network->start([this](bool online) {
        QMetaObject::invokeMethod(this, [this, online] { networkChanged(online); }, Qt::QueuedConnection);
    });
}

void Session::forgetStoredTutaMails()
{
    startTask(&Session::forgetTutaBodies);
}

QCoro::Task<> Session::forgetTutaBodies()
{
    co_await bodies->forget(QStringLiteral("tuta"));
}

Badge &Session::badge() const
{
    return *m_environment.badge;
}

// ---- Session model

void Session::showNotice(const QString &text)
{
    const Notice notice{QUuid::createUuid(), text, false};
    setNotice(notice);
    startTask(&Session::dismissNotice, notice.id);
}

QCoro::Task<> Session::dismissNotice(QUuid id)
{
    const QPointer<Session> self(this);
    try {
        co_await Async::sleepFor(4s, m_lifetime, clock());
    } catch (const CancelledError &) {
    }
    if (self && m_notice && m_notice->id == id)
        setNotice(std::nullopt);
}

void Session::selectedMailIDsChanged()
{
    const bool single = m_selectedMailIDs.size() == 1;
    if (!(single && pickedByMavrel && *m_selectedMailIDs.begin() == *pickedByMavrel))
        pickedByMavrel.reset();
    if (single && m_selectedFolder && !m_searchResults)
        lastSelected.insert(m_selectedFolder->entries, *m_selectedMailIDs.begin());
}

void Session::selectWantedMail()
{
    if (!wantsSelection || !m_selectedMailIDs.isEmpty() || m_searchResults || !m_selectedFolder || m_mails.isEmpty())
        return;
    wantsSelection = false;
    Id chosen = m_mails.first().id;
    const auto remembered = lastSelected.constFind(m_selectedFolder->entries);
    if (remembered != lastSelected.constEnd()
        && std::any_of(m_mails.cbegin(), m_mails.cend(), [&](const MailSummary &each) { return each.id == *remembered; }))
        chosen = *remembered;
    setSelectedMailIDs(IdSet{chosen});
}

std::optional<MailSummary> Session::selectedMail() const
{
    if (m_selectedMailIDs.size() != 1)
        return std::nullopt;
    const Id &id = *m_selectedMailIDs.begin();
    const Mails &list = m_searchResults ? *m_searchResults : m_mails;
    const auto found = std::find_if(list.cbegin(), list.cend(), [&](const MailSummary &each) { return each.id == id; });
    return found == list.cend() ? std::nullopt : std::optional<MailSummary>(*found);
}

bool Session::listIsStale() const
{
    return m_selectedFolder && !m_searchResults && !m_freshLists.contains(m_selectedFolder->entries);
}

bool Session::isLoadingList() const
{
    return m_loadInFlight && m_selectedFolder && *m_loadInFlight == *m_selectedFolder;
}

bool Session::canRefresh() const
{
    if (!m_selectedFolder || m_searchResults)
        return false;
    if (m_selectedFolder->isICloud() || m_selectedFolder->isUnified())
        return true;
    return m_state == State::Kind::loggedIn;
}

QCoro::Task<> Session::refresh()
{
    if (!canRefresh() || m_refreshing)
        co_return;
    const QPointer<Session> self(this);
    setRefreshing(true);
    co_await loadList();
    if (self)
        setRefreshing(false);
}

// ---- Start-up and platform callbacks

void Session::handle(const TutaBridge::Event &event)
{
    using Kind = TutaBridge::Event::Kind;
    switch (event.kind) {
    case Kind::ready:
        qCInfo(logSession, "worker ready, Tuta %s", qUtf8Printable(event.version));
        launch->lap(QStringLiteral("worker"));
        setWorkerReady(true);
        if (m_state == State::Kind::starting)
            startTask(&Session::resume);
        break;
    case Kind::failed:
        setState(State::failed(event.message));
        break;
    case Kind::log:
        if (event.level != QLatin1String("info"))
            qCWarning(logSession, "tuta %s: %s", qUtf8Printable(event.level), qUtf8Printable(Logging::privateValue(event.text)));
        break;
    case Kind::main:
        if (event.facade == QLatin1String("loginListener") && event.method == QLatin1String("onSecondFactorChallenge"))
            setState(State::Kind::waitingForSecondFactor);
        else if (event.facade == QLatin1String("eventController") && event.method == QLatin1String("onEntityUpdatesReceived"))
            apply(LiveUpdate::entityUpdates(event.args));
        else if (event.facade == QLatin1String("eventController") && event.method == QLatin1String("onCountersUpdateReceived"))
            apply(LiveUpdate::counters(event.args));
        break;
    case Kind::native:
        break;
    }
}

void Session::openFromNotification(const Id &mailId)
{
    Folders candidates;
    if (const auto parsed = ICloudMail::parse(mailId))
        candidates = m_icloudFolders.value(parsed->user);
    else
        candidates = m_folders;
    const auto inbox = std::find_if(candidates.cbegin(), candidates.cend(), [](const Folder &each) { return each.kind == Folder::Kind::inbox; });
    if (inbox == candidates.cend())
        return;
    if (!m_searchResults && std::any_of(m_mails.cbegin(), m_mails.cend(), [&](const MailSummary &each) { return each.id == mailId; })) {
        setSelectedMailIDs(IdSet{mailId});
        return;
    }
    if (m_selectedFolder == *inbox) {
        setPendingSelection(mailId);
        startTask(&Session::loadList);
        return;
    }
    selectFolder(*inbox);
    setPendingSelection(mailId);
}

void Session::networkChanged(bool online)
{
    qCInfo(logSession, "network: %s", online ? "back" : "gone");
    setIsOffline(!online);
    if (!online) {
        setICloudErrors({});
        return;
    }
    fetchedAhead.clear();
    if (m_state == State::Kind::resuming)
        startTask(&Session::resume);
    reconnectICloud();
    startTask(&Session::reloadAfterReconnect);
}

void Session::macDidWake()
{
    // Sleeps that ended while the machine slept end now.
    clock().fireOverdue();
    // The wake alarm counts on a monotonic clock; the snoozes are dated on the wall clock.
    scheduleWake();
    reconnectICloud();
}
