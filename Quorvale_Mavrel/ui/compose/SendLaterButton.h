#pragma once

#include "support/Date.h"

#include <QToolButton>
#include <functional>

class QMenu;

// "Later": a borderless menu of the ready-made send times of the moment it opens, then
// "Kies tijdstip…".
class SendLaterButton : public QToolButton {
    Q_OBJECT

public:
    // `now` is read each time the menu opens.
    SendLaterButton(std::function<Date()> now, QWidget *parent = nullptr);

    QMenu *laterMenu() const { return m_menu; }

signals:
    void presetChosen(Date at);
    void pickTime();

private:
    void fillMenu();

    std::function<Date()> m_now;
    QMenu *m_menu;
};
