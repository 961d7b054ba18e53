#pragma once

#include "model/Id.h"
#include "model/MailSummary.h"

#include <functional>

// Announces new mail to the user and reports which announcement the user clicked. The session
// owns one and talks to the desktop only through it.
class Notifier {
public:
    virtual ~Notifier() = default;

    // Announces one new mail; an id announced within the last minute is not announced again.
    // Failures stay inside.
    virtual void post(const MailSummary &mail) = 0;
    // Withdraws every announcement of this run that is still shown.
    virtual void removeAllDelivered() = 0;

    // Called on the GUI thread with the mail id of a clicked announcement.
    std::function<void(const Id &mail)> onOpen;
};
