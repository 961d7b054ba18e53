#pragma once

#include "icloud/ICloudMail.h"
#include "model/Folder.h"
#include "model/MailSummary.h"
#include "WindowHarness.h"
#include "session/Session.h"
#include "support/RunTask.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

// Mails, folders and iCloud accounts for the list and sidebar tests, laid into the session as
// its loaders would.
namespace ListFixtures {

inline MailSummary mail(const QString &id, const QString &sender, const QString &subject, bool unread, qint64 minutesAgo = 10)
{
    MailSummary made;
    made.id = {QStringLiteral("list"), id};
    made.subject = subject;
    made.senderName = sender;
    made.senderAddress = sender.section(QLatin1Char(' '), 0, 0).toLower() + QStringLiteral("@example.org");
    made.received = Date::fromDateTime(QDateTime::currentDateTime().addSecs(-60 * minutesAgo));
    made.unread = unread;
    made.preview = QStringLiteral("Een voorbeeld van de eerste regels van dit bericht, lang genoeg om af te breken.");
    return made;
}

inline MailSummary icloudMail(const QString &user, quint32 uid, const QString &sender, const QString &subject, bool unread,
                              qint64 minutesAgo = 30)
{
    MailSummary made = mail(QString::number(uid), sender, subject, unread, minutesAgo);
    made.id = ICloudMail::mailId(user, QStringLiteral("INBOX"), uid);
    return made;
}

inline Folder folder(const Id &id, const QString &name, Folder::Kind kind, std::optional<Id> parent = std::nullopt)
{
    Folder made;
    made.id = id;
    made.name = name;
    made.kind = kind;
    made.parent = std::move(parent);
    made.entries = QStringLiteral("entries-") + id.last();
    return made;
}

inline Folder tutaFolder(const QString &name, Folder::Kind kind)
{
    return folder({QStringLiteral("sets"), name.toLower()}, name, kind);
}

inline Folder icloudFolder(const QString &user, const QString &name, Folder::Kind kind)
{
    Folder made = folder(ICloudMail::folderId(user, name), name, kind);
    made.entries = made.id.join(QLatin1Char('/'));
    return made;
}

// An account that is never reached: its server is a closed loopback port.
inline std::shared_ptr<ICloudMail> unreachableAccount(const QString &user)
{
    ICloudServer server;
    server.imapHost = QStringLiteral("127.0.0.1");
    server.imapPort = 1;
    server.smtpHost = QStringLiteral("127.0.0.1");
    server.smtpPort = 1;
    return std::make_shared<ICloudMail>(user, QStringLiteral("pw"), server);
}

// One iCloud account with an inbox, a newsletter folder, junk and a "Later" folder.
inline void addICloudAccount(Session &session, const QString &user)
{
    auto accounts = session.icloudAccounts();
    accounts.append(unreachableAccount(user));
    auto folders = session.icloudFolders();
    folders.insert(user, {icloudFolder(user, QStringLiteral("INBOX"), Folder::Kind::inbox),
                          icloudFolder(user, QStringLiteral("Nieuwsbrieven"), Folder::Kind::custom),
                          icloudFolder(user, QStringLiteral("Junk"), Folder::Kind::spam),
                          icloudFolder(user, QStringLiteral("Later"), Folder::Kind::custom),
                          icloudFolder(user, QStringLiteral("Projecten"), Folder::Kind::custom)});
    session.setICloudFolders(folders);
    session.setICloudAccounts(accounts);
}

// The real window, signed in to the demo account with its folders loaded.
class SignedInWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.start();
        window.harness.signIn();
        ASSERT_EQ(session().state(), Session::State::Kind::loggedIn);
        ASSERT_TRUE(waitUntil([this] { return !session().folders().isEmpty(); }));
        drainEvents();
    }

    // The window and its session end before any fixture's fields go: the session's background
    // work may still read them (the wall clock a fixture pins) until then.
    void TearDown() override { window.stop(); }

    Session &session() const { return window.session(); }
    MailView &mailView() const { return *window.root().mailView(); }

    WindowHarness window;
};

} // namespace ListFixtures
