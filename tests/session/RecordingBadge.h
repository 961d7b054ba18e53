#pragma once

#include "platform/Badge.h"

#include <QList>

// Keeps every label the session set, in order.
class RecordingBadge final : public Badge {
public:
    void setLabel(const std::optional<QString> &label) override { labels.append(label); }

    std::optional<QString> current() const { return labels.isEmpty() ? std::nullopt : labels.last(); }

    QList<std::optional<QString>> labels;
};
