#include "ui/compose/SuggestionList.h"

#include "ui/compose/SuggestionRow.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr qreal radius = 8;
constexpr int outline = 1;
constexpr int inset = 4; // keeps the rows clear of the rounded corners
constexpr int shadowDrop = 2;
constexpr qreal shadowOpacity = 0.33;

} // namespace

SuggestionList::SuggestionList(QWidget *parent) : QFrame(parent), m_layout(new QVBoxLayout(this))
{
    setAccessibleName(QStringLiteral("Suggesties"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    m_layout->setContentsMargins(shadowMargin + outline, shadowMargin + inset, shadowMargin + outline, shadowMargin + inset);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    hide();
}

void SuggestionList::setSuggestions(const QList<Address> &addresses, int highlighted)
{
    while (m_rows.size() < addresses.size()) {
        auto *row = new SuggestionRow(this);
        row->setFixedWidth(panelWidth - 2 * outline);
        connect(row, &SuggestionRow::clicked, this, [this, row] { emit chosen(row->address()); });
        m_layout->insertWidget(m_layout->count() - 1, row);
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
    // Sized here rather than by its layout: a size the window's layout never has to ask for
    // spares it a pass over the whole window at every keystroke.
    int height = 2 * (shadowMargin + inset);
    for (const SuggestionRow *row : rows())
        height += row->height();
    setFixedSize(panelWidth + 2 * shadowMargin, height);
}

QList<SuggestionRow *> SuggestionList::rows() const
{
    return m_rows.mid(0, m_shown);
}

void SuggestionList::movePanel(const QPoint &corner)
{
    move(corner - QPoint(shadowMargin, shadowMargin));
}

QRect SuggestionList::panelGeometry() const
{
    return geometry().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

QRectF SuggestionList::panel() const
{
    return QRectF(rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin)).adjusted(0.5, 0.5, -0.5, -0.5);
}

const QPixmap &SuggestionList::shadow()
{
    const qreal ratio = devicePixelRatioF();
    if (m_shadow.size() == size() * ratio && m_shadow.devicePixelRatioF() == ratio)
        return m_shadow;
    m_shadow = QPixmap(size() * ratio);
    m_shadow.setDevicePixelRatio(ratio);
    m_shadow.fill(Qt::transparent);
    QPainter painter(&m_shadow);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Rings that fade outwards stand in for a blur of the panel's outline.
    const QRectF body = panel().translated(0, shadowDrop);
    for (int ring = shadowMargin - 2; ring >= 0; --ring) {
        const qreal fade = 1.0 - qreal(ring) / (shadowMargin - 1);
        painter.setBrush(QColor(0, 0, 0, qRound(255 * shadowOpacity * fade * fade / 4)));
        painter.drawRoundedRect(body.adjusted(-ring, -ring, ring, ring), radius + ring, radius + ring);
    }
    return m_shadow;
}

void SuggestionList::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, shadow());
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(panel(), radius, radius);
    painter.fillPath(shape, palette().color(QPalette::Window));
    QColor separator = palette().color(QPalette::WindowText);
    separator.setAlphaF(0.15);
    painter.setPen(QPen(separator, outline));
    painter.drawPath(shape);
}
