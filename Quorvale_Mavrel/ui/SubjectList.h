#pragma once

#include <QListView>

class MailListModel;
class Session;

// The list column until its full rows arrive: one line per mail (the subject, bold while
// unread), with the session's selection bound both ways.
class SubjectList : public QListView {
    Q_OBJECT

public:
    explicit SubjectList(Session &session, QWidget *parent = nullptr);

    MailListModel *mailModel() const { return m_model; }

private:
    void showSessionSelection();
    void takeViewSelection();

    Session &m_session;
    MailListModel *m_model;
    bool m_syncing = false;
};
