#pragma once

#include <QColor>

// The standard named colours the window marks things with (avatars, accounts, accents), one
// table approximating the system palette's light-mode values.
namespace NamedColors {

QColor blue();
QColor teal();
QColor green();
QColor orange();
QColor pink();
QColor purple();
QColor indigo();
QColor red();
QColor brown();
QColor mint();
QColor cyan();

} // namespace NamedColors
