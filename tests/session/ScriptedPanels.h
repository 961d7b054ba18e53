#pragma once

#include "platform/FilePanels.h"

#include <QStringList>
#include <optional>

// File panels answered as the test says, recording what they were opened with.
class ScriptedPanels : public FilePanels {
public:
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName) override
    {
        asked.append(QStringLiteral("save:") + suggestedName);
        co_return answer;
    }

    QCoro::Task<std::optional<QString>> chooseFolder(QString title, QString button, QString startFolder) override
    {
        asked.append(QStringLiteral("folder:") + title + u'|' + button + u'|' + startFolder);
        co_return answer;
    }

    std::optional<QString> answer; // none: the user cancels
    QStringList asked;
};
