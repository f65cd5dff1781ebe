// The "stats" subcommand: many independent runs of the token game on a net, summarised per place
// and transition as one JSON object, or written one row per run as CSV.
//
//   stats FILE --runs N --steps K [--time-limit MS] [--seed S] [--threads T] [--csv]
#include "cli/Commands.h"
#include "document/CTessellorDoc.h"
#include "platform/CsvField.h"
#include "simulation/CKReplications.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// The required and optional numbers stay empty until their option is parsed, so an omitted option
// can be told from a given zero. They are held in 64 bits so the range check happens before any
// narrowing.
struct StatsOptions {
    QString file;
    std::optional<qint64> runs;
    std::optional<qint64> steps;
    std::optional<qint64> timeLimit;
    std::optional<qint64> seed;
    int threads = 0;
    bool csv = false;
};

// Returns the message for the first bad argument, or an empty string when the options are usable.
// Options and the file may come in any order, and a repeated option keeps its last value: "--runs
// 5 --runs 10" leaves 10.
QString ParseOptions(const QStringList& args, StatsOptions& options)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // A whole decimal number from minimum to maximum, or nothing.
        auto number = [&](qint64 minimum, qint64 maximum) -> std::optional<qint64> {
            bool ok = false;
            // Stepping i here consumes the value, so the loop doesn't take it for the file name.
            // With nothing after the option, ok stays false and the result is empty; "--runs
            // --csv" also fails, because "--csv" is read as the number.
            const qint64 value = i + 1 < args.size() ? args[++i].toLongLong(&ok) : 0;
            if (!ok || value < minimum || value > maximum)
                return std::nullopt;
            return value;
        };
        if (arg == QLatin1String("--runs")) {
            if (!(options.runs = number(1, std::numeric_limits<int>::max())))
                return QStringLiteral("--runs needs a positive number of runs");
        } else if (arg == QLatin1String("--steps")) {
            if (!(options.steps = number(1, std::numeric_limits<qint64>::max())))
                return QStringLiteral("--steps needs a positive number of steps");
        } else if (arg == QLatin1String("--time-limit")) {
            // The test is whether a value is present, not whether it is nonzero, so a limit of 0
            // is accepted here, while runs and steps start at 1.
            if (!(options.timeLimit = number(0, std::numeric_limits<qint64>::max())))
                return QStringLiteral("--time-limit needs a number of milliseconds");
        } else if (arg == QLatin1String("--seed")) {
            if (!(options.seed = number(0, std::numeric_limits<qint64>::max())))
                return QStringLiteral("--seed needs a number from 0 to 9223372036854775807");
        } else if (arg == QLatin1String("--threads")) {
            // Since 0 is refused, a thread count of 0 in the options can only mean that --threads
            // was not given.
            const std::optional<qint64> threads = number(1, 256);
            if (!threads)
                return QStringLiteral("--threads needs a number from 1 to 256");
            options.threads = int(*threads);
        } else if (arg == QLatin1String("--csv")) {
            options.csv = true;
        } else if (arg.startsWith(QLatin1String("--")) || !options.file.isEmpty()) {
            return QStringLiteral("stats: unexpected argument \"%1\"").arg(arg);
        } else {
            options.file = arg;
        }
    }
    if (options.file.isEmpty())
        return QStringLiteral("stats needs a net file");
    if (!options.runs)
        return QStringLiteral("stats needs --runs");
    if (!options.steps)
        return QStringLiteral("stats needs --steps");
    return {};
}

// Reports a short write to the caller at once, where WriteOutput stores the cause for
// FinishOutput. True may only mean the bytes reached the buffer, so RunStats still has to flush.
bool Write(const QByteArray& bytes)
{
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size());
}

// A value that is undefined (too few runs for an interval, no time for a throughput) is null.
QJsonValue Number(double value)
{
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue(QJsonValue::Null);
}

// Gives a two-element array in every case; an undefined bound becomes null in its own position, so
// readers can rely on the shape.
QJsonArray Interval(const CKSampleStatistics& statistics)
{
    const auto [low, high] = statistics.Ci95();
    return QJsonArray{Number(low), Number(high)};
}

// Needs options that passed ParseOptions, because steps is dereferenced unchecked. The seed is a
// separate argument since options.seed is empty when the clock supplied it.
QJsonObject ToJson(const CKReplications::Result& result, const StatsOptions& options, qint64 seed)
{
    // QJsonObject keeps its keys sorted, so the order of these assignments does not set the order
    // in the printed text.
    QJsonObject json;
    json[QStringLiteral("runs")] = result.runs;
    json[QStringLiteral("completed")] = result.completed;
    json[QStringLiteral("steps")] = *options.steps;
    json[QStringLiteral("seed")] = seed;
    json[QStringLiteral("timeLimit")] = options.timeLimit ? QJsonValue(*options.timeLimit) : QJsonValue();
    json[QStringLiteral("stepsMean")] = Number(result.steps.Mean());
    json[QStringLiteral("timeMean")] = Number(result.time.Mean());
    json[QStringLiteral("timeCi95")] = Interval(result.time);

    QJsonArray places;
    for (const CKReplications::PlaceSummary& place : result.places) {
        QJsonObject item;
        item[QStringLiteral("name")] = place.name;
        item[QStringLiteral("finalMean")] = Number(place.finalTokens.Mean());
        item[QStringLiteral("finalCi95")] = Interval(place.finalTokens);
        item[QStringLiteral("finalStdDev")] = Number(place.finalTokens.StdDev());
        item[QStringLiteral("finalMin")] = Number(place.finalTokens.Min());
        item[QStringLiteral("finalMax")] = Number(place.finalTokens.Max());
        // A mean across runs of each run's own mean: runs that average 2 and 4 tokens give 3. The
        // final figures above use only the count at the end of each run.
        item[QStringLiteral("meanTokensMean")] = Number(place.meanTokens.Mean());
        item[QStringLiteral("meanTokensCi95")] = Interval(place.meanTokens);
        item[QStringLiteral("meanTokensStdDev")] = Number(place.meanTokens.StdDev());
        item[QStringLiteral("tokensMin")] = Number(place.minTokens.Min());
        item[QStringLiteral("tokensMax")] = Number(place.maxTokens.Max());
        places.append(item);
    }
    json[QStringLiteral("places")] = places;

    QJsonArray transitions;
    for (const CKReplications::TransitionSummary& transition : result.transitions) {
        QJsonObject item;
        item[QStringLiteral("name")] = transition.name;
        item[QStringLiteral("firingsMean")] = Number(transition.firings.Mean());
        item[QStringLiteral("firingsCi95")] = Interval(transition.firings);
        item[QStringLiteral("firingsStdDev")] = Number(transition.firings.StdDev());
        item[QStringLiteral("firingsMin")] = Number(transition.firings.Min());
        item[QStringLiteral("firingsMax")] = Number(transition.firings.Max());
        item[QStringLiteral("throughputMean")] = Number(transition.throughput.Mean());
        item[QStringLiteral("throughputCi95")] = Interval(transition.throughput);
        transitions.append(item);
    }
    json[QStringLiteral("transitions")] = transitions;
    return json;
}


} // namespace

int RunStats(const QStringList& args)
{
    StatsOptions options;
    // Arguments are checked before the file is opened, so a usage mistake returns status 2 and a
    // net that can't be loaded returns 1.
    const QString error = ParseOptions(args, options);
    if (!error.isEmpty())
        return UsageError(error);

    CTessellorDoc document;
    if (!LoadNet(document, options.file))
        return 1;
    CKReplications replications;
    QString refusal;
    // Must come before the header is written: a refused net then leaves standard output empty, and
    // the column names are read from the prepared object.
    if (!replications.Prepare(document.GetObjectList(), &refusal))
        return FileError(options.file, refusal.trimmed());

    // Without a seed the clock gives one; it is printed, so the same runs can be made again.
    const qint64 seed = options.seed ? *options.seed : QDateTime::currentMSecsSinceEpoch();
    CKReplications::Settings settings;
    // The parser capped runs at the largest int, so this cast loses nothing.
    settings.runs = int(*options.runs);
    settings.steps = *options.steps;
    if (options.timeLimit)
        settings.timeLimit = *options.timeLimit;
    settings.sampleTime = document.Simulation().Settings().sampleTime;
    settings.seed = quint64(seed);
    settings.threads = options.threads;

    bool written = true;
    CKReplications::RunCallback onRun;
    if (options.csv) {
        // Columns must keep the order of the row callback: four fixed ones, then places, then
        // transitions. Two places and one transition make seven columns.
        QStringList header{QStringLiteral("run"), QStringLiteral("seed"), QStringLiteral("steps"), QStringLiteral("time")};
        for (const QString& name : replications.PlaceNames())
            header << CsvField(name);
        for (const QString& name : replications.TransitionNames())
            header << CsvField(name);
        written = Write((header.join(QLatin1Char(',')) + QLatin1Char('\n')).toUtf8());
        // Rows go out as the runs are taken in, so a long replication shows its progress.
        onRun = [&](int run, const CKRunMeasures::Values& values) {
            // The sum is unsigned so the largest accepted seed can't overflow: 9223372036854775807
            // with run 1 prints 9223372036854775808. With seed 100, run 3 shows 103.
            QByteArray row = QByteArray::number(run) + ',' + QByteArray::number(quint64(seed) + quint64(run)) + ',' +
                             QByteArray::number(values.steps) + ',' + QByteArray::number(values.time);
            for (int tokens : values.finalTokens)
                row += ',' + QByteArray::number(tokens);
            for (int64_t firings : values.firings)
                row += ',' + QByteArray::number(firings);
            row += '\n';
            // After one failed write no further row is attempted, and the callback returns false
            // from then on.
            written = written && Write(row);
            return written;
        };
    }
    // If the header could not be written, the runs are skipped altogether. In CSV mode the summary
    // goes unused, as the rows are already out.
    const CKReplications::Result result = written ? replications.Run(settings, onRun) : CKReplications::Result{};
    if (written && !options.csv)
        written = Write(QJsonDocument(ToJson(result, options, seed)).toJson(QJsonDocument::Indented));
    // A full disk behind a redirection shows only here; it must not pass for success.
    if (!written || std::fflush(stdout) != 0)
        return FileError(QStringLiteral("standard output"), qt_error_string(errno));
    return 0;
}
