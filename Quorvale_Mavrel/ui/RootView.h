#pragma once

#include "ui/LoginView.h"
#include "ui/MailView.h"

#include <QPointer>
#include <QStackedWidget>

class ContentUnavailableView;
class Session;

// The main window's content, chosen by the session's sign-in state alone: the mail view, the
// start-up indicator, the login form or the start-up failure.
class RootView : public QStackedWidget {
    Q_OBJECT

public:
    explicit RootView(Session &session, QWidget *parent = nullptr);

    MailView *mailView() const { return m_mail; }
    LoginView *loginView() const { return m_login; }
    QWidget *startingView() const { return m_starting; }
    ContentUnavailableView *failureView() const { return m_failure; }

private:
    void stateChanged();
    void showMail(bool anew);
    void showLogin(bool anew);
    void replace(QWidget *old, QWidget *shown);

    Session &m_session;
    QWidget *m_starting;
    ContentUnavailableView *m_failure;
    QPointer<MailView> m_mail;
    QPointer<LoginView> m_login;
    int m_lastKind = -1;
};
