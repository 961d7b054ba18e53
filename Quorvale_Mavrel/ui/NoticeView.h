#pragma once

#include "session/Session.h"

#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;

// The session's notice at the foot of the main window: its text and, when it offers undo, an
// undo button, in a translucent capsule with a shadow. The outer widget carries the fade, the
// capsule inside it the shadow (a widget takes one graphics effect). It takes no focus.
class NoticeView : public QWidget {
    Q_OBJECT

public:
    NoticeView(Session &session, Session::Notice notice, QWidget *parent);

    const Session::Notice &notice() const { return m_notice; }
    QGraphicsOpacityEffect *fade() const { return m_fade; }

    // Lays the view out for a window `width` wide: at most 70 % of it, the text wrapped.
    void fitTo(int width);

    // Room around the capsule for its shadow.
    static constexpr int shadowMargin = 10;

    void undo();

private:
    Session &m_session;
    Session::Notice m_notice;
    QGraphicsOpacityEffect *m_fade;
    QWidget *m_capsule;
    QLabel *m_text;
    QPushButton *m_undo = nullptr;
};
