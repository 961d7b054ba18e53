/*
 * Feeds JSON messages to Event::fromMessage and compares the result with a complete expected
 * event. A table pairs each message with its event, or with nullopt where the message must be
 * refused, and one loop runs through it. Failures are printed through the overloads in
 * EventPrinter.h.
 */
#include "EventPrinter.h"

#include "support/Json.h"

#include <gtest/gtest.h>

namespace {

using Event = TutaBridge::Event;

struct MessageCase {
    const char *name;
    const char *body;
    std::optional<Event> event;
};

QJsonValue json(const char *text)
{
    // Text that does not parse becomes a null value instead of failing here.
    return Json::parse(QByteArray(text)).value_or(QJsonValue());
}

TEST(TutaBridgeEvent, ReadsMessagesWithTheirDefaults)
{
    // A field of the wrong type gets the same default as a missing one: version 3 gives "?", not
    // "3". The kind has no default and is case-sensitive, so "Ready" and 1 both give nullopt.
    const MessageCase cases[] = {
        {"ready", R"({"kind":"ready","version":"1.2"})", Event::ready("1.2")},
        {"ready without version", R"({"kind":"ready"})", Event::ready("?")},
        {"ready with a numeric version", R"({"kind":"ready","version":3})", Event::ready("?")},
        {"failed", R"({"kind":"failed","message":"geen worker"})", Event::failed("geen worker")},
        {"failed without message", R"({"kind":"failed"})", Event::failed("?")},
        {"log", R"({"kind":"log","level":"error","text":"kapot"})", Event::log("error", "kapot")},
        {"log without level", R"({"kind":"log","text":"hallo"})", Event::log("info", "hallo")},
        {"log without anything", R"({"kind":"log"})", Event::log("info", "")},
        {"main", R"({"kind":"main","facade":"eventController","method":"onCountersUpdateReceived","args":[{"a":1}]})",
            Event::main("eventController", "onCountersUpdateReceived", json(R"([{"a":1}])"))},
        {"main keeps non-list args", R"({"kind":"main","facade":"f","method":"m","args":{"x":null}})",
            Event::main("f", "m", json(R"({"x":null})"))},
        {"main without fields", R"({"kind":"main"})", Event::main("", "", QJsonArray())},
        {"native", R"({"kind":"native","method":"openLink"})", Event::native("openLink")},
        {"native without method", R"({"kind":"native"})", Event::native("")},
        {"unknown kind", R"({"kind":"Ready"})", std::nullopt},
        {"kind not a text", R"({"kind":1})", std::nullopt},
        {"no kind", R"({"version":"1"})", std::nullopt},
        {"a list", R"(["ready"])", std::nullopt},
    };
    for (const MessageCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Event::fromMessage(json(c.body)), c.event);
    }
    // A bare string is tested apart from the table, whose bodies are objects and a list.
    EXPECT_EQ(Event::fromMessage(QJsonValue(QStringLiteral("ready"))), std::nullopt);
}

} // namespace
