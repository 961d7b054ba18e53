#include "ui/compose/SuggestionRow.h"

#include "ui/Avatar.h"
#include "ui/TextStyles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int avatarSide = 22;
constexpr int horizontalPadding = 10;
constexpr int verticalPadding = 4;
constexpr int spacing = 8;

} // namespace

SuggestionRow::SuggestionRow(QWidget *parent)
    : QWidget(parent), m_avatar(new Avatar(avatarSide, this)), m_title(new QLabel(this)), m_detail(new QLabel(this))
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(horizontalPadding, verticalPadding, horizontalPadding, verticalPadding);
    layout->setSpacing(spacing);
    layout->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->setContentsMargins(0, 0, 0, 0);
    for (QLabel *label : {m_title, m_detail}) {
        label->setTextFormat(Qt::PlainText);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(label);
    }
    m_detail->setFont(TextStyles::caption());
    TextStyles::makeSecondary(m_detail);
    layout->addLayout(texts, 1);
}

void SuggestionRow::setAddress(const Address &address)
{
    m_address = address;
    m_avatar->setPerson(address.name, address.address);
    const bool named = !address.name.isEmpty();
    // The row is as wide as the list; long names are cut with an ellipsis.
    const int room = width() - 2 * horizontalPadding - avatarSide - spacing;
    m_title->setText(m_title->fontMetrics().elidedText(named ? address.name : address.address, Qt::ElideRight, room));
    m_detail->setText(m_detail->fontMetrics().elidedText(address.address, Qt::ElideRight, room));
    m_detail->setVisible(named);
    // A fixed size keeps a new text from laying out the whole compose window again.
    const int texts = m_title->fontMetrics().height() + (named ? m_detail->fontMetrics().height() : 0);
    setFixedHeight(std::max(avatarSide, texts) + 2 * verticalPadding);
    setAccessibleName(address.display());
}

void SuggestionRow::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void SuggestionRow::paintEvent(QPaintEvent *)
{
    if (!m_highlighted)
        return;
    QPainter painter(this);
    QColor accent = palette().color(QPalette::Highlight);
    accent.setAlphaF(0.2);
    painter.fillRect(rect(), accent);
}

void SuggestionRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}
