#pragma once

#include "platform/Notifier.h"

#include <QList>

// Keeps every announcement; a withdrawal empties what is shown.
class RecordingNotifier final : public Notifier {
public:
    void post(const MailSummary &mail) override
    {
        posted.append(mail);
        shown.append(mail);
    }
    void removeAllDelivered() override
    {
        ++removals;
        shown.clear();
    }

    // A click on the announcement of this mail.
    void click(const Id &mailId) const
    {
        if (onOpen)
            onOpen(mailId);
    }

    QList<MailSummary> posted;
    QList<MailSummary> shown;
    int removals = 0;
};
