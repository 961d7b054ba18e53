#include "ui/NoticeView.h"

#include "ui/NoticeShadow.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

constexpr int spacing = 12;
constexpr int horizontalPadding = 16;
constexpr int verticalPadding = 10;
constexpr double widthShare = 0.7;

} // namespace

NoticeView::NoticeView(Session &session, Session::Notice notice, QWidget *parent)
    : QWidget(parent), m_session(session), m_notice(std::move(notice)), m_fade(new QGraphicsOpacityEffect(this)), m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("notice"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setGraphicsEffect(m_fade);

    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setText(m_notice.text);
    m_text->setAccessibleName(m_notice.text);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    row->setSpacing(spacing);
    row->addWidget(m_text, 1, Qt::AlignVCenter);
    if (m_notice.canUndo) {
        m_undo = new QPushButton(QStringLiteral("Ongedaan maken"), this);
        m_undo->setAccessibleName(m_undo->text());
        m_undo->setFlat(true);
        m_undo->setCursor(Qt::PointingHandCursor);
        m_undo->setFocusPolicy(Qt::NoFocus);
        QPalette link = m_undo->palette();
        link.setColor(QPalette::ButtonText, link.color(QPalette::Link));
        m_undo->setPalette(link);
        connect(m_undo, &QPushButton::clicked, this, &NoticeView::undo);
        row->addWidget(m_undo, 0, Qt::AlignVCenter);
    }
    new NoticeShadow(this);
}

void NoticeView::fitTo(int width)
{
    const int most = int(width * widthShare);
    const int chrome = 2 * horizontalPadding + (m_undo ? spacing + m_undo->sizeHint().width() : 0);
    const int textWidth = std::max(40, std::min(m_text->fontMetrics().horizontalAdvance(m_notice.text) + 2, most - chrome));
    m_text->setFixedWidth(textWidth);
    layout()->activate();
    resize(sizeHint());
}

void NoticeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::Window);
    fill.setAlphaF(0.94);
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min(shape.height() / 2, 20.0);
    QPainterPath path;
    path.addRoundedRect(shape, radius, radius);
    painter.fillPath(path, fill);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.12);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(path);
}

void NoticeView::mousePressEvent(QMouseEvent *event)
{
    // A click on the capsule stays on it.
    event->accept();
}

void NoticeView::undo()
{
    m_session.undo();
}
