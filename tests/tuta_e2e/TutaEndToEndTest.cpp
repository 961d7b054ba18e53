#include "model/Compose.h"
#include "support/RunTask.h"
#include "tuta/LiveUpdate.h"
#include "tuta/TutaBridge.h"
#include "tuta/TutaMail.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>

// The account's main roads through the real bridge and the stand-in web client. All cases share
// one web view; each starts from the stand-in's seed mailbox, signed out.

void beforeApplication()
{
    TutaBridge::registerScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

namespace {

using Event = TutaBridge::Event;
const QString demoPassword = QStringLiteral("mavrel-demo");
const QString demoAddress = QStringLiteral("demo@demo.mavrel.nl");
const QString secondFactorAddress = QStringLiteral("tweestaps@demo.mavrel.nl");
constexpr double oneDay = 86400;

class TutaEndToEndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        profile = std::make_unique<QTemporaryDir>();
        bridge = std::make_unique<TutaBridge>(QStringLiteral(MAVREL_WEB_FOLDER), profile->filePath(QStringLiteral("profile")));
        bridge->onEvent = [](const Event &event) {
            events.append(event);
            if (event.kind == Event::Kind::main && event.method == QLatin1String("onSecondFactorChallenge"))
                bridge->webView()->runJavaScript(secondFactorReply);
        };
        bridge->start();
        ready = waitUntil([] { return std::any_of(events.cbegin(), events.cend(), [](const Event &event) { return event.kind == Event::Kind::ready; }); },
            std::chrono::seconds(60));
    }

    static void TearDownTestSuite()
    {
        bridge.reset();
        // The closing profile may still be writing its files for a moment: removal is retried.
        profile->setAutoRemove(false);
        EXPECT_TRUE(waitUntil([] { return QDir(profile->path()).removeRecursively(); }));
        profile.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(ready) << "the web client did not start";
        control("reset");
        control("clearCalls");
        events.clear();
        secondFactorReply = QStringLiteral("nuvoTest.confirmSecondFactor()");
    }

    // A function of the stand-in's test control, awaited through the bridge.
    static QJsonValue control(const QString &name, const QJsonArray &args = {})
    {
        return runTask(bridge->call(QStringLiteral("nuvoTest"), name, args)).value_or(QJsonValue());
    }

    // How often the web client was called with `name` since the case began.
    static qsizetype callCount(const QString &name)
    {
        const QJsonArray calls = control("calls").toArray();
        return std::count_if(calls.begin(), calls.end(), [&](const QJsonValue &call) { return call.toObject().value("name") == name; });
    }

    // The first message of the web client's main thread with this method since the case began.
    static std::optional<Event> firstEvent(const QString &method)
    {
        const auto found = std::find_if(events.cbegin(), events.cend(), [&](const Event &event) { return event.method == method; });
        return found == events.cend() ? std::nullopt : std::optional<Event>(*found);
    }

    static bool awaitEvent(const QString &method)
    {
        return waitUntil([&] { return firstEvent(method).has_value(); });
    }

    void signIn() { runTask(mail.login(demoAddress, demoPassword)); }

    Folder folder(Folder::Kind kind)
    {
        const QList<Folder> all = runTask(mail.folders());
        const auto found = std::find_if(all.begin(), all.end(), [&](const Folder &each) { return each.kind == kind && !each.parent; });
        EXPECT_NE(found, all.end());
        return found == all.end() ? Folder() : *found;
    }

    std::optional<Folder> customFolder(const QString &name) { return TutaMail::findFolder(name, runTask(mail.folders())); }

    bool holds(const Folder &set, const Id &mailId) { return runTask(mail.info(mailId)).sets.contains(set.id); }

    static inline std::unique_ptr<QTemporaryDir> profile;
    static inline std::unique_ptr<TutaBridge> bridge;
    static inline bool ready = false;
    static inline QList<Event> events;
    static inline QString secondFactorReply; // the script run when the web client asks for a second factor

    TutaMail mail{*bridge, Clock::system(), TutaMailWaits{std::chrono::milliseconds(20), std::chrono::milliseconds(20)}};
};

bool isNewestFirst(const QList<MailSummary> &mails)
{
    return std::is_sorted(mails.begin(), mails.end(), [](const MailSummary &a, const MailSummary &b) { return a.received > b.received; });
}

struct SignInCase {
    const char *name;
    QString address;
    const char *secondFactorReply;
    bool asksSecondFactor;
    std::optional<QString> error;
};

TEST_F(TutaEndToEndTest, SignsInWithAndWithoutSecondFactor)
{
    const SignInCase cases[] = {
        {"password only", demoAddress, "", false, std::nullopt},
        {"second factor confirmed", secondFactorAddress, "nuvoTest.confirmSecondFactor()", true, std::nullopt},
        {"second factor refused", secondFactorAddress, "nuvoTest.refuseSecondFactor()", true,
            QStringLiteral("loginFacade.createSession: NotAuthenticatedError: second factor refused")},
        {"wrong password", demoAddress, "", false, QStringLiteral("loginFacade.createSession: NotAuthenticatedError: invalid credentials")},
    };
    for (const SignInCase &signInCase : cases) {
        SCOPED_TRACE(signInCase.name);
        events.clear();
        secondFactorReply = QString::fromUtf8(signInCase.secondFactorReply);
        TutaMail account(*bridge);
        const QString password = signInCase.error && !signInCase.asksSecondFactor ? QStringLiteral("fout") : demoPassword;
        try {
            const QJsonObject credentials = runTask(account.login(signInCase.address, password));
            EXPECT_FALSE(signInCase.error);
            EXPECT_TRUE(credentials.value("accessToken").isString());
            EXPECT_EQ(account.ownAddress(), signInCase.address);
            EXPECT_EQ(account.mailGroupId(), QStringLiteral("demo-mailgroup"));
            // The stored session resumes.
            TutaMail resumed(*bridge);
            runTask(resumed.resume(credentials));
            EXPECT_EQ(resumed.ownAddress(), signInCase.address);
        } catch (const TutaCallError &error) {
            EXPECT_EQ(error.description(), signInCase.error);
        }
        EXPECT_EQ(firstEvent(QStringLiteral("onSecondFactorChallenge")).has_value(), signInCase.asksSecondFactor);
    }
}

TEST_F(TutaEndToEndTest, ListsFoldersAndTheNewestMails)
{
    signIn();
    const QList<Folder> folders = runTask(mail.folders());
    ASSERT_FALSE(folders.isEmpty());
    EXPECT_EQ(folders.first().kind, Folder::Kind::inbox);
    for (const Folder::Kind kind : {Folder::Kind::sent, Folder::Kind::trash, Folder::Kind::archive, Folder::Kind::spam, Folder::Kind::draft, Folder::Kind::scheduled})
        EXPECT_TRUE(std::any_of(folders.begin(), folders.end(), [&](const Folder &each) { return each.kind == kind; })) << Folder::rawValue(kind).toStdString();
    const auto projects = TutaMail::findFolder(QStringLiteral("Projecten"), folders);
    ASSERT_TRUE(projects);
    EXPECT_TRUE(std::any_of(folders.begin(), folders.end(), [&](const Folder &each) { return each.name == "2026" && each.parent == projects->id; }));

    const Folder inbox = folders.first();
    const QList<MailSummary> newest = runTask(mail.mails(inbox, 10));
    ASSERT_EQ(newest.size(), 10);
    EXPECT_EQ(newest.first().subject, QStringLiteral("Afspraak volgende week"));
    EXPECT_EQ(newest.first().senderAddress, QStringLiteral("sanne@voorbeeld.nl"));
    EXPECT_TRUE(newest.first().unread);
    EXPECT_TRUE(isNewestFirst(newest));

    // Forty mails lie in both of the demo's mail lists; they still come as one list, newest first.
    const QList<MailSummary> more = runTask(mail.mails(inbox, 40));
    ASSERT_EQ(more.size(), 40);
    EXPECT_TRUE(isNewestFirst(more));
    EXPECT_EQ(more.mid(0, 10), newest);
    QSet<QString> lists;
    for (const MailSummary &each : more)
        lists.insert(each.id.at(0));
    EXPECT_EQ(lists.size(), 2);
    EXPECT_TRUE(std::any_of(more.begin(), more.end(), [](const MailSummary &each) { return each.isNewsletter; }));
}

TEST_F(TutaEndToEndTest, ReadsAMailDeliveredLiveFromItsNewEntry)
{
    signIn();
    const Folder inbox = folder(Folder::Kind::inbox);
    events.clear();
    const QJsonValue delivered = control("deliver", QJsonArray{QJsonObject{{"subject", "Net binnen"}}, true});
    ASSERT_TRUE(awaitEvent(QStringLiteral("onEntityUpdatesReceived")));
    const LiveUpdate update = LiveUpdate::entityUpdates(firstEvent(QStringLiteral("onEntityUpdatesReceived"))->args);
    EXPECT_TRUE(update.changedEntryLists.contains(inbox.entries));
    ASSERT_EQ(update.newEntries.size(), 1);

    const auto arrived = runTask(mail.mail(update.newEntries.first()));
    ASSERT_TRUE(arrived);
    EXPECT_EQ(QJsonValue(QJsonArray::fromStringList(arrived->id)), delivered);
    EXPECT_EQ(arrived->subject, QStringLiteral("Net binnen"));
    EXPECT_TRUE(arrived->unread);
    EXPECT_EQ(runTask(mail.mails(inbox, 1)).first(), *arrived);
}

struct FailureCase {
    const char *name;
    const char *steer; // the test control's function and its arguments
    QJsonArray steerArgs;
    std::function<QCoro::Task<>(TutaMail &)> operation;
    QString error;
};

TEST_F(TutaEndToEndTest, FailuresOfTheWebClientReachTheCallerUnchanged)
{
    const FailureCase cases[] = {
        {"offline", "setOffline", QJsonArray{true}, [](TutaMail &account) -> QCoro::Task<> { co_await account.folders(); },
            QStringLiteral("restInterface.load: ConnectionError: no connection")},
        {"one failed call", "failNext", QJsonArray{"markRead", "NotFoundError", "weg"},
            [](TutaMail &account) -> QCoro::Task<> {
                const QList<Id> ids{Id{QStringLiteral("demo-mails-a"), QStringLiteral("000000000001")}};
                co_await account.setUnread(false, ids);
            },
            QStringLiteral("markRead: NotFoundError: weg")},
    };
    for (const FailureCase &failureCase : cases) {
        SCOPED_TRACE(failureCase.name);
        control("reset");
        TutaMail account(*bridge);
        runTask(account.login(demoAddress, demoPassword));
        control(QString::fromUtf8(failureCase.steer), failureCase.steerArgs);
        try {
            runTask(failureCase.operation(account));
            ADD_FAILURE() << "no failure";
        } catch (const TutaCallError &error) {
            EXPECT_EQ(error.description(), failureCase.error);
        }
    }
}

TEST_F(TutaEndToEndTest, OpensAMailWithImagesPendingAndThenItsImages)
{
    signIn();
    const QList<MailSummary> newest = runTask(mail.mails(folder(Folder::Kind::inbox), 5));
    const auto photos = std::find_if(newest.begin(), newest.end(), [](const MailSummary &each) { return each.subject == "Foto's van het weekend"; });
    ASSERT_NE(photos, newest.end());
    EXPECT_TRUE(photos->hasAttachments);

    const MailDetails pending = runTask(mail.details(*photos, false));
    EXPECT_EQ(pending.imagesPending, true);
    EXPECT_TRUE(pending.html.contains("cid:oranje@demo"));
    EXPECT_FALSE(pending.html.contains("data:image/png"));
    ASSERT_EQ(pending.attachments.size(), 1);
    EXPECT_EQ(pending.attachments.first().name, QStringLiteral("weekend.png"));

    const MailDetails shown = runTask(mail.images(pending, *photos));
    EXPECT_EQ(shown.imagesPending, std::nullopt);
    EXPECT_TRUE(shown.html.contains("data:image/png;base64,"));
    EXPECT_FALSE(shown.html.contains("cid:"));
    EXPECT_EQ(shown.attachments, pending.attachments);

    runTask(mail.prepareAttachments(*photos));
    EXPECT_TRUE(runTask(mail.download(pending.attachments.first())).startsWith("\x89PNG"));
}

TEST_F(TutaEndToEndTest, MarksReadArchivesAndMoves)
{
    signIn();
    const Folder inbox = folder(Folder::Kind::inbox);
    const QList<MailSummary> newest = runTask(mail.mails(inbox, 3));
    ASSERT_EQ(newest.size(), 3);
    ASSERT_TRUE(newest.at(0).unread);

    runTask(mail.setUnread(false, QList<MailSummary>{newest.at(0)}));
    EXPECT_FALSE(runTask(mail.mails(inbox, 1)).first().unread);
    runTask(mail.setUnread(true, QList<Id>{newest.at(0).id}));
    EXPECT_TRUE(runTask(mail.mails(inbox, 1)).first().unread);

    runTask(mail.archive(QList<MailSummary>{newest.at(0)}));
    const auto projects = customFolder(QStringLiteral("Projecten"));
    ASSERT_TRUE(projects);
    runTask(mail.move(newest.mid(1, 2), *projects));

    EXPECT_EQ(runTask(mail.info(newest.at(0).id)).sets, QList<Id>{folder(Folder::Kind::archive).id});
    EXPECT_EQ(runTask(mail.info(newest.at(1).id)).sets, QList<Id>{projects->id});
    EXPECT_EQ(runTask(mail.info(newest.at(2).id)).sets, QList<Id>{projects->id});
    const QList<MailSummary> left = runTask(mail.mails(inbox, 3));
    for (const MailSummary &moved : newest)
        EXPECT_FALSE(left.contains(moved)) << moved.subject.toStdString();
}

TEST_F(TutaEndToEndTest, SendsAMailWithAFileAndUndoesIt)
{
    signIn();
    QTemporaryDir files;
    QFile note(files.filePath(QStringLiteral("notitie.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("Tot morgen!\n");
    note.close();

    Compose compose = Compose::new_();
    compose.to = QStringLiteral("Jeroen Bakker <jeroen.bakker@voorbeeld.nl>");
    compose.subject = QStringLiteral("Agenda voor morgen");
    compose.text = QStringLiteral("Hoi Jeroen,\n\nzie de bijlage.");
    compose.files = {QUrl::fromLocalFile(note.fileName())};
    const auto sent = runTask(mail.send(compose, std::nullopt));
    ASSERT_TRUE(sent);
    ASSERT_TRUE(sent->sendJob);

    const Folder sentFolder = folder(Folder::Kind::sent);
    const MailSummary newest = runTask(mail.mails(sentFolder, 1)).first();
    EXPECT_EQ(newest.id, sent->draftId);
    EXPECT_EQ(newest.subject, compose.subject);
    EXPECT_EQ(newest.senderAddress, demoAddress);
    const MailDetails details = runTask(mail.details(newest, false));
    EXPECT_TRUE(details.html.contains("zie de bijlage"));
    ASSERT_EQ(details.attachments.size(), 1);
    EXPECT_EQ(runTask(mail.download(details.attachments.first())), QByteArray("Tot morgen!\n"));

    runTask(mail.undo(*sent));
    EXPECT_FALSE(holds(sentFolder, sent->draftId));
    EXPECT_TRUE(holds(folder(Folder::Kind::draft), sent->draftId));
    EXPECT_TRUE(runTask(mail.details(newest, false)).isDraft);
}

TEST_F(TutaEndToEndTest, SendsLater)
{
    signIn();
    Compose compose = Compose::new_();
    compose.to = QStringLiteral("lotte.visser@voorbeeld.nl");
    compose.subject = QStringLiteral("Straks");
    compose.text = QStringLiteral("Dit komt zo.");
    const auto sent = runTask(mail.send(compose, Date::now().addingSeconds(2)));
    ASSERT_TRUE(sent);
    const Folder sentFolder = folder(Folder::Kind::sent);
    EXPECT_TRUE(holds(folder(Folder::Kind::scheduled), sent->draftId));
    EXPECT_FALSE(holds(sentFolder, sent->draftId));

    // When its time comes, the web client sends it and announces the change.
    events.clear();
    ASSERT_TRUE(awaitEvent(QStringLiteral("onEntityUpdatesReceived")));
    EXPECT_TRUE(holds(sentFolder, sent->draftId));
}

// Timers and the web client's clock count whole milliseconds: a send time just short of the
// next one must still come, however the timer rounds.
TEST_F(TutaEndToEndTest, SendsLaterAtAFractionOfAMillisecond)
{
    signIn();
    QList<Id> scheduled;
    for (int i = 1; i <= 4; ++i) {
        Compose compose = Compose::new_();
        compose.to = QStringLiteral("lotte.visser@voorbeeld.nl");
        compose.subject = QStringLiteral("Straks %1").arg(i);
        compose.text = QStringLiteral("Dit komt zo.");
        const double sendAt = std::floor(Date::now().millisecondsSince1970()) + 150 * i + 0.999;
        const auto sent = runTask(mail.send(compose, Date::fromMillisecondsSince1970(sendAt)));
        ASSERT_TRUE(sent);
        scheduled.append(sent->draftId);
    }
    const Folder sentFolder = folder(Folder::Kind::sent);
    EXPECT_TRUE(waitUntil([&] { return std::all_of(scheduled.begin(), scheduled.end(), [&](const Id &id) { return holds(sentFolder, id); }); }));
}

TEST_F(TutaEndToEndTest, ConcurrentRequestsCreateOneSpecialFolder)
{
    signIn();
    ASSERT_FALSE(customFolder(Folder::laterName()));
    control("clearCalls");
    // Tasks start at once: all three run side by side.
    auto first = mail.laterFolder();
    auto second = mail.laterFolder();
    auto feed = mail.feedFolder();
    const Folder later = runTask(std::move(first));
    EXPECT_EQ(runTask(std::move(second)), later);
    EXPECT_EQ(runTask(std::move(feed)).name, Folder::newsletterName());
    EXPECT_EQ(later.name, Folder::laterName());
    EXPECT_EQ(callCount("createFolder"), 1);

    const QList<Folder> folders = runTask(mail.folders());
    EXPECT_EQ(std::count_if(folders.begin(), folders.end(), [](const Folder &each) { return each.name == Folder::laterName(); }), 1);
    // Once it exists, it is found without creating another.
    EXPECT_EQ(runTask(mail.laterFolder()), later);
    EXPECT_EQ(callCount("createFolder"), 1);
}

TEST_F(TutaEndToEndTest, MergesSeededDuplicatesOfMoreThanOnePage)
{
    signIn();
    const qint64 mailsPerCopy = TutaMail::mergePageSize + 10;
    const QJsonArray seeded = control("seedDuplicates", QJsonArray{Folder::laterName(), 2, mailsPerCopy}).toArray();
    ASSERT_EQ(seeded.size(), 2);
    const auto keep = customFolder(Folder::laterName());
    ASSERT_TRUE(keep);
    EXPECT_EQ(keep->id.at(1), seeded.first().toArray().at(1).toString()); // the smallest element id

    EXPECT_EQ(runTask(mail.mergeDuplicates({Folder::laterName(), Folder::newsletterName()})), 1);
    const QList<Folder> folders = runTask(mail.folders());
    EXPECT_EQ(std::count_if(folders.begin(), folders.end(), [](const Folder &each) { return each.name == Folder::laterName(); }), 1);
    EXPECT_EQ(runTask(mail.mails(*keep, 1000)).size(), 2 * mailsPerCopy);
    EXPECT_EQ(callCount("deleteFolder"), 1);
}

TEST_F(TutaEndToEndTest, SearchesAndExtendsTheIndex)
{
    signIn();
    const Date now = Date::now();
    // The archived yearly reviews are 40 to 43 days old, beyond the index's first 30 days.
    const TutaMail::SearchResult before = runTask(mail.search(QStringLiteral("jaaroverzicht"), 10));
    EXPECT_TRUE(before.mails.isEmpty());
    ASSERT_TRUE(before.indexedSince);
    EXPECT_NEAR(now.secondsSince(*before.indexedSince), 30 * oneDay, 60);

    const QList<MailSummary> found = runTask(mail.search(QStringLiteral("borrel vrijdag"), 10)).mails;
    ASSERT_FALSE(found.isEmpty());
    EXPECT_TRUE(found.first().subject.startsWith("Borrel vrijdag?"));
    EXPECT_TRUE(isNewestFirst(found));

    runTask(mail.extendIndex(now.addingSeconds(-60 * oneDay)));
    const TutaMail::SearchResult after = runTask(mail.search(QStringLiteral("jaaroverzicht"), 10));
    ASSERT_EQ(after.mails.size(), 4);
    EXPECT_EQ(after.mails.first().subject, QStringLiteral("Jaaroverzicht 2022"));
    EXPECT_TRUE(isNewestFirst(after.mails));
    ASSERT_TRUE(after.indexedSince);
    EXPECT_NEAR(now.secondsSince(*after.indexedSince), 60 * oneDay, 60);
    EXPECT_EQ(runTask(mail.search(QStringLiteral("jaaroverzicht"), 2)).mails, after.mails.mid(0, 2));
}

} // namespace
