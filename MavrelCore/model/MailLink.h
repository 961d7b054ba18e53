#pragma once

#include "model/Id.h"

#include <QString>
#include <QUrl>
#include <optional>

// The application's own links to mails: "kelv://mavrel/mail/<list id>/<element id>" for Tuta,
// "kelv://mavrel/mail/icloud/<uid>?u=<user>&f=<folder>" for iCloud, either with "m" holding the
// Message-ID in base64url. The older "mavrel://mail/..." form is still read. Reading never fails:
// a link that does not fit gives nothing.
namespace MailLink {

struct ICloudTarget {
    QString user; // the account's address
    QString folder;
    quint32 uid = 0;
    std::optional<QString> messageId;

    bool operator==(const ICloudTarget &) const = default;
};

// A Tuta mail's link; nothing for an id of fewer than two parts.
std::optional<QUrl> kelv(const Id &mailId, const std::optional<QString> &messageId);
// An iCloud mail's link; nothing for an id that is not an iCloud mail id.
std::optional<QUrl> kelvICloud(const Id &icloudMailId, const std::optional<QString> &messageId);

std::optional<Id> mailId(const QUrl &link);
std::optional<ICloudTarget> icloudTarget(const QUrl &link);

// "[subject](link)", with brackets in the subject turned into parentheses.
QString markdown(const QString &subject, const QUrl &link);

// RFC 4648 base64url of the text's UTF-8 bytes, without padding.
QString base64url(const QString &text);

// The text back; nothing when it is not base64url or the bytes are not UTF-8.
std::optional<QString> unbase64url(const QString &text);

} // namespace MailLink
