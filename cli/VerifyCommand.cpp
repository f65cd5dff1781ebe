// The "verify" subcommand: answers the formulas of one examination of the Model Checking
// Contest, or queries in the text syntax, on a net, in the contest's output form.
//
//   verify MODEL --examination NAME [--formulas FILE | --query TEXT]... [--time-limit SECONDS]
//          [--max-memory MB] [--threads N] [--trace] [--json]
//
// MODEL is a net file (.tlr), a PNML file, or a contest instance folder (model.pnml, with the
// formulas of NAME in NAME.xml). Formula names are PNML ids for PNML nets, place and transition
// names otherwise. Each formula gets one line, CANNOT_COMPUTE when no engine was sure within the
// limits. The time limit bounds the whole run: should an engine overrun it, a watchdog prints
// what is known and ends the program.
#include "analysis/CKAnalysisNet.h"
#include "analysis/engines/CKVerifier.h"
#include "analysis/formula/CKFormulaNames.h"
#include "analysis/formula/CKFormulaText.h"
#include "analysis/formula/CKFormulaXml.h"
#include "cli/Commands.h"
#include "document/CTessellorDoc.h"
#include "interchange/CKPnmlImport.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

namespace {

// The longest time limit kept: a hundred days, as good as none.
constexpr double kLongestLimit = 100.0 * 24 * 3600;

// A run that overruns its time limit by this much (or by a tenth of it, when that is more) is
// ended by the watchdog.
constexpr double kGraceSeconds = 2.0;
// Applies when --time-limit is absent. With the watchdog's grace of a tenth, such a run is ended
// at 3960 seconds at the latest, counted from the watchdog's start.
constexpr double kDefaultSeconds = 3600.0;

// The arguments as parsed, before a folder is resolved: model is still the path as typed, and
// RunVerify may add a formula file later. An empty examination means a run of queries alone.
struct VerifyOptions {
    QString model;
    std::optional<CKVerifier::Examination> examination;
    QStringList formulaFiles;
    QStringList queries;
    double seconds = kDefaultSeconds;
    // Stays 0 unless --max-memory is given, and is handed to the verifier unchanged.
    uint64_t maxBytes = 0;
    int threads = 1;
    bool trace = false;
    bool json = false;
};

// Returns the text of the first problem, or an empty string when the arguments are fine; after a
// problem the options may be half filled. --formulas and --query add up over repeats, a second
// --examination is refused, and for the limits the last one wins. Rules that involve several
// options are checked after the loop, so the order of arguments does not matter.
QString ParseOptions(const QStringList& args, VerifyOptions& options)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Takes the next argument by moving i, so the loop does not read it again as an option or
        // as the model. It is taken whatever it looks like, even when it begins with two dashes.
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        // Gives nothing for a missing value, for text that is no number and for one out of range
        // alike, so each caller needs one message only.
        auto number = [&](double minimum, double maximum) -> std::optional<double> {
            bool ok = false;
            const auto text = value();
            const double v = text ? text->toDouble(&ok) : 0;
            // Written as a negated range test because every comparison with NaN is false: the text
            // "nan" is refused here, where testing for v < minimum or v > maximum would let it
            // through.
            if (!ok || !(v >= minimum && v <= maximum))
                return std::nullopt;
            return v;
        };
        if (arg == QLatin1String("--examination")) {
            const auto name = value();
            if (!name)
                return QStringLiteral("--examination needs a name");
            if (options.examination)
                return QStringLiteral("--examination is given more than once");
            options.examination = CKVerifier::ExaminationNamed(name->toStdString());
            if (!options.examination)
                return QStringLiteral("unknown examination \"%1\"").arg(*name);
        } else if (arg == QLatin1String("--formulas")) {
            const auto file = value();
            if (!file)
                return QStringLiteral("--formulas needs a file");
            options.formulaFiles << *file;
        } else if (arg == QLatin1String("--query")) {
            const auto text = value();
            if (!text)
                return QStringLiteral("--query needs a formula");
            options.queries << *text;
        } else if (arg == QLatin1String("--time-limit")) {
            const auto seconds = number(0.001, std::numeric_limits<double>::max());
            if (!seconds)
                return QStringLiteral("--time-limit needs a number of seconds above 0");
            options.seconds = std::min(*seconds, kLongestLimit);
        } else if (arg == QLatin1String("--max-memory")) {
            const auto megabytes = number(1, double(int64_t(1) << 40));
            if (!megabytes)
                return QStringLiteral("--max-memory needs a number of megabytes from 1 to 2^40");
            // A fraction is cut off before the shift, so 1.5 counts as 1 MB, which is 1048576
            // bytes. The upper bound of 2^40 megabytes becomes 2^60 bytes and still fits the
            // 64-bit type.
            options.maxBytes = uint64_t(*megabytes) << 20;
        } else if (arg == QLatin1String("--threads")) {
            const auto threads = number(1, 64);
            // Refuses fractions: 2.5 becomes 2 as an int, and 2.0 differs from 2.5. The range
            // check in number comes first, which keeps the conversion to int defined.
            if (!threads || *threads != double(int(*threads)))
                return QStringLiteral("--threads needs a number from 1 to 64");
            options.threads = int(*threads);
        } else if (arg == QLatin1String("--trace")) {
            options.trace = true;
        } else if (arg == QLatin1String("--json")) {
            options.json = true;
        } else if (arg.startsWith(QLatin1String("--")) || !options.model.isEmpty()) {
            return QStringLiteral("verify: unexpected argument \"%1\"").arg(arg);
        } else {
            options.model = arg;
        }
    }
    if (options.model.isEmpty())
        return QStringLiteral("verify needs a net, a PNML file or a contest instance folder");
    // Formula files alone are not enough: without --examination at least one --query must be
    // given. When both are present without an examination, the files are read as well.
    if (!options.examination && options.queries.isEmpty())
        return QStringLiteral("verify needs --examination or --query");
    if (options.examination && !CKVerifier::HasFormulas(*options.examination) &&
        !(options.formulaFiles.isEmpty() && options.queries.isEmpty()))
        return QStringLiteral("%1 takes no formulas").arg(QString::fromStdString(CKVerifier::NameOf(*options.examination)));
    return {};
}

// The net and the names its formulas use.
struct Model {
    // Declared first and so destroyed last: the net is built from this document's objects and
    // keeps pointers to them.
    CTessellorDoc document;
    CKAnalysisNet net;
    CKFormulaNames names;
};

bool IsPnml(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("pnml"), Qt::CaseInsensitive) == 0;
}

// Loads the net; on failure prints the one-line error and returns false.
bool LoadModel(const QString& path, Model& model)
{
    if (IsPnml(path)) {
        // Filled by the importer, keyed by the address of each created object. The lookups below
        // work because the built net points to those same objects.
        QHash<const CKNetMember*, QString> ids;
        CKPnmlImport::Options options;
        options.layOut = false;
        options.ids = &ids;
        QStringList warnings;
        QString error;
        if (!CKPnmlImport::FromFile(path, model.document, warnings, error, options)) {
            FileError(path, error);
            return false;
        }
        QString error2;
        if (!model.net.Build(model.document.GetObjectList(), &error2)) {
            FileError(path, error2);
            return false;
        }
        // The contest's formulas name nodes by their PNML ids.
        QStringList places, transitions;
        // Both lists follow the net's own order, so position t in the names is transition t of the
        // net; traces rely on this when they turn indices into names. An object without an id
        // falls back to its name.
        for (const CKPosition* place : model.net.m_placeObjects)
            places << ids.value(place, place->m_name);
        for (const CKTransition* transition : model.net.m_transitionObjects)
            transitions << ids.value(transition, transition->m_name);
        model.names = CKFormulaNames(places, transitions);
        return true;
    }
    // LoadNet has already printed its error line, so nothing is added here.
    if (!LoadNet(model.document, path))
        return false;
    QString error;
    if (!model.net.Build(model.document.GetObjectList(), &error)) {
        FileError(path, error);
        return false;
    }
    model.names = CKFormulaNames::FromNet(model.net);
    return true;
}

// The answers of the run, filled in as they come and printed once, by the run or by the
// watchdog, whichever is first.
class Report {
public:
    // Keeps references to the options and the model, so both must outlive the report; RunVerify
    // declares them before it.
    Report(const VerifyOptions& options, const Model& model, QString examination)
        : m_options(options), m_model(model), m_examination(std::move(examination))
    {
    }

    // Must run before any answer arrives and before the watchdog starts. It makes one default
    // verdict for each id, and Set drops an index outside that list, so an earlier answer would be
    // lost and an early printout would be empty.
    void SetIds(QStringList ids)
    {
        std::lock_guard lock(m_mutex);
        m_ids = std::move(ids);
        m_verdicts.assign(size_t(m_ids.size()), CKVerdict());
    }
    // Locks because the watchdog's thread may print at any moment. A later verdict for the same
    // index replaces the earlier one.
    void Set(int i, const CKVerdict& verdict)
    {
        std::lock_guard lock(m_mutex);
        if (i >= 0 && i < int(m_verdicts.size()))
            m_verdicts[size_t(i)] = verdict;
    }
    void SetStateSpace(const CKVerifier::StateSpace& space)
    {
        std::lock_guard lock(m_mutex);
        m_space = space;
    }
    // Prints the answers once; later calls print nothing.
    void Print()
    {
        // Held until the text is flushed, so no verdict can change halfway through the printout.
        std::lock_guard lock(m_mutex);
        if (m_printed)
            return;
        m_printed = true;
        if (m_stateSpace)
            PrintStateSpace();
        else if (m_options.json)
            PrintJson();
        else
            PrintLines();
        FlushOutput();
    }
    // Takes no lock, so it has to be called before the watchdog's thread exists.
    void ForStateSpace() { m_stateSpace = true; }

private:
    QStringList Techniques(const std::vector<std::string>& words) const
    {
        QStringList list;
        for (const std::string& word : words)
            list << QString::fromStdString(word);
        return list;
    }
    QString Answer(const CKVerdict& verdict) const
    {
        switch (verdict.value) {
        case CKVerdict::Value::True: return QStringLiteral("TRUE");
        case CKVerdict::Value::False: return QStringLiteral("FALSE");
        case CKVerdict::Value::Number: return QString::number(verdict.number);
        case CKVerdict::Value::Unknown: break;
        }
        return QStringLiteral("CANNOT_COMPUTE");
    }
    QStringList TraceNames(const CKVerdict& verdict) const
    {
        QStringList names;
        for (int t : verdict.trace)
            names << m_model.names.TransitionName(t);
        return names;
    }

    void PrintLines() const
    {
        QByteArray out;
        for (size_t i = 0; i < m_verdicts.size(); ++i) {
            const CKVerdict& verdict = m_verdicts[i];
            // Both values go into one arg call, so a percent sign with a digit inside an id is not
            // taken for a placeholder.
            QString line = QStringLiteral("FORMULA %1 %2").arg(m_ids[qsizetype(i)], Answer(verdict));
            if (verdict.Known())
                line += QStringLiteral(" TECHNIQUES ") + Techniques(verdict.techniques).join(QLatin1Char(' '));
            out += line.toUtf8() + '\n';
            if (m_options.trace && verdict.Known() && verdict.hasTrace) {
                QStringList names = TraceNames(verdict);
                // A negative loopStart means no loop. Otherwise the marker goes before the step at
                // that index: with steps a, b, c and loopStart 1 the line reads a LOOP b c. A
                // loopStart equal to the number of steps puts it at the end, and the range test
                // keeps insert within the list.
                if (verdict.loopStart >= 0 && verdict.loopStart <= names.size())
                    names.insert(verdict.loopStart, QStringLiteral("LOOP"));
                // Trimmed because an empty trace would leave a space after the id.
                out += QStringLiteral("TRACE %1 %2").arg(m_ids[qsizetype(i)], names.join(QLatin1Char(' '))).trimmed().toUtf8() + '\n';
            }
        }
        WriteOutput(out);
    }

    // Counts are written as JSON numbers, while truth values and CANNOT_COMPUTE are strings. The
    // loop is given as an index into the trace, which here holds transition names only, without
    // the LOOP marker of the text form.
    void PrintJson() const
    {
        QJsonArray answers;
        for (size_t i = 0; i < m_verdicts.size(); ++i) {
            const CKVerdict& verdict = m_verdicts[i];
            QJsonObject answer{{QStringLiteral("id"), m_ids[qsizetype(i)]}};
            if (verdict.value == CKVerdict::Value::Number)
                answer.insert(QStringLiteral("answer"), qint64(verdict.number));
            else
                answer.insert(QStringLiteral("answer"), Answer(verdict));
            answer.insert(QStringLiteral("techniques"), QJsonArray::fromStringList(Techniques(verdict.techniques)));
            if (m_options.trace && verdict.Known() && verdict.hasTrace) {
                answer.insert(QStringLiteral("trace"), QJsonArray::fromStringList(TraceNames(verdict)));
                if (verdict.loopStart >= 0)
                    answer.insert(QStringLiteral("loopStart"), verdict.loopStart);
            }
            answers.append(answer);
        }
        const QJsonObject root{{QStringLiteral("examination"), m_examination},
                               {QStringLiteral("answers"), answers}};
        WriteOutput(QJsonDocument(root).toJson());
    }

    // The four figures are known together or not at all: a single flag decides whether all of them
    // are printed or each one reads CANNOT_COMPUTE.
    void PrintStateSpace() const
    {
        const std::pair<const char*, uint64_t> items[] = {
            {"STATES", m_space.states},
            {"TRANSITIONS", m_space.transitions},
            {"MAX_TOKEN_IN_PLACE", uint64_t(m_space.maxTokensInPlace)},
            {"MAX_TOKEN_PER_MARKING", uint64_t(m_space.maxTokensPerMarking)},
        };
        const QString techniques = Techniques(m_space.techniques).join(QLatin1Char(' '));
        if (m_options.json) {
            QJsonObject root{{QStringLiteral("examination"), m_examination}};
            for (const auto& [name, value] : items)
                root.insert(QLatin1String(name), m_space.known ? QJsonValue(qint64(value)) : QJsonValue(QStringLiteral("CANNOT_COMPUTE")));
            root.insert(QStringLiteral("techniques"), QJsonArray::fromStringList(Techniques(m_space.techniques)));
            WriteOutput(QJsonDocument(root).toJson());
            return;
        }
        QByteArray out;
        for (const auto& [name, value] : items) {
            const QString answer = m_space.known ? QStringLiteral("%1 TECHNIQUES %2").arg(value).arg(techniques)
                                                 : QStringLiteral("CANNOT_COMPUTE");
            out += QStringLiteral("STATE_SPACE %1 %2").arg(QLatin1String(name), answer).toUtf8() + '\n';
        }
        WriteOutput(out);
    }

    const VerifyOptions& m_options;
    const Model& m_model;
    QString m_examination;
    // Guards the ids, verdicts, state space and printed flag, which the run and the watchdog's
    // thread share.
    std::mutex m_mutex;
    QStringList m_ids;
    std::vector<CKVerdict> m_verdicts;
    CKVerifier::StateSpace m_space;
    bool m_stateSpace = false;
    bool m_printed = false;
};

// Ends the program with what is known should the run overrun its limit.
class Watchdog {
public:
    // The thread starts inside the initializer list and uses the mutex, the condition and the flag
    // at once, so m_thread must stay the last member declared.
    Watchdog(double seconds, Report& report)
        : m_thread([this, seconds, &report] {
              // A limit of 5 seconds gets 2 more and ends at 7; a limit of 100 gets 10 and ends at
              // 110. The two rules meet at 20 seconds.
              const double grace = std::max(kGraceSeconds, seconds / 10);
              std::unique_lock lock(m_mutex);
              const auto deadline = std::chrono::steady_clock::now() +
                                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(std::min(seconds + grace, 1e8)));
              // The predicate covers a spurious wake-up and also a run that finished before this
              // wait began; in both cases the flag decides, not the notification.
              if (m_wake.wait_until(lock, deadline, [this] { return m_done; }))
                  return;
              report.Print();
              // Leaves without running destructors or exit handlers, since the engines may still
              // be at work on the net. The mutex is still held, so a run finishing at this moment
              // waits in the destructor until the process ends.
              std::_Exit(FinishOutput());
          })
    {
    }
    // The inner block releases the mutex before the join; the thread needs it to leave its wait,
    // and joining while holding it would hang.
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace

// Returns 2 for bad arguments or a query that does not parse, 1 for a file or output that fails,
// and 0 otherwise, also when answers are CANNOT_COMPUTE.
int RunVerify(const QStringList& args)
{
    VerifyOptions options;
    if (const QString problem = ParseOptions(args, options); !problem.isEmpty())
        return UsageError(problem);

    QString netPath = options.model;
    const bool folder = QFileInfo(options.model).isDir();
    if (folder)
        netPath = QDir(options.model).filePath(QStringLiteral("model.pnml"));
    // The folder's own formulas are a default only: one --formulas or --query on the command line
    // replaces them.
    if (folder && options.examination && CKVerifier::HasFormulas(*options.examination) && options.formulaFiles.isEmpty() &&
        options.queries.isEmpty())
        options.formulaFiles << QDir(options.model).filePath(QString::fromStdString(CKVerifier::NameOf(*options.examination)) +
                                                             QStringLiteral(".xml"));

    if (options.examination && CKVerifier::HasFormulas(*options.examination) && options.formulaFiles.isEmpty() &&
        options.queries.isEmpty())
        return UsageError(QStringLiteral("%1 needs --formulas FILE, --query TEXT or a contest instance folder")
                              .arg(QString::fromStdString(CKVerifier::NameOf(*options.examination))));

    Model model;
    if (!LoadModel(netPath, model))
        return 1;

    // The formulas can be parsed only now, as their names are resolved against the loaded net. The
    // order built here is the order of the ids, the verdicts and the printed lines.
    std::vector<CKProperty> properties;
    for (const QString& file : options.formulaFiles) {
        std::vector<CKProperty> read;
        QString error;
        if (!CKFormulaXml::ReadFile(file, model.names, read, &error))
            return FileError(file, error);
        for (CKProperty& property : read)
            properties.push_back(std::move(property));
    }
    // Queries follow the file's formulas, named query-1, query-2, ... in the order given.
    for (qsizetype q = 0; q < options.queries.size(); ++q) {
        QString error;
        std::optional<CKFormula> formula = CKFormulaText::Parse(options.queries[q], model.names, &error);
        if (!formula) {
            std::fputs(QStringLiteral("tessellor-cli: query %1: %2\n").arg(q + 1).arg(error).toUtf8().constData(), stderr);
            return 2;
        }
        properties.push_back({QStringLiteral("query-%1").arg(q + 1).toStdString(), std::move(*formula)});
    }

    const QString examination = options.examination ? QString::fromStdString(CKVerifier::NameOf(*options.examination))
                                                    : QStringLiteral("Query");
    CKVerifier::Options run;
    run.seconds = options.seconds;
    run.maxBytes = options.maxBytes;
    run.threads = options.threads;
    Report report(options, model, examination);
    // Stores verdicts while the check is still running, so that the watchdog has something to
    // print if the check never returns.
    run.answered = [&report](int i, const CKVerdict& verdict) { report.Set(i, verdict); };

    const bool oneAnswer = options.examination && !CKVerifier::HasFormulas(*options.examination);
    if (oneAnswer && *options.examination == CKVerifier::Examination::StateSpace) {
        report.ForStateSpace();
        // Lives only to the end of this block, as in the other branches, so its thread has been
        // joined before the final Print below.
        Watchdog watchdog(options.seconds, report);
        report.SetStateSpace(CKVerifier::CountStates(model.net, run));
    } else if (oneAnswer) {
        report.SetIds({examination});
        Watchdog watchdog(options.seconds, report);
        report.Set(0, CKVerifier::CheckNet(model.net, *options.examination, run));
    } else {
        QStringList ids;
        for (const CKProperty& property : properties)
            ids << QString::fromStdString(property.id);
        report.SetIds(ids);
        Watchdog watchdog(options.seconds, report);
        const std::vector<CKVerdict> verdicts = CKVerifier::CheckProperties(model.net, properties, run);
        // The returned list is taken as final and overwrites whatever the callback stored under
        // the same index.
        for (size_t i = 0; i < verdicts.size(); ++i)
            report.Set(int(i), verdicts[i]);
    }
    report.Print();
    return FinishOutput();
}
