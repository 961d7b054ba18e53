/*
 * Measures and paints the palette's rows from the roles of PaletteListModel. `sizeHint` and
 * `paint` use the same paddings, the same 1 pixel gap and the same test for a subtitle, so a
 * change to the layout in one has to be made in the other. Painting goes from the outside in:
 * background, symbol at the left, shortcut at the right, then title and subtitle in the width that
 * remains.
 */
#include "ui/palette/PaletteRowDelegate.h"

#include "ui/TextStyles.h"
#include "ui/palette/PaletteListModel.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

namespace {

// The dimmed colour for shortcut and subtitle: the text colour at 60% opacity, but the full
// highlight colour on a selected row.
QColor secondary(const QStyleOptionViewItem &option, bool selected)
{
    if (selected)
        return option.palette.color(QPalette::HighlightedText);
    QColor color = option.palette.color(QPalette::Text);
    color.setAlphaF(0.6);
    return color;
}

} // namespace

PaletteRowDelegate::PaletteRowDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_caption(TextStyles::caption()), m_callout(TextStyles::callout())
{
}

QSize PaletteRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // With a title 16 high and a caption 13 high, a row with subtitle is 16 + 1 + 13 + 2 * 5 = 40
    // high. Without one the symbol's 18 outweighs the 16, giving 28.
    int height = option.fontMetrics.height();
    if (index.data(PaletteListModel::subtitleRole).isValid())
        height += 1 + QFontMetrics(m_caption).height();
    return {option.rect.width(), std::max(height, iconWidth) + 2 * verticalPadding};
}

void PaletteRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &given, const QModelIndex &index) const
{
    QStyleOptionViewItem option = given;
    initStyleOption(&option, index);
    const bool selected = option.state & QStyle::State_Selected;
    // The style's row background, selection included, without its own text and icon.
    option.text.clear();
    option.icon = QIcon();
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, option.widget);

    // The view paints its rows with one painter, so font and pen are put back at the end.
    painter->save();
    const QRect row = option.rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QRect iconRect(row.left(), row.center().y() - iconWidth / 2, iconWidth, iconWidth);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    icon.paint(painter, iconRect, Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Normal);

    // The right edge for the title; it moves left only when a shortcut is drawn, so rows without
    // one use the full width.
    int right = row.right();
    const QVariant shortcut = index.data(PaletteListModel::shortcutRole);
    if (shortcut.isValid()) {
        const QString text = shortcut.toString();
        const QFontMetrics metrics(m_callout);
        const int width = metrics.horizontalAdvance(text);
        painter->setFont(m_callout);
        painter->setPen(secondary(option, selected));
        painter->drawText(QRect(right - width, row.top(), width, row.height()), Qt::AlignRight | Qt::AlignVCenter, text);
        right -= width + spacing;
    }

    // QRect::right() is the last pixel inside the rectangle, hence the + 1. A symbol starting at
    // 10 ends at 27, and the text starts at 38.
    const int left = iconRect.right() + 1 + spacing;
    // A wide shortcut in a narrow row could make this negative; 0 leaves no room for the text
    // instead.
    const int textWidth = std::max(0, right - left);
    const QVariant subtitle = index.data(PaletteListModel::subtitleRole);
    const QFontMetrics titleMetrics(option.font);
    const QFontMetrics captionMetrics(m_caption);
    // Title and subtitle are centred as one block, so a lone title sits in the middle of the row.
    const int block = titleMetrics.height() + (subtitle.isValid() ? 1 + captionMetrics.height() : 0);
    int y = row.top() + (row.height() - block) / 2;
    painter->setFont(option.font);
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(left, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    if (subtitle.isValid()) {
        y += titleMetrics.height() + 1;
        painter->setFont(m_caption);
        painter->setPen(secondary(option, selected));
        painter->drawText(QRect(left, y, textWidth, captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
            captionMetrics.elidedText(subtitle.toString(), Qt::ElideRight, textWidth));
    }
    painter->restore();
}
