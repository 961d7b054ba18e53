#include "RecordingBridge.h"

#include "JsonText.h"
#include "async/SharedResult.h"

#include <QCoreApplication>

std::string RecordingBridge::Call::shape() const
{
    return key.toStdString() + " " + compactJson(args);
}

void RecordingBridge::answer(const QString &key, const QJsonValue &value)
{
    m_queued[key].append(Answer{value, std::nullopt});
}

void RecordingBridge::answerJson(const QString &key, const char *text)
{
    answer(key, json(text));
}

void RecordingBridge::fail(const QString &key, const QString &message)
{
    m_queued[key].append(Answer{std::nullopt, message});
}

void RecordingBridge::handle(const QString &key, Handler handler)
{
    m_handlers.insert(key, std::move(handler));
}

std::vector<std::string> RecordingBridge::shapes() const
{
    std::vector<std::string> result;
    for (const Call &call : m_calls)
        result.push_back(call.shape());
    return result;
}

std::vector<std::string> RecordingBridge::keys() const
{
    std::vector<std::string> result;
    for (const Call &call : m_calls)
        result.push_back(call.key.toStdString());
    return result;
}

qsizetype RecordingBridge::count(const QString &key) const
{
    return std::count_if(m_calls.cbegin(), m_calls.cend(), [&](const Call &call) { return call.key == key; });
}

QCoro::Task<std::optional<QJsonValue>> RecordingBridge::call(QString facade, QString method, QJsonArray args)
{
    const QString key = facade + QLatin1Char('.') + method; // named: g++ 12 mishandles some temporaries of a co_await
    co_return co_await respond(key, std::move(args));
}

QCoro::Task<std::optional<QJsonValue>> RecordingBridge::shim(QString function, QJsonArray args)
{
    co_return co_await respond(std::move(function), std::move(args));
}

RecordingBridge::Answer RecordingBridge::next(const Call &call)
{
    auto queued = m_queued.find(call.key);
    if (queued != m_queued.end() && !queued->isEmpty())
        return queued->takeFirst();
    if (const auto handler = m_handlers.constFind(call.key); handler != m_handlers.constEnd())
        return (*handler)(call);
    return {};
}

QCoro::Task<std::optional<QJsonValue>> RecordingBridge::respond(QString key, QJsonArray args)
{
    const Call call{key, args, m_clock ? m_clock->now() : Clock::Duration{}};
    m_calls.append(call);
    const Answer answer = next(call);

    Async::SharedResult<Async::Done> turn;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [turn]() mutable { turn.resolve(Async::Done()); }, Qt::QueuedConnection);
    co_await turn.wait();

    if (answer.failure)
        throw TutaCallError(key + QStringLiteral(": ") + *answer.failure);
    co_return answer.value;
}
