// The "import" subcommand: reads a PNML place/transition net and writes it as a net file.
#include "cli/Commands.h"
#include "document/CTessellorDoc.h"
#include "interchange/CKPnmlImport.h"

#include <cstdio>

int RunImport(const QStringList& args)
{
    if (args.size() != 2)
        return UsageError(QStringLiteral("import needs a PNML input and an output file"));
    CTessellorDoc document;
    QStringList warnings;
    QString error;
    QString netName;
    CKPnmlImport::Options options;
    options.netName = &netName;
    if (!CKPnmlImport::FromFile(args[0], document, warnings, error, options))
        return FileError(args[0], error);
    // The window titles an imported net with its name; a net file has no place for one.
    if (!netName.isEmpty())
        warnings.prepend(QStringLiteral("ignored the net's name (a net file keeps none)"));
    for (const QString& warning : warnings)
        std::fprintf(stderr, "tessellor-cli: %s: %s\n", args[0].toLocal8Bit().constData(),
                     QString(warning).replace(QLatin1Char('\n'), QLatin1Char(' ')).toLocal8Bit().constData());
    // The document's save replaces the target only with a complete file.
    if (!document.OnSaveDocument(args[1]))
        return FileError(args[1], document.LastError());
    return 0;
}
