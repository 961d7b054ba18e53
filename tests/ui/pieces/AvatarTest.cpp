#include "model/Initials.h"
#include "ui/Avatar.h"
#include "ui/NamedColors.h"

#include <QPainter>
#include <gtest/gtest.h>

// The avatar as painted: a photo fills the circle, else the initials on the address's tint,
// white on a prominent selection.

namespace {

QImage painted(const QString &address, bool prominent, const std::optional<QImage> &photo)
{
    QImage canvas(QSize(32, 32), QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    Avatar::paint(painter, QRectF(0, 0, 32, 32), QStringLiteral("Anna de Vries"), address, prominent, photo);
    painter.end();
    return canvas;
}

TEST(Avatar, PhotoTintAndProminence)
{
    QImage photo(QSize(80, 40), QImage::Format_RGB32);
    photo.fill(Qt::red);
    const QImage withPhoto = painted(QStringLiteral("anna@example.org"), false, photo);
    EXPECT_EQ(withPhoto.pixelColor(16, 16), QColor(Qt::red));
    EXPECT_EQ(withPhoto.pixelColor(0, 0), QColor(Qt::black)); // the circle crops the corners

    // A prominent row leaves a photo as it is.
    EXPECT_EQ(painted(QStringLiteral("anna@example.org"), true, photo).pixelColor(16, 16), QColor(Qt::red));

    // Without a photo: the address's colour at 16 % over the background, the same for either
    // spelling of the address; white at 25 % on a selection.
    const QImage tinted = painted(QStringLiteral("anna@example.org"), false, std::nullopt);
    EXPECT_EQ(tinted, painted(QStringLiteral("ANNA@example.org"), false, std::nullopt));
    const QColor edge = tinted.pixelColor(16, 2);
    const std::array<QColor, 8> palette{NamedColors::blue(), NamedColors::teal(), NamedColors::green(), NamedColors::orange(),
                                        NamedColors::pink(), NamedColors::purple(), NamedColors::indigo(), NamedColors::red()};
    const QColor tint = palette.at(Initials::colorIndex(QStringLiteral("anna@example.org"), 8));
    EXPECT_NEAR(edge.red(), tint.red() * 0.16, 2);
    EXPECT_NEAR(edge.green(), tint.green() * 0.16, 2);
    EXPECT_NEAR(edge.blue(), tint.blue() * 0.16, 2);
    const QColor selected = painted(QStringLiteral("anna@example.org"), true, std::nullopt).pixelColor(16, 2);
    EXPECT_NEAR(selected.red(), 255 * 0.25, 2);
    EXPECT_NEAR(selected.blue(), 255 * 0.25, 2);

    // An empty address still gets a circle, with the colour of the empty key.
    EXPECT_NE(painted(QString(), false, std::nullopt).pixelColor(16, 2), QColor(Qt::black));
    // A null image counts as no photo.
    EXPECT_EQ(painted(QStringLiteral("anna@example.org"), false, QImage()), tinted);
}

} // namespace
