#pragma once

#include <QIcon>
#include <QString>

// The symbols of the window, named as the views name them ("trash", "square.and.pencil"):
// the desktop's icon theme where it has a matching freedesktop icon, else our own SVG.
namespace Icons {

QIcon symbol(const QString &name);

// The application's own icon.
QIcon application();

} // namespace Icons
