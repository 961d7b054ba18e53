#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

// The file panels of the session's commands, asked without waiting in a nested event loop: the
// program shows window-modal dialogs; tests answer as a user would. None means cancelled.
class FilePanels {
public:
    virtual ~FilePanels() = default;

    // Where to save a file, starting with this name; the path chosen.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString suggestedName) = 0;
    // A folder, with the panel's title and button text, starting in `startFolder`.
    virtual QCoro::Task<std::optional<QString>> chooseFolder(QString title, QString button, QString startFolder) = 0;
};
