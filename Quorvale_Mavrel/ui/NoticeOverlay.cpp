#include "ui/NoticeOverlay.h"

#include "session/Session.h"
#include "ui/NoticeView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

NoticeOverlay::NoticeOverlay(Session &session, QWidget *host) : QObject(host), m_session(session), m_host(host)
{
    host->installEventFilter(this);
    connect(&m_session, &Session::noticeChanged, this, &NoticeOverlay::noticeChanged);
    if (m_session.notice()) {
        m_current = new NoticeView(m_session, *m_session.notice(), m_host);
        place(m_current);
        m_current->show();
    }
}

bool NoticeOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize && m_current)
        place(m_current);
    return false;
}

void NoticeOverlay::noticeChanged()
{
    const auto &notice = m_session.notice();
    if (m_current && notice && m_current->notice() == *notice)
        return;
    if (m_current) {
        animate(m_current, false);
        m_current = nullptr;
    }
    if (!notice)
        return;
    m_current = new NoticeView(m_session, *notice, m_host);
    place(m_current);
    m_current->show();
    m_current->raise();
    animate(m_current, true);
}

void NoticeOverlay::place(NoticeView *view) const
{
    view->fitTo(m_host->width());
    view->move(shownPosition(view));
}

QPoint NoticeOverlay::shownPosition(const NoticeView *view) const
{
    return {(m_host->width() - view->width()) / 2, m_host->height() - view->height() - bottomPadding};
}

QPoint NoticeOverlay::hiddenPosition(const NoticeView *view) const
{
    return {(m_host->width() - view->width()) / 2, m_host->height()};
}

void NoticeOverlay::animate(NoticeView *view, bool in)
{
    auto *group = new QParallelAnimationGroup(view);
    auto *slide = new QPropertyAnimation(view, "pos", group);
    slide->setDuration(durationMs);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    slide->setStartValue(in ? hiddenPosition(view) : view->pos());
    slide->setEndValue(in ? shownPosition(view) : hiddenPosition(view));
    auto *fade = new QPropertyAnimation(view->fade(), "opacity", group);
    fade->setDuration(durationMs);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(in ? 0.0 : view->fade()->opacity());
    fade->setEndValue(in ? 1.0 : 0.0);
    if (!in) {
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(group, &QAbstractAnimation::finished, view, &QObject::deleteLater);
    }
    group->start(QAbstractAnimation::DeleteWhenStopped);
}
