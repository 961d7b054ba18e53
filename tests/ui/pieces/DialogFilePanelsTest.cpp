#include "async/Spawn.h"
#include "support/RunTask.h"
#include "ui/platform/DialogFilePanels.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// The program's file panels: a window-modal dialog over the active window, its answer handed
// back from the event loop; a dialog that goes with its window counts as cancelled.

namespace {

class DialogFilePanelsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(folder.isValid());
    }

    using Ask = std::function<QCoro::Task<std::optional<QString>>(DialogFilePanels &)>;

    // Opens a panel in a task; the dialog once it shows.
    QFileDialog *open(Ask ask)
    {
        Async::spawn([this, ask]() -> QCoro::Task<> { answer = co_await ask(panels); });
        EXPECT_TRUE(waitUntil([this] { return window->findChild<QFileDialog *>() != nullptr; }));
        return window->findChild<QFileDialog *>();
    }

    bool answered() { return waitUntil([this] { return answer.has_value(); }); }

    std::unique_ptr<QWidget> window;
    QTemporaryDir folder;
    DialogFilePanels panels;
    std::optional<std::optional<QString>> answer;
};

TEST_F(DialogFilePanelsTest, ASaveAnswersThePathChosen)
{
    QFileDialog *dialog = open([](DialogFilePanels &p) { return p.saveFile(QStringLiteral("Routekaart.pdf")); });
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_FALSE(answer);
    const QString path = folder.filePath(QStringLiteral("Routekaart.pdf"));
    dialog->setDirectory(folder.path());
    dialog->selectFile(path);
    QMetaObject::invokeMethod(dialog, "accept"); // as its button does
    ASSERT_TRUE(answered());
    EXPECT_EQ(*answer, std::optional<QString>(path));
}

TEST_F(DialogFilePanelsTest, AFolderPanelWithItsTitleAndButton)
{
    QFileDialog *dialog = open([this](DialogFilePanels &p) {
        return p.chooseFolder(QStringLiteral("Welke map?"), QStringLiteral("Kies map"), folder.path());
    });
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Welke map?"));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Kies map"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(folder.path()).canonicalPath());
    dialog->reject();
    ASSERT_TRUE(answered());
    EXPECT_EQ(*answer, std::nullopt);
}

TEST_F(DialogFilePanelsTest, APanelGoneWithItsWindowCountsAsCancelled)
{
    QPointer<QFileDialog> dialog = open([](DialogFilePanels &p) { return p.saveFile(QStringLiteral("x.txt")); });
    ASSERT_TRUE(dialog);
    window.reset();
    EXPECT_TRUE(dialog.isNull());
    ASSERT_TRUE(answered());
    EXPECT_EQ(*answer, std::nullopt);
}

} // namespace
