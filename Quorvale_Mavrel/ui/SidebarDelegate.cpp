#include "ui/SidebarDelegate.h"

#include "ui/Icons.h"
#include "ui/SidebarModel.h"
#include "ui/TextStyles.h"

#include <QApplication>
#include <QPainter>

namespace {

using RowKind = SidebarModel::RowKind;

constexpr int iconSide = 16;
constexpr int dotSide = 7;

QFont captionFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

QColor dimmed(QColor color)
{
    color.setAlphaF(0.6);
    return color;
}

} // namespace

QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto kind = RowKind(index.data(SidebarModel::KindRole).toInt());
    if (kind == RowKind::error)
        return {100, 2 * QFontMetrics(captionFont(option.font)).lineSpacing() + 10};
    return {100, std::max(iconSide, option.fontMetrics.height()) + 10};
}

void SidebarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const auto kind = RowKind(index.data(SidebarModel::KindRole).toInt());
    const QString title = index.data(Qt::DisplayRole).toString();
    QRect rect = option.rect.adjusted(4, 0, -8, 0);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (kind == RowKind::section) {
        QFont font = option.font;
        font.setWeight(QFont::DemiBold);
        font.setPointSizeF(font.pointSizeF() * 0.92);
        const QVariant color = index.data(SidebarModel::ColorRole);
        if (color.isValid()) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(color.value<QColor>());
            painter->drawEllipse(QRectF(rect.left(), rect.center().y() - dotSide / 2.0 + 0.5, dotSide, dotSide));
            rect.setLeft(rect.left() + dotSide + 5);
        }
        painter->setFont(font);
        painter->setPen(dimmed(text));
        painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(title, Qt::ElideRight, rect.width()));
        painter->restore();
        return;
    }

    if (kind == RowKind::error) {
        const QFont font = captionFont(option.font);
        painter->setFont(font);
        painter->setPen(dimmed(text));
        const int side = QFontMetrics(font).height();
        Icons::symbol(QStringLiteral("exclamationmark.icloud")).paint(painter, QRect(rect.left(), rect.top() + 3, side, side));
        const QRect textRect = rect.adjusted(side + 4, 3, 0, -3);
        // Two lines at most; the rest is cut.
        const QFontMetrics metrics(font);
        const QString elided = metrics.elidedText(title, Qt::ElideRight, textRect.width() * 2 - metrics.averageCharWidth());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, elided);
        painter->restore();
        return;
    }

    const QString symbol = index.data(SidebarModel::SymbolRole).toString();
    const QRect iconRect(rect.left(), rect.center().y() - iconSide / 2 + 1, iconSide, iconSide);
    Icons::symbol(symbol).paint(painter, iconRect);
    rect.setLeft(iconRect.right() + 7);

    const qint64 badge = index.data(SidebarModel::BadgeRole).toLongLong();
    if (badge > 0) {
        const QString number = QLocale().toString(badge);
        QFont font = option.font;
        font.setPointSizeF(font.pointSizeF() * 0.9);
        painter->setFont(font);
        painter->setPen(dimmed(text));
        const int width = QFontMetrics(font).horizontalAdvance(number);
        painter->drawText(QRect(rect.right() - width, rect.top(), width, rect.height()), Qt::AlignRight | Qt::AlignVCenter, number);
        rect.setRight(rect.right() - width - 6);
    }
    painter->setFont(option.font);
    painter->setPen(text);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, option.fontMetrics.elidedText(title, Qt::ElideRight, rect.width()));
    painter->restore();
}
