#include "feed/HTTPRequest.h"

#include <gtest/gtest.h>

namespace {

using Headers = QHash<QString, QString>;

struct Complete {
    const char *name;
    QByteArray bytes;
    QString method;
    QString path;
    Headers headers;
    QByteArray body;
};

class HTTPRequestParses : public ::testing::TestWithParam<Complete> {};

TEST_P(HTTPRequestParses, GivesTheRequest)
{
    const Complete &c = GetParam();
    const auto request = HTTPRequest::parse(c.bytes);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->method, c.method);
    EXPECT_EQ(request->path, c.path);
    EXPECT_EQ(request->headers, c.headers);
    EXPECT_EQ(request->body, c.body);
}

const QByteArray maxBody(HTTPRequest::maxBodySize, 'x');

INSTANTIATE_TEST_SUITE_P(Table, HTTPRequestParses, ::testing::Values(
    Complete{"plain_get", "GET /feed/items HTTP/1.1\r\n\r\n", "GET", "/feed/items", {}, {}},
    Complete{"method_case_and_query_kept", "get /feed/items?since=x HTTP/1.1\r\n\r\n", "get", "/feed/items?since=x", {}, {}},
    Complete{"runs_of_blanks_between_and_around_words", "  GET   /feed/items    HTTP/1.1  \r\n\r\n", "GET", "/feed/items", {}, {}},
    Complete{"header_name_lowered_value_trimmed", "GET / HTTP/1.1\r\nOrigin: x\r\nX-Tab:\t a b \t\r\n\r\n", "GET", "/",
             {{"origin", "x"}, {"x-tab", "a b"}}, {}},
    Complete{"blank_before_colon_stays_in_name", "GET / HTTP/1.1\r\nOrigin : x\r\n\r\n", "GET", "/", {{"origin ", "x"}}, {}},
    Complete{"unicode_space_trimmed", "GET / HTTP/1.1\r\nA:\xc2\xa0v\xe3\x80\x80\r\n\r\n", "GET", "/", {{"a", "v"}}, {}},
    Complete{"value_split_at_first_colon_only", "GET / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n", "GET", "/",
             {{"host", "127.0.0.1:8080"}}, {}},
    Complete{"line_without_colon_skipped", "GET / HTTP/1.1\r\nnonsense\r\nA: 1\r\n\r\n", "GET", "/", {{"a", "1"}}, {}},
    Complete{"later_header_line_wins", "GET / HTTP/1.1\r\nAuthorization: Bearer one\r\nauthorization: Bearer two\r\n\r\n", "GET", "/",
             {{"authorization", "Bearer two"}}, {}},
    Complete{"body_of_content_length", "POST /r HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", "POST", "/r", {{"content-length", "5"}}, "hello"},
    Complete{"bytes_after_body_ignored", "POST /r HTTP/1.1\r\nContent-Length: 5\r\n\r\nhelloGET / HTTP/1.1\r\n\r\n", "POST", "/r",
             {{"content-length", "5"}}, "hello"},
    Complete{"length_with_plus_sign", "POST /r HTTP/1.1\r\nContent-Length: +2\r\n\r\nok", "POST", "/r", {{"content-length", "+2"}}, "ok"},
    Complete{"length_not_a_number_counts_as_zero", "POST /r HTTP/1.1\r\nContent-Length: five\r\n\r\nhello", "POST", "/r",
             {{"content-length", "five"}}, {}},
    Complete{"length_beyond_64_bits_counts_as_zero", "POST /r HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", "POST", "/r",
             {{"content-length", "99999999999999999999"}}, {}},
    Complete{"largest_body", "POST /r HTTP/1.1\r\nContent-Length: 65536\r\n\r\n" + maxBody, "POST", "/r",
             {{"content-length", "65536"}}, maxBody}),
    [](const auto &info) { return std::string(info.param.name); });

struct Refused {
    const char *name;
    QByteArray bytes;
};

class HTTPRequestRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(HTTPRequestRefuses, GivesNoRequest)
{
    EXPECT_FALSE(HTTPRequest::parse(GetParam().bytes).has_value());
}

INSTANTIATE_TEST_SUITE_P(Table, HTTPRequestRefuses, ::testing::Values(
    Refused{"empty", ""},
    Refused{"head_without_final_empty_line", "GET /feed/items HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\n"},
    Refused{"bare_line_feeds", "GET /feed/items HTTP/1.1\n\n"},
    Refused{"two_words", "GET /feed/items\r\n\r\n"},
    Refused{"four_words", "GET /feed/items HTTP/1.1 extra\r\n\r\n"},
    Refused{"tab_is_no_word_separator", "GET\t/feed/items HTTP/1.1\r\n\r\n"},
    Refused{"head_not_utf8", "GET /feed/\xff HTTP/1.1\r\n\r\n"},
    Refused{"truncated_utf8_in_header", "GET / HTTP/1.1\r\nA: \xe2\x82\r\n\r\n"},
    Refused{"body_incomplete", "POST /r HTTP/1.1\r\nContent-Length: 5\r\n\r\nhel"},
    Refused{"length_above_limit", "POST /r HTTP/1.1\r\nContent-Length: 65537\r\n\r\n" + QByteArray(65537, 'x')},
    Refused{"negative_length", "POST /r HTTP/1.1\r\nContent-Length: -1\r\n\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// Whatever way the bytes are cut, no prefix is taken for the request and the whole one is.
TEST(HTTPRequestTest, EveryPrefixWaitsForTheRest)
{
    const QByteArray whole = "POST /feed/items/a/b/read HTTP/1.1\r\nContent-Length: 14\r\n\r\n{\"read\":true}\n";
    for (qsizetype size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(HTTPRequest::parse(whole.first(size)).has_value()) << size;
    const auto request = HTTPRequest::parse(whole);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->body, "{\"read\":true}\n");
}

} // namespace
