#include "protocols/SMTPClient.h"
#include "protocols/OutgoingMail.h"
#include "protocols/SMTPConnection.h"
#include "support/Text.h"
#include "support/Utf8.h"

namespace {

constexpr qint64 readChunk = 65536;

bool holdsLineBreakOrNul(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

SMTPClient::Failure unexpectedReply(const QString &text)
{
    return SMTPClient::Failure(QStringLiteral("onverwacht antwoord: ") + Text::graphemePrefix(text, 60));
}

} // namespace

SMTPClient::SMTPClient(Settings settings, Clock &clock) : m_settings(std::move(settings)), m_clock(clock) {}

SMTPClient::~SMTPClient() = default;

QByteArray SMTPClient::dotStuffed(const QByteArray &message)
{
    QByteArray stuffed;
    stuffed.reserve(message.size() + 64);
    bool lineStart = true;
    for (const char byte : message) {
        if (lineStart && byte == '.')
            stuffed.append('.');
        stuffed.append(byte);
        lineStart = byte == '\n';
    }
    return stuffed;
}

void SMTPClient::checkOutsideText(const OutgoingMail &mail) const
{
    bool unsafe = holdsLineBreakOrNul(m_settings.clientName) || holdsLineBreakOrNul(mail.from.address)
        || (mail.inReplyTo && holdsLineBreakOrNul(*mail.inReplyTo));
    for (const Address &recipient : mail.recipients())
        unsafe = unsafe || holdsLineBreakOrNul(recipient.address);
    for (const OutgoingMail::Attachment &attachment : mail.attachments)
        unsafe = unsafe || holdsLineBreakOrNul(attachment.mimeType);
    if (unsafe)
        throw Failure(QStringLiteral("ongeldig teken in adres of kop"));
}

QCoro::Task<> SMTPClient::send(OutgoingMail mail, QString user, QString password)
{
    // Outside text must never add a command or a header line.
    checkOutsideText(mail);
    m_reader = SMTPReplyReader();
    m_connection = std::make_unique<SMTPConnection>(
        m_settings.caCertificates,
        SMTPConnection::Limits{m_settings.connectTimeout, m_settings.readTimeout, m_settings.writeTimeout}, m_clock);
    try {
        co_await dialogue(mail, user, password);
    } catch (...) {
        m_connection->close();
        throw;
    }
    m_connection->close();
}

// Every argument of a co_await below is a named value: GCC 12 miscompiles braced lists and string
// literals that are temporaries of a co_await expression.
QCoro::Task<> SMTPClient::dialogue(const OutgoingMail &mail, const QString &user, const QString &password)
{
    const QList<int> ok{250};
    co_await m_connection->open(m_settings.host, m_settings.port);
    co_await expect(220);
    const QString ehlo = QString::fromUtf8("EHLO ") + m_settings.clientName;
    co_await command(ehlo, ok);
    if (m_settings.startTLS) {
        const QString startTLS = QString::fromUtf8("STARTTLS");
        const QList<int> ready{220};
        co_await command(startTLS, ready);
        // Bytes sent before the handshake must never count as replies that came over TLS.
        if (!m_reader.unread().isEmpty() || m_connection->bytesAvailable() > 0) {
            QByteArray early = m_reader.unread();
            if (early.isEmpty())
                early = co_await m_connection->read(readChunk);
            const qsizetype lineEnd = early.indexOf("\r\n");
            throw unexpectedReply(Utf8::decodeLossy(lineEnd < 0 ? early : early.first(lineEnd)));
        }
        co_await m_connection->startTLS();
        co_await command(ehlo, ok);
    }
    const QByteArray credentials = QByteArray(1, '\0') + user.toUtf8() + QByteArray(1, '\0') + password.toUtf8();
    const QString auth = QString::fromUtf8("AUTH PLAIN ") + QString::fromLatin1(credentials.toBase64());
    const QString authLabel = QString::fromUtf8("AUTH PLAIN …");
    const QList<int> authenticated{235};
    co_await command(auth, authenticated, authLabel);
    const QString mailFrom = QString::fromUtf8("MAIL FROM:<") + mail.from.address + u'>';
    co_await command(mailFrom, ok);
    const QList<int> recipientOk{250, 251};
    for (const Address &recipient : mail.recipients()) {
        const QString rcptTo = QString::fromUtf8("RCPT TO:<") + recipient.address + u'>';
        co_await command(rcptTo, recipientOk);
    }
    const QString data = QString::fromUtf8("DATA");
    const QList<int> sendData{354};
    co_await command(data, sendData);
    const QByteArray message = dotStuffed(mail.rfc822()) + QByteArray(".\r\n");
    co_await write(message);
    co_await expect(250);
    const QString quit = QString::fromUtf8("QUIT");
    const QList<int> bye{221};
    try {
        co_await command(quit, bye);
    } catch (const DescribedError &) {
        // The message is accepted; how the server takes QUIT no longer matters.
    }
}

QCoro::Task<> SMTPClient::command(const QString &text, QList<int> accepted, const QString &label)
{
    const QByteArray line = text.toUtf8() + QByteArray("\r\n");
    co_await write(line);
    const Reply reply = co_await readReply();
    if (!accepted.contains(reply.code)) {
        const QString shown = label.isEmpty() ? Text::graphemePrefix(text, 30) : label;
        throw Failure(shown + QString::fromUtf8(": ") + QString::number(reply.code) + u' ' + reply.text);
    }
}

QCoro::Task<> SMTPClient::expect(int code)
{
    const Reply reply = co_await readReply();
    if (reply.code != code)
        throw Failure(QString::fromUtf8("server: ") + QString::number(reply.code) + u' ' + reply.text);
}

QCoro::Task<SMTPClient::Reply> SMTPClient::readReply()
{
    while (true) {
        Reply reply;
        const SMTPReplyReader::Status status = m_reader.next(reply);
        if (status == SMTPReplyReader::Status::reply)
            co_return reply;
        if (status == SMTPReplyReader::Status::malformed)
            throw unexpectedReply(m_reader.refused());
        if (!m_connection)
            throw Failure(QString::fromUtf8("niet verbonden"));
        const QByteArray received = co_await m_connection->read(readChunk);
        if (received.isEmpty())
            throw Failure(QString::fromUtf8("server sloot de verbinding"));
        m_reader.append(received);
    }
}

QCoro::Task<> SMTPClient::write(const QByteArray &bytes)
{
    if (!m_connection)
        throw Failure(QString::fromUtf8("niet verbonden"));
    co_await m_connection->write(bytes);
}
