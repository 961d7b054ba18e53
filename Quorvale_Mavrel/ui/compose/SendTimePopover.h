#pragma once

#include "support/Date.h"

#include <QDateTime>
#include <QDialog>

class QCalendarWidget;
class QPushButton;
class QTimeEdit;

// The popover of "Kies tijdstip…": a calendar and a time field, "Verstuur op", from a lower
// bound onwards, and "Plan in" on Return. It closes when the user clicks outside it.
class SendTimePopover : public QDialog {
    Q_OBJECT

public:
    explicit SendTimePopover(QWidget *parent);

    // Shows above the anchor's right edge, set to `value` as far as `minimum` allows.
    void popUp(QWidget *anchor, Date value, Date minimum);

    Date value() const;
    Date minimum() const { return Date::fromDateTime(m_minimum); }
    QCalendarWidget *calendar() const { return m_calendar; }
    QTimeEdit *timeField() const { return m_time; }
    QPushButton *planButton() const { return m_plan; }

signals:
    void valueChanged(Date value);
    void planned(Date at);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Moves a picked moment before the bound up to the bound.
    void keepAboveBound();
    void plan();

    QCalendarWidget *m_calendar;
    QTimeEdit *m_time;
    QPushButton *m_plan;
    QDateTime m_minimum;
    bool m_setting = false;
};
