#pragma once

#include <QFont>

class QLabel;
class QPushButton;
class QWidget;

// The few text styles the views share, derived from the application font.
namespace TextStyles {

QFont title2();   // a second-level title, bold
QFont title3();   // the title of an empty state
QFont callout();  // hints under a form
QFont caption();  // small secondary lines

// A flat button drawn as a link, in the callout font.
void makeLink(QPushButton *button);

// Dims a label to the secondary text colour.
void makeSecondary(QLabel *label);

// Text from outside (subjects, names, folder names, error texts) as a tooltip, never as markup.
void setPlainToolTip(QWidget *widget, const QString &text);

// A title of a menu item or button that shows outside text verbatim: "&" doubled, so no
// mnemonic eats it.
QString verbatimTitle(QString text);

} // namespace TextStyles
