#include "protocols/IMAPMailboxName.h"

#include <QByteArray>
#include <optional>

namespace IMAP {
namespace {

std::optional<QString> decodeRun(QString base64)
{
    base64.replace(u',', u'/');
    while (base64.size() % 4 != 0)
        base64.append(u'=');
    const auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() % 2 != 0)
        return std::nullopt;
    const QByteArray &bytes = decoded.decoded;
    QString text;
    text.reserve(bytes.size() / 2);
    for (qsizetype i = 0; i < bytes.size(); i += 2)
        text.append(QChar(char16_t((uchar(bytes[i]) << 8) | uchar(bytes[i + 1]))));
    // Every surrogate must be one half of a pair.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return std::nullopt;
    }
    return text;
}

void flush(QString &run, QString &output)
{
    if (run.isEmpty())
        return;
    QByteArray bytes;
    bytes.reserve(run.size() * 2);
    for (const QChar unit : run) {
        bytes.append(char(unit.unicode() >> 8));
        bytes.append(char(unit.unicode() & 0xff));
    }
    QString base64 = QString::fromLatin1(bytes.toBase64(QByteArray::OmitTrailingEquals));
    base64.replace(u'/', u',');
    output += u'&' + base64 + u'-';
    run.clear();
}

} // namespace

QString decodeMailbox(const QString &name)
{
    QString output;
    QStringView rest(name);
    while (!rest.isEmpty()) {
        const qsizetype amp = rest.indexOf(u'&');
        if (amp < 0) {
            output += rest;
            break;
        }
        output += rest.first(amp);
        const qsizetype dash = rest.indexOf(u'-', amp + 1);
        if (dash < 0) {
            output += rest.sliced(amp);
            break;
        }
        const QStringView inside = rest.sliced(amp + 1, dash - amp - 1);
        if (inside.isEmpty()) {
            output += u'&';
        } else if (const auto decoded = decodeRun(inside.toString())) {
            output += *decoded;
        } else {
            output += rest.sliced(amp, dash - amp + 1);
        }
        rest = rest.sliced(dash + 1);
    }
    return output;
}

QString encodeMailbox(const QString &name)
{
    QString output;
    QString run;
    for (const QChar c : name) {
        if (c == u'&') {
            flush(run, output);
            output += u"&-";
        } else if (c.unicode() >= 0x20 && c.unicode() <= 0x7e) {
            flush(run, output);
            output += c;
        } else {
            run += c;
        }
    }
    flush(run, output);
    return output;
}

} // namespace IMAP
