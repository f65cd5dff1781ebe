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

// Graphviz 2.43 keeps the plugin configuration it reads when its context is created (once per
// run), and dot loses a few hundred bytes of virtual edges on some nets. Both are allocated by
// Graphviz's own allocator in libgvc (the stack ends there, the plugins have no frame pointers),
// and the leak checker of sanitizer builds is told to pass over that library's allocations in
// every test program (the window's import runs the layout too).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgvc.so\n";
}
