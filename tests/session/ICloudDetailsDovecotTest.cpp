/*
 * Runs a session with one iCloud account against a live server and checks what it hands back for a
 * mail: its details, an attachment's bytes, an ensured folder and the target of a link. Where a
 * case needs mail, `use` and `seed` come before `start`, so the mail is there when the session
 * first lists the inbox. Ids carry the account, folder and UID, and the lookups here depend on
 * them. Waiting is checked by leaving a fetch pending and looking at its shared result, and the
 * steps of a fetch are read from the captured log.
 */
#include "ICloudAccountSession.h"
#include "icloud/TestMails.h"

#include <QSignalSpy>

// An iCloud mail's details, attachments, own folders and links, against the run's Dovecot and the
// stand-in web client.
// dovecot users: detailswaitfortheworker attachmentbytesfromtheaccount ensurefoldercreatesonce
// dovecot users: link-parked@localhost link-missing@localhost

namespace {

using namespace std::chrono_literals;

class ICloudDetailsTest : public ICloudAccountSession {
protected:
    // Starts a details fetch without waiting for it.
    std::shared_ptr<std::optional<MailDetails>> startDetails(const MailSummary &mail, bool images)
    {
        // Shared by the caller and the coroutine, so it outlives whichever of them ends first. The
        // pointer itself is never null; the optional inside stays empty until the fetch returns,
        // and also when the fetch throws, in which case a wait on it runs to its time limit.
        auto result = std::make_shared<std::optional<MailDetails>>();
        // Turns null if the session is destroyed before the coroutine runs, which then skips the
        // fetch.
        const QPointer<Session> target(&session());
        // Captured by value, since startDetails returns while the fetch is still going on and
        // `mail` is a reference to the caller's object.
        Async::spawn([target, mail, images, result]() -> QCoro::Task<> {
            if (target)
                *result = co_await target->icloudDetails(mail, images);
        }, &session());
        return result;
    }

    bool timed(const QString &step) const
    {
        // The log is searched from its start, so a step logged by an earlier fetch in the same
        // case counts too. The colon closes the step's name: timed("text") looks for a line that
        // begins with "icloud details text:" and would not accept a longer word.
        const auto lines = log.lines();
        return std::any_of(lines.begin(), lines.end(), [&](const LogCapture::Line &line) {
            return line.category.endsWith(QLatin1String(".timing")) && line.text.startsWith(QStringLiteral("icloud details ") + step + u':');
        });
    }
};

TEST_F(ICloudDetailsTest, DetailsWaitForTheWorkerAndGoOnWhenItIsReady)
{
    use(QStringLiteral("detailswaitfortheworker"));
    seed(plainMail(QStringLiteral("Wachten"), QStringLiteral("<wacht@voorbeeld.nl>"), QStringLiteral("Eerst de schoonmaker")));
    start(QStringLiteral("detailswaitfortheworker"));
    const MailSummary mail = listed(known(Folder::Kind::inbox)).value(0);
    // The case needs a fetch that starts before the worker is ready. If it is ready already there
    // is no wait to observe, so the case is skipped rather than passed.
    if (session().workerReady())
        GTEST_SKIP() << "the web client was ready before the folders loaded";
    // Nothing below advances the harness clock, so the same reading at the end shows that no
    // timeout on that clock ended the wait.
    const auto clockAtStart = harness.clock.now();

    const auto details = startDetails(mail, false);
    // Lets the spawned fetch run as far as it can. Without this the empty result would only show
    // that it had not begun.
    drainEvents();
    EXPECT_FALSE(details->has_value()) << "nothing before the worker is ready";
    EXPECT_FALSE(timed(QStringLiteral("text")));

    ASSERT_TRUE(waitUntil([&] { return details->has_value(); }, 60s));
    EXPECT_TRUE(session().workerReady());
    EXPECT_EQ(harness.clock.now(), clockAtStart) << "ready ends the wait, not its ten seconds";
    EXPECT_TRUE((*details)->html.contains(QLatin1String("Eerst de schoonmaker"))) << (*details)->html.toStdString();
    EXPECT_TRUE(timed(QStringLiteral("text")));
    EXPECT_TRUE(timed(QStringLiteral("sanitized")));

    // With images the message itself is fetched.
    const auto withImages = startDetails(mail, true);
    ASSERT_TRUE(waitUntil([&] { return withImages->has_value(); }, 20s));
    EXPECT_TRUE(timed(QStringLiteral("message")));
}

TEST_F(ICloudDetailsTest, AMailOfNoAccountFailsBeforeAnyWait)
{
    // The session is started without adding an iCloud account, so the id below can match none.
    harness.start();
    MailSummary stranger;
    stranger.id = {QStringLiteral("icloud:niemand@icloud.com/INBOX"), QStringLiteral("1")};
    try {
        runTask(session().icloudDetails(stranger, false));
        ADD_FAILURE() << "no failure";
    } catch (const IMAPClient::Failure &failure) {
        EXPECT_EQ(failure.description(), u"iCloud-account niet gevonden");
    }
}

TEST_F(ICloudDetailsTest, AnAttachmentsBytesComeFromItsAccount)
{
    use(QStringLiteral("attachmentbytesfromtheaccount"));
    // The same base64 text is decoded for the expected bytes further down; change both together.
    seed(richMail(QStringLiteral("<rijk@voorbeeld.nl>"), "JVBERi0xLjQKJeLjz9MK"));
    start(QStringLiteral("attachmentbytesfromtheaccount"));
    ASSERT_TRUE(harness.waitForWorker());
    const MailSummary mail = listed(known(Folder::Kind::inbox)).value(0);
    const MailDetails details = runTask(session().icloudDetails(mail, false));
    // Found by name, so the order of the mail's attachments does not matter.
    const auto pdf = std::find_if(details.attachments.begin(), details.attachments.end(),
        [](const MailAttachment &each) { return each.name == u"plan.pdf"; });
    ASSERT_NE(pdf, details.attachments.end());

    EXPECT_EQ(runTask(session().icloudAttachment(*pdf)), QByteArray::fromBase64("JVBERi0xLjQKJeLjz9MK"));

    // Ids of no account, or none at all, are left to the Tuta account.
    MailAttachment stranger = *pdf;
    // An unknown account gives an empty result here, where icloudDetails throws a failure for one.
    stranger.id = {QStringLiteral("icloud:niemand@icloud.com/INBOX/1"), QStringLiteral("1")};
    EXPECT_EQ(runTask(session().icloudAttachment(stranger)), std::nullopt);
    stranger.id = {};
    EXPECT_EQ(runTask(session().icloudAttachment(stranger)), std::nullopt);
    // The user's letter case is part of the id.
    stranger.id = pdf->id;
    // toUpper changes the whole first part of the id, not just the user's name in it, and the
    // lookup has to compare it exactly.
    stranger.id[0] = stranger.id[0].toUpper();
    EXPECT_EQ(runTask(session().icloudAttachment(stranger)), std::nullopt);
}

TEST_F(ICloudDetailsTest, EnsuringAFolderCreatesItOnceAndKeepsTheListSorted)
{
    start(QStringLiteral("ensurefoldercreatesonce"));
    // Attached after the start, so folder signals from loading the account are not counted and the
    // 1 below belongs to the new folder alone.
    QSignalSpy changes(&session(), &Session::icloudFoldersChanged);

    const Folder made = runTask(session().ensureICloudFolder(QStringLiteral("Nieuwsbrieven"), account()));
    EXPECT_EQ(made.name, u"Nieuwsbrieven");
    EXPECT_EQ(made.id, ICloudMail::folderId(user, QStringLiteral("Nieuwsbrieven")));
    EXPECT_EQ(changes.count(), 1);
    const Session::Folders folders = session().icloudFolders().value(user);
    EXPECT_TRUE(folders.contains(made));
    // Sorting again changes nothing, so the new folder was put in its place and not just appended.
    EXPECT_EQ(folders, Folder::sorted(folders));
    // The server has it as well.
    EXPECT_TRUE(runTask(account()->folders()).contains(made));

    // A second time: the same folder, nothing created and nothing changed.
    EXPECT_EQ(runTask(session().ensureICloudFolder(QStringLiteral("Nieuwsbrieven"), account())), made);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(session().icloudFolders().value(user), folders);
}

TEST_F(ICloudDetailsTest, ALinkParkedBeforeSignInOpensItsMailOnceTutaIsSignedIn)
{
    use(QStringLiteral("link-parked@localhost"));
    seed(plainMail(QStringLiteral("Gelinkt"), QStringLiteral("<link@voorbeeld.nl>")));
    // A second mail in the same inbox, so that opening the wrong one would be noticed.
    seed(plainMail(QStringLiteral("Ander"), QStringLiteral("<ander@voorbeeld.nl>")));
    start(QStringLiteral("link-parked@localhost"));
    const Folder inbox = known(Folder::Kind::inbox);
    const Session::Mails mails = listed(inbox);
    const auto found = std::find_if(mails.begin(), mails.end(), [](const MailSummary &each) { return each.subject == u"Gelinkt"; });
    ASSERT_NE(found, mails.end());
    const MailSummary linked = *found;
    // The link carries both the mail's id and its Message-ID.
    const QUrl link = *MailLink::kelvICloud(linked.id, QStringLiteral("<link@voorbeeld.nl>"));

    ASSERT_NE(session().state(), Session::State::Kind::loggedIn);
    session().open(link);
    drainEvents();
    EXPECT_EQ(session().pendingURL(), link) << "parked until Tuta is signed in";
    EXPECT_FALSE(session().pendingMail());

    // Signing in takes the link up again: the URL is cleared, the mail becomes the pending one and
    // its folder is selected.
    harness.signIn();
    ASSERT_TRUE(waitUntil([&] { return session().pendingMail().has_value(); }, 20s));
    EXPECT_EQ(session().pendingURL(), std::nullopt);
    EXPECT_EQ(session().pendingMail()->id, linked.id);
    EXPECT_EQ(session().selectedFolder(), inbox);
}

TEST_F(ICloudDetailsTest, ALinkToAMissingMailSaysSo)
{
    start(QStringLiteral("link-missing@localhost"), true);
    // No mail is seeded and no UID 4711 exists. The Message-ID is left empty in both the target
    // and the link, so there is nothing else to find a mail by.
    MailLink::ICloudTarget target{user, QStringLiteral("INBOX"), 4711, std::nullopt};
    const QUrl link = *MailLink::kelvICloud(ICloudMail::mailId(user, QStringLiteral("INBOX"), 4711), std::nullopt);
    session().openICloudLink(target, link);
    ASSERT_TRUE(waitUntil([&] { return session().notice().has_value(); }, 20s));
    EXPECT_EQ(session().notice()->text, u"Deze mail bestaat niet meer");
    EXPECT_FALSE(session().pendingMail());
    EXPECT_EQ(session().pendingURL(), std::nullopt);
}

} // namespace
