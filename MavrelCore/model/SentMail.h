#pragma once

#include "model/Id.h"

#include <optional>

// What a Tuta send returns, kept for undo send.
struct SentMail {
    Id draftId;                // the sent draft
    std::optional<Id> sendJob; // a scheduled send job, for send later
};
