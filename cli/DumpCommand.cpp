// The "dump" subcommand: prints a loaded net as JSON on standard output.
#include "cli/Commands.h"
#include "document/CKNetJson.h"
#include "document/CTessellorDoc.h"

int RunDump(const QStringList& args)
{
    if (args.size() != 1)
        return UsageError(QStringLiteral("dump needs exactly one file"));
    CTessellorDoc document;
    if (!LoadNet(document, args[0]))
        return 1;
    WriteOutput(CKNetJson::Dump(document));
    return FinishOutput();
}
