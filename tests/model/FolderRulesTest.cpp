/*
 * Pins down the rules for mail folders: the name shown, which folders count as special, their
 * order in the folder column and their JSON form. A small helper builds folders with default
 * values, so that each case spells out what matters to it. The tests show that a name alone rarely
 * decides: kind, parent and the origin of the identifier count as well. The sort both orders the
 * folders and leaves some kinds out.
 */
#include "icloud/ICloudMail.h"
#include "model/Folder.h"
#include "support/Json.h"

#include <gtest/gtest.h>

namespace {

// Without an explicit id, the id is derived from the name, so two folders with the same name get
// the same id. Pass or assign one where the identity matters.
Folder folder(const QString &name, Folder::Kind kind, std::optional<Id> parent = std::nullopt, Id id = {})
{
    if (id.isEmpty())
        id = {QStringLiteral("tuta-list"), name};
    return Folder{id, name, kind, QStringLiteral("entries-") + name, parent};
}

TEST(Folder, DisplayNamesAreDutchByKindAndOwnNamesOtherwise)
{
    using K = Folder::Kind;
    // Kinds with a fixed role show a Dutch name whatever the server calls them, so "Sent Messages"
    // becomes "Verzonden". Custom, all and label folders show their own name.
    struct Case {
        Folder folder;
        const char *shown;
    } cases[] = {
        {folder(QStringLiteral("INBOX"), K::inbox), "Inbox"},
        {folder(QStringLiteral("Sent Messages"), K::sent), "Verzonden"},
        {folder(QStringLiteral("x"), K::trash), "Prullenbak"},
        {folder(QStringLiteral("x"), K::archive), "Archief"},
        {folder(QStringLiteral("x"), K::spam), "Spam"},
        {folder(QStringLiteral("x"), K::draft), "Concepten"},
        {folder(QStringLiteral("x"), K::scheduled), "Gepland"},
        {folder(QStringLiteral("Werk"), K::custom), "Werk"},
        {folder(QStringLiteral("Alles"), K::all), "Alles"},
        {folder(QStringLiteral("Label"), K::label), "Label"},
        {Folder::unifiedInbox(), "Alle inboxen"},
        {Folder::unifiedFeed(), "Alle nieuwsbrieven"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.folder.displayName(), QString::fromUtf8(c.shown)) << qPrintable(c.folder.name);

    // Changing only entries is enough to make the copy an ordinary inbox, so being unified depends
    // on more than the kind.
    Folder copy = Folder::unifiedInbox();
    copy.entries = QStringLiteral("other");
    EXPECT_EQ(copy.displayName(), QStringLiteral("Inbox")); // no longer the unified inbox
}

TEST(Folder, PredicatesOfTheSpecialFolders)
{
    using K = Folder::Kind;
    const Id icloudId = ICloudMail::folderId(QStringLiteral("ann@icloud.com"), QStringLiteral("Later"));
    // The feed and later folders are recognised by kind custom, their exact name and the absence
    // of a parent: a nested "Nieuwsbrieven" is neither feed nor main. An iCloud id makes a
    // difference for Later, which is then not a main folder, but not for Nieuwsbrieven. An inbox
    // stays main even with a parent.
    struct Case {
        Folder folder;
        bool feed, later, main;
    } cases[] = {
        {folder(QStringLiteral("Nieuwsbrieven"), K::custom), true, false, true},
        {folder(QStringLiteral("Nieuwsbrieven"), K::custom, Id{QStringLiteral("p"), QStringLiteral("q")}), false, false, false},
        {folder(QStringLiteral("Later"), K::custom), false, true, true},
        {folder(QStringLiteral("Later"), K::custom, std::nullopt, icloudId), false, true, false},
        {folder(QStringLiteral("Nieuwsbrieven"), K::custom, std::nullopt, ICloudMail::folderId(QStringLiteral("a"), QStringLiteral("N"))), true, false, true},
        {folder(QStringLiteral("Werk"), K::custom), false, false, false},
        {folder(QStringLiteral("Later"), K::archive), false, false, true},
        {folder(QStringLiteral("x"), K::spam), false, false, false},
        {folder(QStringLiteral("x"), K::inbox, Id{QStringLiteral("p"), QStringLiteral("q")}), false, false, true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.folder.isFeed(), c.feed) << qPrintable(c.folder.name);
        EXPECT_EQ(c.folder.isLater(), c.later) << qPrintable(c.folder.name);
        EXPECT_EQ(c.folder.isMain(), c.main) << qPrintable(c.folder.name);
    }
    EXPECT_TRUE(folder(QStringLiteral("x"), K::trash).deletesFinally());
    EXPECT_TRUE(folder(QStringLiteral("x"), K::spam).deletesFinally());
    EXPECT_FALSE(folder(QStringLiteral("x"), K::archive).deletesFinally());
    EXPECT_TRUE(Folder::unifiedFeed().isUnified());
    // Calling a folder "unified" doesn't make it one.
    EXPECT_FALSE(folder(QStringLiteral("unified"), K::custom).isUnified());
}

// Reduces folders to their names, so that a failed comparison shows the order at a glance.
QStringList names(const QList<Folder> &folders)
{
    QStringList result;
    for (const Folder &f : folders)
        result << f.name;
    return result;
}

TEST(Folder, SortsInTheOrderOfTheFolderColumn)
{
    using K = Folder::Kind;
    // The all and label folders are dropped, so six go in and four come out. Custom folders come
    // after the special ones and are compared without regard to case: by character code "Zeta"
    // would precede "alpha".
    EXPECT_EQ(names(Folder::sorted({folder(QStringLiteral("trash"), K::trash), folder(QStringLiteral("Zeta"), K::custom),
                  folder(QStringLiteral("alpha"), K::custom), folder(QStringLiteral("inbox"), K::inbox), folder(QStringLiteral("all"), K::all),
                  folder(QStringLiteral("label"), K::label)})),
        (QStringList{QStringLiteral("inbox"), QStringLiteral("trash"), QStringLiteral("alpha"), QStringLiteral("Zeta")}));

    // Numbers in names compare by value, so "Map 2" precedes "Map 10". The top-level Later follows
    // the newsletters, while the nested one sorts among the custom folders. The imported folder is
    // left out.
    EXPECT_EQ(names(Folder::sorted({folder(QStringLiteral("Map 10"), K::custom), folder(QStringLiteral("Later"), K::custom),
                  folder(QStringLiteral("spam"), K::spam), folder(QStringLiteral("Map 2"), K::custom), folder(QStringLiteral("Nieuwsbrieven"), K::custom),
                  folder(QStringLiteral("sent"), K::sent), folder(QStringLiteral("drafts"), K::draft), folder(QStringLiteral("archive"), K::archive),
                  folder(QStringLiteral("planned"), K::scheduled), folder(QStringLiteral("Later"), K::custom, Id{QStringLiteral("p"), QStringLiteral("q")}),
                  folder(QStringLiteral("imported"), K::imported), folder(QStringLiteral("in"), K::inbox)})),
        (QStringList{QStringLiteral("in"), QStringLiteral("Nieuwsbrieven"), QStringLiteral("Later"), QStringLiteral("drafts"),
            QStringLiteral("planned"), QStringLiteral("sent"), QStringLiteral("archive"), QStringLiteral("spam"), QStringLiteral("Later"),
            QStringLiteral("Map 2"), QStringLiteral("Map 10")}));
    EXPECT_TRUE(Folder::sorted({}).isEmpty());
}

TEST(Folder, SortKeepsTheInputOrderOfFoldersThatCompareAsTheSame)
{
    Folder first = folder(QStringLiteral("Werk"), Folder::Kind::custom);
    Folder second = folder(QStringLiteral("werk"), Folder::Kind::custom);
    // The names differ only in case and so tie; the distinct ids show which folder came first.
    // Both input orders are tried, since one alone could succeed through a hidden tie-break.
    second.id = {QStringLiteral("other")};
    EXPECT_EQ(Folder::sorted({first, second}).first().id, first.id);
    EXPECT_EQ(Folder::sorted({second, first}).first().id, second.id);
}

TEST(Folder, JsonReadsAnAbsentParentAndRefusesAnUnknownKind)
{
    const auto top = Folder::fromJson(*Json::parse(R"({"id":["a","b"],"name":"Werk","kind":"0","entries":"e"})"));
    ASSERT_TRUE(top);
    EXPECT_FALSE(top->parent);
    EXPECT_EQ(Folder::fromJson(top->toJson()), top);
    // The kind is stored as a number in a string. An unknown value such as "11" is refused, and so
    // is a bare number 0, even though "0" is accepted.
    EXPECT_FALSE(Folder::fromJson(*Json::parse(R"({"id":["a","b"],"name":"Werk","kind":"11","entries":"e"})")));
    EXPECT_FALSE(Folder::fromJson(*Json::parse(R"({"id":["a","b"],"name":"Werk","kind":0,"entries":"e"})")));
    const auto child = Folder::fromJson(*Json::parse(R"({"id":["a","b"],"name":"W","kind":"10","entries":"e","parent":["a","c"]})"));
    // Stops here on failure, because the lines below dereference the result.
    ASSERT_TRUE(child);
    EXPECT_EQ(child->kind, Folder::Kind::scheduled);
    EXPECT_EQ(child->parent, (Id{QStringLiteral("a"), QStringLiteral("c")}));
}

} // namespace
