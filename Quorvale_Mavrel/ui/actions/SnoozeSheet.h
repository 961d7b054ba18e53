#pragma once

#include "model/SendLater.h"
#include "support/Date.h"

#include <QDate>
#include <QList>
#include <QWidget>
#include <functional>

class QCalendarWidget;
class QHBoxLayout;
class QPushButton;
class QTimeEdit;
class Session;

// The sheet "Snooze tot…": one button per preset moment, a calendar with a time field for any
// other moment from one minute from now on, and "Snooze" (Return) or "Annuleer" (Escape). The
// presets and the lower bound are taken when the sheet shows and again on every change in it.
// Every button that snoozes also closes the sheet, so it snoozes at most once.
class SnoozeSheet : public QWidget {
    Q_OBJECT

public:
    SnoozeSheet(Session &session, std::function<void()> dismiss, QWidget *parent = nullptr);

    static constexpr int width = 460;
    static constexpr double leadSeconds = 60;

    // The moment the picker holds.
    Date date() const { return m_date; }
    // The earliest moment the picker takes, as last taken.
    Date minimum() const { return m_minimum; }
    const QList<SendLater::Preset> &presets() const { return m_presets; }
    QList<QPushButton *> presetButtons() const;
    QCalendarWidget *calendar() const { return m_calendar; }
    QTimeEdit *timeField() const { return m_time; }
    QPushButton *snoozeButton() const { return m_snooze; }
    QPushButton *cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Takes the presets and the lower bound anew and keeps the picked moment above it.
    void refresh();
    void rebuildPresets();
    void picked();
    void showDate();
    void greyBefore(QDate first);
    void snoozeUntil(Date until);

    Session &m_session;
    std::function<void()> m_dismiss;
    QHBoxLayout *m_presetRow;
    QCalendarWidget *m_calendar;
    QTimeEdit *m_time;
    QPushButton *m_cancel;
    QPushButton *m_snooze;
    QList<SendLater::Preset> m_presets;
    Date m_date;
    Date m_minimum;
    bool m_updating = false;
    bool m_done = false;
};
