#include "tuta/BridgeValue.h"
#include "ui/DateFormats.h"
#include "ui/ListEmptyState.h"
#include "ui/ListStatusBar.h"
#include "ui/LooksLikeNewsletterBar.h"
#include "ui/MailListColumn.h"
#include "ui/SearchFooter.h"

#include <gtest/gtest.h>

// The list column's decisions as tables: the empty state, the status bar's form, the search
// footer's sentence and the date formats behind it.

namespace {

TEST(ListEmptyState, FirstMatchingCase)
{
    using State = ListEmptyState;
    struct Case {
        const char *name;
        ListEmptyInputs in;
        State expected;
    };
    const Case cases[] = {
        {"search found nothing", {.hasResults = true, .resultsEmpty = true}, State::noResults},
        {"search still running", {.hasResults = true, .resultsEmpty = true, .searching = true}, State::none},
        {"search found some", {.hasResults = true, .mailsEmpty = true}, State::none},
        {"empty and loading", {.mailsEmpty = true, .loading = true}, State::loading},
        {"empty and stale", {.mailsEmpty = true, .stale = true}, State::loading},
        {"empty, stale, offline", {.mailsEmpty = true, .stale = true, .offline = true}, State::noMail},
        {"empty, stale, list error", {.mailsEmpty = true, .stale = true, .hasListError = true}, State::noMail},
        {"empty, loading while offline", {.mailsEmpty = true, .loading = true, .offline = true}, State::loading},
        {"empty and fresh", {.mailsEmpty = true}, State::noMail},
        {"mails shown", {.loading = true, .stale = true}, State::none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(listEmptyState(c.in), c.expected) << c.name;
}

TEST(ListStatusBar, ErrorBeforeUpdatingAndNothingOfflineOrEmpty)
{
    using Form = ListStatusBar::Form;
    struct Case {
        bool error, stale, offline, empty;
        Form expected;
    };
    const Case cases[] = {
        {true, true, false, false, Form::error},   {true, false, true, true, Form::error},
        {false, true, false, false, Form::updating}, {false, true, true, false, Form::none},
        {false, true, false, true, Form::none},    {false, false, false, false, Form::none},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ListStatusBar::form(c.error, c.stale, c.offline, c.empty), c.expected)
            << c.error << c.stale << c.offline << c.empty;
}

TEST(SearchFooter, StatusTextByCountAndIndex)
{
    const QLocale dutch(QStringLiteral("nl_NL"));
    QDateTime may(QDate(2023, 5, 14), QTime(12, 0));
    const std::optional<Date> building;
    const std::optional<Date> all = BridgeValue::distantPast;
    const std::optional<Date> since = Date::fromDateTime(may);
    struct Case {
        qsizetype count;
        std::optional<Date> index;
        const char *expected;
    };
    const Case cases[] = {
        {0, building, "0 resultaten · index wordt opgebouwd…"},
        {1, building, "1 resultaat · index wordt opgebouwd…"},
        {7, building, "7 resultaten · index wordt opgebouwd…"},
        {0, all, "0 resultaten · alle mail doorzocht"},
        {1, all, "1 resultaat · alle mail doorzocht"},
        {7, all, "7 resultaten · alle mail doorzocht"},
        {0, since, "0 resultaten · doorzocht vanaf 14 mei 2023"},
        {1, since, "1 resultaat · doorzocht vanaf 14 mei 2023"},
        {7, since, "7 resultaten · doorzocht vanaf 14 mei 2023"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SearchFooter::statusText(c.count, c.index, dutch), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(DateFormats, LongDateWithoutWeekdayAndMonthWithYear)
{
    struct Case {
        const char *locale;
        const char *withoutWeekday;
        const char *monthAndYear;
    };
    const Case cases[] = {
        {"nl_NL", "d MMMM yyyy", "MMMM yyyy"},
        {"en_US", "MMMM d, yyyy", "MMMM yyyy"},
        {"de_DE", "d. MMMM yyyy", "MMMM yyyy"},
    };
    for (const Case &c : cases) {
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(DateFormats::longWithoutWeekday(locale), QString::fromLatin1(c.withoutWeekday)) << c.locale;
        EXPECT_EQ(DateFormats::monthAndYear(locale), QString::fromLatin1(c.monthAndYear)) << c.locale;
    }
}

TEST(MailListColumn, NoResultsTitleQuotesTheText)
{
    EXPECT_EQ(MailListColumn::noResultsTitle(QStringLiteral("factuur")), QStringLiteral("Geen resultaten voor “factuur”"));
}

} // namespace

namespace {

TEST(LooksLikeNewsletterBar, ButtonShowsTheSenderVerbatimAndTheTooltipTheAddress)
{
    struct Case {
        const char *name;
        const char *address;
        const char *title;
        const char *tooltipHas;
    };
    const Case cases[] = {
        {"Fietsbond Nieuws", "nieuws@fietsbond.nl", "Altijd voor Fietsbond Nieuws", "Mail van nieuws@fietsbond.nl gaat voortaan"},
        {"", "info@winkel.nl", "Altijd voor info@winkel.nl", "Mail van info@winkel.nl gaat voortaan"},
        {"Boeken & Zo", "post@boeken.nl", "Altijd voor Boeken && Zo", "Mail van post@boeken.nl"},
        {"<b>Vet</b>", "x<y@z.nl", "Altijd voor <b>Vet</b>", "x&lt;y@z.nl"},
    };
    for (const Case &c : cases) {
        MailSummary mail;
        mail.senderName = QString::fromUtf8(c.name);
        mail.senderAddress = QString::fromUtf8(c.address);
        EXPECT_EQ(LooksLikeNewsletterBar::alwaysTitle(mail), QString::fromUtf8(c.title)) << c.name;
        EXPECT_TRUE(LooksLikeNewsletterBar::alwaysToolTip(mail).contains(QString::fromUtf8(c.tooltipHas))) << c.name;
    }
}

} // namespace
