// The "simulate" subcommand: plays the token game on a net on the calling thread and writes the
// reports the engine builds to standard output.
//
//   simulate FILE [--steps N] [--seed S] [--fast] [--step-limit N] [--time-limit MS] [--save OUT]
#include "cli/Commands.h"
#include "document/CTessellorDoc.h"

#include <optional>

namespace {

struct SimulateOptions {
    QString file;
    std::optional<int> steps;
    std::optional<quint64> seed;
    bool fast = false;
    std::optional<int> stepLimit;
    std::optional<int> timeLimit;
    QString save;
};

void Write(const QString& text)
{
    WriteOutput(text.toUtf8());
}

// Parses the arguments; returns an error message, empty when they are fine.
QString ParseOptions(const QStringList& args, SimulateOptions& options)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        auto value = [&](QString& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        auto number = [&](std::optional<int>& out, bool allowNegative) {
            QString text;
            bool ok = false;
            const int n = value(text) ? text.toInt(&ok) : 0;
            if (!ok || (!allowNegative && n < 0))
                return false;
            out = n;
            return true;
        };
        if (arg == QLatin1String("--fast")) {
            options.fast = true;
        } else if (arg == QLatin1String("--steps")) {
            if (!number(options.steps, false))
                return QStringLiteral("--steps needs a number of steps");
        } else if (arg == QLatin1String("--step-limit")) {
            if (!number(options.stepLimit, true))
                return QStringLiteral("--step-limit needs a number");
        } else if (arg == QLatin1String("--time-limit")) {
            if (!number(options.timeLimit, true))
                return QStringLiteral("--time-limit needs a number of milliseconds");
        } else if (arg == QLatin1String("--seed")) {
            QString text;
            bool ok = false;
            const quint64 seed = value(text) ? text.toULongLong(&ok) : 0;
            const qint64 signedSeed = ok ? 0 : text.toLongLong(&ok);
            if (!ok)
                return QStringLiteral("--seed needs a number");
            options.seed = seed ? seed : static_cast<quint64>(signedSeed);
        } else if (arg == QLatin1String("--save")) {
            if (!value(options.save))
                return QStringLiteral("--save needs a file name");
        } else if (arg.startsWith(QLatin1String("--")) || !options.file.isEmpty()) {
            return QStringLiteral("simulate: unexpected argument \"%1\"").arg(arg);
        } else {
            options.file = arg;
        }
    }
    if (options.file.isEmpty())
        return QStringLiteral("simulate needs a net file");
    return {};
}

} // namespace

int RunSimulate(const QStringList& args)
{
    SimulateOptions options;
    const QString error = ParseOptions(args, options);
    if (!error.isEmpty())
        return UsageError(error);

    CTessellorDoc document;
    if (!LoadNet(document, options.file))
        return 1;
    CKSimulation& simulation = document.Simulation();
    if (options.seed)
        simulation.Seed(*options.seed);
    if (options.stepLimit)
        simulation.SetStepLimit(*options.stepLimit);
    if (options.timeLimit)
        simulation.SetTimeLimit(*options.timeLimit);

    simulation.Start();
    if (!simulation.IsRunning()) {
        // A net the token game refuses (an arc weight below 1) gives its one error line.
        return FileError(options.file, simulation.GetErrorLines().trimmed());
    }
    Write(simulation.GetLog());
    bool done = false;
    for (int step = 0; !done && (!options.steps || step < *options.steps); ++step) {
        simulation.Step(options.fast, done);
        Write(options.fast ? simulation.GetErrorLines() : simulation.GetLog());
    }
    Write(simulation.StatusText() + QStringLiteral("\r\n"));
    simulation.Stop();

    // The run is saved even when its reports could not be written; either failure gives status 1
    // and one line, the save's first.
    if (!options.save.isEmpty() && !document.OnSaveDocument(options.save))
        return FileError(options.save, document.LastError());
    return FinishOutput();
}
