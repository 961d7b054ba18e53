#pragma once

#include "Keychain.h"
#include "ManualPathSource.h"
#include "RecordingBadge.h"
#include "RecordingNotifier.h"
#include "Session.h"
#include "SessionEnvironment.h"
#include "support/ManualClock.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

// A session over temporary folders, a manual clock, a keychain service of its own, recording
// badge and notifier and a reachability source the test drives, with the real bridge and the
// stand-in web client. Tests change `environment` before start(); stop() and start() again
// make a second launch over the same folders and keychain.
class SessionHarness {
public:
    static const QString demoAddress;
    static const QString demoPassword;
    static const QString secondFactorAddress;

    SessionHarness();
    ~SessionHarness();
    SessionHarness(const SessionHarness &) = delete;
    SessionHarness &operator=(const SessionHarness &) = delete;

    Session &start();
    void stop();
    Session &session() const { return *m_session; }
    bool running() const { return m_session != nullptr; }

    // Waits until the web client has reported ready (Chromium's first start takes a while).
    bool waitForWorker(std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
    // Starts the session if needed and signs in to the stand-in's demo account.
    void signIn(const QString &address = demoAddress);

    // A function of the stand-in's test control (nuvoTest).
    QJsonValue control(const QString &name, const QJsonArray &args = {}) const;
    QJsonArray calls() const;
    qsizetype callCount(const QString &name) const;

    // A reachability reading, delivered as the system's watch would.
    void setOnline(bool online, bool limited = false) const;

    // The keychain under the session's service, for preparing and reading back items.
    Keychain keychain() const;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A script the stand-in runs the moment it reports ready, before the session acts on the
    // report (to steer the answer of the resume that the report starts).
    QString readyScript;

    ManualClock clock;
    std::shared_ptr<RecordingBadge> badge = std::make_shared<RecordingBadge>();
    std::shared_ptr<RecordingNotifier> notifier = std::make_shared<RecordingNotifier>();
    SessionEnvironment environment;

private:
    QTemporaryDir m_dir;
    std::shared_ptr<ManualPathSource::Feed> m_paths = std::make_shared<ManualPathSource::Feed>();
    std::unique_ptr<Session> m_session;
};
