#include "platform/FreedesktopNotifier.h"

#include <QGuiApplication>
#include <QPointer>

namespace {

constexpr Clock::Duration repeatWindow = std::chrono::seconds(60);

const QString defaultAction = QStringLiteral("default");

} // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection bus, Clock &clock, QObject *parent)
    : QObject(parent), m_server(std::move(bus)), m_clock(clock)
{
    connect(&m_server, &NotificationServer::actionInvoked, this, &FreedesktopNotifier::clicked);
    connect(&m_server, &NotificationServer::closed, this, &FreedesktopNotifier::forget);
}

QString FreedesktopNotifier::desktopEntry()
{
    return QStringLiteral(MAVREL_BUNDLE_ID);
}

void FreedesktopNotifier::post(const MailSummary &mail)
{
    const Clock::Duration now = m_clock.now();
    m_announced.removeIf([now](const auto &entry) { return now - entry.value() >= repeatWindow; });
    if (m_announced.contains(mail.id))
        return;
    m_announced.insert(mail.id, now);
    QPointer<FreedesktopNotifier> self(this);
    m_server.capabilities([self, mail](const QStringList &capabilities) {
        if (self)
            self->send(mail, capabilities.contains(QStringLiteral("body-markup")));
    });
}

void FreedesktopNotifier::send(const MailSummary &mail, bool markup)
{
    const QString identifier = mail.id.join(QLatin1Char('/'));
    const QString subject = mail.subject.isEmpty() ? QStringLiteral("(geen onderwerp)") : mail.subject;

    NotificationServer::Notification notification;
    notification.replacesId = m_serverIds.value(identifier, 0);
    notification.appName = QStringLiteral("Mavrel");
    notification.appIcon = desktopEntry();
    notification.summary = mail.sender();
    notification.body = markup ? NotificationServer::escapeMarkup(subject) : subject;
    notification.actions = {defaultAction, QStringLiteral("Openen")};
    notification.hints = {
        {QStringLiteral("desktop-entry"), desktopEntry()},
        {QStringLiteral("sound-name"), QStringLiteral("message-new-email")},
    };
    // In front, the announcement still shows, silently.
    if (QGuiApplication::applicationState() == Qt::ApplicationActive)
        notification.hints.insert(QStringLiteral("suppress-sound"), true);

    QPointer<FreedesktopNotifier> self(this);
    m_server.notify(notification, [self, identifier, id = mail.id](std::optional<uint> serverId) {
        if (!self || !serverId)
            return;
        self->m_serverIds.insert(identifier, *serverId);
        self->m_mails.insert(*serverId, id);
    });
}

void FreedesktopNotifier::removeAllDelivered()
{
    const auto shown = std::exchange(m_mails, {});
    m_serverIds.clear();
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        m_server.close(it.key());
}

void FreedesktopNotifier::clicked(uint serverId, const QString &action)
{
    const auto mail = m_mails.constFind(serverId);
    if (action != defaultAction || mail == m_mails.cend())
        return;
    const Id id = *mail;
    if (onRaise)
        onRaise();
    if (!id.isEmpty() && onOpen)
        onOpen(id);
}

void FreedesktopNotifier::forget(uint serverId)
{
    const auto mail = m_mails.find(serverId);
    if (mail == m_mails.end())
        return;
    m_serverIds.remove(mail->join(QLatin1Char('/')));
    m_mails.erase(mail);
}
