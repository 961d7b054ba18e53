#pragma once

#include "icloud/ICloudIds.h"
#include "icloud/ICloudServer.h"
#include "icloud/ICloudWatcher.h"
#include "model/Folder.h"
#include "model/Id.h"
#include "model/MailAttachment.h"
#include "model/MailDetails.h"
#include "model/MailLink.h"
#include "model/MailSummary.h"
#include "protocols/IMAPClient.h"
#include "protocols/IMAPFolder.h"
#include "protocols/MIMEMessage.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class BridgeCalls;
class OutgoingMail;

// One iCloud Mail account; the helpers of its ids (ICloudIds.h) are its own members too.
//
// All IMAP work of the account passes through one gate: one operation at a time, in arrival
// order, over one kept, logged-in connection. A refusal by the server reaches the caller at
// once; any other failure costs one silent reconnect, LOGIN and second attempt. verify() and
// close() stay outside the gate, and so does the SMTP submission of a send. Own accounts through
// a shared_ptr: every operation keeps the account alive until it has ended.
class ICloudMail : public ICloudIds, public std::enable_shared_from_this<ICloudMail> {
public:
    struct Timings {
        Clock::Duration sentCopyWait = std::chrono::seconds(2); // lets the server file the sent mail itself
        ICloudWatcher::Options watcher; // its certificates come from the server settings
        Clock *clock = &Clock::system();
    };

    // A snoozed mail's new identity.
    struct Snoozed {
        Id id;
        QString messageId;

        bool operator==(const Snoozed &) const = default;
    };

    struct Found {
        Folder folder;
        MailSummary mail;
    };

    ICloudMail(QString user, QString password, ICloudServer server = {});
    ICloudMail(QString user, QString password, ICloudServer server, Timings timings);
    ICloudMail(const ICloudMail &) = delete;
    ICloudMail &operator=(const ICloudMail &) = delete;

    const QString &user() const { return m_user; }
    const ICloudServer &server() const { return m_server; }

    // Submits the mail (outside the gate, not retried), then, as best it can and without a word
    // on failure, files a copy in Sent unless the server did so itself, and flags `original`
    // answered, or forwarded when `forward` is set. Throws only when the submission fails.
    QCoro::Task<> send(OutgoingMail mail, std::optional<Id> original, bool forward);

    // Connects and logs in unless a connection is kept already.
    QCoro::Task<> verify();
    // Ends the kept connection without waiting for an operation that uses it: that one and those
    // queued behind it fail as not connected. Later operations connect anew.
    QCoro::Task<> close();
    // A new, unstarted watcher with its own connection to the inbox.
    std::unique_ptr<ICloudWatcher> makeWatcher() const;

    // Folders.
    QCoro::Task<QList<Folder>> folders();
    QCoro::Task<Folder> ownFolder(QString name);
    QCoro::Task<Folder> archiveFolder(QList<Folder> known);
    QCoro::Task<QHash<QString, qint64>> unreadCounts(QList<Folder> shown); // by Folder::entries

    // Reading.
    QCoro::Task<QList<MailSummary>> mails(Folder folder, qint64 limit);
    QCoro::Task<MIMEMessage> message(Id id);
    QCoro::Task<MIMEMessage> outline(Id id);
    QCoro::Task<MIMEMessage> withImages(Id id);
    QCoro::Task<std::optional<QString>> messageId(Id id);
    QCoro::Task<std::optional<Found>> find(MailLink::ICloudTarget target, QList<Folder> folders);
    QCoro::Task<QByteArray> attachment(MailAttachment attachment);

    // Changes.
    QCoro::Task<> setUnread(bool unread, QList<Id> ids);
    QCoro::Task<> move(QList<Id> ids, Folder target);
    QCoro::Task<std::optional<Snoozed>> snooze(Id id, Folder target);
    QCoro::Task<std::optional<MailSummary>> wake(QString messageId, Folder later, Folder inbox);
    QCoro::Task<> delete_(QList<Id> ids, Folder from, std::optional<Folder> trash);

    // A parsed message as shown, its HTML cleaned by the web client's "sanitizeMail".
    static QCoro::Task<MailDetails> details(MIMEMessage message, Id id, BridgeCalls &bridge);

    // A listed message of `folder` as a summary of this account.
    static MailSummary summary(const IMAPMessage &message, const QString &user, const QString &folder,
                               std::optional<QString> preview = std::nullopt);

    static QString newArchiveName(); // "Archive", created when an account has no archive folder

    // One listed mailbox as a folder of the account; nothing for unselectable, \all and \flagged.
    static std::optional<Folder> folder(const IMAPFolder &listed, const QString &user);

    // The order in which names count as the archive: lower is preferred.
    static int archiveRank(const QString &name);

    // The account's folders in list order, with at most one of kind archive.
    static QList<Folder> buildFolders(const QList<IMAPFolder> &listed, const QString &user);

private:
    struct Outline {
        MIMEMessage message;
        QStringList paths; // entry i is the IMAP section of part i
    };

    using Operation = std::function<QCoro::Task<>(IMAPClient &)>;
    using UidsBody = std::function<QCoro::Task<>(IMAPClient &, QList<quint32>)>;

    class Admission;
    class GateHold;

    // Runs `operation` under the gate; the result is whatever the operation stored.
    QCoro::Task<> run(Operation operation);
    QCoro::Task<std::shared_ptr<IMAPClient>> client(quint64 generation);
    void release();

    QCoro::Task<> forEachFolder(QList<Id> ids, UidsBody body);
    QCoro::Task<> selectIfNeeded(IMAPClient &client, QString folder);
    QCoro::Task<qint64> select(IMAPClient &client, QString folder);

    // A Message-ID that a search may use: a blank one would match every message.
    static std::optional<QString> searchable(const std::optional<QString> &messageId);
    static quint32 highest(const QList<quint32> &uids); // of a list that is not empty

    void remember(const Id &id, const MIMEMessage &message);
    void remember(const Id &id, const Outline &outline);

    QString m_user;
    QString m_password;
    ICloudServer m_server;
    Timings m_timings;

    std::shared_ptr<IMAPClient> m_client;
    std::optional<QString> m_selected;
    quint64 m_generation = 0; // counts close(): what was admitted or queued before one fails
    bool m_busy = false;
    std::deque<std::coroutine_handle<>> m_waiting;

    QHash<Id, MIMEMessage> m_cache;
    QList<Id> m_cacheOrder;
    QHash<Id, Outline> m_outlines;
    QList<Id> m_outlineOrder;
};
