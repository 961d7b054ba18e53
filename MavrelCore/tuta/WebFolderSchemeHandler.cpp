#include "tuta/WebFolderSchemeHandler.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QWebEngineUrlRequestJob>

WebFolderSchemeHandler::WebFolderSchemeHandler(const QString &folder, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
{
}

std::optional<QString> WebFolderSchemeHandler::fileURL(const QString &folder, const QString &encodedPath)
{
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(encodedPath.toUtf8()));
    // A NUL would cut the file name short when it reaches the file system.
    if (path.contains(QChar(0)))
        return std::nullopt;
    const QString relative = (path.isEmpty() || path == QLatin1String("/")) ? QStringLiteral("index.html") : path;
    const QString resolved = QDir::cleanPath(folder + QLatin1Char('/') + relative);
    if (!resolved.startsWith(folder + QLatin1Char('/')))
        return std::nullopt;
    return resolved;
}

QByteArray WebFolderSchemeHandler::mimeType(const QString &extension)
{
    if (extension == QLatin1String("html"))
        return "text/html; charset=utf-8";
    if (extension == QLatin1String("js") || extension == QLatin1String("mjs"))
        return "text/javascript; charset=utf-8";
    if (extension == QLatin1String("json"))
        return "application/json";
    if (extension == QLatin1String("wasm"))
        return "application/wasm";
    if (extension == QLatin1String("css"))
        return "text/css";
    if (extension == QLatin1String("svg"))
        return "image/svg+xml";
    if (extension == QLatin1String("png"))
        return "image/png";
    return "application/octet-stream";
}

void WebFolderSchemeHandler::requestStarted(QWebEngineUrlRequestJob *job)
{
    const auto path = fileURL(m_folder, job->requestUrl().path(QUrl::FullyEncoded));
    QFile file(path.value_or(QString()));
    if (!path || !QFileInfo(*path).isFile() || !file.open(QIODevice::ReadOnly)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *buffer = new QBuffer(job);
    buffer->setData(file.readAll());
    job->reply(mimeType(QFileInfo(*path).suffix()), buffer);
}
