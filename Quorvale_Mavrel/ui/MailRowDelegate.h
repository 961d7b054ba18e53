#pragma once

#include "ui/RowFonts.h"

#include <QStyledItemDelegate>

class ContactPhotos;
struct MailRow;

// Paints one mail row: the unread dot, the sender's avatar, sender and date, the subject with
// its reply mark, the preview lines and the snooze line. Heights come from the fonts alone, so
// sizing a row lays out no text; a row drawn on a focused selection turns its accents white.
class MailRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    MailRowDelegate(ContactPhotos &photos, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Takes the fonts and the number of preview lines anew (after a font, style or setting
    // change); the caller lays the list out again.
    void setFonts(const RowFonts &fonts);
    void setPreviewLines(int lines);
    int previewLines() const { return m_previewLines; }
    int rowHeight(bool snoozed) const { return snoozed ? m_snoozedHeight : m_height; }

    // How many rows were painted, for the benchmark.
    qint64 paintCount() const { return m_paints; }

    static constexpr int horizontalPadding = 8;
    static constexpr int avatarSize = 32;

private:
    void measure();
    void paintRow(QPainter &painter, const QRect &rect, const MailRow &row, bool prominent, const QPalette &palette) const;

    ContactPhotos &m_photos;
    RowFonts m_fonts;
    int m_previewLines = 1;
    int m_height = 0;
    int m_snoozedHeight = 0;
    mutable qint64 m_paints = 0;
};
