// tessellor-cli: loads, dumps, converts and simulates nets without a window.
//
// A headless run has no main window, so nothing reads or shows ribbon values and the simulation
// sends no notifications. Fonts and images still need a GUI application object, which runs on
// the offscreen platform unless the caller chose another.
#include "cli/Commands.h"

#include <QGuiApplication>

#include <cstdio>

namespace {

// The tool's standard error carries its own messages only; Qt's warnings about the session
// (runtime directory, fonts) would break the one-line error contract.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietMessages);
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return UsageError(QStringLiteral("no command given"));

    const QString command = args.takeFirst();
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == QLatin1String("--version")) {
        std::printf("tessellor-cli %s\n", TESSELLOR_VERSION);
        return 0;
    }
    if (command == QLatin1String("dump"))
        return RunDump(args);
    if (command == QLatin1String("convert"))
        return RunConvert(args);
    if (command == QLatin1String("simulate"))
        return RunSimulate(args);
    if (command == QLatin1String("render"))
        return RunRender(args);
    return UsageError(QStringLiteral("unknown command \"%1\"").arg(command));
}
