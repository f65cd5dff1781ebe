// The "convert" subcommand: reads a net in either layout and writes it in the current one.
#include "cli/Commands.h"
#include "document/CTessellorDoc.h"

int RunConvert(const QStringList& args)
{
    if (args.size() != 2)
        return UsageError(QStringLiteral("convert needs an input and an output file"));
    CTessellorDoc document;
    if (!LoadNet(document, args[0]))
        return 1;
    // No conversion question is installed here: asking for the conversion is the answer.
    if (!document.OnSaveDocument(args[1]))
        return FileError(args[1], document.LastError());
    return 0;
}
