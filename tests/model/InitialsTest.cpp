#include "model/Initials.h"

#include <gtest/gtest.h>

namespace {

TEST(Initials, TakeTheFirstAndLastInitialSkippingParticles)
{
    struct Case {
        const char *name;
        const char *address;
        const char *initials;
    } cases[] = {
        {"Jan", "jan@x.nl", "J"},
        {"Jan van der Berg", "", "JB"},
        {"de Vries", "", "V"},
        {"Van Dam", "", "VD"},         // the particles are matched in lower case only
        {"(Piet)", "", "P"},
        {"anna@example.org", "anna@example.org", "A"},
        {"Bob anna@example.org", "", "B"},
        {"", "123@456", "?"},
        {"", "", "?"},
        {"  émile   zola ", "", "ÉZ"},
        {"straße", "", "S"},
        {"ßen", "", "SS"},              // full upper-casing lengthens it
        {"42 Ömer", "", "Ö"},
        {"", "ziggy@x.nl", "Z"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Initials::of(QString::fromUtf8(c.name), QString::fromUtf8(c.address)), QString::fromUtf8(c.initials)) << c.name;
}

TEST(Initials, ColourIndexIsAnFnvHashOfTheLowerCasedKey)
{
    EXPECT_EQ(Initials::colorIndex(QString(), 7), 2166136261u % 7);
    EXPECT_EQ(Initials::colorIndex(QStringLiteral("Anna@Example.org"), 12), Initials::colorIndex(QStringLiteral("anna@example.org"), 12));
    // FNV-1a of "a" is 0xE40C292C.
    EXPECT_EQ(Initials::colorIndex(QStringLiteral("a"), 4294967295u), 0xE40C292Cu % 4294967295u);
    EXPECT_EQ(Initials::colorIndex(QStringLiteral("anything"), 1), 0u);
}

} // namespace
