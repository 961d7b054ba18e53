#include "Session.h"

#include "ErrorText.h"
#include "platform/Settings.h"
#include "support/Logging.h"

#include <QPointer>

namespace {

QStringList sorted(const QSet<QString> &senders)
{
    QStringList list(senders.begin(), senders.end());
    list.sort();
    return list;
}

} // namespace

void Session::saveFeedSettings()
{
    settings().setBoolean(QStringLiteral("feedAutoFile"), m_feed.autoFile);
    settings().setStringList(QStringLiteral("feedKeepInInbox"), sorted(m_feed.keepInInbox));
    settings().setStringList(QStringLiteral("feedAlways"), sorted(m_feed.alwaysFeed));
    settings().sync();
}

QCoro::Task<> Session::fileNewsletters(Mails mails)
{
    Mails tuta;
    for (const MailSummary &each : mails) {
        if (!ICloudMail::parse(each.id))
            tuta.append(each);
    }
    co_await fileTutaNewsletters(std::move(tuta));
}

QCoro::Task<> Session::fileTutaNewsletters(Mails mails)
{
    Mails filed;
    for (const MailSummary &each : mails) {
        if (m_feed.belongsInFeed(each))
            filed.append(each);
    }
    if (filed.isEmpty() || m_state != State::Kind::loggedIn)
        co_return;
    const QPointer<Session> self(this);
    try {
        const Folder target = co_await mail->feedFolder();
        co_await mail->move(filed, target);
    } catch (const DescribedError &error) {
        qCWarning(logSession, "newsletters not filed: %s", qUtf8Printable(error.description()));
        co_return;
    }
    if (!self || !m_selectedFolder || m_selectedFolder->kind != Folder::Kind::inbox)
        co_return;
    Mails shown = m_mails;
    shown.removeIf([&](const MailSummary &each) { return std::any_of(filed.cbegin(), filed.cend(), [&](const MailSummary &moved) { return moved.id == each.id; }); });
    setMails(std::move(shown));
}
