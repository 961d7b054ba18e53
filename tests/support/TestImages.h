#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>

// A PNG of one colour, for photos and attachments in tests.
inline QByteArray testPNG(QSize size, Qt::GlobalColor color = Qt::red)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data;
}
