/*
 * Fixes how a draft is built from a mail, its optional details and the user's own addresses, and
 * how a mailto link fills a new one. Recipient fields are plain comma-separated text: the
 * constructor writes them and parseAddresses reads them back, all or nothing. Names are therefore
 * written only in a form that the parser can read again. A link may put text in a field that the
 * parser later refuses, so getting a draft does not mean that its recipients are valid.
 */
#include "QtPrinters.h"
#include "model/Compose.h"
#include "model/Mailto.h"

#include <gtest/gtest.h>

namespace {

const QSet<QString> own{QStringLiteral("ik@example.nl")};

MailSummary mailFrom(const QString &name, const QString &address, const QString &subject = QStringLiteral("Offerte"))
{
    MailSummary mail;
    mail.id = {QStringLiteral("list"), QStringLiteral("el")};
    mail.subject = subject;
    mail.senderName = name;
    mail.senderAddress = address;
    return mail;
}

Address person(const QString &name, const QString &address)
{
    return Address{name, address};
}

TEST(ComposeKind, RawValuesRoundTripAndReplyAllSendsAsReply)
{
    const std::pair<Compose::Kind, const char *> cases[] = {
        {Compose::Kind::new_, "new"}, {Compose::Kind::reply, "reply"}, {Compose::Kind::replyAll, "replyAll"}, {Compose::Kind::forward, "forward"}};
    for (const auto &[kind, raw] : cases) {
        EXPECT_EQ(Compose::rawValue(kind), QLatin1String(raw));
        EXPECT_EQ(Compose::kindFromRawValue(QLatin1String(raw)), kind);
    }
    // Raw values are matched with case, so Reply is not reply.
    EXPECT_FALSE(Compose::kindFromRawValue(QStringLiteral("Reply")));
    // Two kinds share the send value reply, so unlike the raw value it cannot be turned back into
    // a kind.
    EXPECT_EQ(Compose::sendKind(Compose::Kind::replyAll), QStringLiteral("reply"));
    EXPECT_EQ(Compose::sendKind(Compose::Kind::forward), QStringLiteral("forward"));
    EXPECT_EQ(Compose::sendKind(Compose::Kind::new_), QStringLiteral("new"));
}

TEST(ComposeRecipients, NewMailIsEmpty)
{
    const Compose compose = Compose::new_();
    EXPECT_FALSE(compose.id().isNull());
    // Two empty drafts must still differ in id, so it cannot be derived from their contents.
    EXPECT_NE(compose.id(), Compose::new_().id());
    EXPECT_EQ(compose.kind(), Compose::Kind::new_);
    EXPECT_TRUE(compose.to.isEmpty());
    EXPECT_TRUE(compose.subject.isEmpty());
    EXPECT_FALSE(compose.originalHTML());
    EXPECT_FALSE(compose.from);
}

TEST(ComposeRecipients, ReplyGoesToReplyToOrElseTheSender)
{
    const MailSummary mail = mailFrom(QStringLiteral("Anna"), QStringLiteral("anna@example.nl"));
    MailDetails details;
    Compose plain(Compose::Kind::reply, mail, details, own);
    EXPECT_EQ(plain.to, QStringLiteral("Anna <anna@example.nl>"));
    EXPECT_EQ(plain.cc, QString());

    // Reply-to addresses replace the sender instead of joining it: Anna is gone from the result.
    // An entry without a name is written as a bare address.
    details.replyTo = {person({}, QStringLiteral("lijst@example.nl")), person(QStringLiteral("Bob"), QStringLiteral("bob@example.nl"))};
    Compose withReplyTo(Compose::Kind::reply, mail, details, own);
    EXPECT_EQ(withReplyTo.to, QStringLiteral("lijst@example.nl, Bob <bob@example.nl>"));
}

// Absent details are not the same as empty ones. Empty details make the reply go to Anna, as in
// the test above; with std::nullopt the field stays blank although the summary knows the sender.
// The subject needs only the summary.
TEST(ComposeRecipients, ReplyWithoutDetailsHasNoRecipients)
{
    Compose compose(Compose::Kind::reply, mailFrom(QStringLiteral("Anna"), QStringLiteral("anna@example.nl")), std::nullopt, own);
    EXPECT_EQ(compose.to, QString());
    EXPECT_EQ(compose.subject, QStringLiteral("Re: Offerte"));
}

TEST(ComposeRecipients, ReplyAllDropsOwnAddressesAndDuplicates)
{
    const MailSummary mail = mailFrom(QStringLiteral("Anna"), QStringLiteral("anna@example.nl"));
    MailDetails details;
    details.to = {person(QStringLiteral("Ik"), QStringLiteral("IK@Example.nl")), person(QStringLiteral("Bob"), QStringLiteral("bob@example.nl"))};
    details.cc = {person(QStringLiteral("Carla"), QStringLiteral("carla@example.nl")), person({}, QStringLiteral("BOB@example.nl")),
        person({}, QStringLiteral("ik@example.nl")), person({}, QStringLiteral("Carla@example.nl"))};
    Compose compose(Compose::Kind::replyAll, mail, details, own);
    EXPECT_EQ(compose.to, QStringLiteral("Anna <anna@example.nl>, Bob <bob@example.nl>"));
    EXPECT_EQ(compose.cc, QStringLiteral("Carla <carla@example.nl>"));
}

// When the sender is one of the own addresses, the To recipients take its place, since a reply
// would otherwise go back to the user. Own addresses among them are still removed, so only Bob
// remains.
TEST(ComposeRecipients, AnsweringOwnSentMailAddressesItsRecipients)
{
    const MailSummary mail = mailFrom(QStringLiteral("Ik"), QStringLiteral("Ik@example.nl"));
    MailDetails details;
    details.to = {person(QStringLiteral("Bob"), QStringLiteral("bob@example.nl")), person({}, QStringLiteral("ik@example.nl"))};
    details.cc = {person({}, QStringLiteral("bob@example.nl")), person({}, QStringLiteral("dirk@example.nl"))};
    Compose reply(Compose::Kind::reply, mail, details, own);
    EXPECT_EQ(reply.to, QStringLiteral("Bob <bob@example.nl>"));
    EXPECT_EQ(reply.cc, QString());
    // Reply all already takes the To recipients into the first list.
    Compose replyAll(Compose::Kind::replyAll, mail, details, own);
    EXPECT_EQ(replyAll.to, QStringLiteral("Bob <bob@example.nl>"));
    EXPECT_EQ(replyAll.cc, QStringLiteral("dirk@example.nl"));
}

// The parser splits on commas without regard to quotes, so a name holding a comma or an angle
// bracket cannot be written in a way it would read back. Such names are left out and the address
// stands alone; Carla keeps hers.
TEST(ComposeRecipients, NamesWithFieldDelimitersAreWrittenAsBareAddresses)
{
    const MailSummary mail = mailFrom(QStringLiteral("Jansen, Piet"), QStringLiteral("piet@example.nl"));
    MailDetails details;
    details.to = {person(QStringLiteral("<Bob>"), QStringLiteral("bob@example.nl")), person(QStringLiteral("Carla"), QStringLiteral("carla@example.nl"))};
    details.cc = {person(QStringLiteral("a > b"), QStringLiteral("dirk@example.nl"))};
    Compose compose(Compose::Kind::replyAll, mail, details, own);
    EXPECT_EQ(compose.to, QStringLiteral("piet@example.nl, bob@example.nl, Carla <carla@example.nl>"));
    EXPECT_EQ(compose.cc, QStringLiteral("dirk@example.nl"));
    const auto parsed = Compose::parseAddresses(compose.to);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->size(), 3);
    EXPECT_TRUE(Compose::parseAddresses(compose.cc));
}

TEST(ComposeSubject, PrefixesFollowTheKind)
{
    struct Case {
        Compose::Kind kind;
        const char *subject;
        const char *expected;
    };
    // A known prefix is recognised in either case and kept as typed, so RE: is not doubled. Antw:
    // and Doorst: are not among the known ones and get a second prefix. A blank subject yields the
    // bare prefix with no space after it, and a new mail ignores the subject it is given.
    const Case cases[] = {
        {Compose::Kind::reply, "RE: Offerte", "RE: Offerte"},
        {Compose::Kind::reply, "AW: Offerte", "AW: Offerte"},
        {Compose::Kind::replyAll, "Antw: Offerte", "Re: Antw: Offerte"},
        {Compose::Kind::reply, "  Offerte\t", "Re: Offerte"},
        {Compose::Kind::reply, "", "Re:"},
        {Compose::Kind::reply, "   ", "Re:"},
        {Compose::Kind::forward, "WG: x", "WG: x"},
        {Compose::Kind::forward, "fw: x", "fw: x"},
        {Compose::Kind::forward, "FWD: x", "FWD: x"},
        {Compose::Kind::forward, "Doorst: x", "Fwd: Doorst: x"},
        {Compose::Kind::forward, "", "Fwd:"},
        {Compose::Kind::new_, "Offerte", ""},
    };
    for (const Case &c : cases) {
        Compose compose(c.kind, mailFrom({}, QStringLiteral("a@b.nl"), QString::fromUtf8(c.subject)), std::nullopt, {});
        EXPECT_EQ(compose.subject, QString::fromUtf8(c.expected)) << c.subject;
    }
}

TEST(ComposeForward, TakesTheAttachmentsAlong)
{
    MailDetails details;
    details.html = QStringLiteral("<p>hoi</p>");
    details.attachments = {MailAttachment{{QStringLiteral("a"), QStringLiteral("1")}, QStringLiteral("rapport.pdf"), 10, QStringLiteral("application/pdf")}};
    // Two ids but one listed attachment: the ids to send come from the full list, the names to
    // show from the listed ones. The two can differ in length, so an index into one must not be
    // used on the other.
    details.allAttachmentIds = {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("a"), QStringLiteral("2")}};
    const MailSummary mail = mailFrom(QStringLiteral("Anna"), QStringLiteral("anna@example.nl"));
    Compose forward(Compose::Kind::forward, mail, details, own);
    EXPECT_EQ(forward.forwardAttachments, details.allAttachmentIds);
    EXPECT_EQ(forward.forwardAttachmentNames(), QStringList{QStringLiteral("rapport.pdf")});
    EXPECT_EQ(forward.forwardAttachmentInfos(), details.attachments);
    EXPECT_EQ(forward.to, QString());
    EXPECT_EQ(forward.originalHTML(), details.html);

    // Same mail and details, other kind: only forwarding carries the attachments over.
    Compose reply(Compose::Kind::reply, mail, details, own);
    EXPECT_TRUE(reply.forwardAttachments.isEmpty());
    EXPECT_TRUE(reply.forwardAttachmentNames().isEmpty());
}

TEST(ComposeAddresses, ParsesRecipientFields)
{
    struct Case {
        const char *field;
        std::optional<QList<Address>> expected;
    };
    const Case cases[] = {
        {"Anna de Vries <anna@example.nl>, bob@example.nl",
            QList<Address>{person(QStringLiteral("Anna de Vries"), QStringLiteral("anna@example.nl")), person({}, QStringLiteral("bob@example.nl"))}},
        {"\"Anna\" < anna@example.nl >", QList<Address>{person(QStringLiteral("Anna"), QStringLiteral("anna@example.nl"))}},
        {"\"Vries, Anna\" <anna@example.nl>", std::nullopt},
        {"anna@example", std::nullopt},
        {"anna @example.nl", std::nullopt},
        {"a@b@example.nl", std::nullopt},
        {"@example.nl", std::nullopt},
        {"", QList<Address>{}},
        {" , ,, ", QList<Address>{}},
        {"a@b.nl,,c@d.nl,", QList<Address>{person({}, QStringLiteral("a@b.nl")), person({}, QStringLiteral("c@d.nl"))}},
        {"ok@example.nl, fout", std::nullopt},
        {"Anna <anna@example.nl", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Compose::parseAddresses(QString::fromUtf8(c.field)), c.expected) << c.field;
}

TEST(ComposeAddresses, RefusesControlFormatAndWhiteSpaceCharacters)
{
    EXPECT_TRUE(Compose::isValidAddress(QStringLiteral("anna@example.nl")));
    EXPECT_TRUE(Compose::isValidAddress(QStringLiteral("änna@exämple.nl")));
    // Each would reach a header or an SMTP command, or hide part of the address from the user.
    const char32_t refused[] = {U' ', U'\r', U'\n', U'\t', U'\0', 0x01, 0x7F, 0x85, 0xA0, 0x200B, 0x202E, 0x2028, 0x3000, 0xE0001};
    for (const char32_t c : refused) {
        const QString address = QStringLiteral("a") + QString::fromUcs4(&c, 1) + QStringLiteral("@b.nl");
        // Printed as a number because many of these characters are invisible.
        EXPECT_FALSE(Compose::isValidAddress(address)) << uint(c);
    }
    EXPECT_FALSE(Compose::isValidAddress(QStringLiteral("a@b.nl\r\nRCPT TO:<x@y.nl>")));
}

TEST(ComposeMimeType, ByExtensionOnly)
{
    // The type comes from the name, so the files need not exist. Extensions match in either case.
    // README and Makefile have no extension and get the general type, even though MIME databases
    // can know such files by their full name.
    const std::pair<const char *, const char *> cases[] = {
        {"/tmp/rapport.pdf", "application/pdf"},
        {"/tmp/Foto.JPG", "image/jpeg"},
        {"/tmp/notes.txt", "text/plain"},
        {"/tmp/README", "application/octet-stream"},
        {"/tmp/Makefile", "application/octet-stream"},
        {"/tmp/data.onbekend-type", "application/octet-stream"},
    };
    for (const auto &[path, type] : cases)
        EXPECT_EQ(Compose::mimeTypeOf(QUrl::fromLocalFile(QString::fromUtf8(path))), QLatin1String(type)) << path;
}

} // namespace

namespace {

TEST(Mailto, FillsANewMail)
{
    // Percent escapes are decoded, so %0A becomes a line break in the text, but a plus stays a
    // plus: mailto does not use the form encoding in which it means a space.
    const auto compose = Mailto::compose(QUrl(QStringLiteral("mailto:anna@example.nl?cc=bob@example.nl&subject=Hallo%20daar&body=Regel%201%0Aregel+2")));
    ASSERT_TRUE(compose);
    EXPECT_EQ(compose->kind(), Compose::Kind::new_);
    EXPECT_EQ(compose->to, QStringLiteral("anna@example.nl"));
    EXPECT_EQ(compose->cc, QStringLiteral("bob@example.nl"));
    EXPECT_EQ(compose->bcc, QString());
    EXPECT_EQ(compose->subject, QStringLiteral("Hallo daar"));
    EXPECT_EQ(compose->text, QStringLiteral("Regel 1\nregel+2"));
}

TEST(Mailto, RecipientsFromPathAndToItem)
{
    // The recipient in the path comes first, then the first to item; later ones are ignored, and
    // item names match in either case. Recipients are decoded twice: anna%2540 becomes anna%40 and
    // then anna@. For 100%25 the second pass finds a lone percent sign and leaves it.
    const std::pair<const char *, const char *> cases[] = {
        {"MAILTO:anna@example.nl", "anna@example.nl"},
        {"mailto:?to=bob@example.nl", "bob@example.nl"},
        {"mailto:anna@example.nl?TO=bob@example.nl&to=later@example.nl", "anna@example.nl, bob@example.nl"},
        {"mailto:anna%2540example.nl", "anna@example.nl"},
        {"mailto:100%25", "100%"},
        {"mailto:?subject=x", ""},
    };
    for (const auto &[url, to] : cases) {
        const auto compose = Mailto::compose(QUrl(QString::fromUtf8(url)));
        // ASSERT ends the test here, because the next line dereferences the optional.
        ASSERT_TRUE(compose) << url;
        EXPECT_EQ(compose->to, QString::fromUtf8(to)) << url;
    }
    EXPECT_FALSE(Mailto::compose(QUrl(QStringLiteral("http://example.nl/?to=a@b.nl"))));
    // Without a scheme this is a relative URL, not a mailto link, so there is no draft.
    EXPECT_FALSE(Mailto::compose(QUrl(QStringLiteral("anna@example.nl"))));
}

TEST(Mailto, SmuggledHeaderLinesGiveNoValidRecipient)
{
    // The escapes decode to a real line break inside the To field. Building the draft still
    // succeeds; it is parseAddresses, through its refusal of control characters, that stops the
    // value from becoming a recipient. The same holds for the line feed in a to item and the zero
    // character in cc.
    const auto compose = Mailto::compose(QUrl(QStringLiteral("mailto:a@b.nl%0D%0AX-Evil:yes")));
    ASSERT_TRUE(compose);
    EXPECT_FALSE(Compose::parseAddresses(compose->to));
    const auto viaItem = Mailto::compose(QUrl(QStringLiteral("mailto:?to=a@b.nl%0ABcc:x@y.nl&cc=c@d.nl%00")));
    ASSERT_TRUE(viaItem);
    EXPECT_FALSE(Compose::parseAddresses(viaItem->to));
    EXPECT_FALSE(Compose::parseAddresses(viaItem->cc));
}

} // namespace
