#include "ui/compose/ComposeChip.h"

#include "ui/Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {

constexpr int iconSide = 14;

} // namespace

ComposeChip::ComposeChip(const QString &name, bool removable, QWidget *parent) : QWidget(parent), m_name(name)
{
    setAccessibleName(name);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(4);
    auto *clip = new QLabel(this);
    clip->setPixmap(Icons::symbol(QStringLiteral("paperclip")).pixmap(iconSide, iconSide));
    layout->addWidget(clip);
    auto *text = new QLabel(name, this);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    if (!removable)
        return;
    m_remove = new QToolButton(this);
    m_remove->setIcon(Icons::symbol(QStringLiteral("xmark.circle.fill")));
    m_remove->setIconSize(QSize(iconSide, iconSide));
    m_remove->setAutoRaise(true);
    m_remove->setCursor(Qt::PointingHandCursor);
    m_remove->setAccessibleName(QStringLiteral("Verwijder ") + name);
    m_remove->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    layout->addWidget(m_remove);
    connect(m_remove, &QToolButton::clicked, this, &ComposeChip::removeClicked);
}

void ComposeChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF capsule = QRectF(rect());
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
}
