#include "OpeningSession.h"
#include "tuta/BridgeValue.h"

#include <QTimeZone>

// The search field against the stand-in's "search": typing is debounced on the session's clock,
// the web client answers in real time (its test control delays an answer), and answers that no
// longer fit the text are dropped.

namespace {

using namespace std::chrono_literals;

const QString prijs = QStringLiteral("prijs");

class SearchTest : public OpeningSession {
protected:
    void SetUp() override
    {
        OpeningSession::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // As the window does: every change of the text reaches the session.
        QObject::connect(&session(), &Session::searchTextChanged, &session(), [this] { session().searchTextEdited(); });
    }

public:
    // For the steps of the table.
    using OpeningSession::advance;
    using OpeningSession::session;

    // Types into the field: the whole text, as it stands after the key.
    void type(const QString &text)
    {
        session().setSearchText(text);
        if (session().searchTask && !tasks.contains(*session().searchTask))
            tasks.append(*session().searchTask);
    }

    // The next request of the web client answers this late (real time).
    void delayNextSearch(std::chrono::milliseconds by) const
    {
        harness.control(QStringLiteral("delay"), {QStringLiteral("search"), qint64(by.count())});
    }

    // The next answer to be taken has no mails and, when given, this index date.
    void steerNextSearch(std::optional<qint64> indexedSince) const
    {
        QJsonObject answer{{QStringLiteral("mails"), QJsonArray{}}};
        if (indexedSince)
            answer.insert(QStringLiteral("indexedSince"), double(*indexedSince));
        harness.control(QStringLiteral("answerNext"), {QStringLiteral("search"), answer});
    }

    // Waits (in real time) until every search started so far has ended, answered or dropped.
    bool settled() const
    {
        return waitUntil([&] { return std::all_of(tasks.begin(), tasks.end(), [](const Session::Task &task) { return task.isFinished(); }); });
    }

    // Waits until a request is with the web client.
    bool requestOut() const
    {
        return waitUntil([&] { return session().searching() && !callsOf(QStringLiteral("search")).isEmpty(); });
    }

    QStringList sentQueries() const
    {
        QStringList queries;
        for (const QJsonArray &args : callsOf(QStringLiteral("search"))) {
            queries.append(args.at(0).toString());
            EXPECT_EQ(args.at(1).toInteger(), 100);
        }
        return queries;
    }

    // What the web client finds for the query, asked directly.
    Session::Mails found(const QString &query) const { return runTask(session().mail->search(query, 100)).mails; }

    QList<Session::Task> tasks;
};

// One way of typing, what reached the web client and what the list shows at the end.
struct Typing {
    const char *name;
    std::function<void(SearchTest &)> act;
    QStringList sent;
    enum class Shown { nothing, found, steered } shown;
    std::optional<QString> foundFor; // with Shown::found
    bool indexDate;
};

void PrintTo(const Typing &typing, std::ostream *out)
{
    *out << typing.name;
}

class SearchTypingTest : public SearchTest, public testing::WithParamInterface<Typing> {};

TEST_P(SearchTypingTest, SendsAndShows)
{
    const Typing &typing = GetParam();
    typing.act(*this);
    ASSERT_TRUE(settled());
    EXPECT_EQ(sentQueries(), typing.sent);
    EXPECT_FALSE(session().searching());
    switch (typing.shown) {
    case Typing::Shown::nothing:
        EXPECT_FALSE(session().searchResults());
        break;
    case Typing::Shown::found:
        ASSERT_TRUE(session().searchResults());
        EXPECT_FALSE(session().searchResults()->isEmpty());
        EXPECT_EQ(*session().searchResults(), found(*typing.foundFor));
        break;
    case Typing::Shown::steered:
        EXPECT_EQ(session().searchResults(), Session::Mails{});
        break;
    }
    EXPECT_EQ(session().indexedSince().has_value(), typing.indexDate);
}

INSTANTIATE_TEST_SUITE_P(Typings, SearchTypingTest, testing::Values(
    Typing{"ThreeQuickLettersSendOneRequest", [](SearchTest &t) {
        t.type(QStringLiteral("p"));
        t.advance(200ms);
        t.type(QStringLiteral("pr"));
        t.advance(200ms);
        t.type(QStringLiteral("pri"));
        t.advance(349ms);
        EXPECT_TRUE(t.tasks.first().isFinished());
        EXPECT_FALSE(t.tasks.last().isFinished());
        t.advance(1ms);
    }, {QStringLiteral("pri")}, Typing::Shown::found, QStringLiteral("pri"), true},
    Typing{"BlanksSendNothingAndHideTheResultsAtOnce", [](SearchTest &t) {
        t.type(QStringLiteral(" \tprijs\u3000"));
        t.advance(350ms);
        ASSERT_TRUE(t.settled());
        ASSERT_TRUE(t.session().searchResults());
        t.type(QStringLiteral(" \t\u00a0\u2003\u3000"));
        EXPECT_FALSE(t.session().searchResults());
        t.advance(1s);
    }, {prijs}, Typing::Shown::nothing, std::nullopt, true},
    Typing{"ASpaceAddedAndRemovedDropsTheFirstAnswer", [](SearchTest &t) {
        // The late first answer would bring the real hits; the second, steered one has none.
        t.delayNextSearch(1500ms);
        t.type(prijs);
        t.advance(350ms);
        ASSERT_TRUE(t.requestOut());
        t.steerNextSearch(std::nullopt);
        t.type(prijs + u' ');
        t.type(prijs);
        t.advance(350ms);
    }, {prijs, prijs}, Typing::Shown::steered, std::nullopt, false},
    Typing{"ClearingWhileARequestIsOutShowsTheFolderAtOnce", [](SearchTest &t) {
        t.delayNextSearch(800ms);
        t.type(prijs);
        t.advance(350ms);
        ASSERT_TRUE(t.requestOut());
        t.type(QString());
        EXPECT_FALSE(t.session().searchResults());
        EXPECT_FALSE(t.session().searching());
    }, {prijs}, Typing::Shown::nothing, std::nullopt, false},
    Typing{"AnAnswerWithoutAnIndexDateClearsIt", [](SearchTest &t) {
        t.type(prijs);
        t.advance(350ms);
        ASSERT_TRUE(t.settled());
        ASSERT_TRUE(t.session().indexedSince());
        t.steerNextSearch(std::nullopt);
        t.type(QStringLiteral("prijzen"));
        t.advance(350ms);
    }, {prijs, QStringLiteral("prijzen")}, Typing::Shown::steered, std::nullopt, false}),
    [](const testing::TestParamInfo<Typing> &info) { return std::string(info.param.name); });

TEST_F(SearchTest, AppliesTheAnswerWithItsIndexDateAndLogsTheCount)
{
    type(QStringLiteral("  prijs "));
    advance(350ms);
    ASSERT_TRUE(settled());
    const Session::Mails hits = found(prijs);
    EXPECT_EQ(session().searchResults(), hits);
    ASSERT_TRUE(session().indexedSince());
    // The demo mailbox's index reaches 30 days back.
    EXPECT_NEAR(session().indexedSince()->secondsSince(Date::now()), -30 * 86400.0, 60);
    EXPECT_TRUE(logged(QStringLiteral("search: %1 results").arg(hits.size())));
}

TEST_F(SearchTest, ALateAnswerLeavesSearchingToTheNewerRequest)
{
    delayNextSearch(500ms);
    type(prijs);
    advance(350ms);
    ASSERT_TRUE(requestOut());
    // The second request is still out when the first answer comes back.
    delayNextSearch(1500ms);
    type(QStringLiteral("prijzen"));
    advance(350ms);
    ASSERT_TRUE(waitUntil([&] { return callsOf(QStringLiteral("search")).size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return tasks.first().isFinished(); }));
    EXPECT_FALSE(tasks.last().isFinished());
    EXPECT_TRUE(session().searching());
    ASSERT_TRUE(settled());
    EXPECT_FALSE(session().searching());
    EXPECT_EQ(session().searchResults(), found(QStringLiteral("prijzen")));
}

TEST_F(SearchTest, AFailureKeepsTheResultsShown)
{
    type(prijs);
    advance(350ms);
    ASSERT_TRUE(settled());
    const auto shown = session().searchResults();
    const auto since = session().indexedSince();
    ASSERT_TRUE(shown);
    harness.control(QStringLiteral("failNext"), {QStringLiteral("search"), QStringLiteral("ConnectionError")});
    type(QStringLiteral("prijzen"));
    advance(350ms);
    ASSERT_TRUE(settled());
    EXPECT_EQ(session().searchResults(), shown);
    EXPECT_EQ(session().indexedSince(), since);
    EXPECT_FALSE(session().searching());
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, QStringLiteral("Mislukt: Geen verbinding met Tuta."));
    const auto lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogCapture::Line &line) {
        return line.text.startsWith(QLatin1String("search failed: ")) && line.text.contains(QLatin1String("ConnectionError"));
    }));
}

TEST_F(SearchTest, SignOutForgetsTheSearchAndDropsItsLateAnswer)
{
    type(prijs);
    advance(350ms);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(session().searchResults());
    delayNextSearch(500ms);
    type(QStringLiteral("prijzen"));
    advance(350ms);
    ASSERT_TRUE(requestOut());
    runTask(session().logout());
    EXPECT_EQ(session().searchText(), QString());
    EXPECT_FALSE(session().searchResults());
    EXPECT_FALSE(session().indexedSince());
    EXPECT_FALSE(session().searching());
    EXPECT_FALSE(session().searchTask);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(session().searchResults());
    EXPECT_FALSE(session().searching());
}

TEST(SearchQueryTest, TrimsTabsAndSpaceSeparatorsButNoLineEnds)
{
    EXPECT_EQ(Session::searchQuery(QStringLiteral("\t \u00a0\u2009\u3000prijs  winnen\u202f\u205f ")), QStringLiteral("prijs  winnen"));
    EXPECT_EQ(Session::searchQuery(QStringLiteral("\nprijs\r\n")), QStringLiteral("\nprijs\r\n"));
    EXPECT_EQ(Session::searchQuery(QStringLiteral(" \t ")), QString());
}

// "Zoek verder terug": one year before the index date (or before now) on the Dutch calendar of
// Europe/Amsterdam, as the test run pins them.
struct Extension {
    const char *name;
    std::optional<Date> indexedSince;
    std::optional<QString> target; // the requested date in UTC; none: no request
    std::optional<QString> notice;
};

void PrintTo(const Extension &extension, std::ostream *out)
{
    *out << extension.name;
}

// Now, for the session: 30 March 2025 12:00 in Amsterdam, the first day of summer time.
const Date pinnedNow = Date::fromDateTime(QDateTime::fromString(QStringLiteral("2025-03-30T10:00:00Z"), Qt::ISODate));

Date utc(const char *text)
{
    return Date::fromDateTime(QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate));
}

class ExtendIndexTest : public SearchTest, public testing::WithParamInterface<Extension> {
protected:
    void beforeStart() override
    {
        harness.environment.wallClock = [this] { return pinnedNow.addingSeconds(std::chrono::duration<double>(harness.clock.now()).count()); };
    }
};

TEST_P(ExtendIndexTest, AsksForOneYearMore)
{
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArrayLiteral("Europe/Amsterdam"));
    ASSERT_EQ(QLocale().name(), QStringLiteral("nl_NL"));
    const Extension &extension = GetParam();
    session().setIndexedSince(extension.indexedSince);
    runTask(session().extendSearchIndex());
    const QList<QJsonArray> calls = callsOf(QStringLiteral("extendIndex"));
    if (!extension.target) {
        EXPECT_TRUE(calls.isEmpty());
    } else {
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(calls.first().at(0).toDouble(), utc(qPrintable(*extension.target)).millisecondsSince1970());
    }
    if (extension.notice) {
        ASSERT_TRUE(session().notice());
        EXPECT_EQ(session().notice()->text, *extension.notice);
    } else {
        EXPECT_FALSE(session().notice());
    }
}

INSTANTIATE_TEST_SUITE_P(Extensions, ExtendIndexTest, testing::Values(
    // 12:00 in summer time becomes 12:00 in winter time a year earlier.
    Extension{"FromNoIndexDate", std::nullopt, QStringLiteral("2024-03-30T11:00:00Z"), QStringLiteral("Index wordt uitgebreid tot maart 2024")},
    Extension{"FromAnIndexDate", utc("2024-01-15T07:30:00Z"), QStringLiteral("2023-01-15T07:30:00Z"), QStringLiteral("Index wordt uitgebreid tot januari 2023")},
    Extension{"FromTheDistantPast", BridgeValue::distantPast, std::nullopt, std::nullopt}),
    [](const testing::TestParamInfo<Extension> &info) { return std::string(info.param.name); });

TEST_F(SearchTest, AFailedExtensionIsReported)
{
    harness.control(QStringLiteral("failNext"), {QStringLiteral("extendIndex"), QStringLiteral("ConnectionError")});
    session().setIndexedSince(utc("2024-01-15T07:30:00Z"));
    runTask(session().extendSearchIndex());
    ASSERT_TRUE(session().notice());
    EXPECT_EQ(session().notice()->text, QStringLiteral("Mislukt: Geen verbinding met Tuta."));
    EXPECT_EQ(session().indexedSince(), utc("2024-01-15T07:30:00Z"));
}

} // namespace
