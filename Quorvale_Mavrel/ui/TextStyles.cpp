#include "ui/TextStyles.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

namespace TextStyles {

namespace {

QFont scaled(qreal factor, bool bold)
{
    QFont font = QApplication::font();
    font.setPointSizeF(font.pointSizeF() * factor);
    font.setBold(bold);
    return font;
}

} // namespace

QFont title2()
{
    return scaled(1.55, true);
}

QFont title3()
{
    return scaled(1.3, true);
}

QFont callout()
{
    return scaled(0.92, false);
}

QFont caption()
{
    return scaled(0.85, false);
}

void makeLink(QPushButton *button)
{
    button->setFlat(true);
    button->setFont(callout());
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(button->text());
    button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; padding: 0; }"));
}

void makeSecondary(QLabel *label)
{
    QPalette palette = label->palette();
    QColor color = palette.color(QPalette::WindowText);
    color.setAlphaF(0.6);
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

void setPlainToolTip(QWidget *widget, const QString &text)
{
    widget->setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

QString verbatimTitle(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace TextStyles
