#pragma once

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

// Desktop applications for some URL schemes, as GIO finds them: a temporary XDG_DATA_HOME and
// XDG_CONFIG_HOME with a desktop entry and a default per scheme. Make it before anything asks
// GIO. The offscreen platform opens nothing, so what the desktop is asked to open is recorded.
class FakeUrlHandlers : public QObject {
    Q_OBJECT

public:
    explicit FakeUrlHandlers(const QStringList &schemes)
    {
        const QString data = m_dir.filePath(QStringLiteral("data"));
        const QString config = m_dir.filePath(QStringLiteral("config"));
        QDir().mkpath(data + QStringLiteral("/applications"));
        QDir().mkpath(config);
        QByteArray defaults = "[Default Applications]\n";
        for (const QString &scheme : schemes) {
            const QString entry = QStringLiteral("fake-") + scheme + QStringLiteral(".desktop");
            write(data + QStringLiteral("/applications/") + entry,
                "[Desktop Entry]\nType=Application\nName=Fake " + scheme.toUtf8() + "\nExec=true %u\nMimeType=x-scheme-handler/"
                    + scheme.toUtf8() + ";\n");
            defaults += "x-scheme-handler/" + scheme.toUtf8() + '=' + entry.toUtf8() + '\n';
        }
        write(config + QStringLiteral("/mimeapps.list"), defaults);
        qputenv("XDG_DATA_HOME", data.toUtf8());
        qputenv("XDG_CONFIG_HOME", config.toUtf8());
        qputenv("XDG_DATA_DIRS", data.toUtf8());
        for (const QString &scheme : QStringList{QStringLiteral("things"), QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file")})
            QDesktopServices::setUrlHandler(scheme, this, "record");
    }

    ~FakeUrlHandlers() override
    {
        for (const QString &scheme : QStringList{QStringLiteral("things"), QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("file")})
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> opened;

public slots:
    void record(const QUrl &url) { opened.append(url); }

private:
    static void write(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text);
    }

    QTemporaryDir m_dir;
};
