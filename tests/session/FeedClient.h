#pragma once

#include "support/RunTask.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

// A feed reader on the same machine: reads the endpoint file and asks the server with curl,
// while the test's event loop runs (the server's provider answers on this thread).
class FeedClient {
public:
    struct Reply {
        int status = 0;
        QByteArray body;

        QJsonDocument json() const { return QJsonDocument::fromJson(body); }
    };

    explicit FeedClient(QString endpointFile) : m_endpointFile(std::move(endpointFile)) {}

    bool endpointPublished() const
    {
        return waitUntil([this] { return QFile::exists(m_endpointFile); }, std::chrono::seconds(20));
    }

    Reply get(const QString &path) const { return request({}, path); }

    Reply postRead(const QString &itemPath, bool read) const
    {
        const QByteArray body = read ? QByteArray(R"({"read":true})") : QByteArray(R"({"read":false})");
        return request({"-X", "POST", "-H", "Content-Type: application/json", "--data-binary", QString::fromUtf8(body)}, itemPath + QStringLiteral("/read"));
    }

private:
    Reply request(QStringList options, const QString &path) const
    {
        QFile file(m_endpointFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "no endpoint file";
        const QJsonObject endpoint = QJsonDocument::fromJson(file.readAll()).object();
        const QString url = QStringLiteral("http://127.0.0.1:") + QString::number(endpoint.value("port").toInt()) + path;
        options << "-s" << "--max-time" << "30" << "-w" << "\n%{http_code}" << "-H"
                << QStringLiteral("Authorization: Bearer ") + endpoint.value("token").toString() << url;
        QProcess curl;
        curl.start(QStringLiteral("curl"), options);
        EXPECT_TRUE(waitUntil([&] { return curl.state() == QProcess::NotRunning; }, std::chrono::seconds(40))) << "curl did not end";
        const QByteArray out = curl.readAllStandardOutput();
        const qsizetype cut = out.lastIndexOf('\n');
        return Reply{out.mid(cut + 1).toInt(), out.left(cut)};
    }

    QString m_endpointFile;
};
