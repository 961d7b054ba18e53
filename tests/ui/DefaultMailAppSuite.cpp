#include "WindowHarness.h"
#include "support/RunTask.h"
#include "ui/SettingsWindow.h"
#include "ui/platform/DefaultMailApp.h"
#include "ui/settings/SettingsView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// The "Standaard-mailapp" row over the desktop's real mailto choice, in a desktop of the test's
// own: its config and data folders hold another mail program as the mailto default and this
// program's entry. GLib reads those folders once per process, so they are set before main.

namespace {

struct Desktop {
    QTemporaryDir dir;

    Desktop()
    {
        write(QStringLiteral("data/applications/") + DefaultMailApp::desktopFileId(), entry(QStringLiteral("Mavrel")));
        write(QStringLiteral("data/applications/ander-mailprogramma.desktop"), entry(QStringLiteral("Ander mailprogramma")));
        write(QStringLiteral("config/mimeapps.list"), "[Default Applications]\nx-scheme-handler/mailto=ander-mailprogramma.desktop\n");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    }

    static QByteArray entry(const QString &name)
    {
        return "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=/bin/true %u\nMimeType=x-scheme-handler/mailto;\n";
    }

    void write(const QString &name, const QByteArray &text) const
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    QByteArray mimeapps() const
    {
        QFile file(dir.filePath(QStringLiteral("config/mimeapps.list")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

Desktop &desktop()
{
    static Desktop made;
    return made;
}

const bool desktopPrepared = (desktop(), true);

TEST(DefaultMailAppTest, AnotherAppIsDefaultUntilTheButtonMakesItMavrel)
{
    ASSERT_TRUE(desktopPrepared);
    WindowHarness window;
    window.start();
    window.app().showSettings();
    drainEvents();
    SettingsView &view = *window.app().settingsWindow()->view();
    EXPECT_FALSE(view.isDefaultMailApp());
    EXPECT_EQ(view.mailAppLabel()->text(), QStringLiteral("Een andere app"));
    ASSERT_TRUE(view.makeDefaultButton()->isVisible());

    QTest::mouseClick(view.makeDefaultButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view.isDefaultMailApp(); }));
    EXPECT_EQ(view.mailAppLabel()->text(), QStringLiteral("Mavrel"));
    EXPECT_FALSE(view.makeDefaultButton()->isVisible());
    EXPECT_TRUE(desktop().mimeapps().contains("x-scheme-handler/mailto=" + DefaultMailApp::desktopFileId().toUtf8()));

    // Shown again, the window asks the desktop again.
    window.app().settingsWindow()->close();
    drainEvents();
    window.app().showSettings();
    drainEvents();
    EXPECT_EQ(window.app().settingsWindow()->view()->mailAppLabel()->text(), QStringLiteral("Mavrel"));
}

TEST(DefaultMailAppTest, AnEntryThatIsNotInstalledChangesNothing)
{
    ASSERT_TRUE(desktopPrepared);
    const QByteArray before = desktop().mimeapps();
    EXPECT_FALSE(DefaultMailApp::isDefault());
    EXPECT_FALSE(DefaultMailApp::makeDefault(QStringLiteral("nl.quorvale.niet-geinstalleerd.desktop")));
    EXPECT_FALSE(DefaultMailApp::isDefault());
    EXPECT_TRUE(DefaultMailApp::isDefault(QStringLiteral("ander-mailprogramma.desktop")));
    EXPECT_EQ(desktop().mimeapps(), before);
}

} // namespace
