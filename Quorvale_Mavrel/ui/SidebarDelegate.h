#pragma once

#include <QStyledItemDelegate>

// Paints a sidebar row: a folder's symbol, name and right-aligned unread badge (nothing for
// 0); a section's coloured dot and title; an account's error caption in small secondary type,
// at most two lines.
class SidebarDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
