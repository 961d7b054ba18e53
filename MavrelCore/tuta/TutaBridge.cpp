#include "tuta/TutaBridge.h"

#include "async/SharedResult.h"
#include "support/Json.h"
#include "tuta/TutaBridgeScript.h"
#include "tuta/WeakHandler.h"
#include "tuta/WebFolderSchemeHandler.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

namespace {

const QByteArray scheme = QByteArrayLiteral("nuvo");
const QString startPage = QStringLiteral("nuvo://app/index.html");
const QString restartedReason = QStringLiteral("ConnectionError: web view restarted");
const QString notStartedReason = QStringLiteral("script not started");

// The hidden page: it stays on the web folder and keeps the page's console to itself.
class HiddenPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override
    {
        return url.scheme().toUtf8() == scheme;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &, int, const QString &) override {}
};

QString textField(const QJsonObject &object, const QString &key, const QString &fallback)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

} // namespace

const QString TutaBridge::dataStoreID = QStringLiteral("6B1D4A52-0C7E-4F7B-9E2A-51E3C0D2A001");

struct TutaBridge::Pending {
    QString label; // "<facade>.<method>" or "<fn>"
    Async::SharedResult<std::optional<QJsonValue>> result;
    QString document; // token of the document running the call, once known
};

TutaBridge::Event TutaBridge::Event::ready(QString version)
{
    Event event;
    event.kind = Kind::ready;
    event.version = std::move(version);
    return event;
}

TutaBridge::Event TutaBridge::Event::failed(QString message)
{
    Event event;
    event.kind = Kind::failed;
    event.message = std::move(message);
    return event;
}

TutaBridge::Event TutaBridge::Event::log(QString level, QString text)
{
    Event event;
    event.kind = Kind::log;
    event.level = std::move(level);
    event.text = std::move(text);
    return event;
}

TutaBridge::Event TutaBridge::Event::main(QString facade, QString method, QJsonValue args)
{
    Event event;
    event.kind = Kind::main;
    event.facade = std::move(facade);
    event.method = std::move(method);
    event.args = std::move(args);
    return event;
}

TutaBridge::Event TutaBridge::Event::native(QString method)
{
    Event event;
    event.kind = Kind::native;
    event.method = std::move(method);
    return event;
}

std::optional<TutaBridge::Event> TutaBridge::Event::fromMessage(const QJsonValue &body)
{
    if (!body.isObject())
        return std::nullopt;
    const QJsonObject object = body.toObject();
    const QJsonValue kind = object.value(QLatin1String("kind"));
    if (!kind.isString())
        return std::nullopt;
    const QString name = kind.toString();
    if (name == QLatin1String("ready"))
        return ready(textField(object, QStringLiteral("version"), QStringLiteral("?")));
    if (name == QLatin1String("failed"))
        return failed(textField(object, QStringLiteral("message"), QStringLiteral("?")));
    if (name == QLatin1String("log"))
        return log(textField(object, QStringLiteral("level"), QStringLiteral("info")), textField(object, QStringLiteral("text"), {}));
    if (name == QLatin1String("main")) {
        const QJsonValue args = object.value(QLatin1String("args"));
        return main(textField(object, QStringLiteral("facade"), {}), textField(object, QStringLiteral("method"), {}),
            args.isUndefined() ? QJsonValue(QJsonArray()) : args);
    }
    if (name == QLatin1String("native"))
        return native(textField(object, QStringLiteral("method"), {}));
    return std::nullopt;
}

void TutaBridge::registerScheme()
{
    QWebEngineUrlScheme nuvo(scheme);
    nuvo.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    nuvo.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(nuvo);
}

TutaBridge::TutaBridge(const QString &webFolder, const QString &storagePath, QObject *parent)
    : QObject(parent),
      m_schemeHandler(std::make_unique<WebFolderSchemeHandler>(webFolder)),
      m_profile(std::make_unique<QWebEngineProfile>(dataStoreID)),
      m_handler(std::make_unique<WeakHandler>(this)),
      m_channel(std::make_unique<QWebChannel>())
{
    if (!storagePath.isEmpty())
        m_profile->setPersistentStoragePath(storagePath);
    m_profile->setHttpCacheType(QWebEngineProfile::NoCache);
    m_profile->installUrlSchemeHandler(scheme, m_schemeHandler.get());

    QWebEngineScript startScript;
    startScript.setName(QStringLiteral("nuvo"));
    startScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    startScript.setWorldId(QWebEngineScript::MainWorld);
    startScript.setRunsOnSubFrames(false);
    startScript.setSourceCode(TutaBridgeScript::source());

    m_page = std::make_unique<HiddenPage>(m_profile.get());
    m_page->scripts().insert(startScript);
    m_page->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    m_page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    m_page->setLifecycleState(QWebEnginePage::LifecycleState::Active);

    m_channel->registerObject(QStringLiteral("nuvo"), m_handler.get());
    m_page->setWebChannel(m_channel.get(), QWebEngineScript::MainWorld);

    connect(m_page.get(), &QWebEnginePage::loadFinished, this, [this] { probeDocument(); });
    connect(m_page.get(), &QWebEnginePage::renderProcessTerminated, this, [this] { restart(); });
}

TutaBridge::~TutaBridge()
{
    failPending([](const Pending &) { return true; }, restartedReason);
    m_page.reset();
}

void TutaBridge::start()
{
    m_started = true;
    loadStartPage();
}

void TutaBridge::loadStartPage()
{
    m_page->load(QUrl(startPage));
    // Never shown, yet visible to Chromium, which throttles a hidden page's timers. The page
    // takes this only once it has begun loading.
    m_page->setVisible(true);
}

QWebEnginePage *TutaBridge::webView() const
{
    return m_page.get();
}

QCoro::Task<std::optional<QJsonValue>> TutaBridge::call(QString facade, QString method, QJsonArray args)
{
    return run(facade + QLatin1Char('.') + method,
        QJsonObject{{QStringLiteral("facade"), facade}, {QStringLiteral("method"), method}, {QStringLiteral("args"), args}});
}

QCoro::Task<std::optional<QJsonValue>> TutaBridge::shim(QString function, QJsonArray args)
{
    return run(function, QJsonObject{{QStringLiteral("fn"), function}, {QStringLiteral("args"), args}});
}

QCoro::Task<std::optional<QJsonValue>> TutaBridge::run(QString label, QJsonObject request)
{
    const quint64 id = ++m_lastCallId;
    auto pending = std::make_shared<Pending>(Pending{label, {}, {}});
    const auto result = pending->result;
    m_pending.insert(id, pending);
    // The arguments travel as JSON inside the script and are never logged: the password is among them.
    const QString script = TutaBridgeScript::call(id, QJsonDocument(request).toJson(QJsonDocument::Compact));
    m_page->runJavaScript(script, QWebEngineScript::MainWorld,
        [bridge = QPointer<TutaBridge>(this), id](const QVariant &token) {
            if (bridge)
                bridge->started(id, token);
        });
    co_return co_await result.wait();
}

void TutaBridge::started(quint64 id, const QVariant &token)
{
    const std::shared_ptr<Pending> call = m_pending.value(id);
    if (!call)
        return;
    const QString document = token.typeId() == QMetaType::QString ? token.toString() : QString();
    const auto isThisCall = [target = call.get()](const Pending &pending) { return &pending == target; };
    if (document.isEmpty())
        failPending(isThisCall, notStartedReason);
    else if (m_closedDocuments.contains(document))
        failPending(isThisCall, restartedReason);
    else
        call->document = document;
}

void TutaBridge::probeDocument()
{
    // A navigation that was refused or failed leaves the document as it was; only a document
    // with another token has replaced the one that runs the pending calls.
    m_page->runJavaScript(TutaBridgeScript::documentToken(), QWebEngineScript::MainWorld,
        [bridge = QPointer<TutaBridge>(this)](const QVariant &token) {
            if (bridge && token.typeId() == QMetaType::QString)
                bridge->documentOpened(token.toString());
        });
}

void TutaBridge::documentOpened(const QString &token)
{
    if (!fromWebFolder())
        return;
    if (!m_documentToken.isEmpty() && m_documentToken != token)
        m_closedDocuments.insert(m_documentToken);
    m_documentToken = token;
    // Calls that a replaced document accepted will never be answered.
    failPending([&](const Pending &pending) { return !pending.document.isEmpty() && pending.document != token; },
        restartedReason);
}

void TutaBridge::settle(const QString &json)
{
    if (!fromWebFolder())
        return;
    const QJsonObject outcome = Json::parse(json.toUtf8()).value_or(QJsonValue()).toObject();
    const QJsonValue id = outcome.value(QLatin1String("id"));
    if (!id.isDouble())
        return;
    const auto pending = m_pending.take(quint64(id.toDouble()));
    if (!pending)
        return;
    if (outcome.value(QLatin1String("ok")) == QJsonValue(true))
        settleLater(pending, outcome.value(QLatin1String("value")), std::nullopt);
    else
        settleLater(pending, {}, outcome.value(QLatin1String("message")).toString());
}

void TutaBridge::failPending(const std::function<bool(const Pending &)> &which, const QString &reason)
{
    QList<std::shared_ptr<Pending>> failed;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (which(**it)) {
            failed.append(*it);
            it = m_pending.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto &pending : std::as_const(failed))
        settleLater(pending, {}, reason);
}

void TutaBridge::settleLater(const std::shared_ptr<Pending> &pending, const QJsonValue &value, const std::optional<QString> &failure)
{
    // Waiters resume from the event loop, never inside the web channel's delivery or a loop of ours.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [pending, value, failure] {
            if (failure)
                pending->result.reject(std::make_exception_ptr(CallError(pending->label + QStringLiteral(": ") + *failure)));
            else if (value.isNull() || value.isUndefined())
                pending->result.resolve(std::nullopt);
            else
                pending->result.resolve(value);
        },
        Qt::QueuedConnection);
}

void TutaBridge::restart()
{
    failPending([](const Pending &) { return true; }, restartedReason);
    if (m_started)
        QTimer::singleShot(0, this, [this] { loadStartPage(); });
}

void TutaBridge::receive(const QString &json)
{
    if (!fromWebFolder() || !onEvent)
        return;
    const auto event = Event::fromMessage(Json::parse(json.toUtf8()).value_or(QJsonValue()));
    if (event)
        onEvent(*event);
}

bool TutaBridge::fromWebFolder() const
{
    return m_page->url().scheme().toUtf8() == scheme;
}
