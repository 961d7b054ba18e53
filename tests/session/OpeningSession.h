#pragma once

#include "SessionHarness.h"
#include "model/BodyStore.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>

// A signed-in session whose mails are opened as the main window opens them: every change of the
// selection starts openSelectedMail(). Folders and lists come straight from the stand-in, so a
// case controls what is shown without going through list loading.
class OpeningSession : public ::testing::Test {
protected:
    using Kind = Session::State::Kind;

    // Runs before the session starts: a case may change the environment or the keychain.
    virtual void beforeStart() {}

    void SetUp() override
    {
        beforeStart();
        harness.signIn();
        ASSERT_FALSE(HasFatalFailure());
        session().setFolders(runTask(session().mail->folders()));
        QObject::connect(&session(), &Session::selectionChanged, &session(), [this] {
            Async::spawn([this] { return session().openSelectedMail(); }, &session());
        });
        harness.control(QStringLiteral("clearCalls"));
    }

    // The session ends before any fixture's fields go: its background work (the body store's
    // writes read the wall clock) may still reach into them until then.
    void TearDown() override { harness.stop(); }

    Session &session() const { return harness.session(); }

    Folder folder(Folder::Kind kind) const
    {
        const auto &all = session().folders();
        const auto found = std::find_if(all.begin(), all.end(), [&](const Folder &each) { return each.kind == kind && !each.parent; });
        return found == all.end() ? Folder() : *found;
    }

    // Shows the folder's list as freshly loaded from the server.
    void show(const Folder &shown)
    {
        session().selectFolder(shown);
        session().setMails(runTask(session().mail->mails(shown, 50)));
        QSet<QString> fresh = session().freshLists();
        fresh.insert(shown.entries);
        session().setFreshLists(fresh);
    }

    MailSummary listed(const QString &subject) const
    {
        const auto &all = session().mails();
        const auto found = std::find_if(all.begin(), all.end(), [&](const MailSummary &mail) { return mail.subject == subject; });
        EXPECT_NE(found, all.end()) << subject.toStdString();
        return found == all.end() ? MailSummary() : *found;
    }

    void select(const QList<MailSummary> &mails) const
    {
        Session::IdSet ids;
        for (const MailSummary &mail : mails)
            ids.insert(mail.id);
        session().setSelectedMailIDs(ids);
        drainEvents();
    }

    // Moves the session's clock on, with the event loop given a turn before and after.
    void advance(std::chrono::milliseconds by)
    {
        drainEvents();
        harness.clock.advance(by);
        drainEvents();
    }

    // Moves the clock on in small steps, giving real work time between them, until `done` holds.
    bool advanceUntil(const std::function<bool()> &done, std::chrono::milliseconds step = std::chrono::milliseconds(20))
    {
        for (int turn = 0; turn < 500 && !done(); ++turn) {
            advance(step);
            waitUntil(done, std::chrono::milliseconds(10));
        }
        return done();
    }

    // Selects one mail and lets it open, from the network when it is not stored.
    bool openMail(const MailSummary &mail)
    {
        select({mail});
        return advanceUntil([&] { return shows(mail); });
    }

    // Waits (in real time) until `count` sleeps are pending on the session's clock.
    bool sleepsPending(qsizetype count) const
    {
        return waitUntil([&] { return harness.clock.pendingAlarms() >= count; });
    }

    // The arguments of every web-client call of this name since the case began.
    QList<QJsonArray> callsOf(const QString &name) const
    {
        QList<QJsonArray> found;
        for (const QJsonValue &call : harness.calls()) {
            if (call.toObject().value(QLatin1String("name")) == name)
                found.append(call.toObject().value(QLatin1String("args")).toArray());
        }
        return found;
    }

    // Whether the mail's details were asked for, with or without images.
    bool detailsAsked(const MailSummary &mail) const
    {
        const QList<QJsonArray> all = callsOf(QStringLiteral("mailDetails"));
        return std::any_of(all.begin(), all.end(), [&](const QJsonArray &args) { return args.at(0) == QJsonArray::fromStringList(mail.id); });
    }

    static QJsonArray detailsCall(const MailSummary &mail, bool images)
    {
        return QJsonArray{QJsonArray::fromStringList(mail.id), images};
    }

    bool stored(const MailSummary &mail) const
    {
        return QFile::exists(harness.environment.bodiesFolder() + u'/' + BodyStore::relativeKey(mail.id));
    }

    bool shows(const MailSummary &mail) const { return session().detailsFor() == mail.id && session().details().has_value(); }

    // Tuta's event controller reporting one unread counter.
    void postCounter(const QString &counterId, qint64 count) const
    {
        const QJsonObject counters{{QStringLiteral("mailGroup"), QStringLiteral("demo-mailgroup")},
            {QStringLiteral("counterValues"), QJsonArray{QJsonObject{{QStringLiteral("counterId"), counterId}, {QStringLiteral("count"), QString::number(count)}}}}};
        harness.control(QStringLiteral("post"), {QJsonObject{{QStringLiteral("kind"), QStringLiteral("main")},
            {QStringLiteral("facade"), QStringLiteral("eventController")}, {QStringLiteral("method"), QStringLiteral("onCountersUpdateReceived")},
            {QStringLiteral("args"), QJsonArray{counters}}}});
    }

    // A timing line "<measure> <label>: … ms".
    bool timed(const QString &measureAndLabel) const
    {
        const auto lines = log.lines();
        return std::any_of(lines.begin(), lines.end(), [&](const LogCapture::Line &line) {
            return line.text.startsWith(measureAndLabel + QStringLiteral(": ")) && line.text.endsWith(QLatin1String(" ms"));
        });
    }

    bool logged(const QString &text) const
    {
        const auto lines = log.lines();
        return std::any_of(lines.begin(), lines.end(), [&](const LogCapture::Line &line) { return line.text == text; });
    }

    LogCapture log;
    SessionHarness harness;
};
