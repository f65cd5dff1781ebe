// The "analyse" subcommand: explores every reachable marking of a net, checks boundedness and
// computes the invariants, and prints the answers as one JSON object on standard output.
//
//   analyse FILE [--from initial|current] [--max-states N] [--max-memory MB] [--threads N]
//
// The search starts from the places' initial tokens, as the token game after a Reset and the
// "stats" command do, or with `--from current` from the tokens the file holds now (a net saved
// in the middle of a run). The JSON says which in "from".
// A limit on states or memory ends the search early; the answers are then those the explored
// part proves, with "complete" false.
#include "analysis/CKAnalysis.h"
#include "cli/Commands.h"
#include "document/CTessellorDoc.h"

#include <QJsonDocument>

int RunAnalyse(const QStringList& args)
{
    QString file;
    CKAnalysis::Options options;
    CKAnalysisNet::Marking from = CKAnalysisNet::Marking::Initial;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        auto number = [&](qint64 minimum, qint64& out) {
            bool ok = false;
            out = i + 1 < args.size() ? args[++i].toLongLong(&ok) : 0;
            return ok && out >= minimum;
        };
        qint64 value = 0;
        if (arg == QLatin1String("--from")) {
            const QString which = i + 1 < args.size() ? args[++i] : QString();
            if (which == QLatin1String("initial"))
                from = CKAnalysisNet::Marking::Initial;
            else if (which == QLatin1String("current"))
                from = CKAnalysisNet::Marking::Current;
            else
                return UsageError(QStringLiteral("--from needs \"initial\" or \"current\""));
        } else if (arg == QLatin1String("--max-states")) {
            if (!number(1, value))
                return UsageError(QStringLiteral("--max-states needs a positive number"));
            options.stateSpace.maxStates = quint64(value);
        } else if (arg == QLatin1String("--max-memory")) {
            if (!number(1, value) || value > (qint64(1) << 40))
                return UsageError(QStringLiteral("--max-memory needs a number of megabytes from 1 to 2^40"));
            options.stateSpace.maxMemory = quint64(value) << 20;
        } else if (arg == QLatin1String("--threads")) {
            if (!number(1, value) || value > 64)
                return UsageError(QStringLiteral("--threads needs a number from 1 to 64"));
            options.stateSpace.threads = int(value);
        } else if (arg.startsWith(QLatin1String("--")) || !file.isEmpty()) {
            return UsageError(QStringLiteral("analyse: unexpected argument \"%1\"").arg(arg));
        } else {
            file = arg;
        }
    }
    if (file.isEmpty())
        return UsageError(QStringLiteral("analyse needs a net file"));

    CTessellorDoc document;
    if (!LoadNet(document, file))
        return 1;
    CKAnalysisNet net;
    QString error;
    if (!net.Build(document.GetObjectList(), &error, from))
        return FileError(file, error);

    const CKAnalysis::Result result = CKAnalysis::Run(net, options);
    CKAnalysis::WriteJson(net, result, [](const QByteArray& text) { WriteOutput(text); });
    return FinishOutput();
}
