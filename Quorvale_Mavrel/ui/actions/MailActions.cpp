#include "ui/actions/MailActions.h"

#include "model/SendLater.h"
#include "session/Session.h"
#include "ui/SessionTask.h"
#include "ui/TextStyles.h"

#include <QMenu>
#include <QPointer>
#include <QTimeZone>

namespace {

QAction *add(QMenu &menu, const QString &title, bool enabled, std::function<void(Session &)> action, Session &session)
{
    QAction *item = menu.addAction(TextStyles::verbatimTitle(title));
    item->setObjectName(title);
    item->setEnabled(enabled);
    QObject::connect(item, &QAction::triggered, &menu, [target = QPointer<Session>(&session), action = std::move(action)] {
        if (target)
            action(*target);
    });
    return item;
}

std::function<void(Session &)> task(QCoro::Task<> (Session::*operation)())
{
    return [operation](Session &s) { SessionTask::start(s, operation); };
}

// Moves the mail to the newsletter folder behind the hold's undo, without a rule for its sender.
void toFeed(Session &s)
{
    if (!s.canActOnSelectedMail())
        return;
    s.removeSelection(QStringLiteral("to feed"), QStringLiteral("Naar Nieuwsbrieven verplaatsen"), QStringLiteral("Naar Nieuwsbrieven"),
        false, [&s](Session::Mails mails) { return s.moveToFeedOnServer(std::move(mails)); });
}

} // namespace

void MailActions::fill(QMenu &menu) const
{
    Session &s = m_session;
    const bool canReply = s.canReply();
    const bool canAct = s.canActOnSelection();
    const bool canActOnMail = s.canActOnSelectedMail();

    add(menu, QStringLiteral("Antwoord"), canReply, [](Session &s) { s.startCompose(Compose::Kind::reply); }, s);
    add(menu, QStringLiteral("Allen antwoorden"), canReply, [](Session &s) { s.startCompose(Compose::Kind::replyAll); }, s);
    add(menu, QStringLiteral("Stuur door"), canReply, [](Session &s) { s.startCompose(Compose::Kind::forward); }, s);
    menu.addSeparator();
    add(menu, QStringLiteral("Maak taak in Things"), canActOnMail, task(&Session::makeThingsTask), s);
    add(menu, QStringLiteral("Kopieer link"), canActOnMail, task(&Session::copyLink), s);
    menu.addSeparator();
    add(menu, s.selectionHasUnread() ? QStringLiteral("Markeer als gelezen") : QStringLiteral("Markeer als ongelezen"), canAct,
        [](Session &s) { s.toggleReadSelected(); }, s);
    fillMoveMenu(menu);
    fillSnoozeMenu(menu);
    if (s.selectedFolder() && s.selectedFolder()->isFeed())
        add(menu, QStringLiteral("Houd deze afzender in de inbox"), canActOnMail, [](Session &s) { s.keepInInbox(); }, s);
    else
        add(menu, QStringLiteral("Naar Nieuwsbrieven"), canActOnMail, &toFeed, s);
    add(menu, QStringLiteral("Archiveer"), s.canArchive(), [](Session &s) { s.archiveSelected(); }, s);
    add(menu, QStringLiteral("Verwijder"), canAct, [](Session &s) { s.deleteSelected(); }, s);
}

void MailActions::fillMoveMenu(QMenu &menu) const
{
    const QList<Folder> targets = m_session.moveTargets();
    QMenu *move = menu.addMenu(QStringLiteral("Verplaats naar"));
    move->setObjectName(QStringLiteral("Verplaats naar"));
    move->menuAction()->setEnabled(m_session.canActOnSelection() && !targets.isEmpty());
    for (const Folder &folder : targets) {
        QAction *item = add(*move, folder.displayName(), true, [folder](Session &s) { s.moveSelected(folder); }, m_session);
        item->setData(QVariant::fromValue(folder.id));
    }
}

void MailActions::fillSnoozeMenu(QMenu &menu) const
{
    QMenu *snooze = menu.addMenu(QStringLiteral("Snooze"));
    snooze->setObjectName(QStringLiteral("Snooze"));
    snooze->menuAction()->setEnabled(m_session.canActOnSelection());
    for (const SendLater::Preset &preset : SendLater::presets(m_session.now(), QTimeZone::systemTimeZone()))
        add(*snooze, preset.title, true, [until = preset.date](Session &s) { s.snoozeSelected(until); }, m_session);
    snooze->addSeparator();
    add(*snooze, QStringLiteral("Kies tijdstip…"), true, [](Session &s) { s.setSnoozing(true); }, m_session);
}
