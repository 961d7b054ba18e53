#include <QLocale>
#include <gtest/gtest.h>

#ifdef MAVREL_TEST_GUI
#include <QApplication>
using Application = QApplication;
#else
#include <QCoreApplication>
using Application = QCoreApplication;
#endif

// A test executable that must prepare something before the application object exists (such as
// registering a URL scheme with the web engine) defines this.
[[gnu::weak]] void beforeApplication();

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (beforeApplication)
        beforeApplication();
    Application application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    return RUN_ALL_TESTS();
}
