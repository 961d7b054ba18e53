#pragma once

#include <QByteArray>

// What Qt WebEngine reads from the environment once, as it starts: set before the application
// object exists.
namespace WebEngineEnvironment {

// Chromium's flags have it draw without the GPU ("--disable-gpu", "--disable-gpu-compositing").
bool drawsInSoftware(const QByteArray &chromiumFlags);

// Mail bodies reach a screen reader (on Linux Qt WebEngine hands a page's accessibility tree to
// AT-SPI only when asked), and while Chromium draws in software, so does Qt Quick, which shows
// its frames: its OpenGL path drops the first frames of a new view, which then stays blank.
// A value the user set is kept.
void prepare();

} // namespace WebEngineEnvironment
