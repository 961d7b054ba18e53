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
    // Built in one buffer: the body may be large, and each step of a chain of + copies it.
    QByteArray text;
    text.reserve(160 + body.size());
    text += "HTTP/1.1 ";
    text += QByteArray::number(status);
    text += ' ';
    text += reason(status);
    text += "\r\nContent-Type: application/json\r\nContent-Length: ";
    text += QByteArray::number(body.size());
    text += "\r\nConnection: close\r\nCache-Control: no-store\r\n\r\n";
    text += body;
    return text;
}
