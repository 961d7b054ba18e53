#pragma once

#include "model/Folder.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <optional>

class QWidget;
class Session;

// The two questions of the main window, each a window-modal message box shown while its
// session flag holds: deleting for good, and one-click unsubscribing. Escape cancels, and
// Return never picks the destructive answer.
class Confirmations : public QObject {
    Q_OBJECT

public:
    Confirmations(Session &session, QWidget *window);

    QMessageBox *finalDelete() const { return m_finalDelete; }
    QMessageBox *unsubscribe() const { return m_unsubscribe; }

    static QString finalDeleteTitle(qsizetype count);
    static QString finalDeleteMessage(qsizetype count, const std::optional<Folder> &folder);
    static QString unsubscribeMessage(bool icloud);

private:
    void followFinalDelete();
    void followUnsubscribe();
    void updateFinalDeleteTexts();

    Session &m_session;
    QWidget *m_window;
    QPointer<QMessageBox> m_finalDelete;
    QPointer<QMessageBox> m_unsubscribe;
};
