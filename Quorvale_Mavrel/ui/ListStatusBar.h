#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class Session;

// The thin bar over the mail list: a list-loading error with "Opnieuw", or "Bijwerken…" while
// the shown list has not been refreshed in this run; nothing otherwise.
class ListStatusBar : public QWidget {
    Q_OBJECT

public:
    explicit ListStatusBar(Session &session, QWidget *parent = nullptr);

    enum class Form { none, error, updating };
    static Form form(bool hasError, bool stale, bool offline, bool listEmpty);

    Form shown() const { return m_form; }
    QPushButton *retryButton() const { return m_retry; }

private:
    void update();

    Session &m_session;
    QWidget *m_errorRow;
    QLabel *m_errorText;
    QPushButton *m_retry;
    QWidget *m_updatingRow;
    Form m_form = Form::none;
};
