#include "ui/MailRowDelegate.h"

#include "platform/ContactPhotos.h"
#include "ui/Avatar.h"
#include "ui/Icons.h"
#include "ui/MailListModel.h"
#include "ui/MailRow.h"
#include "ui/NamedColors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace {

constexpr int verticalPadding = 3;
constexpr int spacing = 8;
constexpr int dotSize = 10;
constexpr int dotTop = 11;

QColor secondary(const QPalette &palette, bool prominent)
{
    QColor color = palette.color(prominent ? QPalette::HighlightedText : QPalette::Text);
    color.setAlphaF(prominent ? 0.75 : 0.55);
    return color;
}

QColor primary(const QPalette &palette, bool prominent)
{
    return palette.color(prominent ? QPalette::HighlightedText : QPalette::Text);
}

QFont weighted(QFont font, QFont::Weight weight)
{
    font.setWeight(weight);
    return font;
}

// Draws text of up to `lines` lines into `rect`, the last one elided.
void drawLines(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font, int lines)
{
    const QFontMetricsF metrics(font);
    if (lines <= 1) {
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop,
                         metrics.elidedText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), Qt::ElideRight, rect.width()));
        return;
    }
    QTextLayout layout(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), font);
    layout.beginLayout();
    qreal y = rect.top();
    for (int n = 0; n < lines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(rect.width());
        if (n == lines - 1) {
            const QString rest = layout.text().mid(line.textStart());
            painter.drawText(QRectF(rect.left(), y, rect.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignTop,
                             metrics.elidedText(rest, Qt::ElideRight, rect.width()));
            break;
        }
        painter.drawText(QRectF(rect.left(), y, rect.width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignTop,
                         layout.text().mid(line.textStart(), line.textLength()));
        y += metrics.lineSpacing();
    }
    layout.endLayout();
}

QString replyMark(const MailSummary &mail)
{
    if (mail.replied && mail.forwarded)
        return QStringLiteral("arrowshape.turn.up.left.2.fill");
    if (mail.replied)
        return QStringLiteral("arrowshape.turn.up.left.fill");
    if (mail.forwarded)
        return QStringLiteral("arrowshape.turn.up.right.fill");
    return {};
}

} // namespace

MailRowDelegate::MailRowDelegate(ContactPhotos &photos, QObject *parent)
    : QStyledItemDelegate(parent), m_photos(photos), m_fonts(RowFonts::current())
{
    measure();
}

void MailRowDelegate::setFonts(const RowFonts &fonts)
{
    m_fonts = fonts;
    measure();
}

void MailRowDelegate::setPreviewLines(int lines)
{
    m_previewLines = std::clamp(lines, 0, 2);
    measure();
}

void MailRowDelegate::measure()
{
    m_height = mailRowHeight(m_previewLines, false, m_fonts) + 2 * verticalPadding;
    m_snoozedHeight = mailRowHeight(m_previewLines, true, m_fonts) + 2 * verticalPadding;
}

QSize MailRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    return {200, rowHeight(index.data(MailListModel::SnoozedRole).toBool())};
}

void MailRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    ++m_paints;
    const auto *model = qobject_cast<const MailListModel *>(index.model());
    if (!model)
        return;
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, widget);

    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const bool prominent = selected && option.state.testFlag(QStyle::State_Active) && widget && widget->hasFocus();
    QPalette palette = option.palette;
    if (selected && !prominent)
        palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    painter->save();
    paintRow(*painter, option.rect, model->mailRow(index.row()), prominent, palette);
    painter->restore();
}

void MailRowDelegate::paintRow(QPainter &painter, const QRect &rect, const MailRow &row, bool prominent, const QPalette &palette) const
{
    const MailSummary &mail = row.mail;
    const bool unread = mail.unread;
    painter.setRenderHint(QPainter::Antialiasing);
    const int top = rect.top() + verticalPadding;
    int x = rect.left() + horizontalPadding;

    if (unread) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(prominent ? QColor(Qt::white) : NamedColors::blue());
        painter.drawEllipse(QRectF(x, top + dotTop, dotSize, dotSize));
    }
    x += dotSize + spacing;

    Avatar::paint(painter, QRectF(x, top, avatarSize, avatarSize), mail.senderName, mail.senderAddress, prominent,
                  m_photos.cachedPhoto(mail.senderAddress));
    x += avatarSize + spacing;

    const int right = rect.right() - horizontalPadding;
    const qreal bodyLine = QFontMetricsF(m_fonts.body).lineSpacing();
    qreal y = top;

    // Sender line: account strip, sender, paperclip and date.
    int senderLeft = x;
    if (row.accountColor) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(*row.accountColor);
        painter.drawRoundedRect(QRectF(x, y + (bodyLine - 13) / 2, 3, 13), 1.5, 1.5);
        senderLeft += 3 + 4;
    }
    const QFont dateFont = weighted(m_fonts.callout, unread ? QFont::DemiBold : QFont::Normal);
    const QString date = mailRowDate(mail.received, Date::now());
    const qreal dateWidth = QFontMetricsF(dateFont).horizontalAdvance(date);
    qreal dateLeft = right - dateWidth;
    painter.setFont(dateFont);
    painter.setPen(unread ? (prominent ? secondary(palette, true) : NamedColors::blue()) : secondary(palette, prominent));
    painter.drawText(QRectF(dateLeft, y, dateWidth + 1, bodyLine), Qt::AlignRight | Qt::AlignVCenter, date);
    if (mail.hasAttachments) {
        const int clip = QFontMetrics(m_fonts.caption).height();
        dateLeft -= clip + 4;
        Icons::symbol(QStringLiteral("paperclip"))
            .paint(&painter, QRect(int(dateLeft), int(y + (bodyLine - clip) / 2), clip, clip));
    }
    const QFont senderFont = weighted(m_fonts.body, unread ? QFont::Bold : QFont::Normal);
    painter.setFont(senderFont);
    painter.setPen(unread ? primary(palette, prominent) : secondary(palette, prominent));
    const qreal senderWidth = std::max<qreal>(0, dateLeft - 4 - senderLeft);
    painter.drawText(QRectF(senderLeft, y, senderWidth, bodyLine), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(senderFont).elidedText(mail.sender(), Qt::ElideRight, senderWidth));
    y += bodyLine + 2;

    // Subject line with its reply or forward mark.
    int subjectLeft = x;
    const QString mark = replyMark(mail);
    if (!mark.isEmpty()) {
        const int side = QFontMetrics(m_fonts.caption2).height();
        Icons::symbol(mark).paint(&painter, QRect(subjectLeft, int(y + (bodyLine - side) / 2), side, side));
        subjectLeft += side + 4;
    }
    const QFont subjectFont = weighted(m_fonts.body, unread ? QFont::DemiBold : QFont::Normal);
    painter.setFont(subjectFont);
    painter.setPen(unread ? primary(palette, prominent) : secondary(palette, prominent));
    const QString subject = mail.subject.isEmpty() ? QStringLiteral("(geen onderwerp)") : mail.subject;
    const qreal subjectWidth = std::max(0, right - subjectLeft);
    painter.drawText(QRectF(subjectLeft, y, subjectWidth, bodyLine), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(subjectFont).elidedText(subject, Qt::ElideRight, subjectWidth));
    y += bodyLine + 2;

    if (m_previewLines > 0) {
        const qreal calloutLine = QFontMetricsF(m_fonts.callout).lineSpacing();
        painter.setFont(m_fonts.callout);
        painter.setPen(secondary(palette, prominent));
        drawLines(painter, QRectF(x, y, right - x, calloutLine * m_previewLines), mail.preview.value_or(QStringLiteral(" ")),
                  m_fonts.callout, m_previewLines);
        y += calloutLine * m_previewLines + 2;
    }

    if (row.snoozedUntil) {
        const qreal captionLine = QFontMetricsF(m_fonts.caption).lineSpacing();
        const int side = QFontMetrics(m_fonts.caption).height();
        painter.setFont(m_fonts.caption);
        painter.setPen(NamedColors::orange());
        Icons::symbol(QStringLiteral("clock")).paint(&painter, QRect(x, int(y + (captionLine - side) / 2), side, side));
        painter.drawText(QRectF(x + side + 4, y, right - x - side - 4, captionLine), Qt::AlignLeft | Qt::AlignVCenter,
                         snoozeLineText(*row.snoozedUntil));
    }
}
