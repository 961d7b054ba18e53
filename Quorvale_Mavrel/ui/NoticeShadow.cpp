#include "ui/NoticeShadow.h"

#include "ui/NoticeView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>

NoticeShadow::NoticeShadow(NoticeView *notice) : QWidget(notice->parentWidget()), m_notice(notice), m_fade(notice->fade())
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    notice->installEventFilter(this);
    connect(notice, &QObject::destroyed, this, &QObject::deleteLater);
    connect(notice->fade(), &QGraphicsOpacityEffect::opacityChanged, this, qOverload<>(&QWidget::update));
    follow();
}

bool NoticeShadow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_notice) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    return false;
}

void NoticeShadow::follow()
{
    if (!m_notice)
        return;
    setGeometry(m_notice->geometry().adjusted(-2 * radius, -2 * radius, 2 * radius, 2 * radius));
    setVisible(m_notice->isVisible());
    stackUnder(m_notice);
}

void NoticeShadow::paintEvent(QPaintEvent *)
{
    if (!m_notice)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF capsule = QRectF(m_notice->geometry().translated(-pos())).translated(0, offset);
    const qreal opacity = m_fade ? m_fade->opacity() : 1.0;
    // Rings of falling alpha approximate the blur; together they reach 33 % at the edge.
    constexpr int rings = 2 * radius;
    for (int i = rings; i >= 1; --i) {
        const qreal spread = i * qreal(radius) / rings * 1.5;
        const QRectF ring = capsule.adjusted(-spread, -spread, spread, spread);
        const qreal corner = std::min(ring.height() / 2, 20.0 + spread);
        QPainterPath path;
        path.addRoundedRect(ring, corner, corner);
        painter.fillPath(path, QColor(0, 0, 0, int(255 * 0.33 * opacity / rings)));
    }
}
