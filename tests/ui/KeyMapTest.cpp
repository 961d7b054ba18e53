#include "ui/KeyMap.h"

#include <gtest/gtest.h>

// The Mac keys of the menus mapped once: Command to Ctrl, Option to Alt, Control to Meta (Qt
// writes Meta first).

namespace {

TEST(KeyMapTest, MapsMacModifiersAndNamesKeysInHints)
{
    using KeyMap::Command;
    struct Case {
        Command command;
        const char *portable;
    };
    const Case cases[] = {
        {Command::newMessage, "Ctrl+N"}, {Command::redo, "Ctrl+Shift+Z"}, {Command::thingsTask, "Meta+Ctrl+T"},
        {Command::copyLink, "Ctrl+Alt+C"}, {Command::archive, "Meta+Ctrl+A"}, {Command::deleteSelection, "Ctrl+Backspace"},
        {Command::settings, "Ctrl+,"}, {Command::refresh, "Ctrl+Shift+N"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyMap::shortcut(c.command).toString(QKeySequence::PortableText), QString::fromUtf8(c.portable)) << c.portable;
    EXPECT_EQ(KeyMap::hint(QStringLiteral("Haal nieuwe post op"), Command::refresh), QStringLiteral("Haal nieuwe post op (Ctrl+Shift+N)"));
}

} // namespace
