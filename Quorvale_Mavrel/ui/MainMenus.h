#pragma once

#include "model/Folder.h"
#include "ui/KeyMap.h"

#include <QHash>
#include <QObject>

class MavrelApp;
class QAction;
class QMenu;
class QMenuBar;
class Session;

// The menu bar of the main window: "Mavrel", "Bestand", "Bewerken", "Beeld", "Bericht" and
// "Account". Titles and enabled states follow the session, re-evaluated once per turn of the
// event loop; a disabled item fires no shortcut.
class MainMenus : public QObject {
    Q_OBJECT

public:
    MainMenus(MavrelApp &app, Session &session, QMenuBar *bar);

    // The item under its fixed title ("Antwoord", "Stuur door"); the undo and read items by
    // their first titles ("Ongedaan maken", "Markeer als gelezen").
    QAction *item(const QString &title) const;
    QMenu *moveMenu() const { return m_move; }

    // Re-reads titles and enabled states now.
    void update();

    // The title of the undo item: "Ongedaan maken", "Verzenden ongedaan maken" or "Herstel".
    static QString undoTitle(const Session &session);

private:
    QAction *add(QMenu *menu, const QString &title, std::function<void()> action);
    QAction *add(QMenu *menu, const QString &title, KeyMap::Command shortcut, std::function<void()> action);
    void buildApplicationMenu(QMenuBar *bar);
    void buildMessageMenu(QMenuBar *bar);
    void updateMoveTargets();
    bool unsubscribeAvailable() const;

    MavrelApp &m_app;
    Session &m_session;
    QHash<QString, QAction *> m_items;
    QMenu *m_move = nullptr;
    QList<Folder> m_moveTargets;
};
