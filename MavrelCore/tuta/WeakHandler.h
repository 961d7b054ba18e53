#pragma once

#include <QObject>
#include <QPointer>

class TutaBridge;

// The page's end of the web channel ("nuvo"). Holds the bridge weakly; every method takes the
// JSON text the page's start script wrote.
class WeakHandler : public QObject {
    Q_OBJECT

public:
    explicit WeakHandler(TutaBridge *bridge);

    // A message of the page.
    Q_INVOKABLE void postMessage(const QString &json);
    // The outcome of an awaited call: {id, ok, value | message}.
    Q_INVOKABLE void reply(const QString &json);
    // A new document's channel is open; `token` names the document.
    Q_INVOKABLE void hello(const QString &token);

private:
    QPointer<TutaBridge> m_bridge;
};
