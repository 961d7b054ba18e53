#pragma once

#include "model/Compose.h"

#include <QUrl>
#include <optional>

// "mailto" URLs opened by other applications.
namespace Mailto {

// A new mail pre-filled from the URL; nothing when it is not a mailto URL.
std::optional<Compose> compose(const QUrl &url);

} // namespace Mailto
