#include "ListFixtures.h"
#include "WindowHarness.h"
#include "platform/Settings.h"
#include "ui/MailListColumn.h"
#include "ui/MailListView.h"
#include "ui/MailRowDelegate.h"
#include "ui/SettingsWindow.h"
#include "ui/settings/ElidedLabel.h"
#include "ui/settings/SenderList.h"
#include "ui/settings/SettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// The settings window over the real session: the preview lines reach the open list at once,
// the Nextcloud folder as shown, and the newsletter rules.

namespace {

class SettingsViewTest : public ListFixtures::SignedInWindowTest {
protected:
    SettingsView &openSettings()
    {
        window.app().showSettings();
        drainEvents();
        SettingsWindow *settings = window.app().settingsWindow();
        EXPECT_TRUE(settings && settings->isVisible());
        return *settings->view();
    }

    MailListView &list() const { return *window.root().mailView()->listColumn()->list(); }
    Settings &settings() const { return session().settings(); }

    int firstRowHeight() const { return list().visualRect(list().model()->index(0, 0)).height(); }
};

TEST_F(SettingsViewTest, StoredPreviewLinesAsThePickerAndTheListReadThem)
{
    struct Case {
        const char *name;
        std::optional<QString> stored;
        QString shown;
        int lines;
    } const cases[] = {
        {"fresh profile", std::nullopt, QStringLiteral("1 regel"), 1},
        {"none", QStringLiteral("0"), QStringLiteral("Geen"), 0},
        {"two", QStringLiteral("2"), QStringLiteral("2 regels"), 2},
        {"out of range", QStringLiteral("3"), QStringLiteral("1 regel"), 1},
        {"negative", QStringLiteral("-1"), QStringLiteral("1 regel"), 1},
        {"not a number", QStringLiteral("twee"), QStringLiteral("1 regel"), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            settings().setText(Settings::previewLinesKey, *c.stored);
        SettingsView &view = openSettings();
        EXPECT_EQ(view.previewPicker()->currentText(), c.shown);
        EXPECT_EQ(list().rowDelegate()->previewLines(), c.lines);
        window.app().settingsWindow()->close();
        drainEvents();
    }
}

TEST_F(SettingsViewTest, GeenStoresZeroAndTheOpenListDropsItsPreviews)
{
    session().setMails({ListFixtures::mail(QStringLiteral("1"), QStringLiteral("Anna de Vries"), QStringLiteral("Planning"), true)});
    drainEvents();
    const int withPreview = firstRowHeight();
    SettingsView &view = openSettings();
    QComboBox *picker = view.previewPicker();
    ASSERT_EQ(picker->currentText(), QStringLiteral("1 regel"));
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Up);
    drainEvents();
    EXPECT_EQ(picker->currentText(), QStringLiteral("Geen"));
    EXPECT_EQ(settings().integer(Settings::previewLinesKey), std::optional<qint64>(0));
    EXPECT_EQ(list().rowDelegate()->previewLines(), 0);
    EXPECT_LT(firstRowHeight(), withPreview);

    // Back to two lines: the list grows past its first height.
    QTest::keyClick(picker, Qt::Key_Down);
    QTest::keyClick(picker, Qt::Key_Down);
    drainEvents();
    EXPECT_EQ(settings().integer(Settings::previewLinesKey), std::optional<qint64>(2));
    EXPECT_GT(firstRowHeight(), withPreview);
}

TEST_F(SettingsViewTest, TheNextcloudFolderWithTheHomeFolderAsTildeCutInItsMiddle)
{
    const QString home = QDir::homePath();
    EXPECT_EQ(SettingsView::folderText(QString()), QStringLiteral("Nog niet gekozen"));
    EXPECT_EQ(SettingsView::folderText(home), QStringLiteral("~"));
    EXPECT_EQ(SettingsView::folderText(home + QStringLiteral("/Nextcloud")), QStringLiteral("~/Nextcloud"));
    EXPECT_EQ(SettingsView::folderText(home + QStringLiteral("x/Nextcloud")), home + QStringLiteral("x/Nextcloud"));
    EXPECT_EQ(SettingsView::folderText(QStringLiteral("/srv/weg")), QStringLiteral("/srv/weg"));

    SettingsView &view = openSettings();
    EXPECT_EQ(view.nextcloudLabel()->text(), QStringLiteral("Nog niet gekozen"));
    // A path that does not exist (any more) is shown all the same; a change shows at once.
    const QString deep = home + QStringLiteral("/Nextcloud/Gedeeld met de familie/Administratie/Belastingaangifte 2026/Bijlagen uit de mail");
    settings().setText(QStringLiteral("nextcloudFolder"), deep);
    drainEvents();
    ElidedLabel *label = view.nextcloudLabel();
    EXPECT_EQ(label->fullText(), SettingsView::folderText(deep));
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("~/Next")));
    EXPECT_TRUE(label->text().endsWith(QStringLiteral("mail")));
    EXPECT_TRUE(label->text().contains(QChar(0x2026)));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
}

TEST_F(SettingsViewTest, TheNewsletterRulesAndTheirSenderRows)
{
    SettingsView &view = openSettings();
    EXPECT_TRUE(view.autoFileToggle()->isChecked());
    EXPECT_FALSE(view.alwaysFeedList()->isVisible());
    EXPECT_FALSE(view.keepInInboxList()->isVisible());

    Feed feed = session().feed();
    feed.alwaysFeed = {QStringLiteral("zus@voorbeeld.nl"), QStringLiteral("Ab@voorbeeld.nl"), QStringLiteral("ab@voorbeeld.nl")};
    feed.keepInInbox = {QStringLiteral("baas@werk.nl")};
    session().setFeed(feed);
    drainEvents();
    ASSERT_TRUE(view.alwaysFeedList()->isVisible());
    EXPECT_EQ(view.alwaysFeedList()->shown(),
        (QStringList{QStringLiteral("Ab@voorbeeld.nl"), QStringLiteral("ab@voorbeeld.nl"), QStringLiteral("zus@voorbeeld.nl")}));
    EXPECT_TRUE(view.keepInInboxList()->isVisible());

    // The last sender of a rule takes its row along; the rules are stored at once.
    QTest::mouseClick(view.keepInInboxList()->removeButton(QStringLiteral("baas@werk.nl")), Qt::LeftButton);
    drainEvents();
    EXPECT_TRUE(session().feed().keepInInbox.isEmpty());
    EXPECT_FALSE(view.keepInInboxList()->isVisible());
    EXPECT_EQ(settings().stringList(QStringLiteral("feedKeepInInbox")).value_or(QStringList{QStringLiteral("?")}), QStringList{});
    QTest::mouseClick(view.alwaysFeedList()->removeButton(QStringLiteral("zus@voorbeeld.nl")), Qt::LeftButton);
    drainEvents();
    EXPECT_EQ(view.alwaysFeedList()->shown(), (QStringList{QStringLiteral("Ab@voorbeeld.nl"), QStringLiteral("ab@voorbeeld.nl")}));
    EXPECT_TRUE(view.alwaysFeedList()->isVisible());

    QTest::mouseClick(view.autoFileToggle(), Qt::LeftButton);
    drainEvents();
    EXPECT_FALSE(session().feed().autoFile);
    EXPECT_EQ(settings().boolean(QStringLiteral("feedAutoFile")), std::optional<bool>(false));
}

} // namespace
