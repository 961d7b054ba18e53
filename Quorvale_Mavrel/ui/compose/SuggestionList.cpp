#include "ui/compose/SuggestionList.h"

#include "ui/compose/SuggestionRow.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr qreal radius = 8;
constexpr int outline = 1;
constexpr int inset = 4; // keeps the rows clear of the rounded corners

} // namespace

SuggestionList::SuggestionList(QWidget *parent) : QFrame(parent), m_layout(new QVBoxLayout(this))
{
    setAccessibleName(QStringLiteral("Suggesties"));
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(width);
    m_layout->setContentsMargins(outline, inset, outline, inset);
    m_layout->setSpacing(0);
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, qRound(0.33 * 255)));
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
    hide();
}

void SuggestionList::setSuggestions(const QList<Address> &addresses, int highlighted)
{
    while (m_rows.size() < addresses.size()) {
        auto *row = new SuggestionRow(this);
        row->setFixedWidth(width - 2 * outline);
        connect(row, &SuggestionRow::clicked, this, [this, row] { emit chosen(row->address()); });
        m_layout->addWidget(row);
        m_rows.append(row);
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        SuggestionRow *row = m_rows.at(i);
        const bool shown = i < addresses.size();
        if (shown) {
            if (!(row->address() == addresses.at(i)) || i >= m_shown)
                row->setAddress(addresses.at(i));
            row->setHighlighted(i == highlighted);
        }
        row->setVisible(shown);
    }
    m_shown = addresses.size();
}

QList<SuggestionRow *> SuggestionList::rows() const
{
    return m_rows.mid(0, m_shown);
}

void SuggestionList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(panel, radius, radius);
    painter.fillPath(shape, palette().color(QPalette::Window));
    QColor separator = palette().color(QPalette::WindowText);
    separator.setAlphaF(0.15);
    painter.setPen(QPen(separator, outline));
    painter.drawPath(shape);
}
