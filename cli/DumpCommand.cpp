// The "dump" subcommand: prints a loaded net as JSON on standard output.
#include "cli/Commands.h"
#include "cli/NetJson.h"
#include "document/CTessellorDoc.h"

int RunDump(const QStringList& args)
{
    if (args.size() != 1)
        return UsageError(QStringLiteral("dump needs exactly one file"));
    CTessellorDoc document;
    if (!LoadNet(document, args[0]))
        return 1;
    WriteOutput(NetJson(document));
    return FinishOutput();
}
