#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class Session;
class Spinner;

// The sign-in form of the Tuta account. One instance lives while the state moves among logged
// out, logging in and waiting for the second factor, so the typed texts stay; the root view
// makes a new one, with empty fields, each time the state enters those from elsewhere.
class LoginView : public QWidget {
    Q_OBJECT

public:
    explicit LoginView(Session &session, QWidget *parent = nullptr);

    bool isBusy() const;

    // Signs in with the two texts exactly as typed, when the address has an "@" and the
    // password is not empty.
    void logIn();

    // The example address of the hint.
    static QString exampleAddress();

private:
    void refresh();
    bool canLogIn() const;

    Session &m_session;
    QWidget *m_form;
    QLineEdit *m_address;
    QLineEdit *m_password;
    QLabel *m_hint;
    QWidget *m_secondFactor;
    QLabel *m_error;
    QPushButton *m_button;
    Spinner *m_spinner;
};
