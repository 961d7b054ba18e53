/*
 * Checks how LiveUpdate reads the argument lists of entity and counter events. The helpers build
 * the JSON arguments and the expected batch, and the tests compare the parsed result with it. Much
 * of the input is malformed on purpose: such parts must be skipped or read as a default, without
 * spoiling the rest of the batch.
 */
#include "tuta/LiveUpdate.h"

#include "support/Json.h"

#include <gtest/gtest.h>

namespace {

QJsonValue json(const QByteArray &text)
{
    // A typing error in a test's JSON is reported with its text, and the test then goes on with a
    // null value.
    const auto value = Json::parse(text);
    EXPECT_TRUE(value) << text.constData();
    return value.value_or(QJsonValue());
}

// The parameters are pasted in as raw JSON, so the caller supplies the quotes: 97 becomes a number
// and "\"97\"" a text. That is how the cases below get a wrong type into one field.
QByteArray update(const char *typeId, const char *listId, const char *instanceId, const char *operation, const char *app = "\"tutanota\"")
{
    return QByteArray(R"({"typeRef":{"app":)") + app + R"(,"typeId":)" + typeId + R"(},"instanceListId":)" + listId
        + R"(,"instanceId":)" + instanceId + R"(,"operation":)" + operation + "}";
}

LiveUpdate expected(QSet<QString> lists, QSet<Id> mails, QList<Id> entries, bool isLive = true)
{
    LiveUpdate result;
    result.changedEntryLists = std::move(lists);
    result.changedMails = std::move(mails);
    result.newEntries = std::move(entries);
    result.isLive = isLive;
    return result;
}

struct EntityCase {
    const char *name;
    QByteArray args;
    LiveUpdate update;
};

TEST(LiveUpdate, EntityUpdates)
{
    // An entry of type 1450 marks its list under any operation tried here, but joins newEntries
    // only when the operation is the text "0". A mail of type 97 is kept as a pair of list and
    // instance id, in a set, so two updates of one mail give one change. The live flag drops only
    // for a real false as third element; a missing one or the text "false" leaves it on.
    const EntityCase cases[] = {
        {"created entry", "[[" + update("1450", "\"L\"", "\"e1\"", "\"0\"") + "],\"b\",true]",
            expected({"L"}, {}, {{"L", "e1"}})},
        {"updated and deleted entries mark only the list",
            "[[" + update("1450", "\"L\"", "\"e1\"", "\"1\"") + "," + update("1450", "\"M\"", "\"e2\"", "\"2\"") + "]]",
            expected({"L", "M"}, {}, {})},
        {"new entries keep their order",
            "[[" + update("1450", "\"L\"", "\"e2\"", "\"0\"") + "," + update("1450", "\"L\"", "\"e1\"", "\"0\"") + "]]",
            expected({"L"}, {}, {{"L", "e2"}, {"L", "e1"}})},
        {"a mail twice is one change",
            "[[" + update("97", "\"ML\"", "\"m\"", "\"1\"") + "," + update("97", "\"ML\"", "\"m\"", "\"0\"") + "]]",
            expected({}, {{"ML", "m"}}, {})},
        {"type id as a text", "[[" + update("\"97\"", "\"ML\"", "\"m\"", "\"1\"") + "]]", expected({}, {}, {})},
        {"type id not whole", "[[" + update("97.5", "\"ML\"", "\"m\"", "\"1\"") + "]]", expected({}, {}, {})},
        {"another app", "[[" + update("97", "\"ML\"", "\"m\"", "\"1\"", "\"sys\"") + "]]", expected({}, {}, {})},
        {"instance id missing",
            R"([[{"typeRef":{"app":"tutanota","typeId":97},"instanceListId":"ML","operation":"1"}]])", expected({}, {}, {})},
        {"list id not a text", "[[" + update("1450", "5", "\"e\"", "\"0\"") + "]]", expected({}, {}, {})},
        {"operation as a number is no creation", "[[" + update("1450", "\"L\"", "\"e\"", "0") + "]]", expected({"L"}, {}, {})},
        {"other types are ignored", "[[" + update("429", "\"S\"", "\"f\"", "\"0\"") + "]]", expected({}, {}, {})},
        {"one element is live", "[[]]", expected({}, {}, {})},
        {"third element false", "[[],\"b\",false]", expected({}, {}, {}, false)},
        {"third element a text", "[[],\"b\",\"false\"]", expected({}, {}, {})},
        {"updates not a list", R"([{"a":1},"b",false])", expected({}, {}, {}, false)},
        {"not a list", R"({"updates":[]})", expected({}, {}, {})},
    };
    for (const EntityCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LiveUpdate::entityUpdates(json(c.args)), c.update);
    }
}

TEST(LiveUpdate, Counters)
{
    const LiveUpdate update = LiveUpdate::counters(json(R"([{"mailGroup":"g","counterValues":[
        {"counterId":"a","count":"3"},
        {"counterId":"b","count":"+7"},
        {"counterId":"c","count":"-2"},
        {"counterId":"d","count":4},
        {"counterId":"e","count":" 5"},
        {"counterId":"f","count":"5x"},
        {"counterId":"g"},
        {"counterId":"h","count":"99999999999999999999"},
        {"counterId":7,"count":"1"},
        "x",
        {"counterId":"a","count":"9"}]}])"));
    // Signs are accepted, so "+7" is 7. A number, a space, trailing letters, a missing count and a
    // value beyond qint64 all give 0 but keep their key. The entries with counterId 7 and "x" are
    // dropped, and the later "a" replaces 3 with 9.
    const QHash<QString, qint64> counts{{"a", 9}, {"b", 7}, {"c", -2}, {"d", 0}, {"e", 0}, {"f", 0}, {"g", 0}, {"h", 0}};
    EXPECT_EQ(update.unreadCounts, counts);
    EXPECT_TRUE(update.changedEntryLists.isEmpty());
    EXPECT_TRUE(update.isLive);
    EXPECT_FALSE(update.isEmpty());
}

TEST(LiveUpdate, EmptyArgumentsGiveAnEmptyLiveBatch)
{
    for (const QJsonValue &args : {QJsonValue(), QJsonValue(QJsonArray()), QJsonValue(QStringLiteral("x")), json("[{}]")}) {
        EXPECT_TRUE(LiveUpdate::entityUpdates(args).isEmpty());
        EXPECT_TRUE(LiveUpdate::counters(args).isEmpty());
        EXPECT_TRUE(LiveUpdate::counters(args).isLive);
    }
    // New entries alone do not make a batch non-empty; in the table above they come together with
    // their list in changedEntryLists.
    LiveUpdate onlyEntries;
    onlyEntries.newEntries = {{"L", "e"}};
    EXPECT_TRUE(onlyEntries.isEmpty());
}

} // namespace
