// The helpers the subcommands share: the usage text and the one-line error messages.
#include "cli/Commands.h"
#include "document/CTessellorDoc.h"

#include <cstdio>

// Reports a subcommand's failure on standard error and hands back its exit status, so that a
// caller can return the helper's result directly.
const char* const kUsage =
    "usage: tessellor-cli COMMAND [ARGS]\n"
    "\n"
    "commands:\n"
    "  dump FILE            print the net in FILE as JSON on standard output\n"
    "  convert IN OUT       read IN (current or first-version layout), write OUT in the current layout\n"
    "  simulate FILE [--steps N] [--seed S] [--fast] [--step-limit N] [--time-limit MS] [--save OUT]\n"
    "                       run the token game on the net in FILE and print its reports\n"
    "  render FILE OUT.png [--zoom PERCENT]\n"
    "                       draw the whole sheet of the net into a PNG image\n"
    "\n"
    "options:\n"
    "  --help               show this text\n"
    "  --version            show the version\n";

namespace {

void PrintError(const QString& text)
{
    // fputs adds no line break, so callers end the text themselves; the temporary byte array lives
    // until the call returns.
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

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
    // Filling both places in one call keeps a "%2" inside the path from being replaced by the
    // reason.
    QString line = QStringLiteral("tessellor-cli: %1: %2").arg(path, reason);
    // Flattens breaks in path and reason alike; the closing one is added afterwards, or it would
    // become a space too.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    PrintError(line + QLatin1Char('\n'));
    return 1;
}

bool LoadNet(CTessellorDoc& document, const QString& path)
{
    if (document.OnOpenDocument(path))
        return true;
    FileError(path, document.LastError());
    return false;
}
