// libFuzzer entry point: a message of the web client as it arrives over the channel, read by
// the bridge's event reader and by every decoder of the values the web client answers with
// (folders, mail entities, mail details, live updates), each also on the elements of a list.
#include "support/Json.h"
#include "tuta/BridgeValue.h"
#include "tuta/LiveUpdate.h"
#include "tuta/TutaBridge.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

namespace {

qsizetype readValue(const QJsonValue &value)
{
    qsizetype touched = 0;
    if (const auto folder = BridgeValue::folder(value))
        touched += folder->displayName().size();
    if (const auto mail = BridgeValue::mailSummary(value))
        touched += mail->subject.size();
    if (const auto details = BridgeValue::mailDetails(value))
        touched += details->html.size();
    touched += BridgeValue::idList(value).size();
    touched += BridgeValue::bytes(value).value_or(QByteArray()).size();
    touched += BridgeValue::date(value) ? 1 : 0;
    return touched;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto value = Json::parse(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!value)
        return 0;
    qsizetype touched = readValue(*value);
    for (const QJsonValue &element : value->toArray())
        touched += readValue(element);
    for (const QJsonValue &args : {*value, value->toObject().value(QStringLiteral("args"))}) {
        const LiveUpdate updates = LiveUpdate::entityUpdates(args);
        const LiveUpdate counters = LiveUpdate::counters(args);
        touched += updates.newEntries.size() + counters.unreadCounts.size();
    }
    if (const auto event = TutaBridge::Event::fromMessage(*value))
        touched += event->method.size();
    static volatile qsizetype sink;
    sink = touched;
    return 0;
}
