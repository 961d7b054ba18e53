#pragma once

#include "ui/NoticeView.h"

#include <QObject>
#include <QPointer>

class QWidget;
class Session;

// Lays the session's notice over a host widget: centred at the bottom, 16 points above the
// edge. Showing, replacing and removing a notice slide it from and to the bottom edge while it
// fades, over 0.2 seconds, easing out.
class NoticeOverlay : public QObject {
    Q_OBJECT

public:
    NoticeOverlay(Session &session, QWidget *host);

    // The notice on screen (none while there is none or while the last one leaves).
    NoticeView *current() const { return m_current; }

    static constexpr int bottomPadding = 16;
    static constexpr int durationMs = 200;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void noticeChanged();
    void place(NoticeView *view) const;
    QPoint shownPosition(const NoticeView *view) const;
    QPoint hiddenPosition(const NoticeView *view) const;
    void animate(NoticeView *view, bool in);

    Session &m_session;
    QWidget *m_host;
    QPointer<NoticeView> m_current;
};
