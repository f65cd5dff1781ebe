// tessellor: the desktop program. Opens a new net, or the file named on the command line, in a
// window. Without a display it says so and ends instead of letting the platform abort.
#include "app/CViewWindow.h"
#include "document/CTessellorDoc.h"
#include "platform/MainWindowState.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <memory>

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
    const QStringList args = QApplication::arguments().mid(1);
    auto document = std::make_unique<CTessellorDoc>();
    if (!args.isEmpty()) {
        if (!document->OnOpenDocument(args.front())) {
            std::fprintf(stderr, "tessellor: %s: %s\n", qPrintable(args.front()), qPrintable(document->LastError()));
            return 1;
        }
    } else {
        document->OnNewDocument();
    }
    CViewWindow window(std::move(document));
    window.show();
    const int status = app.exec();
    MainWindowState::SetExists(false);
    return status;
}
