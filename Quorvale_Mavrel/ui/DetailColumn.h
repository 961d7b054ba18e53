#pragma once

#include <QStackedWidget>

class ContentUnavailableView;
class MailDetailView;
class QuickLookDialog;
class Session;

// The third column: a failure, the selected mail, or what the selection amounts to.
class DetailColumn : public QStackedWidget {
    Q_OBJECT

public:
    explicit DetailColumn(Session &session, QWidget *parent = nullptr);

    // "3 berichten geselecteerd", the number formatted for the locale.
    static QString selectionTitle(qsizetype count);

    ContentUnavailableView *emptyState() const { return m_empty; }
    MailDetailView *mailView() const { return m_mail; }
    QuickLookDialog *quickLook() const { return m_quickLook; }

private:
    void refresh();

    Session &m_session;
    ContentUnavailableView *m_empty;
    MailDetailView *m_mail;
    QuickLookDialog *m_quickLook;
};
