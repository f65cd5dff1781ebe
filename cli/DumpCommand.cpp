// The "dump" subcommand: prints a loaded net as JSON on standard output.
#include "cli/Commands.h"
#include "cli/NetJson.h"
#include "document/CTessellorDoc.h"

#include <cerrno>
#include <cstdio>

int RunDump(const QStringList& args)
{
    if (args.size() != 1)
        return UsageError(QStringLiteral("dump needs exactly one file"));
    CTessellorDoc document;
    if (!LoadNet(document, args[0]))
        return 1;
    const QByteArray text = NetJson(document);
    // A full disk behind a redirection shows only here; it must not pass for success.
    if (std::fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size()) ||
        std::fflush(stdout) != 0)
        return FileError(QStringLiteral("standard output"), qt_error_string(errno));
    return 0;
}
