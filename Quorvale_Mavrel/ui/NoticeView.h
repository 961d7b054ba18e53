#pragma once

#include "session/Session.h"

#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;

// The session's notice at the foot of the main window: its text and, when it offers undo, an
// undo button, in a translucent capsule. The view is the capsule itself, so it takes no click
// outside it; its shadow is a widget of its own behind it (Qt cannot draw a graphics effect
// inside another, and the fade is one). It takes no focus.
class NoticeView : public QWidget {
    Q_OBJECT

public:
    NoticeView(Session &session, Session::Notice notice, QWidget *parent);

    const Session::Notice &notice() const { return m_notice; }
    QGraphicsOpacityEffect *fade() const { return m_fade; }

    // Lays the view out for a window `width` wide: at most 70 % of it, the text wrapped.
    void fitTo(int width);

    void undo();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    Session &m_session;
    Session::Notice m_notice;
    QGraphicsOpacityEffect *m_fade;
    QLabel *m_text;
    QPushButton *m_undo = nullptr;
};
