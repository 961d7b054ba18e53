#pragma once

#include "tuta/BridgeCalls.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>

class QWebChannel;
class QWebEnginePage;
class QWebEngineProfile;
class WebFolderSchemeHandler;
class WeakHandler;

// Tuta's web client running in a hidden web page. Serves the web folder under "nuvo://app/",
// runs awaited calls into the page's `window.nuvo` and hands the page's messages to `onEvent`.
class TutaBridge : public QObject, public BridgeCalls {
    Q_OBJECT

public:
    using CallError = TutaCallError;

    // One message of the page.
    struct Event {
        enum class Kind { ready, failed, log, main, native };

        Kind kind = Kind::ready;
        QString version; // ready
        QString message; // failed
        QString level; // log
        QString text; // log
        QString facade; // main
        QString method; // main, native
        QJsonValue args; // main

        static Event ready(QString version);
        static Event failed(QString message);
        static Event log(QString level, QString text);
        static Event main(QString facade, QString method, QJsonValue args);
        static Event native(QString method);

        // The event a message body stands for; none for a body of another shape or kind.
        static std::optional<Event> fromMessage(const QJsonValue &body);

        bool operator==(const Event &) const = default;
    };

    // The persistent profile's name: the web client's stored data survives restarts under it.
    static const QString dataStoreID;

    // Makes "nuvo" known to the web engine; call before the application object exists.
    static void registerScheme();

    // `storagePath` overrides where the profile keeps its data (tests give a temporary folder).
    explicit TutaBridge(const QString &webFolder, const QString &storagePath = {}, QObject *parent = nullptr);
    ~TutaBridge() override;

    // Loads the start page "nuvo://app/index.html". Set `onEvent` first.
    void start();

    QCoro::Task<std::optional<QJsonValue>> call(QString facade, QString method, QJsonArray args) override;
    QCoro::Task<std::optional<QJsonValue>> shim(QString function, QJsonArray args) override;

    // The hidden page; never shown.
    QWebEnginePage *webView() const;

    // Receives each event in page order; messages that arrive while it is unset are dropped.
    std::function<void(const Event &)> onEvent;

private:
    friend class WeakHandler;

    struct Pending;

    QCoro::Task<std::optional<QJsonValue>> run(QString label, QJsonObject request);
    void started(quint64 id, const QVariant &token);
    void receive(const QString &json);
    void settle(const QString &json);
    void probeDocument();
    void documentOpened(const QString &token);
    void failPending(const std::function<bool(const Pending &)> &which, const QString &reason);
    static void settleLater(const std::shared_ptr<Pending> &pending, const QJsonValue &value, const std::optional<QString> &failure);
    void restart();
    void loadStartPage();
    bool fromWebFolder() const;

    // Declared in teardown order reversed: the page goes first, the profile outlives it.
    std::unique_ptr<WebFolderSchemeHandler> m_schemeHandler;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<WeakHandler> m_handler;
    std::unique_ptr<QWebChannel> m_channel;
    std::unique_ptr<QWebEnginePage> m_page;
    QHash<quint64, std::shared_ptr<Pending>> m_pending;
    quint64 m_lastCallId = 0;
    // Each document names itself with a random token; a call remembers the token of the document
    // that runs it, and fails once another document has taken that one's place.
    QString m_documentToken;
    QSet<QString> m_closedDocuments;
    bool m_started = false;
};
