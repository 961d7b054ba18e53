#pragma once

#include "protocols/OutgoingMail.h"
#include "protocols/SMTPClient.h"
#include "support/RunTask.h"

#include <memory>

// A submission started in the background, so that a test can act while it runs.
struct RunningSend {
    bool done = false;
    std::optional<QString> error; // the description of what it threw
    QString errorType;            // "failure", "network" or "other"
};

std::shared_ptr<RunningSend> startSend(SMTPClient &client, OutgoingMail mail, QString user = "jan@example.nl",
                                       QString password = "geheim");

// Runs a submission to its end; the error's description, or nothing on success.
std::optional<QString> sendAndWait(SMTPClient &client, OutgoingMail mail, QString user = "jan@example.nl",
                                   QString password = "geheim");

OutgoingMail sampleMail();
