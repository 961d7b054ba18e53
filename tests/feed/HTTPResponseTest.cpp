#include "feed/HTTPResponse.h"

#include <gtest/gtest.h>

namespace {

TEST(HTTPResponseTest, SerializesStatusLineFixedHeadersAndBody)
{
    EXPECT_EQ(HTTPResponse({200, "[]"}).serialized(),
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
              "Connection: close\r\nCache-Control: no-store\r\n\r\n[]");
}

TEST(HTTPResponseTest, StatusLinesCarryTheirReasons)
{
    const std::pair<int, QByteArray> cases[] = {
        {200, "HTTP/1.1 200 OK\r\n"},
        {400, "HTTP/1.1 400 Bad Request\r\n"},
        {401, "HTTP/1.1 401 Unauthorized\r\n"},
        {403, "HTTP/1.1 403 Forbidden\r\n"},
        {404, "HTTP/1.1 404 Not Found\r\n"},
        {500, "HTTP/1.1 500 Internal Server Error\r\n"},
        {418, "HTTP/1.1 418 Error\r\n"},
    };
    for (const auto &[status, line] : cases)
        EXPECT_TRUE(HTTPResponse({status, {}}).serialized().startsWith(line)) << status;
}

TEST(HTTPResponseTest, ErrorCarriesItsMessageAsJson)
{
    EXPECT_EQ(HTTPResponse::error(404, "not found"), HTTPResponse({404, "{\"error\":\"not found\"}"}));
    EXPECT_TRUE(HTTPResponse::error(404, "not found").serialized().endsWith("Content-Length: 21\r\nConnection: close\r\n"
                                                                              "Cache-Control: no-store\r\n\r\n{\"error\":\"not found\"}"));
}

} // namespace
