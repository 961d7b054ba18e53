#include "ActionsSession.h"
#include "FakeUrlHandlers.h"

// Unsubscribing by one-click request, by the sender's web page and by mail.

namespace {

const QString icloudUser = QStringLiteral("ann@icloud.com");

class UnsubscribeTest : public ActionsSession {
protected:
    void SetUp() override
    {
        ActionsSession::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        tutaMail = session().mails().at(0);
    }

    // Shows `mail` as the selected one with details carrying the target.
    void showTarget(const MailSummary &mail, Unsubscribe::Kind kind, const QString &url)
    {
        Session::Mails list = session().mails();
        if (!lists(mail))
            list.prepend(mail);
        session().setMails(list);
        session().setSelectedMailIDs({mail.id});
        MailDetails shown;
        shown.unsubscribe = Unsubscribe{kind, QUrl(url)};
        session().setDetails(shown);
        session().setDetailsFor(mail.id);
    }

    FakeUrlHandlers handlers{{QStringLiteral("https"), QStringLiteral("http")}};
    MailSummary tutaMail;
};

TEST(UnsubscribeMessage, MailtoTargets)
{
    struct Case {
        const char *url;
        QString to;
        QString subject;
        QString text;
    };
    const QString word = QStringLiteral("unsubscribe");
    const QList<Case> cases{
        {"mailto:uit@lijst.nl", "uit@lijst.nl", word, word},
        {"mailto:uit@lijst.nl?Subject=Stop&BODY=Weg%20ermee", "uit@lijst.nl", "Stop", "Weg ermee"},
        {"mailto:uit@lijst.nl?subject=Eerste&subject=Tweede", "uit@lijst.nl", "Eerste", word},
        {"mailto:uit@lijst.nl?subject=&body", "uit@lijst.nl", word, word},
        {"mailto:lijst%2Buit@voorbeeld.nl?body=ja", "lijst+uit@voorbeeld.nl", word, "ja"},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.url);
        const Compose message = Session::unsubscribeMessage(QUrl(QString::fromUtf8(each.url)));
        EXPECT_EQ(message.to, each.to);
        EXPECT_EQ(message.subject, each.subject);
        EXPECT_EQ(message.text, each.text);
        EXPECT_FALSE(message.from);
        EXPECT_EQ(message.kind(), Compose::Kind::new_);
    }
}

TEST_F(UnsubscribeTest, EffectByKindAndAccount)
{
    const MailSummary icloud = icloudMail(icloudUser, QStringLiteral("INBOX"), 4);
    enum Effect { confirms, opensPage, composes, icloudNotice, nothing };
    struct Case {
        const char *name;
        bool fromICloud;
        Unsubscribe::Kind kind;
        QString url;
        Effect effect;
    };
    const QList<Case> cases{
        {"Tuta one-click", false, Unsubscribe::Kind::post, "https://lijst.nl/uit", confirms},
        {"iCloud one-click", true, Unsubscribe::Kind::post, "https://lijst.nl/uit", confirms},
        {"Tuta page", false, Unsubscribe::Kind::get, "https://lijst.nl/pagina", opensPage},
        {"iCloud page", true, Unsubscribe::Kind::get, "http://lijst.nl/pagina", opensPage},
        {"a page of another scheme", false, Unsubscribe::Kind::get, "javascript:alert(1)", nothing},
        {"a file as page", false, Unsubscribe::Kind::get, "file:///etc/passwd", nothing},
        {"Tuta mail", false, Unsubscribe::Kind::mailto, "mailto:uit@lijst.nl?subject=Stop", composes},
        {"iCloud mail", true, Unsubscribe::Kind::mailto, "mailto:uit@lijst.nl", icloudNotice},
    };
    for (const Case &each : cases) {
        SCOPED_TRACE(each.name);
        handlers.opened.clear();
        session().setCompose(std::nullopt);
        session().setConfirmUnsubscribe(false);
        session().setNotice(std::nullopt);
        showTarget(each.fromICloud ? icloud : tutaMail, each.kind, each.url);

        session().unsubscribe();

        EXPECT_EQ(session().confirmUnsubscribe(), each.effect == confirms);
        EXPECT_EQ(handlers.opened, each.effect == opensPage ? QList<QUrl>{QUrl(each.url)} : QList<QUrl>());
        EXPECT_EQ(session().compose().has_value(), each.effect == composes);
        if (each.effect == composes) {
            EXPECT_EQ(session().compose()->subject, QStringLiteral("Stop"));
        }
        EXPECT_EQ(session().notice().has_value(), each.effect == icloudNotice);
        if (each.effect == icloudNotice) {
            EXPECT_EQ(session().notice()->text, QStringLiteral("Afmelden per mail kan nog niet vanuit iCloud"));
        }
    }
    EXPECT_EQ(harness.callCount(QStringLiteral("unsubscribe")), 0);
}

TEST_F(UnsubscribeTest, NothingWithoutTheSelectionsDetails)
{
    showTarget(tutaMail, Unsubscribe::Kind::post, QStringLiteral("https://lijst.nl/uit"));
    session().setDetailsFor(Id{QStringLiteral("ander"), QStringLiteral("mail")});
    session().unsubscribe();
    EXPECT_FALSE(session().confirmUnsubscribe());

    // Confirming what was never asked does nothing either.
    showTarget(tutaMail, Unsubscribe::Kind::get, QStringLiteral("https://lijst.nl/pagina"));
    runTask(session().unsubscribeConfirmed());
    EXPECT_EQ(harness.callCount(QStringLiteral("unsubscribe")), 0);
    EXPECT_FALSE(session().notice());
}

TEST_F(UnsubscribeTest, ConfirmedOneClickThroughTuta)
{
    showTarget(tutaMail, Unsubscribe::Kind::post, QStringLiteral("https://lijst.nl/uit"));
    session().unsubscribe();
    // The user selects another mail before confirming: the asked one is unsubscribed.
    select({session().mails().at(1)});

    runTask(session().unsubscribeConfirmed());

    const auto asked = callsOf(QStringLiteral("unsubscribe"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.at(0).at(0), QJsonArray::fromStringList(tutaMail.id));
    EXPECT_EQ(asked.at(0).at(1), QStringLiteral("https://lijst.nl/uit"));
    const QString sender = tutaMail.senderName.isEmpty() ? tutaMail.senderAddress : tutaMail.senderName;
    EXPECT_EQ(noticeText(), QStringLiteral("Afgemeld bij ") + sender);
    EXPECT_TRUE(loggedStarting(QStringLiteral("unsubscribed (one-click)")));
}

TEST_F(UnsubscribeTest, AFailedOneClickIsReported)
{
    showTarget(tutaMail, Unsubscribe::Kind::post, QStringLiteral("https://lijst.nl/uit"));
    session().unsubscribe();
    harness.control(QStringLiteral("failNext"), {QStringLiteral("unsubscribe"), QStringLiteral("ConnectionError"), QStringLiteral("offline")});

    runTask(session().unsubscribeConfirmed());

    EXPECT_EQ(noticeText(), QStringLiteral("Mislukt: Geen verbinding met Tuta."));
    EXPECT_TRUE(loggedStarting(QStringLiteral("unsubscribe failed: ")));
}

} // namespace
