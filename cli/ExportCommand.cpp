// The "export" subcommand: writes a net file as a PNML place/transition net.
#include "cli/Commands.h"
#include "document/CTessellorDoc.h"
#include "interchange/CKPnmlExport.h"

#include <QSaveFile>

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
    // Written to a temporary file that replaces the target only when complete.
    QSaveFile file(args[1]);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return FileError(args[1], reason);
    }
    return 0;
}
