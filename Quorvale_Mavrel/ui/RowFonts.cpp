#include "ui/RowFonts.h"

#include <QApplication>

namespace {

QFont scaled(const QFont &base, qreal factor)
{
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * factor);
    else
        font.setPixelSize(qMax(1, qRound(base.pixelSize() * factor)));
    return font;
}

} // namespace

RowFonts RowFonts::from(const QFont &body)
{
    return RowFonts{body, scaled(body, 0.92), scaled(body, 0.85), scaled(body, 0.8)};
}

RowFonts RowFonts::current()
{
    return from(QApplication::font());
}
