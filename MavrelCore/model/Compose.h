#pragma once

#include "model/Address.h"
#include "model/MailAttachment.h"
#include "model/MailDetails.h"
#include "model/MailSummary.h"
#include "model/QuoteDateStyle.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QUuid>
#include <optional>

// The message the user is writing: a new mail, a reply, a reply to all or a forward.
class Compose {
public:
    enum class Kind { new_, reply, replyAll, forward };

    static QString rawValue(Kind kind); // "new", "reply", "replyAll", "forward"
    static std::optional<Kind> kindFromRawValue(const QString &raw);
    // The kind word of the Tuta send call: a reply to all is a reply there.
    static QString sendKind(Kind kind);

    // Pre-fills recipients, subject and forwarded attachments from the answered mail. `own` holds
    // the user's own addresses in lower case; they never end up among the recipients.
    Compose(Kind kind, const std::optional<MailSummary> &original, const std::optional<MailDetails> &details, const QSet<QString> &own);

    static Compose new_();

    QUuid id() const { return m_id; }
    Kind kind() const { return m_kind; }
    const std::optional<MailSummary> &original() const { return m_original; }
    const QStringList &forwardAttachmentNames() const { return m_forwardAttachmentNames; }
    const QList<MailAttachment> &forwardAttachmentInfos() const { return m_forwardAttachmentInfos; }
    std::optional<QString> originalHTML() const;

    // What the user edits; recipient fields are comma-separated (see parseAddresses).
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    QString text;
    QList<QUrl> files;
    QList<Id> forwardAttachments;
    std::optional<QString> from; // the iCloud address to send from; absent for the Tuta account

    // The bodies that are sent: the user's text followed by the quote or forward block.
    QString bodyHTML(const QuoteDateStyle &dateFormat) const;
    QString bodyText(const std::optional<QString> &originalText) const;

    // A recipient field to its addresses; nothing when any entry is not a valid address.
    static std::optional<QList<Address>> parseAddresses(const QString &field);
    // The one address rule of the system. It guards outgoing headers and SMTP commands, so it
    // refuses white space and control and format characters besides the shape check.
    static bool isValidAddress(const QString &address);

    // By the file's extension only; "application/octet-stream" when it tells nothing.
    static QString mimeTypeOf(const QUrl &file);

private:
    static QList<Address> uniqueByAddress(const QList<Address> &addresses);
    static QString prefixed(const QString &prefix, const QString &subject, const QStringList &keeping);
    static QString recipientField(const QList<Address> &addresses);

    QUuid m_id;
    Kind m_kind;
    std::optional<MailSummary> m_original;
    std::optional<MailDetails> m_originalDetails;
    QStringList m_forwardAttachmentNames;
    QList<MailAttachment> m_forwardAttachmentInfos;
};
