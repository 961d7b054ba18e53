#pragma once

#include "async/Clock.h"
#include "protocols/IMAPFolder.h"
#include "protocols/IMAPLeaf.h"
#include "protocols/IMAPMessage.h"
#include "protocols/IMAPResponseReader.h"
#include "support/DescribedError.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslError>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

class QSslSocket;

// The client side of one IMAP connection. Owners run one operation at a time on it; the one
// overlap it is built for is DONE (from the IDLE timer or the watchdog) while idle() awaits a
// read, so it has no gate of its own. Network failures and time-outs throw NetworkError; refusals
// and broken framing throw Failure.
class IMAPClient : public QObject {
    Q_OBJECT

public:
    class Failure : public DescribedError {
    public:
        explicit Failure(const QString &description, bool fromServer = false, bool notFound = false)
            : DescribedError(description), fromServer(fromServer), notFound(notFound)
        {
        }

        bool fromServer = false; // the server refused; trying again on a new connection does not help
        bool notFound = false;   // the requested message is not on the server
    };

    struct Options {
        QList<QSslCertificate> caCertificates; // trusted besides the system's
        Clock::Duration connectTimeout = std::chrono::seconds(30); // TCP, TLS and the greeting
        Clock::Duration replyTimeout = std::chrono::seconds(120);  // without a byte, outside IDLE
        Clock::Duration watchdogDelay = std::chrono::seconds(30);  // from DONE to the check
        Clock *clock = &Clock::system();
    };

    struct Outline {
        QByteArray header;
        QList<IMAP::Leaf> leaves;
    };

    IMAPClient(QString host, quint16 port, bool tls, QObject *parent = nullptr);
    IMAPClient(QString host, quint16 port, bool tls, Options options, QObject *parent = nullptr);
    ~IMAPClient() override;

    QCoro::Task<> connect();
    QCoro::Task<> logout();
    void disconnect();

    QCoro::Task<> login(QString user, QString password);
    QCoro::Task<QList<IMAPFolder>> folders();
    QCoro::Task<qint64> select(QString folder);
    QCoro::Task<QList<IMAPMessage>> newest(qint64 count, qint64 of);
    QCoro::Task<QList<quint32>> search(QString messageId);
    QCoro::Task<std::optional<IMAPMessage>> envelope(quint32 uid);
    QCoro::Task<QHash<quint32, QString>> previews(QList<quint32> uids, qint64 bytes);
    QCoro::Task<Outline> outline(quint32 uid);
    QCoro::Task<QMap<QString, QByteArray>> parts(quint32 uid, QStringList paths);
    QCoro::Task<QByteArray> message(quint32 uid);
    QCoro::Task<> setSeen(bool seen, QList<quint32> uids);
    QCoro::Task<qint64> unseen(QString folder);
    QCoro::Task<> deleteFinally(QList<quint32> uids);
    QCoro::Task<> append(QString folder, QByteArray message, QString flags);
    QCoro::Task<> addFlag(QString flag, QList<quint32> uids);
    QCoro::Task<> create(QString folder);
    QCoro::Task<> move(QList<quint32> uids, QString folder);

    // Lets the server push changes of the selected mailbox for at most `timeout`; true when an
    // EXISTS, EXPUNGE or FETCH arrived.
    QCoro::Task<bool> idle(Clock::Duration timeout);

private:
    QByteArray nextTag();
    QCoro::Task<QList<QByteArray>> command(QString text, std::optional<QString> logAs = std::nullopt);
    void send(const QByteArray &bytes);
    // One response. `idleLimit` bounds each wait for bytes; `deadline` (on the clock) the whole read.
    QCoro::Task<QByteArray> readResponse(std::optional<Clock::Duration> idleLimit, std::optional<Clock::Duration> deadline = std::nullopt);
    QCoro::Task<> receive(std::optional<Clock::Duration> idleLimit, std::optional<Clock::Duration> deadline);
    void done();
    bool watchdogExpired(quint64 connection, quint64 taggedReplies) const;

    // The single waiting reader (or connect) and what wakes it.
    class Activity;
    void wake();
    void postWake();
    [[noreturn]] void throwConnectionError() const;
    void abortConnection(const DescribedError &reason);

    QString m_host;
    quint16 m_port;
    bool m_tls;
    Options m_options;
    QPointer<QSslSocket> m_socket;
    quint64 m_connection = 0;    // identifies the stored connection; 0 when there is none
    quint64 m_connections = 0;   // connections made so far
    IMAPResponseReader m_reader;
    qint64 m_tag = 0;
    bool m_idling = false;
    // The mailbox the last successful SELECT opened on this connection, as sent; STATUS on it
    // may answer from the session's last view (Dovecot does), so unseen() syncs it first.
    std::optional<QString> m_selected;
    quint64 m_taggedReplies = 0; // tagged replies read by commands and IDLE; the watchdog compares
    QList<QSslError> m_sslErrors;
    std::optional<QString> m_abortReason; // why we aborted the connection ourselves
    std::coroutine_handle<> m_waiter;
    std::unique_ptr<Clock::Alarm> m_alarm;
    quint64 m_wait = 0;
    bool m_timedOut = false;
};
