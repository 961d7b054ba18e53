#pragma once

#include <QStackedWidget>

class ContentUnavailableView;
class MailSummaryView;
class Session;

// The third column: a failure, the selected mail, or what the selection amounts to.
class DetailColumn : public QStackedWidget {
    Q_OBJECT

public:
    explicit DetailColumn(Session &session, QWidget *parent = nullptr);

    // "3 berichten geselecteerd", the number formatted for the locale.
    static QString selectionTitle(qsizetype count);

    ContentUnavailableView *emptyState() const { return m_empty; }

private:
    void refresh();

    Session &m_session;
    ContentUnavailableView *m_empty;
    MailSummaryView *m_mail;
};
