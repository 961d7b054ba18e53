#pragma once

#include "async/CancelToken.h"
#include "async/Clock.h"
#include "async/SharedResult.h"
#include "model/Compose.h"
#include "model/Folder.h"
#include "model/Id.h"
#include "model/MailAttachment.h"
#include "model/MailDetails.h"
#include "model/MailSummary.h"
#include "model/QuoteDateStyle.h"
#include "model/SentMail.h"
#include "support/Date.h"
#include "support/DescribedError.h"
#include "tuta/BridgeCalls.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <chrono>
#include <optional>

// The waits of the special folders; tests shorten them or run them on a manual clock.
struct TutaMailWaits {
    Clock::Duration afterLookup = std::chrono::milliseconds(300); // for a newly created folder
    Clock::Duration afterMergeMove = std::chrono::milliseconds(700);
};

// The Tuta account. Every operation is a call into Tuta's web client through the bridge; the
// answers become the shared mail types. Lives on the GUI thread. A failed bridge call reaches the
// caller unchanged as TutaCallError; the account's own checks fail with LoginError.
class TutaMail : public QObject {
    Q_OBJECT

public:
    // A Dutch text meant for the user.
    class LoginError : public DescribedError {
    public:
        using DescribedError::DescribedError;
    };

    // What the web client knows about one mail beyond its list row.
    struct Info {
        std::optional<QString> messageId;
        QList<Id> sets; // every mail set (folder or label) holding the mail
        std::optional<MailSummary> mail;
    };

    struct SearchResult {
        QList<MailSummary> mails; // newest first
        std::optional<Date> indexedSince;
    };

    using Waits = TutaMailWaits;

    static constexpr qint64 maxAttachmentBytes = 26214400;
    static constexpr int createLookups = 10;
    static constexpr int mergePageSize = 50;
    static constexpr int mergeMovesPerFolder = 40;

    static QJsonObject typeRef(int typeId);
    static const QJsonObject &groupRootTypeRef();   // 693, the mailbox group root
    static const QJsonObject &mailboxTypeRef();     // 125
    static const QJsonObject &mailSetTypeRef();     // 429, a folder
    static const QJsonObject &mailSetEntryTypeRef(); // 1450
    static const QJsonObject &mailTypeRef();        // 97
    static const QString &maxEntryId();             // 340 "_", above every entry id
    // The date of a quoted original, in the user's locale.
    static const QuoteDateStyle &quoteDateStyle();

    explicit TutaMail(BridgeCalls &bridge, Clock &clock = Clock::system(), Waits waits = {}, QObject *parent = nullptr);
    ~TutaMail() override; // ends running waits with CancelledError

    std::optional<QString> mailGroupId() const { return m_mailGroupId; }
    std::optional<QString> ownAddress() const { return m_ownAddress; }
    QString ownName() const { return m_ownName; }

    // Sign-in. The credentials are the web client's own dictionary, stored by the caller as it is.
    QCoro::Task<QJsonObject> login(QString address, QString password);
    QCoro::Task<> resume(QJsonObject credentials);
    QCoro::Task<> logout(std::optional<QJsonObject> credentials); // never fails

    // Folders in display order, and a folder's `count` newest mails, newest first.
    QCoro::Task<QList<Folder>> folders();
    QCoro::Task<QList<MailSummary>> mails(Folder folder, qint64 count);
    // The summary of the mail that a new mail-set entry names; absent when it names none.
    QCoro::Task<std::optional<MailSummary>> mail(Id entryId);
    // The top-level custom folder of exactly this name with the smallest element id.
    static std::optional<Folder> findFolder(const QString &name, const QList<Folder> &folders);

    // Opening.
    QCoro::Task<MailDetails> details(MailSummary mail, bool images);
    QCoro::Task<MailDetails> images(MailDetails details, MailSummary mail);
    QCoro::Task<> prepareAttachments(MailSummary mail);
    QCoro::Task<Info> info(Id mailId);
    QCoro::Task<QByteArray> download(MailAttachment attachment);

    // Actions; one shim call each, all ids in one call.
    QCoro::Task<> setUnread(bool unread, QList<MailSummary> mails);
    QCoro::Task<> setUnread(bool unread, QList<Id> ids); // no call for no ids
    QCoro::Task<> delete_(QList<MailSummary> mails, Folder from);
    QCoro::Task<> archive(QList<MailSummary> mails);
    QCoro::Task<> move(QList<MailSummary> mails, Folder to);

    // Sending. Absent when the web client names no draft: sent, but it cannot be undone.
    QCoro::Task<std::optional<SentMail>> send(Compose compose, std::optional<Date> at);
    QCoro::Task<> undo(SentMail sent);
    QCoro::Task<> unsubscribe(MailSummary mail, QUrl url);

    // The special folders "Later" and "Nieuwsbrieven", created on first need; concurrent
    // requests for one name share one creation.
    QCoro::Task<Folder> laterFolder();
    QCoro::Task<Folder> feedFolder();
    QCoro::Task<Folder> folder(QString name);
    // Moves the mails of every duplicate of the names into the kept folder and deletes the
    // emptied duplicates; the number deleted.
    QCoro::Task<qint64> mergeDuplicates(QStringList names, CancelToken token = {});
    // Brings a snoozed mail back to the inbox, unread; absent when it has left "Later" meanwhile.
    QCoro::Task<std::optional<MailSummary>> wake(Id mailId, Folder later, Folder inbox);

    // Search over the web client's local index.
    QCoro::Task<SearchResult> search(QString query, qint64 max);
    QCoro::Task<> extendIndex(Date to);
    // The index's reach from a search answer, judged against `now`.
    static std::optional<Date> indexedSince(const QJsonValue &answer, Date now);

private:
    // One page of a folder's newest mails, with the number of entries the server listed, which
    // may be more than the mails that could be read.
    struct MailPage {
        QList<MailSummary> mails;
        qsizetype entries = 0;
    };

    // The bridge calls. A missing answer is QJsonValue::Undefined. If this object is gone when
    // the answer comes, they throw CancelledError instead of resuming into it.
    QCoro::Task<QJsonValue> callFacade(QString facade, QString method, QJsonArray args);
    QCoro::Task<QJsonValue> callShim(QString function, QJsonArray args);
    QCoro::Task<QJsonValue> load(QJsonObject typeRef, QJsonArray id);
    QCoro::Task<> pause(Clock::Duration delay, CancelToken token);

    // Lists are shown newest first; mails of one date keep the order they came in.
    static void sortNewestFirst(QList<MailSummary> &mails);

    void readMailGroup(const QJsonObject &user);
    void readOwnAddress(const QJsonObject &groupInfo);
    QCoro::Task<QString> mailSetsListId();
    QCoro::Task<MailPage> mailPage(Folder folder, qint64 count);
    QCoro::Task<> moveIds(QList<Id> ids, Folder to);
    QCoro::Task<Folder> createFolder(QString name);
    QCoro::Task<bool> mergeInto(Folder duplicate, Folder keep, CancelToken token);

    BridgeCalls &m_bridge;
    Clock &m_clock;
    Waits m_waits;
    CancelToken m_lifetime;
    std::optional<QString> m_mailGroupId;
    std::optional<QString> m_mailSetsListId;
    std::optional<QString> m_ownAddress;
    QString m_ownName;
    QHash<QString, Async::SharedResult<Folder>> m_creating;
};
