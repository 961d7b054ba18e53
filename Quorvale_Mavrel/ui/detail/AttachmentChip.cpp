#include "ui/detail/AttachmentChip.h"

#include "ui/TextStyles.h"
#include "ui/detail/ByteCount.h"
#include "ui/detail/FileIcon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

AttachmentChip::AttachmentChip(const MailAttachment &attachment, QWidget *parent)
    : QPushButton(parent), m_attachment(attachment), m_name(new QLabel(this)), m_size(new QLabel(this))
{
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(attachment.name);
    TextStyles::setPlainToolTip(this, QStringLiteral("Klik voor Quick Look"));
    setContextMenuPolicy(Qt::CustomContextMenu);

    auto *icon = new QLabel(this);
    icon->setPixmap(FileIcon::forMimeType(attachment.mimeType).pixmap(20, 20));
    icon->setFixedSize(20, 20);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setText(m_name->fontMetrics().elidedText(attachment.name, Qt::ElideMiddle, nameWidth));
    m_size->setTextFormat(Qt::PlainText);
    m_size->setText(ByteCount::file(attachment.size));
    QFont caption = m_size->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    m_size->setFont(caption);
    TextStyles::makeSecondary(m_size);
    for (QLabel *label : {icon, m_name, m_size})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(m_name);
    texts->addWidget(m_size);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(6);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    layout->addLayout(texts);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize AttachmentChip::sizeHint() const
{
    return layout()->sizeHint();
}

QString AttachmentChip::shownName() const
{
    return m_name->text();
}

QString AttachmentChip::shownSize() const
{
    return m_size->text();
}

void AttachmentChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(isDown() ? 0.16 : underMouse() ? 0.11 : 0.07);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.fillPath(shape, fill);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        painter.drawPath(shape);
    }
}
