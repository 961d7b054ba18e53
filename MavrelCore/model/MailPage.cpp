#include "model/MailPage.h"

namespace MailPage {

QString csp(bool allowRemoteContent)
{
    const QString sources = allowRemoteContent ? QStringLiteral("data: https:") : QStringLiteral("data:");
    return QStringLiteral("default-src 'none'; img-src ") + sources + QStringLiteral("; media-src ") + sources
        + QStringLiteral("; style-src 'unsafe-inline'; font-src data:; form-action 'none'");
}

QString html(const QString &body, bool allowRemoteContent, bool reading)
{
    static const QString head = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\">\n<meta http-equiv=\"Content-Security-Policy\" content=\"");
    // Unresolved inline images keep their place but stay hidden until they are filled in.
    static const QString style = QStringLiteral(
        "\">\n<meta name=\"referrer\" content=\"no-referrer\">\n<style>\n"
        ":root { color-scheme: light; }\n"
        "body { margin: 16px 20px; font: 14px -apple-system, system-ui, sans-serif; background: white; color: #1d1d1f; word-wrap: break-word; }\n"
        "img { max-width: 100%; height: auto; }\n"
        "img[src^=\"cid:\"] { visibility: hidden; }\n"
        "blockquote { border-left: 2px solid #ccc; margin-left: 0; padding-left: 12px; color: #555; }\n");
    static const QString readingStyle = QStringLiteral(
        "body { max-width: 680px; margin: 32px auto; font-size: 17px; line-height: 1.55; } "
        "table { margin-left: auto !important; margin-right: auto !important; }");
    QString page = head + csp(allowRemoteContent) + style;
    if (reading)
        page += readingStyle;
    return page + QStringLiteral("\n</style></head><body>") + body + QStringLiteral("</body></html>");
}

} // namespace MailPage
