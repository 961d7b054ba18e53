// Links to mails: copied for other applications, handed to Things as a task, and opened when
// the desktop hands one back.
#include "Session.h"

#include "ErrorText.h"
#include "model/ThingsTask.h"
#include "platform/UrlOpener.h"
#include "support/Logging.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

QCoro::Task<std::optional<QUrl>> Session::link(MailSummary summary)
{
    const QPointer<Session> self(this);
    std::optional<QString> messageId;
    if (const auto ref = ICloudMail::parse(summary.id)) {
        if (const std::shared_ptr<ICloudMail> account = icloudAccount(ref->user)) {
            try {
                messageId = co_await account->messageId(summary.id);
            } catch (...) {
                // Without its Message-ID the link still names the mail.
            }
        }
        co_return MailLink::kelvICloud(summary.id, messageId);
    }
    try {
        const TutaMail::Info info = co_await mail->info(summary.id);
        messageId = info.messageId;
    } catch (...) {
    }
    co_return MailLink::kelv(summary.id, messageId);
}

QCoro::Task<> Session::copyLink()
{
    const auto selected = selectedMail();
    if (!selected)
        co_return;
    const QPointer<Session> self(this);
    const std::optional<QUrl> url = co_await link(*selected);
    if (!self || !url)
        co_return;
    auto *data = new QMimeData;
    data->setText(MailLink::markdown(selected->subject, *url));
    data->setUrls({*url});
    QGuiApplication::clipboard()->setMimeData(data);
    showNotice(QStringLiteral("Link gekopieerd"));
}

QCoro::Task<> Session::makeThingsTask()
{
    const auto selected = selectedMail();
    if (!selected)
        co_return;
    const QPointer<Session> self(this);
    const std::optional<QUrl> mailLink = co_await link(*selected);
    if (!self)
        co_return;
    const std::optional<QUrl> task = ThingsTask::url(*selected, mailLink);
    if (!task)
        co_return;
    if (!UrlOpener::open(*task))
        showNotice(QStringLiteral("Things is niet geïnstalleerd"));
}

QCoro::Task<> Session::openMailLink(Id mailId)
{
    const QPointer<Session> self(this);
    const quint64 generation = m_signInGeneration;
    std::optional<TutaMail::Info> info;
    try {
        info = co_await mail->info(mailId);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!self || generation != m_signInGeneration)
            co_return;
        showNotice(QStringLiteral("Deze mail bestaat niet meer"));
        qCWarning(logSession, "open link failed: %s", qUtf8Printable(errorText(error)));
        co_return;
    }
    if (!self || generation != m_signInGeneration)
        co_return;
    const auto holder = std::find_if(m_folders.cbegin(), m_folders.cend(),
        [&](const Folder &each) { return each.kind != Folder::Kind::label && info->sets.contains(each.id); });
    const auto inbox = std::find_if(m_folders.cbegin(), m_folders.cend(), [](const Folder &each) { return each.kind == Folder::Kind::inbox; });
    const auto target = holder != m_folders.cend() ? holder : inbox;
    if (target == m_folders.cend() || !info->mail)
        co_return;
    const Folder chosen = *target;
    setPendingMail(info->mail);
    if (m_selectedFolder == chosen)
        co_await loadList(); // no folder change, so the window loads nothing by itself
    else
        selectFolder(chosen);
}
