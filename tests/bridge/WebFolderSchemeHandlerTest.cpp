#include "tuta/WebFolderSchemeHandler.h"

#include <gtest/gtest.h>

namespace {

const QString folder = QStringLiteral("/srv/web");

struct PathCase {
    const char *name;
    const char *encodedPath;
    const char *file; // nullptr: refused
};

const PathCase pathCases[] = {
    {"empty path is the start page", "", "/srv/web/index.html"},
    {"root is the start page", "/", "/srv/web/index.html"},
    {"plain file", "/client.js", "/srv/web/client.js"},
    {"file in a subfolder", "/images/logo.png", "/srv/web/images/logo.png"},
    {"dot segments inside the folder", "/images/../index.html", "/srv/web/index.html"},
    {"absolute path stays inside", "//etc/passwd", "/srv/web/etc/passwd"},
    {"raw dot-dot", "/../secret.txt", nullptr},
    {"raw dot-dot deeper", "/images/../../secret.txt", nullptr},
    {"encoded dot-dot", "/%2e%2e/secret.txt", nullptr},
    {"encoded dot-dot in capitals", "/%2E%2E/secret.txt", nullptr},
    {"encoded slash", "/..%2fsecret.txt", nullptr},
    {"encoded dot-dot and slash", "/%2e%2e%2f%2e%2e%2fetc/passwd", nullptr},
    {"sibling folder with the same prefix", "/../web2/index.html", nullptr},
    {"the folder itself", "/..", nullptr},
    {"encoded NUL", "/index.html%00.png", nullptr},
    {"encoded file name", "/mijn%20map/bestand.js", "/srv/web/mijn map/bestand.js"},
};

TEST(WebFolderSchemeHandler, ResolvesPathsOnlyInsideTheFolder)
{
    for (const PathCase &c : pathCases) {
        SCOPED_TRACE(c.name);
        const auto file = WebFolderSchemeHandler::fileURL(folder, QString::fromUtf8(c.encodedPath));
        if (c.file)
            EXPECT_EQ(file, std::optional<QString>(QString::fromUtf8(c.file)));
        else
            EXPECT_EQ(file, std::nullopt);
    }
}

TEST(WebFolderSchemeHandler, ContentTypesByExtension)
{
    const std::pair<const char *, const char *> cases[] = {
        {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"json", "application/json"},
        {"wasm", "application/wasm"},
        {"css", "text/css"},
        {"svg", "image/svg+xml"},
        {"png", "image/png"},
        {"HTML", "application/octet-stream"},
        {"txt", "application/octet-stream"},
        {"", "application/octet-stream"},
    };
    for (const auto &[extension, type] : cases)
        EXPECT_EQ(WebFolderSchemeHandler::mimeType(QString::fromUtf8(extension)), QByteArray(type)) << extension;
}

} // namespace
