#pragma once

#include "model/Id.h"

#include <QJsonValue>
#include <optional>

struct MailAttachment {
    Id id;
    QString name;
    qint64 size = 0; // bytes
    QString mimeType;

    static std::optional<MailAttachment> fromJson(const QJsonValue &value);
    QJsonValue toJson() const;

    bool operator==(const MailAttachment &) const = default;
};

size_t qHash(const MailAttachment &attachment, size_t seed = 0) noexcept;
