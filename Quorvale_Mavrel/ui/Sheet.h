#pragma once

#include <QDialog>
#include <functional>

// A window-modal dialog over the main window (compose, snooze, palette), shown with open() and
// never run in a loop of its own. `onClosed` runs once after the user closed it, however.
class Sheet : public QDialog {
    Q_OBJECT

public:
    Sheet(const QString &title, QWidget *parent);

    // Puts `content` into the sheet, replacing what was there.
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    std::function<void()> onClosed;

    // Closes without running `onClosed`: the session closed it, not the user.
    void dismiss();

private:
    QWidget *m_content = nullptr;
    bool m_dismissed = false;
};
