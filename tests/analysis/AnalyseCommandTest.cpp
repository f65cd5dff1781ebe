// tessellor-cli analyse run as a program: its JSON answer, and usage and file errors.
#include "AnalysisTestNet.h"
#include "support/CliRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <climits>

// Saves small nets to a temporary directory, runs the analyse command on them as a separate
// process and checks its exit status, standard output and error output. An answer, even an
// incomplete one, comes with status 0 and a JSON object; bad arguments give status 2 and the usage
// text, an unusable file status 1 and a single line. Tests share no state: each builds its own
// net, and the QTemporaryDir deletes the saved files when it goes out of scope.
TEST(AnalyseCommand, PrintsEveryAnswerAsOneJsonObject)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cycle.tlr"));
    AnalysisTestNet n;
    auto* p1 = n.Place("P1", 2, 2);
    auto* p2 = n.Place("P2", 0, 2);
    n.Fire("T1", {p1}, {p2});
    n.Fire("T2", {p2}, {p1});
    ASSERT_TRUE(n.m_doc.OnSaveDocument(path));

    // The limit of 100 lies well above the three reachable markings, so it must not make the
    // answer incomplete.
    const CliRun run = RunCli({QStringLiteral("analyse"), path, QStringLiteral("--max-states"),
                               QStringLiteral("100"), QStringLiteral("--threads"), QStringLiteral("2")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty());
    QJsonParseError error;
    const QJsonObject json = QJsonDocument::fromJson(run.out, &error).object();
    // A parse failure would leave an empty object, so stop here rather than report every key as
    // missing. The parser also rejects text after the object, which proves there is just one.
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    // Only the presence of these keys is checked, so a null answer passes here; the values that
    // matter follow below.
    const char* keys[] = {"states", "edges", "complete", "deadlock", "deadlockTrace", "bounded", "oneSafe",
                          "maxTokensInPlace", "maxTokensPerMarking", "quasiLive", "live", "reversible",
                          "pInvariants", "tInvariants", "invariantsComplete", "timingIgnored"};
    for (const char* key : keys)
        EXPECT_TRUE(json.contains(QLatin1String(key))) << key;
    // Markings (P1, P2): 20, 11, 02.
    EXPECT_EQ(json["states"].toInt(), 3);
    // T1 leads from 20 to 11 and from 11 to 02, and T2 leads back along both steps: four edges.
    EXPECT_EQ(json["edges"].toInt(), 4);
    EXPECT_EQ(json["complete"], true);
    EXPECT_EQ(json["deadlock"], false);
    EXPECT_EQ(json["live"], true);
    EXPECT_EQ(json["reversible"], true);
    EXPECT_EQ(json["oneSafe"], false);
    EXPECT_EQ(json["maxTokensInPlace"],
              QJsonArray({QJsonObject{{"name", "P1"}, {"tokens", 2}}, QJsonObject{{"name", "P2"}, {"tokens", 2}}}));
    // The one place invariant is P1 + P2, which stays 2; the one transition invariant is T1 and T2
    // firing once each, which restores the marking.
    EXPECT_EQ(json["pInvariants"].toArray().size(), 1);
    EXPECT_EQ(json["tInvariants"].toArray().size(), 1);
    EXPECT_EQ(json["from"], "initial");
}

// A net saved in the middle of a run: analyse starts from its initial marking unless told to
// start from the tokens it holds now.
TEST(AnalyseCommand, StartsFromTheInitialMarkingOrTheCurrentOneWhenAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chain.tlr"));
    const QString after = dir.filePath(QStringLiteral("after1.tlr"));
    AnalysisTestNet n;
    auto* p1 = n.Place("P1", 1);
    auto* p2 = n.Place("P2", 0);
    n.Fire("T1", {p1}, {p2});
    n.Fire("T2", {p2}, {n.Place("P3", 0)});
    ASSERT_TRUE(n.m_doc.OnSaveDocument(path));
    // The single step can only fire T1, so the saved file holds its token on P2 while its initial
    // marking still has it on P1.
    const CliRun step = RunCli({QStringLiteral("simulate"), path, QStringLiteral("--steps"), QStringLiteral("1"),
                                QStringLiteral("--save"), after});
    ASSERT_EQ(step.status, 0) << step.err.toStdString();

    struct Case {
        QStringList options;
        const char* from;
        int states;
        QJsonArray dead;
    };
    // From the initial marking the token passes P1, P2 and P3, three states, and both transitions
    // fire. From the current one only P2 and P3 remain, and T1 is dead because nothing puts a
    // token back on P1.
    const Case cases[] = {
        {{}, "initial", 3, {}},
        {{"--from", "initial"}, "initial", 3, {}},
        {{"--from", "current"}, "current", 2, {"T1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const CliRun run = RunCli(QStringList{QStringLiteral("analyse"), after} + c.options);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        EXPECT_EQ(json["from"], c.from);
        EXPECT_EQ(json["states"].toInt(), c.states);
        EXPECT_EQ(json["deadTransitions"], c.dead);
    }
}

TEST(AnalyseCommand, UsageAndFileErrors)
{
    // In turn: no file, two files, a limit of zero, a missing value, a value that is no number, a
    // zero memory limit, a missing and an unknown starting point, and an unknown option. The test
    // creates neither file, so status 2 instead of 1 shows that the arguments are judged first.
    const QStringList usage[] = {{},
                                 {"a.tlr", "b.tlr"},
                                 {"a.tlr", "--max-states", "0"},
                                 {"a.tlr", "--max-states"},
                                 {"a.tlr", "--threads", "x"},
                                 {"a.tlr", "--max-memory", "0"},
                                 {"a.tlr", "--from"},
                                 {"a.tlr", "--from", "reset"},
                                 {"a.tlr", "--frobnicate"}};
    for (const QStringList& args : usage) {
        const CliRun run = RunCli(QStringList{QStringLiteral("analyse")} + args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("usage: tessellor-cli")) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }

    QTemporaryDir dir;
    const CliRun missing = RunCli({QStringLiteral("analyse"), dir.filePath(QStringLiteral("missing.tlr"))});
    EXPECT_EQ(missing.status, 1);
    // One newline means one message line, without the usage text.
    EXPECT_EQ(missing.err.count('\n'), 1);
    EXPECT_TRUE(missing.out.isEmpty());

    // A weight of 0 only a file can hold: the analysis refuses with one line naming the arc.
    const QString path = dir.filePath(QStringLiteral("weight.tlr"));
    AnalysisTestNet n;
    auto* t1 = n.Transition("T1");
    n.Arc(n.Place("P1", 1), t1, 0);
    ASSERT_TRUE(n.m_doc.OnSaveDocument(path));
    const CliRun weight = RunCli({QStringLiteral("analyse"), path});
    EXPECT_EQ(weight.status, 1);
    EXPECT_EQ(weight.err.count('\n'), 1);
    EXPECT_TRUE(weight.err.contains("from P1 to T1 has weight 0")) << weight.err.toStdString();
    EXPECT_TRUE(weight.out.isEmpty());
}

// A net only the largest capacity bounds: a memory limit, given or met, ends the search with an
// incomplete answer, and the coverability check still names the place.
TEST(AnalyseCommand, MemoryLimitsEndInAnIncompleteAnswer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("counter.tlr"));
    AnalysisTestNet n;
    n.Fire("T", {}, {n.Place("P", 0, INT_MAX)});
    ASSERT_TRUE(n.m_doc.OnSaveDocument(path));

    // Each run pairs its arguments with an address space limit in bytes. The first states its
    // bound as an option; the second has only the process limit of 300 << 20 = 314 572 800 bytes
    // to stop it.
    std::vector<std::pair<QStringList, rlim_t>> runs = {{{path, QStringLiteral("--max-memory"), QStringLiteral("16")}, 0}};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // The sanitizers reserve more address space than the limit allows.
    runs.push_back({{path}, rlim_t(300) << 20});
#endif
    for (const auto& [args, limit] : runs) {
        SCOPED_TRACE(args.join(' ').toStdString() + " " + std::to_string(limit));
        const CliRun run =
            RunCli(QStringList{QStringLiteral("analyse")} + args, WithAddressSpaceLimit(limit));
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(run.out).object();
        EXPECT_EQ(json["complete"], false);
        // T has no inputs and each firing gives a new marking, so a large count shows that the
        // search really ran before memory stopped it.
        EXPECT_GT(json["states"].toInteger(), 1000);
        EXPECT_EQ(json["bounded"], false);
        EXPECT_EQ(json["unboundedPlace"], "P");
    }
}
