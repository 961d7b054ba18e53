#pragma once

#include <QFont>
#include <QStyledItemDelegate>

// Paints one palette row: the symbol in a column 18 wide, the title with the subtitle under it,
// and the shortcut text at the right. Rows without a subtitle are one line high.
class PaletteRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit PaletteRowDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    static constexpr int iconWidth = 18;
    static constexpr int spacing = 10;
    static constexpr int horizontalPadding = 10;
    static constexpr int verticalPadding = 5;

private:
    QFont m_caption;
    QFont m_callout;
};
