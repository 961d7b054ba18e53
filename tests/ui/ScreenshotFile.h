#pragma once

#include <QDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// Writes a grab of the window as NAME.png into the folder named by MAVREL_SCREENSHOTS.
inline void save(QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("MAVREL_SCREENSHOTS", QDir::tempPath());
    ASSERT_TRUE(QDir().mkpath(folder));
    // Let layouts, animations and the spinner settle into a frame.
    QTest::qWait(400);
    const QString file = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    ASSERT_TRUE(window.grab().save(file)) << file.toStdString();
}
