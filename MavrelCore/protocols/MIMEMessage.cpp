/*
 * Answers questions about a message already split into headers and leaf parts: a part's type, name
 * and decoded text, which parts are attachments, and which one to show. Nothing is cached, so a
 * repeated call searches the headers and decodes the body again. The display choice made in
 * displayPartIndex feeds html, and the text html returns in turn decides which images inlineParts
 * keeps.
 */
#include "protocols/MIMEMessage.h"
#include "protocols/MIME.h"
#include "protocols/MIMECoding.h"

std::optional<QString> MIMEMessage::Part::header(const QString &name) const
{
    return MIME::header(name, headers);
}

std::optional<QString> MIMEMessage::Part::parameter(const QString &name, const QString &headerName) const
{
    return MIME::parameter(name, header(headerName).value_or(QString()));
}

QString MIMEMessage::Part::contentType() const
{
    const QString value = header(QStringLiteral("Content-Type")).value_or(QStringLiteral("text/plain"));
    // Returns in the first pass, so only the text before the first semicolon counts: "Text/HTML;
    // charset=x" gives "text/html". The lower case matters because callers compare with lower-case
    // literals. A value without any piece, such as an empty one, falls through to the default
    // below.
    for (const QStringView piece : QStringView(value).tokenize(u';', Qt::SkipEmptyParts))
        return piece.trimmed().toString().toLower();
    return QStringLiteral("text/plain");
}

std::optional<QString> MIMEMessage::Part::contentID() const
{
    const auto value = header(QStringLiteral("Content-ID"));
    if (!value)
        return std::nullopt;
    // The header carries the id as "<id>", while a cid: link in HTML names it bare, so the
    // wrapping must go before inlineParts can match the two.
    const auto isWrapping = [](QChar c) { return c == u'<' || c == u'>' || c == u' '; };
    qsizetype begin = 0;
    qsizetype end = value->size();
    while (begin < end && isWrapping(value->at(begin)))
        ++begin;
    // Stopping at begin keeps the length from going negative when the value holds nothing but
    // wrapping characters; the result is then an empty string.
    while (end > begin && isWrapping(value->at(end - 1)))
        --end;
    return value->sliced(begin, end - begin);
}

QByteArray MIMEMessage::Part::decoded() const
{
    const QString value = header(QStringLiteral("Content-Transfer-Encoding")).value_or(QString());
    const QString encoding = MIME::trimmedBlanks(value).toString().toLower();
    if (encoding == u"base64")
        return MIME::base64BodyDecoded(body);
    if (encoding == u"quoted-printable")
        return MIME::quotedPrintableDecoded(body);
    // Any other encoding, or none, leaves the bytes as they came.
    return body;
}

QString MIMEMessage::Part::text() const
{
    return MIME::text(decoded(), parameter(QStringLiteral("charset"), QStringLiteral("Content-Type")));
}

std::optional<QString> MIMEMessage::Part::filename() const
{
    auto name = parameter(QStringLiteral("filename"), QStringLiteral("Content-Disposition"));
    if (!name)
        name = parameter(QStringLiteral("name"), QStringLiteral("Content-Type"));
    if (!name)
        return std::nullopt;
    return MIME::decodeWords(*name);
}

bool MIMEMessage::Part::isAttachment() const
{
    if (header(QStringLiteral("Content-Disposition")).value_or(QString()).toLower().startsWith(u"attachment"))
        return true;
    // A named part that is not text counts even without an attachment disposition, so an inline
    // image with a file name can appear in both attachments() and inline_().
    return filename() && !contentType().startsWith(u"text/");
}

std::optional<QString> MIMEMessage::header(const QString &name) const
{
    return MIME::header(name, headers);
}

QString MIMEMessage::subject() const
{
    return MIME::decodeWords(header(QStringLiteral("Subject")).value_or(QString()));
}

std::optional<Date> MIMEMessage::date() const
{
    const auto value = header(QStringLiteral("Date"));
    return value ? MIME::parseDate(*value) : std::nullopt;
}

QList<Address> MIMEMessage::addresses(const QString &headerName) const
{
    return MIME::parseAddresses(header(headerName).value_or(QString()));
}

QString MIMEMessage::html() const
{
    return MIME::html(parts);
}

QList<MIMEMessage::Part> MIMEMessage::inline_() const
{
    return MIME::inlineParts(parts);
}

QList<MIMEMessage::Part> MIMEMessage::attachments() const
{
    QList<Part> result;
    for (const Part &part : parts) {
        if (part.isAttachment())
            result.append(part);
    }
    return result;
}

namespace MIME {

std::optional<qsizetype> displayPartIndex(const QList<MIMEMessage::Part> &parts)
{
    // The type is the outer loop, so an HTML part wins even when a plain-text part stands before
    // it.
    for (const QString &type : {QStringLiteral("text/html"), QStringLiteral("text/plain")}) {
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (parts[i].contentType() == type && !parts[i].isAttachment())
                return i;
        }
    }
    return std::nullopt;
}

QString html(const QList<MIMEMessage::Part> &parts)
{
    const auto index = displayPartIndex(parts);
    if (!index)
        return QString();
    const MIMEMessage::Part &part = parts[*index];
    if (part.contentType() == u"text/html")
        return part.text();
    QString text = part.text();
    // The ampersand has to be replaced first; otherwise the "&lt;" made from "<" would itself
    // become "&amp;lt;".
    text.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
    return QStringLiteral("<div style=\"white-space: pre-wrap\">") + text + QStringLiteral("</div>");
}

QList<MIMEMessage::Part> inlineParts(const QList<MIMEMessage::Part> &parts)
{
    const QString shown = html(parts);
    QList<MIMEMessage::Part> result;
    for (const MIMEMessage::Part &part : parts) {
        if (!part.contentType().startsWith(u"image/"))
            continue;
        const auto id = part.contentID();
        if (id && shown.contains(QStringLiteral("cid:") + *id))
            result.append(part);
    }
    return result;
}

} // namespace MIME
