#include "protocols/IMAPResponses.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

QByteArray summary(const QByteArray &items)
{
    return "* 12 FETCH (" + items + ")";
}

// Header fields as Dovecot returns them for the summary FETCH: a literal holding the lines.
QByteArray headerFields(const QByteArray &lines)
{
    return "BODY[HEADER.FIELDS (LIST-UNSUBSCRIBE CONTENT-TYPE)] {" + QByteArray::number(lines.size()) + "}\r\n" + lines;
}

Date utc(int year, int month, int day, int hour, int minute, int second)
{
    return Date::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC));
}

struct MessageCase {
    const char *name;
    QByteArray response;
    std::optional<IMAPMessage> message;
};

IMAPMessage mail(quint32 uid, QString subject, Address from, Date received)
{
    IMAPMessage message;
    message.uid = uid;
    message.subject = std::move(subject);
    message.from = std::move(from);
    message.received = received;
    return message;
}

std::vector<MessageCase> messageCases()
{
    const QByteArray envelope = "ENVELOPE (\"Tue, 5 Mar 2024 10:00:00 +0100\" \"Hallo\" ((\"Anna\" NIL \"anna\" \"example.nl\")) NIL NIL NIL NIL NIL NIL \"<a@b>\")";
    const Address anna{u"Anna"_qs, u"anna@example.nl"_qs};
    const Date march5 = utc(2024, 3, 5, 9, 0, 0);

    std::vector<MessageCase> cases;
    cases.push_back({"dovecot_summary_with_header_literal",
        summary("UID 7 FLAGS (\\Seen) INTERNALDATE \"05-Mar-2024 10:00:00 +0100\" " + envelope + " "
            + headerFields("Content-Type: text/plain\r\n\r\n")),
        [&] { auto m = mail(7, u"Hallo"_qs, anna, march5); m.seen = true; return m; }()});
    cases.push_back({"flags_in_odd_case_with_forwarded_keyword",
        summary("UID 8 FLAGS (\\SEEN $Forwarded) INTERNALDATE \"05-Mar-2024 10:00:00 +0100\" " + envelope),
        [&] { auto m = mail(8, u"Hallo"_qs, anna, march5); m.seen = true; m.forwarded = true; return m; }()});
    cases.push_back({"one_digit_day_with_leading_blank",
        summary("UID 9 INTERNALDATE \" 5-Mar-2024 10:00:00 +0100\" " + envelope), mail(9, u"Hallo"_qs, anna, march5)});
    cases.push_back({"internaldate_in_another_format_is_distant_past",
        summary("UID 10 INTERNALDATE \"2024-03-05T10:00:00Z\" " + envelope), mail(10, u"Hallo"_qs, anna, IMAPMessage::distantPast())});
    cases.push_back({"nil_subject_and_nil_from",
        summary("UID 11 ENVELOPE (NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL)"), mail(11, {}, {}, IMAPMessage::distantPast())});
    cases.push_back({"address_without_host_and_name",
        summary("UID 12 ENVELOPE (NIL \"x\" ((NIL NIL \"info\" NIL)) NIL NIL NIL NIL NIL NIL NIL)"),
        mail(12, u"x"_qs, Address{{}, u"info"_qs}, IMAPMessage::distantPast())});
    cases.push_back({"encoded_word_subject_and_name",
        summary("UID 13 ENVELOPE (NIL \"=?utf-8?Q?Caf=C3=A9?=\" ((\"=?utf-8?B?SsOpcsO0bWU=?=\" NIL \"j\" \"x.fr\")) NIL NIL NIL NIL NIL NIL NIL)"),
        mail(13, u"Café"_qs, Address{u"Jérôme"_qs, u"j@x.fr"_qs}, IMAPMessage::distantPast())});
    cases.push_back({"subject_as_literal_gmail_style",
        summary("UID 14 ENVELOPE (NIL {9}\r\nA \"quote\" NIL NIL NIL NIL NIL NIL NIL NIL)"),
        mail(14, u"A \"quote\""_qs, {}, IMAPMessage::distantPast())});
    cases.push_back({"newsletter_with_folded_multipart_mixed",
        summary("UID 15 " + headerFields("List-Unsubscribe: <mailto:u@x>\r\nContent-Type:\r\n multipart/mixed; boundary=x\r\n\r\n")),
        [&] { auto m = mail(15, {}, {}, IMAPMessage::distantPast()); m.isNewsletter = true; m.hasAttachments = true; return m; }()});
    cases.push_back({"multipart_alternative_is_no_attachment",
        summary("UID 16 " + headerFields("Content-Type: multipart/alternative; boundary=x\r\n\r\n")),
        mail(16, {}, {}, IMAPMessage::distantPast())});
    cases.push_back({"answered_flag", summary("UID 17 FLAGS (\\Answered \\Recent)"),
        [&] { auto m = mail(17, {}, {}, IMAPMessage::distantPast()); m.answered = true; return m; }()});
    cases.push_back({"missing_uid_gives_nothing", summary("FLAGS (\\Seen) " + envelope), std::nullopt});
    cases.push_back({"uid_beyond_32_bits_gives_nothing", summary("UID 4294967296"), std::nullopt});
    cases.push_back({"not_a_fetch_response", "* 12 EXISTS", std::nullopt});
    cases.push_back({"lower_case_fetch_and_item_names", "* 3 fetch (uid 3 flags (\\seen))",
        [&] { auto m = mail(3, {}, {}, IMAPMessage::distantPast()); m.seen = true; return m; }()});
    return cases;
}

class IMAPMessageFromFetch : public ::testing::TestWithParam<MessageCase> {};

TEST_P(IMAPMessageFromFetch, ReadsTheSummary)
{
    const auto message = IMAP::message(GetParam().response);
    ASSERT_EQ(message.has_value(), GetParam().message.has_value());
    if (message) {
        const IMAPMessage &expected = *GetParam().message;
        EXPECT_EQ(message->uid, expected.uid);
        EXPECT_EQ(message->subject, expected.subject);
        EXPECT_EQ(message->from, expected.from);
        EXPECT_EQ(message->received, expected.received);
        EXPECT_EQ(*message, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Responses, IMAPMessageFromFetch, ::testing::ValuesIn(messageCases()),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IMAPFetchItems, NeedStarNumberFetchAndAList)
{
    EXPECT_FALSE(IMAP::fetchItems("S1 12 FETCH (UID 1)"));
    EXPECT_FALSE(IMAP::fetchItems("* 12 STORE (UID 1)"));
    EXPECT_FALSE(IMAP::fetchItems("* 12 FETCH UID 1"));
    EXPECT_FALSE(IMAP::fetchItems("*"));
    const auto empty = IMAP::fetchItems("* 1 FETCH (UID)");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());

    // NIL and list keys are skipped; a repeated key takes the later value; names are upper-cased.
    const auto items = IMAP::fetchItems("* 1 FETCH (NIL x (a) y uid 1 Uid 2 body[1]<0> \"abc\")");
    ASSERT_TRUE(items);
    EXPECT_EQ(items->keys(), QStringList({u"BODY[1]<0>"_qs, u"UID"_qs}));
    EXPECT_EQ(IMAP::text(items->value(u"UID"_qs)), u"2"_qs);
}

TEST(IMAPAddress, NeedsFourElementsAndAMailbox)
{
    using IMAP::Value;
    EXPECT_FALSE(IMAP::address(Value::list({Value::nil_(), Value::nil_(), Value::string("a")})));
    EXPECT_FALSE(IMAP::address(Value::list({Value::nil_(), Value::nil_(), Value::nil_(), Value::string("h")})));
    EXPECT_FALSE(IMAP::address(Value::string("a@b")));
    // Neither lower-cased nor trimmed.
    EXPECT_EQ(IMAP::address(Value::list({Value::string(" Bo "), Value::nil_(), Value::string("Bo"), Value::string("X.NL")})),
        (Address{u" Bo "_qs, u"Bo@X.NL"_qs}));
}

TEST(IMAPInternalDate, ParsesTheServerForm)
{
    EXPECT_EQ(IMAP::parseInternalDate(u"17-Jul-1996 02:44:25 -0700"_qs), utc(1996, 7, 17, 9, 44, 25));
    EXPECT_EQ(IMAP::parseInternalDate(u"\t1-jan-2025 00:00:00 +0000 "_qs), utc(2025, 1, 1, 0, 0, 0));
    for (const auto &bad : {u"31-Feb-2024 10:00:00 +0100"_qs, u"05-Mrt-2024 10:00:00 +0100"_qs, u"05-Mar-2024 10:00 +0100"_qs,
             u"05-Mar-2024 10:00:00"_qs, u"05-Mar-2024 10:00:00 CET"_qs, u""_qs})
        EXPECT_FALSE(IMAP::parseInternalDate(bad)) << bad.toStdString();
}

struct FolderCase {
    const char *name;
    QByteArray response;
    std::optional<IMAPFolder> folder;
};

class IMAPFolderFromList : public ::testing::TestWithParam<FolderCase> {};

TEST_P(IMAPFolderFromList, ReadsTheMailbox)
{
    EXPECT_EQ(IMAP::folder(GetParam().response), GetParam().folder);
}

INSTANTIATE_TEST_SUITE_P(Responses, IMAPFolderFromList, ::testing::Values(
    FolderCase{"dovecot_special_use_after_children_flag", R"(* LIST (\HasNoChildren \Junk) "/" Junk)",
        IMAPFolder{u"Junk"_qs, u"/"_qs, u"\\junk"_qs, true}},
    FolderCase{"quoted_name_with_blank", R"(* LIST (\HasNoChildren \Sent) "/" "Sent Messages")",
        IMAPFolder{u"Sent Messages"_qs, u"/"_qs, u"\\sent"_qs, true}},
    FolderCase{"nil_delimiter_means_slash", R"(* LIST () NIL Flat)", IMAPFolder{u"Flat"_qs, u"/"_qs, std::nullopt, true}},
    FolderCase{"noselect_parent", R"(* LIST (\Noselect \HasChildren) "." Parent)", IMAPFolder{u"Parent"_qs, u"."_qs, std::nullopt, false}},
    FolderCase{"nonexistent_in_odd_case", R"(* LIST (\NONEXISTENT) "/" Gone)", IMAPFolder{u"Gone"_qs, u"/"_qs, std::nullopt, false}},
    FolderCase{"modified_utf7_name", R"(* LIST () "/" "&AMk-t&AOk-")", IMAPFolder{u"Été"_qs, u"/"_qs, std::nullopt, true}},
    FolderCase{"name_as_literal", "* LIST () \"/\" {4}\r\nA\"B\\", IMAPFolder{u"A\"B\\"_qs, u"/"_qs, std::nullopt, true}},
    FolderCase{"first_of_several_special_uses", R"(* LIST (\All \Flagged) "/" All)", IMAPFolder{u"All"_qs, u"/"_qs, u"\\all"_qs, true}},
    FolderCase{"lower_case_list_is_not_accepted", R"(* list () "/" INBOX)", std::nullopt},
    FolderCase{"lsub_is_not_list", R"(* LSUB () "/" INBOX)", std::nullopt},
    FolderCase{"attributes_not_a_list", R"(* LIST \Junk "/" Junk)", std::nullopt},
    FolderCase{"name_missing", R"(* LIST () "/")", std::nullopt},
    FolderCase{"name_nil", R"(* LIST () "/" NIL)", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(IMAPFolderFromList, KnowsTheInbox)
{
    EXPECT_TRUE((IMAPFolder{u"inbox"_qs, u"/"_qs, std::nullopt, true}.isInbox()));
    EXPECT_FALSE((IMAPFolder{u"INBOX/Sub"_qs, u"/"_qs, std::nullopt, true}.isInbox()));
}

} // namespace
