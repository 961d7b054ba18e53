#include "ui/AccountColor.h"
#include "ui/FolderSymbol.h"
#include "ui/NamedColors.h"
#include "ui/StringSet.h"

#include <gtest/gtest.h>

// The sidebar's pure parts: folder symbols, the stored key sets and the account colours.

namespace {

Folder folder(Folder::Kind kind, const QString &name = QStringLiteral("Map"), std::optional<Id> parent = std::nullopt)
{
    Folder made;
    made.id = {QStringLiteral("set"), name};
    made.name = name;
    made.kind = kind;
    made.parent = std::move(parent);
    return made;
}

TEST(FolderSymbol, FirstMatchWins)
{
    using Kind = Folder::Kind;
    struct Case {
        Folder folder;
        const char *symbol;
    };
    const Case cases[] = {
        {folder(Kind::custom, QStringLiteral("Nieuwsbrieven")), "newspaper"},
        {folder(Kind::inbox), "tray"},
        {folder(Kind::sent), "paperplane"},
        {folder(Kind::trash), "trash"},
        {folder(Kind::archive), "archivebox"},
        {folder(Kind::spam), "xmark.bin"},
        {folder(Kind::draft), "doc"},
        {folder(Kind::scheduled), "clock"},
        {folder(Kind::custom, QStringLiteral("Later")), "clock"},
        {folder(Kind::custom, QStringLiteral("Later"), Id{QStringLiteral("set"), QStringLiteral("parent")}), "folder"},
        {folder(Kind::custom, QStringLiteral("Nieuwsbrieven"), Id{QStringLiteral("set"), QStringLiteral("parent")}), "folder"},
        {folder(Kind::custom), "folder"},
        {folder(Kind::all), "folder"},
        {folder(Kind::label), "folder"},
        {folder(Kind::imported), "folder"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(folderSymbol(c.folder), QString::fromLatin1(c.symbol)) << c.folder.name.toStdString();
}

TEST(StringSet, ContainsIgnoresEmptyLinesAndMatchesExactly)
{
    struct Case {
        const char *key;
        const char *stored;
        bool contained;
    };
    const Case cases[] = {
        {"tuta", "", false},
        {"tuta", "tuta", true},
        {"tuta", "\n\ntuta\n", true},
        {"Tuta", "tuta", false},
        {"tut", "tuta", false},
        {"", "\n\n", false},
        {"me@icloud.com", "me@icloud.com\ntuta", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stringSetContains(QString::fromLatin1(c.key), QString::fromLatin1(c.stored)), c.contained) << c.key << " in " << c.stored;
}

TEST(StringSet, TogglingSortsDeduplicatesAndDropsEmptyLines)
{
    struct Case {
        const char *key;
        const char *stored;
        bool insert;
        const char *expected;
    };
    const Case cases[] = {
        {"tuta", "", true, "tuta"},
        {"tuta", "tuta", false, ""},
        {"me@icloud.com", "tuta", true, "me@icloud.com\ntuta"},
        {"tuta", "tuta\nme@icloud.com", true, "me@icloud.com\ntuta"},
        {"tuta", "\nb\n\na\nb\n", true, "a\nb\ntuta"},
        {"tuta", "me@icloud.com\ntuta", false, "me@icloud.com"},
        {"gone", "a\nb", false, "a\nb"},
        {"B", "a\nc", true, "B\na\nc"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stringSetToggling(QString::fromLatin1(c.key), QString::fromLatin1(c.stored), c.insert), QString::fromLatin1(c.expected))
            << c.key << " into " << c.stored;
}

TEST(AccountColor, TutaIndigoICloudByPositionModuloSix)
{
    const QStringList users{QStringLiteral("Een@icloud.com"), QStringLiteral("twee@icloud.com"), QStringLiteral("drie@icloud.com"),
                            QStringLiteral("vier@icloud.com"), QStringLiteral("vijf@icloud.com"), QStringLiteral("zes@icloud.com"),
                            QStringLiteral("zeven@icloud.com")};
    struct Case {
        const char *key;
        QColor expected;
    };
    const Case cases[] = {
        {"tuta", NamedColors::indigo()},
        {"een@icloud.com", NamedColors::teal()},
        {"twee@icloud.com", NamedColors::orange()},
        {"drie@icloud.com", NamedColors::green()},
        {"vier@icloud.com", NamedColors::brown()},
        {"vijf@icloud.com", NamedColors::mint()},
        {"zes@icloud.com", NamedColors::cyan()},
        {"zeven@icloud.com", NamedColors::teal()},
        {"onbekend@icloud.com", NamedColors::teal()},
        {"Een@icloud.com", NamedColors::teal()}, // the key is compared as given: not found, first colour
    };
    for (const Case &c : cases)
        EXPECT_EQ(accountColor(QString::fromLatin1(c.key), users), c.expected) << c.key;
    EXPECT_EQ(accountColor(QStringLiteral("tuta"), {}), NamedColors::indigo());
}

} // namespace
