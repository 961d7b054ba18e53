#include "model/Compose.h"

#include "model/ReplyBody.h"
#include "support/Text.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {

constexpr Compose::Kind allKinds[] = {Compose::Kind::new_, Compose::Kind::reply, Compose::Kind::replyAll, Compose::Kind::forward};

QList<Address> withoutOwn(const QList<Address> &addresses, const QSet<QString> &own)
{
    QList<Address> kept;
    for (const Address &address : addresses) {
        if (!own.contains(address.address.toLower()))
            kept.append(address);
    }
    return kept;
}

bool isRefusedInAddress(char32_t c)
{
    if (c < 0x80) // in ASCII: the controls and the space, the only white space there
        return c <= 0x20 || c == 0x7F;
    const auto category = QChar::category(c);
    return QChar::isSpace(c) || category == QChar::Other_Control || category == QChar::Other_Format;
}

} // namespace

QString Compose::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::new_: return QStringLiteral("new");
    case Kind::reply: return QStringLiteral("reply");
    case Kind::replyAll: return QStringLiteral("replyAll");
    case Kind::forward: return QStringLiteral("forward");
    }
    Q_UNREACHABLE();
}

std::optional<Compose::Kind> Compose::kindFromRawValue(const QString &raw)
{
    for (Kind kind : allKinds) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

QString Compose::sendKind(Kind kind)
{
    return kind == Kind::replyAll ? rawValue(Kind::reply) : rawValue(kind);
}

Compose::Compose(Kind kind, const std::optional<MailSummary> &original, const std::optional<MailDetails> &details, const QSet<QString> &own)
    : m_id(QUuid::createUuid())
    , m_kind(kind)
    , m_original(original)
    , m_originalDetails(details)
{
    const bool answers = kind == Kind::reply || kind == Kind::replyAll;
    if (answers && original && details) {
        QList<Address> first = details->replyTo;
        if (first.isEmpty())
            first = {Address{original->senderName, original->senderAddress}};
        QList<Address> copies;
        if (kind == Kind::replyAll) {
            first += details->to;
            copies = details->cc;
        }
        QList<Address> toList = uniqueByAddress(withoutOwn(first, own));
        QList<Address> ccList;
        for (const Address &address : withoutOwn(copies, own)) {
            const auto inTo = std::any_of(toList.begin(), toList.end(),
                [&](const Address &entry) { return entry.address.compare(address.address, Qt::CaseInsensitive) == 0; });
            if (!inTo)
                ccList.append(address);
        }
        ccList = uniqueByAddress(ccList);
        // Answering one's own mail: address its recipients instead.
        if (toList.isEmpty())
            toList = uniqueByAddress(withoutOwn(details->to, own));
        to = recipientField(toList);
        cc = recipientField(ccList);
    }

    const QString originalSubject = original ? original->subject : QString();
    switch (kind) {
    case Kind::new_:
        break;
    case Kind::reply:
    case Kind::replyAll:
        subject = prefixed(QStringLiteral("Re:"), originalSubject, {QStringLiteral("aw:")});
        break;
    case Kind::forward:
        subject = prefixed(QStringLiteral("Fwd:"), originalSubject, {QStringLiteral("fw:"), QStringLiteral("wg:")});
        break;
    }

    if (kind == Kind::forward && details) {
        forwardAttachments = details->allAttachmentIds;
        m_forwardAttachmentInfos = details->attachments;
        for (const MailAttachment &attachment : details->attachments)
            m_forwardAttachmentNames.append(attachment.name);
    }
}

Compose Compose::new_()
{
    return Compose(Kind::new_, std::nullopt, std::nullopt, {});
}

std::optional<QString> Compose::originalHTML() const
{
    if (!m_originalDetails)
        return std::nullopt;
    return m_originalDetails->html;
}

QString Compose::bodyHTML(const QuoteDateStyle &dateFormat) const
{
    return ReplyBody::html(*this, m_originalDetails, dateFormat);
}

QString Compose::bodyText(const std::optional<QString> &originalText) const
{
    return ReplyBody::text(*this, originalText, QuoteDateStyle());
}

std::optional<QList<Address>> Compose::parseAddresses(const QString &field)
{
    QList<Address> addresses;
    for (const QString &rawPiece : field.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString piece = Text::trimmedSpaces(rawPiece).toString();
        if (piece.isEmpty())
            continue;
        Address entry;
        const qsizetype open = piece.indexOf(QLatin1Char('<'));
        if (open >= 0 && piece.endsWith(QLatin1Char('>'))) {
            entry.address = Text::trimmedSpaces(QStringView(piece).sliced(open + 1, piece.size() - open - 2)).toString();
            QStringView name = Text::trimmedSpaces(QStringView(piece).first(open));
            while (name.startsWith(QLatin1Char('"')))
                name = name.sliced(1);
            while (name.endsWith(QLatin1Char('"')))
                name.chop(1);
            entry.name = name.toString();
        } else {
            entry.address = piece;
        }
        if (!isValidAddress(entry.address))
            return std::nullopt;
        addresses.append(entry);
    }
    return addresses;
}

bool Compose::isValidAddress(const QString &address)
{
    // Checked without allocating: the address book runs this for every address it takes in.
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at <= 0 || address.indexOf(QLatin1Char('@'), at + 1) >= 0 || !QStringView(address).sliced(at + 1).contains(QLatin1Char('.')))
        return false;
    for (qsizetype i = 0; i < address.size(); ++i) {
        char32_t c = address[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < address.size() && address[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(address[i], address[i + 1]);
            ++i;
        }
        if (isRefusedInAddress(c))
            return false;
    }
    return true;
}

QString Compose::mimeTypeOf(const QUrl &file)
{
    const QString extension = QFileInfo(file.path()).suffix();
    const QString fallback = QStringLiteral("application/octet-stream");
    if (extension.isEmpty())
        return fallback;
    // A made-up base name, so that only the extension decides ("Makefile" alone is not typed).
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : fallback;
}

QList<Address> Compose::uniqueByAddress(const QList<Address> &addresses)
{
    QSet<QString> seen;
    QList<Address> unique;
    for (const Address &address : addresses) {
        const QString key = address.address.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        unique.append(address);
    }
    return unique;
}

QString Compose::prefixed(const QString &prefix, const QString &subject, const QStringList &keeping)
{
    const QString trimmed = Text::trimmedSpaces(subject).toString();
    const QString lowered = trimmed.toLower();
    const bool alreadyPrefixed = lowered.startsWith(prefix.toLower())
        || std::any_of(keeping.begin(), keeping.end(), [&](const QString &kept) { return lowered.startsWith(kept); });
    if (alreadyPrefixed)
        return trimmed;
    return trimmed.isEmpty() ? prefix : prefix + QLatin1Char(' ') + trimmed;
}

QString Compose::recipientField(const QList<Address> &addresses)
{
    QStringList written;
    for (const Address &address : addresses) {
        // A name holding the field's own delimiters would not parse back: write the bare address.
        const bool nameParses = !address.name.contains(QLatin1Char(',')) && !address.name.contains(QLatin1Char('<'))
            && !address.name.contains(QLatin1Char('>'));
        written.append(nameParses ? address.display() : address.address);
    }
    return written.join(QStringLiteral(", "));
}
