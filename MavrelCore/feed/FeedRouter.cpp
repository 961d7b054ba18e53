#include "feed/FeedRouter.h"

#include "support/Json.h"

#include <QJsonArray>

namespace {

constexpr qsizetype maxIdPieceLength = 512;

HTTPResponse notFound() { return HTTPResponse::error(404, "not found"); }
HTTPResponse badRequest() { return HTTPResponse::error(400, "bad request"); }

HTTPResponse ok(const QJsonValue &value)
{
    if (value.isUndefined())
        return {200, {}}; // an item that has no JSON form: the status stands, the body stays empty
    return {200, Json::compact(value)};
}

// The path without its query, cut into its non-empty pieces.
QStringList routePieces(const QString &path)
{
    const QStringList parts = path.split(u'?', Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    return parts.first().split(u'/', Qt::SkipEmptyParts);
}

std::optional<bool> readFlag(const QByteArray &body)
{
    const auto json = Json::parse(body);
    if (!json || !json->isObject())
        return std::nullopt;
    return Json::readBool(json->toObject().value(QStringLiteral("read")));
}

QJsonValue doneJson()
{
    return QJsonObject{{QStringLiteral("ok"), true}};
}

QJsonValue itemsJson(const QList<FeedItem> &items)
{
    QJsonArray array;
    for (const FeedItem &item : items) {
        const QJsonValue json = item.toJson();
        if (json.isUndefined())
            return json;
        array.append(json);
    }
    return array;
}

} // namespace

FeedRouter::FeedRouter(QString token, std::shared_ptr<FeedProvider> provider)
    : m_token(std::move(token)), m_provider(std::move(provider))
{
}

QCoro::Task<HTTPResponse> FeedRouter::handle(HTTPRequest request) const
{
    // Browsers send an origin; refusing them first keeps web pages from probing the token.
    if (request.headers.contains(QStringLiteral("origin")))
        co_return HTTPResponse::error(403, "no browsers");
    if (!isAuthorized(request))
        co_return HTTPResponse::error(401, "token");
    try {
        // Named: g++ 12 destroys some temporaries of a co_await expression twice.
        const QStringList pieces = routePieces(request.path);
        co_return co_await route(request.method, pieces, request.body);
    } catch (...) {
        co_return HTTPResponse::error(500, "mavrel");
    }
}

bool FeedRouter::isAuthorized(const HTTPRequest &request) const
{
    static const QString scheme = QStringLiteral("Bearer ");
    const QString authorization = request.headers.value(QStringLiteral("authorization"));
    return authorization.startsWith(scheme) && constantTimeEquals(authorization.sliced(scheme.size()), m_token);
}

QCoro::Task<HTTPResponse> FeedRouter::route(QString method, QStringList pieces, QByteArray body) const
{
    if (pieces.size() < 2 || pieces[0] != QLatin1String("feed") || pieces[1] != QLatin1String("items"))
        co_return notFound();

    if (method == QLatin1String("GET") && pieces.size() == 2)
        co_return ok(itemsJson(co_await m_provider->items()));

    if (method == QLatin1String("GET") && pieces.size() == 4) {
        if (!isValidId(pieces[2]) || !isValidId(pieces[3]))
            co_return notFound();
        const QStringList id = pieces.mid(2, 2);
        const auto item = co_await m_provider->item(id);
        if (!item)
            co_return notFound();
        co_return ok(item->toJson());
    }

    if (method == QLatin1String("POST") && pieces.size() == 5 && pieces[4] == QLatin1String("read")) {
        if (!isValidId(pieces[2]) || !isValidId(pieces[3]))
            co_return badRequest();
        const auto read = readFlag(body);
        if (!read)
            co_return badRequest();
        const QStringList id = pieces.mid(2, 2);
        co_await m_provider->setRead(id, *read);
        co_return ok(doneJson());
    }

    co_return notFound();
}

bool FeedRouter::isValidId(QStringView piece)
{
    if (piece.isEmpty() || piece.size() > maxIdPieceLength)
        return false;
    return std::all_of(piece.begin(), piece.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
    });
}

bool FeedRouter::constantTimeEquals(const QString &a, const QString &b)
{
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    if (left.size() != right.size())
        return false;
    uchar difference = 0;
    for (qsizetype i = 0; i < left.size(); ++i)
        difference |= uchar(left[i]) ^ uchar(right[i]);
    return difference == 0;
}
