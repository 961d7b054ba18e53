#include "ui/detail/AvatarPlaceholder.h"

#include <QPainter>

AvatarPlaceholder::AvatarPlaceholder(int diameter, QWidget *parent) : QWidget(parent)
{
    setFixedSize(diameter, diameter);
}

void AvatarPlaceholder::setSender(const QString &name, const QString &address)
{
    const QString source = name.trimmed().isEmpty() ? address.trimmed() : name.trimmed();
    m_initial = source.isEmpty() ? QStringLiteral("?") : source.left(1).toUpper();
    m_colour = QColor::fromHsv(int(qHash(address.toLower()) % 360), 90, 200);
    update();
}

void AvatarPlaceholder::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_colour);
    painter.drawEllipse(rect());
    QFont font = this->font();
    font.setPixelSize(height() * 4 / 9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, m_initial);
}
