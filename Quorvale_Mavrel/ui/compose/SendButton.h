#pragma once

#include <QPushButton>

class Spinner;

// "Verstuur", whose label gives way to a small turning indicator while a send runs; it keeps
// its width, so the bar does not jump.
class SendButton : public QPushButton {
    Q_OBJECT

public:
    explicit SendButton(QWidget *parent = nullptr);

    void setBusy(bool busy);
    bool busy() const { return m_busy; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Spinner *m_spinner;
    bool m_busy = false;
    QSize m_titleSize;
};
