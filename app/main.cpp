// tessellor: the desktop program. Opens a new net, or the file named on the command line, in a
// window. Without a display it says so and ends instead of letting the platform abort.
#include "app/CViewWindow.h"
#include "platform/MainWindowState.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Qt aborts the process when it cannot reach the display, so look before starting it.
bool DisplayAvailable()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    if (!DisplayAvailable()) {
        std::fputs("tessellor: no display available (set DISPLAY, or use tessellor-cli without a window)\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tessellor"));
    QApplication::setApplicationVersion(QStringLiteral(TESSELLOR_VERSION));

    MainWindowState::SetExists(true);
    int status = 0;
    {
        CViewWindow window;
        window.show();
        const QStringList args = QApplication::arguments().mid(1);
        // A file that cannot be opened has been reported; the window keeps its new net.
        if (!args.isEmpty())
            window.OpenDocument(args.front());
        status = app.exec();
    }
    MainWindowState::SetExists(false);
    return status;
}
