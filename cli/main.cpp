// tessellor-cli: loads, dumps, converts and simulates nets without a window.
//
// A headless run has no main window, so nothing reads or shows ribbon values and the simulation
// sends no notifications. Fonts and images still need a GUI application object, which runs on
// the offscreen platform unless the caller chose another.
#include "cli/Commands.h"
#include "document/CTessellorDoc.h"

#include <QGuiApplication>

#include <cerrno>
#include <cstdio>

namespace {

const char* const kUsage =
    "usage: tessellor-cli COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  dump FILE            print the net in FILE as JSON on standard output\n"
    "  convert IN OUT       read IN (current or first-version layout), write OUT in the current layout\n"
    "  simulate FILE [--steps N] [--seed S] [--fast] [--step-limit N] [--time-limit MS] [--save OUT]\n"
    "                       run the token game on the net in FILE and print its reports\n"
    "  render FILE OUT.png|OUT.svg|OUT.pdf [--zoom PERCENT] [--grid]\n"
    "                       draw the whole sheet of the net into a picture, by the extension,\n"
    "                       at 10 to 1000 percent (default 100)\n"
    "  analyse FILE [--from initial|current] [--max-states N] [--max-memory MB] [--threads N]\n"
    "                       explore every marking reachable from the initial marking (or the\n"
    "                       tokens the file holds now) and print the answers as JSON\n"
    "  stats FILE --runs N --steps K [--time-limit MS] [--seed S] [--threads T] [--csv]\n"
    "                       make N independent runs of K steps (run i seeded with S + i) and print\n"
    "                       each measure's mean and 95 % interval as JSON, or one CSV row per run\n"
    "  import IN.pnml OUT   read a PNML place/transition net, write it as a net file\n"
    "  export IN OUT.pnml   write the net in IN as a PNML place/transition net\n"
    "  verify MODEL --examination NAME [--formulas FILE | --query TEXT]... [--time-limit SECONDS]\n"
    "         [--max-memory MB] [--threads N] [--trace] [--json]\n"
    "                       answer the formulas of a Model Checking Contest examination (or the\n"
    "                       queries) on a net, a PNML file or a contest instance folder\n"
    "\n"
    "options:\n"
    "  --help               show this text\n"
    "  --version            show the version\n";

// The tool's standard error carries its own messages only; Qt's warnings about the session
// (runtime directory, fonts) would break the one-line error contract.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

void PrintError(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

// The cause of the first write to standard output that failed; 0 while none has.
int g_outputError = 0;

} // namespace

int UsageError(const QString& message)
{
    if (!message.isEmpty())
        PrintError(QStringLiteral("tessellor-cli: %1\n").arg(message));
    std::fputs(kUsage, stderr);
    return 2;
}

int FileError(const QString& path, const QString& reason)
{
    QString line = QStringLiteral("tessellor-cli: %1: %2").arg(path, reason);
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    PrintError(line + QLatin1Char('\n'));
    return 1;
}

void WriteOutput(const QByteArray& bytes)
{
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size()) &&
        g_outputError == 0)
        g_outputError = errno;
}

void FlushOutput()
{
    if (std::fflush(stdout) != 0 && g_outputError == 0)
        g_outputError = errno;
}

int FinishOutput()
{
    // Output is buffered, so a full disk often shows only when the buffer is flushed.
    FlushOutput();
    if (g_outputError == 0 && std::ferror(stdout))
        g_outputError = EIO;
    if (g_outputError == 0)
        return 0;
    return FileError(QStringLiteral("standard output"), qt_error_string(g_outputError));
}

bool LoadNet(CTessellorDoc& document, const QString& path)
{
    if (document.OnOpenDocument(path))
        return true;
    FileError(path, document.LastError());
    return false;
}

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
        WriteOutput(kUsage);
        return FinishOutput();
    }
    if (command == QLatin1String("--version")) {
        WriteOutput(QByteArrayLiteral("tessellor-cli " TESSELLOR_VERSION "\n"));
        return FinishOutput();
    }
    if (command == QLatin1String("dump"))
        return RunDump(args);
    if (command == QLatin1String("convert"))
        return RunConvert(args);
    if (command == QLatin1String("simulate"))
        return RunSimulate(args);
    if (command == QLatin1String("render"))
        return RunRender(args);
    if (command == QLatin1String("analyse"))
        return RunAnalyse(args);
    if (command == QLatin1String("stats"))
        return RunStats(args);
    if (command == QLatin1String("import"))
        return RunImport(args);
    if (command == QLatin1String("export"))
        return RunExport(args);
    if (command == QLatin1String("verify"))
        return RunVerify(args);
    return UsageError(QStringLiteral("unknown command \"%1\"").arg(command));
}
