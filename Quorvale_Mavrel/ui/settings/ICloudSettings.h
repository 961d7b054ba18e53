#pragma once

#include <QCoroTask>
#include <QGroupBox>
#include <QPointer>
#include <QStringList>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class Session;
class Spinner;

// The iCloud Mail section of the settings: one row per account with its remove button, and the
// form that adds an account with its address and an app-specific password. The session does the
// account work; this section collects the input and shows the session's answer.
class ICloudSettings : public QGroupBox {
    Q_OBJECT

public:
    explicit ICloudSettings(Session &session, QWidget *parent = nullptr);

    // The address without the spaces and tabs around it; line breaks stay.
    static QString trimmedAddress(const QString &typed);

    bool busy() const { return m_busy; }
    const std::optional<QString> &error() const { return m_error; }
    bool adding() const { return m_adding; }

    QLineEdit *addressField() const { return m_address; }
    QLineEdit *passwordField() const { return m_password; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *addMoreButton() const { return m_addMore; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QWidget *addForm() const { return m_form; }
    // The "Verwijder" button of an account's row.
    QPushButton *removeButton(const QString &user) const;
    // The addresses of the account rows, in the session's order.
    const QStringList &shownAccounts() const { return m_shownAccounts; }

private:
    void startAdd();
    // Adds the account the fields held when "Voeg toe" was pressed and shows the answer.
    static QCoro::Task<> add(QPointer<ICloudSettings> self, QPointer<Session> session, QString address, QString password);
    void remove(const QString &user);
    void showAccounts();
    void update();
    QWidget *makeForm();

    Session &m_session;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_adding = false;

    QWidget *m_accounts;
    QVBoxLayout *m_accountRows;
    QStringList m_shownAccounts;
    QPushButton *m_addMore;
    QWidget *m_form;
    QLineEdit *m_address;
    QLineEdit *m_password;
    Spinner *m_spinner;
    QPushButton *m_add;
    QLabel *m_errorLabel;
};
