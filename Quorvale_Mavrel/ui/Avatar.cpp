#include "ui/Avatar.h"

#include "model/Initials.h"
#include "platform/ContactPhotos.h"
#include "ui/NamedColors.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace {

const std::array<QColor, 8> &avatarPalette()
{
    static const std::array<QColor, 8> colors{NamedColors::blue(), NamedColors::teal(), NamedColors::green(),
                                              NamedColors::orange(), NamedColors::pink(), NamedColors::purple(),
                                              NamedColors::indigo(), NamedColors::red()};
    return colors;
}

} // namespace

Avatar::Avatar(int size, QWidget *parent) : QWidget(parent), m_size(size)
{
    setFixedSize(size, size);
    setAccessibleName(QString());
    connect(&ContactPhotos::shared(), &ContactPhotos::photoFound, this, &Avatar::photoFound);
}

void Avatar::setPerson(const QString &name, const QString &address)
{
    m_name = name;
    m_address = address;
    m_photo = ContactPhotos::shared().cachedPhoto(address);
    update();
}

QSize Avatar::sizeHint() const
{
    return {m_size, m_size};
}

void Avatar::photoFound(const QString &key)
{
    if (key != m_address.toLower())
        return;
    m_photo = ContactPhotos::shared().cachedPhoto(m_address);
    update();
}

void Avatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_name, m_address, false, m_photo);
}

void Avatar::paint(QPainter &painter, const QRectF &rect, const QString &name, const QString &address, bool prominent,
                   const std::optional<QImage> &photo)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(rect);
    if (photo && !photo->isNull()) {
        painter.setClipPath(circle);
        // Scaled to fill the square; the circle crops what sticks out.
        const QSizeF filled = QSizeF(photo->size()).scaled(rect.size(), Qt::KeepAspectRatioByExpanding);
        const QRectF target(rect.center().x() - filled.width() / 2, rect.center().y() - filled.height() / 2, filled.width(),
                            filled.height());
        painter.drawImage(target, *photo);
        painter.restore();
        return;
    }
    const QColor color = avatarPalette().at(Initials::colorIndex(address, quint32(avatarPalette().size())));
    QColor fill = prominent ? QColor(Qt::white) : color;
    fill.setAlphaF(prominent ? 0.25 : 0.16);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(circle);
    QFont font = painter.font();
    font.setPixelSize(qMax(1, qRound(rect.height() * 0.38)));
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(prominent ? QColor(Qt::white) : color);
    painter.drawText(rect, Qt::AlignCenter, Initials::of(name, address));
    painter.restore();
}
