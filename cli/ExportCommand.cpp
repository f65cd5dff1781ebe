// The "export" subcommand: writes a net file as a PNML place/transition net.
#include "cli/Commands.h"
#include "document/CTessellorDoc.h"
#include "interchange/CKPnmlExport.h"
#include "platform/CSafeFileWriter.h"

#include <cstdio>

int RunExport(const QStringList& args)
{
    if (args.size() != 2)
        return UsageError(QStringLiteral("export needs a net file and a PNML output file"));
    CTessellorDoc document;
    if (!LoadNet(document, args[0]))
        return 1;
    QStringList warnings;
    const QByteArray bytes = CKPnmlExport::ToBytes(document, &warnings);
    for (const QString& warning : warnings)
        std::fprintf(stderr, "tessellor-cli: %s: %s\n", args[0].toLocal8Bit().constData(), warning.toLocal8Bit().constData());
    // The checked writer replaces the target only when every byte reached the disk.
    CSafeFileWriter writer(args[1]);
    if (!writer.Write(bytes))
        return FileError(args[1], writer.ErrorString());
    return 0;
}
