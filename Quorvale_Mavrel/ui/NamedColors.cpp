#include "ui/NamedColors.h"

namespace NamedColors {

QColor blue() { return QColor(0, 122, 255); }
QColor teal() { return QColor(48, 176, 199); }
QColor green() { return QColor(52, 199, 89); }
QColor orange() { return QColor(255, 149, 0); }
QColor pink() { return QColor(255, 45, 85); }
QColor purple() { return QColor(175, 82, 222); }
QColor indigo() { return QColor(88, 86, 214); }
QColor red() { return QColor(255, 59, 48); }
QColor brown() { return QColor(162, 132, 94); }
QColor mint() { return QColor(0, 199, 190); }
QColor cyan() { return QColor(50, 173, 230); }

} // namespace NamedColors
