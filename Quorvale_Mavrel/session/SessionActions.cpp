#include "Session.h"

#include "support/Logging.h"

#include <QPointer>

QCoro::Task<> Session::openMailLink(Id mailId)
{
    const QPointer<Session> self(this);
    const quint64 generation = m_signInGeneration;
    std::optional<TutaMail::Info> info;
    QString failure;
    try {
        info = co_await mail->info(mailId);
        if (!info->mail)
            failure = QStringLiteral("no such mail");
    } catch (const DescribedError &error) {
        failure = error.description();
    }
    if (!self || generation != m_signInGeneration)
        co_return;
    if (!failure.isEmpty()) {
        qCWarning(logSession, "open link failed: %s", qUtf8Printable(failure));
        showNotice(QStringLiteral("Deze mail bestaat niet meer"));
        co_return;
    }
    const auto holder = std::find_if(m_folders.cbegin(), m_folders.cend(), [&](const Folder &each) { return info->sets.contains(each.id); });
    const auto inbox = std::find_if(m_folders.cbegin(), m_folders.cend(), [](const Folder &each) { return each.kind == Folder::Kind::inbox; });
    const auto target = holder != m_folders.cend() ? holder : inbox;
    if (target == m_folders.cend())
        co_return;
    setPendingMail(info->mail);
    if (m_selectedFolder == *target)
        startTask(&Session::loadList); // no folder change, so the window loads nothing by itself
    else
        selectFolder(*target);
}
