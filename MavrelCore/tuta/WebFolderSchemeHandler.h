#pragma once

#include <QWebEngineUrlSchemeHandler>
#include <optional>

// Serves the files of the web folder for "nuvo:" requests. Nothing outside the folder is served.
class WebFolderSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    explicit WebFolderSchemeHandler(const QString &folder, QObject *parent = nullptr);

    void requestStarted(QWebEngineUrlRequestJob *job) override;

    // The file an encoded URL path names inside `folder` (already absolute and clean): "" and
    // "/" name "index.html"; dot segments are resolved after percent-decoding, and a path that
    // then leaves the folder, or holds a NUL, names nothing.
    static std::optional<QString> fileURL(const QString &folder, const QString &encodedPath);

    // The Content-Type of a file extension; case-sensitive.
    static QByteArray mimeType(const QString &extension);

    QString folder() const { return m_folder; }

private:
    QString m_folder;
};
