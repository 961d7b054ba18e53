/*
 * Shows file dialogs without blocking and hands the choice to a coroutine. `saveFile` and
 * `chooseFolder` set up a dialog from `makeDialog`, and `ask` opens it and waits for a path, or
 * nullopt when the user cancels.
 */
#include "ui/platform/DialogFilePanels.h"

#include "async/SharedResult.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace {

QFileDialog *makeDialog()
{
    auto *dialog = new QFileDialog(QApplication::activeWindow());
    // The dialog deletes itself once closed, so callers neither delete it nor touch it after
    // `ask`.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

} // namespace

QCoro::Task<std::optional<QString>> DialogFilePanels::saveFile(QString suggestedName)
{
    QFileDialog *dialog = makeDialog();
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    dialog->selectFile(suggestedName);
    co_return co_await ask(dialog);
}

QCoro::Task<std::optional<QString>> DialogFilePanels::chooseFolder(QString title, QString button, QString startFolder)
{
    QFileDialog *dialog = makeDialog();
    dialog->setWindowTitle(title);
    dialog->setLabelText(QFileDialog::Accept, button);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // A start folder that no longer exists is replaced by the home folder.
    dialog->setDirectory(QDir(startFolder).exists() ? startFolder : QDir::homePath());
    co_return co_await ask(dialog);
}

QCoro::Task<std::optional<QString>> DialogFilePanels::ask(QFileDialog *dialog)
{
    // Settled from the event loop, never inside the dialog's signal or destructor.
    Async::SharedResult<std::optional<QString>> answer;
    // The closure holds its own copy of `answer`, as it is called from signals outside this
    // function's flow.
    auto settle = [answer](std::optional<QString> path) mutable {
        QMetaObject::invokeMethod(qApp, [answer, path]() mutable { answer.resolve(path); }, Qt::QueuedConnection);
    };
    // The files are read here, while the dialog still exists. Accepting with an empty list counts
    // as cancelling.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, settle](int result) mutable {
        const QStringList chosen = dialog->selectedFiles();
        settle(result == QDialog::Accepted && !chosen.isEmpty() ? std::optional<QString>(chosen.first()) : std::nullopt);
    });
    // Covers a dialog destroyed without finishing, for example along with its parent window, which
    // would leave the coroutine waiting. The context is qApp because the dialog is already going
    // away. After a normal finish this nullopt is queued behind the real answer.
    QObject::connect(dialog, &QObject::destroyed, qApp, [settle]() mutable { settle(std::nullopt); });
    // open() returns at once, so both connections have to be in place before it.
    dialog->open();
    co_return co_await answer.wait();
}
