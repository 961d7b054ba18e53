/*
 * Covers the scoring of titles against a typed query and the list of recently used ids. A score is
 * the value of the matching rule minus the title's length, so shorter titles win within one rule.
 * The recents are kept as text with one id per line, newest first, and hold at most eight.
 */
#include "QtPrinters.h"
#include "model/PaletteMatch.h"
#include "model/PaletteRecents.h"

#include <gtest/gtest.h>

namespace {

TEST(PaletteMatch, ScoresByTheFirstRuleThatHolds)
{
    struct Case {
        const char *query;
        const char *title;
        std::optional<int> score;
    };
    // Rules from high to low: start of the title 10000, start of a word 6000, anywhere inside
    // 3000, letters in order 1000. Query words are scored apart and added, with the length taken
    // off once: naar arch gives 6000 + 6000 - 22. One word without a match drops the title. A
    // hyphen also starts a word, and \r\n counts as one character.
    const Case cases[] = {
        {"arch", "Archiveren", 10000 - 10},
        {"naar arch", "Verplaats naar Archief", 12000 - 22},
        {"chf", "Archief", 1000 - 7},
        {"hief", "Archief", 3000 - 7},
        {"fch", "Archief", std::nullopt},
        {"arch xyz", "Archiveren", std::nullopt},
        {"", "Archiveren", 0},
        {"  \t ", "", 0},
        {"", "", 0},
        {"e", "Édition", 10000 - 7},
        {"ECOLE", "école", 10000 - 5},
        {"ver", "Naar map-verplaatsen", 6000 - 20},
        {"map-ver", "Naar map-verplaatsen", 3000 - 20},
        {"archive", "Archief", std::nullopt},
        {"a", "a\r\nb", 10000 - 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PaletteMatch::score(QString::fromUtf8(c.query), QString::fromUtf8(c.title)), c.score) << c.query << " / " << c.title;
}

TEST(PaletteMatch, LongTitlesLoseAtMost99)
{
    // The title has 150 characters, but the deduction stops at 99.
    const QString title = QStringLiteral("a") + QString(149, QLatin1Char('b'));
    EXPECT_EQ(PaletteMatch::score(QStringLiteral("a"), title), 10000 - 99);
    // Characters, not UTF-16 units: a decomposed accent folds away, an emoji counts once.
    EXPECT_EQ(PaletteMatch::score(QStringLiteral("x"), QStringLiteral("xe\u0301\U0001F600")), 10000 - 3);
}

TEST(PaletteRecents, KeepsTheLastEightMostRecentFirst)
{
    PaletteRecents recents(QStringLiteral("a\n\nb\nc\n"));
    EXPECT_EQ(recents.ids, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    recents.used(QStringLiteral("c"));
    EXPECT_EQ(recents.stored(), QStringLiteral("c\na\nb"));
    for (const char *id : {"d", "e", "f", "g", "h"})
        recents.used(QLatin1String(id));
    EXPECT_EQ(recents.ids.size(), 8);
    // The list is now h g f e d c a b, so adding i pushes out b, the oldest.
    recents.used(QStringLiteral("i"));
    EXPECT_EQ(recents.stored(), QStringLiteral("i\nh\ng\nf\ne\nd\nc\na"));
    EXPECT_EQ(recents.rank(QStringLiteral("i")), 0);
    EXPECT_EQ(recents.rank(QStringLiteral("a")), 7);
    EXPECT_EQ(recents.rank(QStringLiteral("b")), std::nullopt);
    EXPECT_EQ(PaletteRecents(QString()).stored(), QString());
}

TEST(PaletteRecents, UsedRemovesEveryEarlierOccurrence)
{
    // Removing only the first x before putting it in front would leave x, y, x.
    PaletteRecents recents(QStringLiteral("x\ny\nx"));
    recents.used(QStringLiteral("x"));
    EXPECT_EQ(recents.ids, (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

} // namespace
