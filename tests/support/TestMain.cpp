// Shared entry point of the test programs: a Qt application on the offscreen platform, a fixed
// C locale for number formatting, and quiet Qt logging so test output stays readable.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <clocale>

#if __has_include(<QApplication>) && defined(TESSELLOR_TEST_WIDGETS)
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
