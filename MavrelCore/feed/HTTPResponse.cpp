#include "feed/HTTPResponse.h"

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200: return QByteArrayLiteral("OK");
    case 400: return QByteArrayLiteral("Bad Request");
    case 401: return QByteArrayLiteral("Unauthorized");
    case 403: return QByteArrayLiteral("Forbidden");
    case 404: return QByteArrayLiteral("Not Found");
    case 500: return QByteArrayLiteral("Internal Server Error");
    default: return QByteArrayLiteral("Error");
    }
}

} // namespace

HTTPResponse HTTPResponse::error(int status, const char *message)
{
    return {status, QByteArrayLiteral("{\"error\":\"") + message + QByteArrayLiteral("\"}")};
}

QByteArray HTTPResponse::serialized() const
{
    return QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(status) + ' ' + reason(status)
        + QByteArrayLiteral("\r\nContent-Type: application/json\r\nContent-Length: ") + QByteArray::number(body.size())
        + QByteArrayLiteral("\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n") + body;
}
