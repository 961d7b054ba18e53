#pragma once

#include "async/Clock.h"
#include "protocols/SMTPReplyReader.h"
#include "support/DescribedError.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <chrono>
#include <memory>

class OutgoingMail;
class SMTPConnection;

// Submits one message in one SMTP dialogue: greeting, EHLO, STARTTLS, EHLO, AUTH PLAIN, the
// envelope, the dot-stuffed message, QUIT. One client serves one submission; the connection is
// closed before send() returns or throws. Network failures pass on as NetworkError.
class SMTPClient {
public:
    class Failure : public DescribedError {
    public:
        using DescribedError::DescribedError;
    };

    struct Settings {
        QString host;
        quint16 port = 587;
        bool startTLS = true;
        QString clientName = QStringLiteral("mavrel.local"); // the EHLO name, the same in both EHLOs
        QList<QSslCertificate> caCertificates; // trusted besides the system's; verification stays on
        std::chrono::milliseconds connectTimeout = std::chrono::seconds(60);
        std::chrono::milliseconds readTimeout = std::chrono::seconds(60);   // without a received byte
        std::chrono::milliseconds writeTimeout = std::chrono::seconds(120); // without a byte sent
    };

    // Bounds on what a server can make us hold.
    static constexpr qsizetype maximumLineBytes = SMTPReplyReader::defaultMaximumLineBytes;
    static constexpr int maximumReplyLines = SMTPReplyReader::defaultMaximumLines;

    explicit SMTPClient(Settings settings, Clock &clock = Clock::system());
    ~SMTPClient();

    QCoro::Task<> send(OutgoingMail mail, QString user, QString password);

    // The message with a "." doubled at the start of the data and after every LF.
    static QByteArray dotStuffed(const QByteArray &message);

private:
    using Reply = SMTPReplyReader::Reply;

    QCoro::Task<> dialogue(const OutgoingMail &mail, const QString &user, const QString &password);
    QCoro::Task<> command(const QString &text, QList<int> accepted, const QString &label = QString());
    QCoro::Task<> expect(int code);
    QCoro::Task<Reply> readReply();
    QCoro::Task<> write(const QByteArray &bytes);
    void checkOutsideText(const OutgoingMail &mail) const;

    Settings m_settings;
    Clock &m_clock;
    std::unique_ptr<SMTPConnection> m_connection;
    SMTPReplyReader m_reader;
};
