#pragma once

#include "async/Clock.h"
#include "tuta/BridgeCalls.h"

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A stand-in for the web client that records every call and answers from a script. Facade calls
// are keyed "facade.method", shim calls by the function name. Answers arrive on a later turn of
// the event loop, as the web view's do.
class RecordingBridge final : public BridgeCalls {
public:
    struct Call {
        QString key;
        QJsonArray args;
        Clock::Duration at{}; // on the clock given to the bridge

        // "key <compact JSON of the arguments>"
        std::string shape() const;
    };

    struct Answer {
        std::optional<QJsonValue> value;
        std::optional<QString> failure; // the page's message
    };

    using Handler = std::function<Answer(const Call &)>;

    explicit RecordingBridge(const Clock *clock = nullptr) : m_clock(clock) {}

    // Queued answers are used first, in order; then the key's handler; then no value.
    void answer(const QString &key, const QJsonValue &value);
    void answerJson(const QString &key, const char *json);
    void fail(const QString &key, const QString &message);
    void handle(const QString &key, Handler handler);

    static Answer value(const QJsonValue &value) { return Answer{value, std::nullopt}; }

    const QList<Call> &calls() const { return m_calls; }
    std::vector<std::string> shapes() const;
    std::vector<std::string> keys() const;
    qsizetype count(const QString &key) const;
    void forget() { m_calls.clear(); }

    QCoro::Task<std::optional<QJsonValue>> call(QString facade, QString method, QJsonArray args) override;
    QCoro::Task<std::optional<QJsonValue>> shim(QString function, QJsonArray args) override;

private:
    QCoro::Task<std::optional<QJsonValue>> respond(QString key, QJsonArray args);
    Answer next(const Call &call);

    const Clock *m_clock;
    QList<Call> m_calls;
    QHash<QString, QList<Answer>> m_queued;
    QHash<QString, Handler> m_handlers;
};
