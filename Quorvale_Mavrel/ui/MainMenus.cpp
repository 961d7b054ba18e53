#include "ui/MainMenus.h"

#include "async/Spawn.h"
#include "session/Session.h"
#include "ui/MavrelApp.h"
#include "ui/SessionWatch.h"
#include "ui/TextStyles.h"
#include "ui/platform/Updater.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

// A menu action that awaits a session operation: it starts the task and returns at once.
std::function<void()> task(Session &session, QCoro::Task<> (Session::*operation)())
{
    return [target = QPointer<Session>(&session), operation] {
        Async::spawn([target, operation]() -> QCoro::Task<> {
            if (target)
                co_await (target.data()->*operation)();
        });
    };
}

} // namespace

MainMenus::MainMenus(MavrelApp &app, Session &session, QMenuBar *bar) : QObject(bar), m_app(app), m_session(session)
{
    buildApplicationMenu(bar);

    QMenu *file = bar->addMenu(QStringLiteral("Bestand"));
    add(file, QStringLiteral("Nieuw bericht"), KeyMap::Command::newMessage, [this] { m_session.newCompose(); });

    QMenu *edit = bar->addMenu(QStringLiteral("Bewerken"));
    add(edit, QStringLiteral("Ongedaan maken"), KeyMap::Command::undo, [this] { m_app.undo(); });
    add(edit, QStringLiteral("Opnieuw"), KeyMap::Command::redo, [this] { m_app.redo(); });

    QMenu *view = bar->addMenu(QStringLiteral("Beeld"));
    add(view, QStringLiteral("Opdrachten…"), KeyMap::Command::palette, [this] { m_session.setShowingPalette(true); });
    view->addSeparator();

    buildMessageMenu(bar);

    QMenu *account = bar->addMenu(QStringLiteral("Account"));
    add(account, QStringLiteral("Uitloggen"), task(m_session, &Session::logout));

    auto *watch = new SessionWatch(&m_session, this);
    connect(watch, &SessionWatch::changed, this, &MainMenus::update);
    update();
}

void MainMenus::buildApplicationMenu(QMenuBar *bar)
{
    QMenu *menu = bar->addMenu(QStringLiteral("Mavrel"));
    add(menu, QStringLiteral("Over Mavrel"), [this] { m_app.showAbout(); })->setMenuRole(QAction::AboutRole);
    add(menu, QStringLiteral("Zoek naar updates…"), [this] { m_app.checkForUpdates(); })->setMenuRole(QAction::ApplicationSpecificRole);
    add(menu, TextStyles::verbatimTitle(Updater::makerTitle()), [] { Updater().openMakerSite(); })
        ->setMenuRole(QAction::ApplicationSpecificRole);
    menu->addSeparator();
    add(menu, QStringLiteral("Instellingen…"), KeyMap::Command::settings, [this] { m_app.showSettings(); })
        ->setMenuRole(QAction::PreferencesRole);
    menu->addSeparator();
    add(menu, QStringLiteral("Stop Mavrel"), KeyMap::Command::quit, [this] { m_app.orderlyQuit(); })->setMenuRole(QAction::QuitRole);
}

void MainMenus::buildMessageMenu(QMenuBar *bar)
{
    QMenu *menu = bar->addMenu(QStringLiteral("Bericht"));
    add(menu, QStringLiteral("Antwoord"), KeyMap::Command::reply, [this] { m_session.startCompose(Compose::Kind::reply); });
    add(menu, QStringLiteral("Allen antwoorden"), KeyMap::Command::replyAll, [this] { m_session.startCompose(Compose::Kind::replyAll); });
    add(menu, QStringLiteral("Stuur door"), KeyMap::Command::forward, [this] { m_session.startCompose(Compose::Kind::forward); });
    menu->addSeparator();
    add(menu, QStringLiteral("Maak taak in Things"), KeyMap::Command::thingsTask, task(m_session, &Session::makeThingsTask));
    add(menu, QStringLiteral("Kopieer link"), KeyMap::Command::copyLink, task(m_session, &Session::copyLink));
    add(menu, QStringLiteral("Afmelden voor nieuwsbrief"), [this] { m_session.unsubscribe(); });
    menu->addSeparator();
    add(menu, QStringLiteral("Markeer als gelezen"), KeyMap::Command::toggleRead, [this] { m_session.toggleReadSelected(); });
    m_move = menu->addMenu(QStringLiteral("Verplaats naar"));
    m_items.insert(QStringLiteral("Verplaats naar"), m_move->menuAction());
    add(menu, QStringLiteral("Snooze…"), KeyMap::Command::snooze, [this] { m_session.setSnoozing(true); });
    add(menu, QStringLiteral("Archiveer"), KeyMap::Command::archive, [this] { m_session.archiveSelected(); });
    add(menu, QStringLiteral("Verwijder"), KeyMap::Command::deleteSelection, [this] { m_session.deleteSelected(); });
    menu->addSeparator();
    add(menu, QStringLiteral("Haal nieuwe post op"), KeyMap::Command::refresh, task(m_session, &Session::refresh));
}

QAction *MainMenus::add(QMenu *menu, const QString &title, std::function<void()> action)
{
    QAction *item = menu->addAction(title);
    item->setObjectName(title);
    connect(item, &QAction::triggered, this, std::move(action));
    m_items.insert(title, item);
    return item;
}

QAction *MainMenus::add(QMenu *menu, const QString &title, KeyMap::Command shortcut, std::function<void()> action)
{
    QAction *item = add(menu, title, std::move(action));
    item->setShortcut(KeyMap::shortcut(shortcut));
    return item;
}

QAction *MainMenus::item(const QString &title) const
{
    return m_items.value(title);
}

QString MainMenus::undoTitle(const Session &session)
{
    if (session.held() && !session.compose())
        return QStringLiteral("Ongedaan maken");
    if (session.canUndoSend())
        return QStringLiteral("Verzenden ongedaan maken");
    return QStringLiteral("Herstel");
}

bool MainMenus::unsubscribeAvailable() const
{
    if (!m_session.canActOnSelectedMail())
        return false;
    // The details count only when they belong to the one selected id.
    const auto &ids = m_session.selectedMailIDs();
    const auto &details = m_session.details();
    return ids.size() == 1 && details && m_session.detailsFor() == *ids.cbegin() && details->unsubscribe.has_value();
}

void MainMenus::update()
{
    const Session &s = m_session;
    const bool sheetOrCompose = s.compose() || s.snoozing();
    const bool canReply = s.canReply();
    const bool canAct = s.canActOnSelection();
    const bool canActOnMail = s.canActOnSelectedMail();

    item(QStringLiteral("Nieuw bericht"))->setEnabled(s.canCompose());
    item(QStringLiteral("Ongedaan maken"))->setText(undoTitle(s));
    item(QStringLiteral("Opdrachten…"))->setEnabled(!sheetOrCompose);
    item(QStringLiteral("Antwoord"))->setEnabled(canReply);
    item(QStringLiteral("Allen antwoorden"))->setEnabled(canReply);
    item(QStringLiteral("Stuur door"))->setEnabled(canReply);
    item(QStringLiteral("Maak taak in Things"))->setEnabled(canActOnMail);
    item(QStringLiteral("Kopieer link"))->setEnabled(canActOnMail);
    item(QStringLiteral("Afmelden voor nieuwsbrief"))->setEnabled(unsubscribeAvailable());
    QAction *read = item(QStringLiteral("Markeer als gelezen"));
    read->setText(s.selectionHasUnread() ? QStringLiteral("Markeer als gelezen") : QStringLiteral("Markeer als ongelezen"));
    read->setEnabled(canAct);
    updateMoveTargets();
    item(QStringLiteral("Verplaats naar"))->setEnabled(canAct && !m_moveTargets.isEmpty());
    item(QStringLiteral("Snooze…"))->setEnabled(canAct);
    item(QStringLiteral("Archiveer"))->setEnabled(s.canArchive());
    item(QStringLiteral("Verwijder"))->setEnabled(canAct);
    item(QStringLiteral("Haal nieuwe post op"))->setEnabled(s.canRefresh());
    item(QStringLiteral("Uitloggen"))->setEnabled(s.state().kind == Session::State::Kind::loggedIn);
}

void MainMenus::updateMoveTargets()
{
    const QList<Folder> targets = m_session.moveTargets();
    if (targets == m_moveTargets)
        return;
    m_moveTargets = targets;
    m_move->clear();
    for (const Folder &folder : targets) {
        QAction *target = m_move->addAction(TextStyles::verbatimTitle(folder.displayName()));
        target->setData(QVariant::fromValue(folder.id));
        connect(target, &QAction::triggered, this, [this, folder] { m_session.moveSelected(folder); });
    }
}
