// tessellor: the desktop program. Opens a new net, or the files named on the command line, in
// the main window. Without a display it says so and ends instead of letting the platform abort.
#include "app/AppIds.h"
#include "app/CKAppStrings.h"
#include "app/CTessellorApp.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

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
    QApplication::setApplicationName(CKAppStrings::Get(AppId::IDS_APP_TITLE));
    QApplication::setOrganizationName(CKAppStrings::Get(AppId::IDS_COMPANY));
    QApplication::setApplicationVersion(QStringLiteral(TESSELLOR_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("tessellor"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/app/%1.svg").arg(AppId::IDR_MAINFRAME)));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draw place/transition Petri nets and play their token game."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Nets (.tlr) to open."), QStringLiteral("[FILE...]"));
    parser.process(app);

    CTessellorApp tessellor;
    // A file that could not be opened has been reported; the process ends with status 1.
    if (!tessellor.InitInstance(parser.positionalArguments()))
        return 1;
    return app.exec();
}
