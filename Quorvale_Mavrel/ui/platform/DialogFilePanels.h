#pragma once

#include "session/platform/FilePanels.h"

class QFileDialog;

// The session's file panels as window-modal file dialogs over the active window, opened with
// open(): the asking task resumes from the event loop once the dialog is done, also when its
// window went away meanwhile (cancelled then).
class DialogFilePanels : public FilePanels {
public:
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName) override;
    QCoro::Task<std::optional<QString>> chooseFolder(QString title, QString button, QString startFolder) override;

private:
    static QCoro::Task<std::optional<QString>> ask(QFileDialog *dialog);
};
