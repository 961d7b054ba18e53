#pragma once

#include "model/MailSummary.h"

#include <QWidget>

class QLabel;

// The selected mail's heading (subject, sender, date) and preview, until the full detail view
// with the mail's page arrives.
class MailSummaryView : public QWidget {
    Q_OBJECT

public:
    explicit MailSummaryView(QWidget *parent = nullptr);

    void display(const MailSummary &mail);

private:
    QLabel *m_subject;
    QLabel *m_sender;
    QLabel *m_date;
    QLabel *m_preview;
};
