#pragma once

#include "async/Clock.h"
#include "platform/NotificationServer.h"
#include "platform/Notifier.h"

#include <QHash>
#include <QObject>

// New-mail announcements through the desktop's notification server. A click ("default" action)
// on an announcement of this run raises the window and reports the mail; the server broadcasts
// other applications' clicks too, and those are ignored.
class FreedesktopNotifier final : public QObject, public Notifier {
    Q_OBJECT

public:
    // `clock` measures the minute within which a mail is not announced again.
    explicit FreedesktopNotifier(QDBusConnection bus, Clock &clock = Clock::system(), QObject *parent = nullptr);

    void post(const MailSummary &mail) override;
    void removeAllDelivered() override;

    // Brings the main window to the front; called for every click on one of our announcements,
    // before onOpen.
    std::function<void()> onRaise;

    // The launcher entry the server associates the announcements with (without ".desktop").
    static QString desktopEntry();

private:
    void send(const MailSummary &mail, bool markup);
    void clicked(uint serverId, const QString &action);
    void forget(uint serverId);

    NotificationServer m_server;
    Clock &m_clock;
    QHash<Id, Clock::Duration> m_announced;
    // An announcement's identifier (the mail id's parts joined with "/") and the server's id of
    // it, both ways: a re-post replaces the shown one, a click finds its mail.
    QHash<QString, uint> m_serverIds;
    QHash<uint, Id> m_mails;
};
