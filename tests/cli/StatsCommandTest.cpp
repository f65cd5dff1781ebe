// The command-line tool's "stats" subcommand, run as a separate process on saved nets whose
// answers are known by hand.
#include "support/CliRunner.h"
#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

class StatsCommand : public CliFiles {
protected:
    CKPosition* Place(const QString& name, int tokens)
    {
        auto* place = new CKPosition;
        place->m_name = name;
        place->m_tokens = tokens;
        place->m_initialTokens = tokens;
        place->m_capacity = 1000;
        m_document.AddObjects({place});
        return place;
    }
    CKTransition* Transition(const QString& name, int kind = 0, int delay = 0)
    {
        auto* transition = new CKTransition;
        transition->m_name = name;
        transition->m_timingKind = kind;
        transition->m_firstParam = delay;
        m_document.AddObjects({transition});
        return transition;
    }
    void Arc(CKNetMember* from, CKNetMember* to, int weight = 1)
    {
        auto* arc = new CKConnector(Point(0, 0));
        arc->SetSource(from, true);
        arc->SetTarget(to, true);
        arc->m_weight = weight;
        m_document.AddObjects({arc});
    }
    QString Save()
    {
        const QString path = Path("net.tlr");
        EXPECT_TRUE(m_document.OnSaveDocument(path)) << m_document.LastError().toStdString();
        return path;
    }
    // A fair two-way conflict that keeps playing: P's one token goes to A or B and comes back,
    // so after K steps A's firings are binomial (K, 1/2) with mean K / 2.
    QString FairConflict()
    {
        CKPosition* p = Place("P", 1);
        CKTransition* a = Transition("A");
        CKTransition* b = Transition("B, \"right\"");
        Arc(p, a);
        Arc(a, p);
        Arc(p, b);
        Arc(b, p);
        return Save();
    }
    static QJsonObject Json(const CliRun& run)
    {
        EXPECT_EQ(run.status, 0) << run.err.constData();
        return QJsonDocument::fromJson(run.out).object();
    }

    CTessellorDoc m_document;
};

double At(const QJsonValue& pair, int i)
{
    return pair.toArray().at(i).toDouble();
}

// P (2 tokens) -> T -> Q deadlocks in step 3 in every run: no spread, an interval of one point.
TEST_F(StatsCommand, DeterministicNetGivesExactMeansAndPointIntervals)
{
    CKPosition* p = Place("P", 2);
    CKTransition* t = Transition("T");
    CKPosition* q = Place("Q", 0);
    Arc(p, t);
    Arc(t, q);
    const QJsonObject json = Json(RunCli({"stats", Save(), "--runs", "5", "--steps", "10", "--seed", "3"}));
    EXPECT_EQ(json["runs"].toInt(), 5);
    EXPECT_EQ(json["steps"].toInt(), 10);
    EXPECT_EQ(json["seed"].toInt(), 3);
    EXPECT_EQ(json["stepsMean"].toDouble(), 3.0);

    const QJsonArray places = json["places"].toArray();
    ASSERT_EQ(places.size(), 2);
    const QJsonObject qStats = places[1].toObject();
    EXPECT_EQ(qStats["name"].toString(), "Q");
    EXPECT_EQ(qStats["finalMean"].toDouble(), 2.0);
    EXPECT_EQ(At(qStats["finalCi95"], 0), 2.0);
    EXPECT_EQ(At(qStats["finalCi95"], 1), 2.0);
    EXPECT_EQ(qStats["finalMin"].toDouble(), 2.0);
    EXPECT_EQ(qStats["finalMax"].toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(qStats["meanTokensMean"].toDouble(), 5.0 / 3);
    EXPECT_TRUE(qStats["meanTokensCi95"].isArray());

    const QJsonObject tStats = json["transitions"].toArray()[0].toObject();
    EXPECT_EQ(tStats["name"].toString(), "T");
    EXPECT_EQ(tStats["firingsMean"].toDouble(), 2.0);
    EXPECT_EQ(At(tStats["firingsCi95"], 0), 2.0);
    EXPECT_TRUE(tStats["throughputMean"].isNull()); // no simulated time passed
}

// A delay-5 transition feeding Q: in 13 steps it fires three times and 10 ms pass, with Q holding
// 1 token for 5 ms and 2 tokens for 5 ms.
TEST_F(StatsCommand, TimedNetGivesTimeWeightedMeanAndThroughput)
{
    CKTransition* t = Transition("T", 1, 5);
    Arc(t, Place("Q", 0));
    const QJsonObject json = Json(RunCli({"stats", Save(), "--runs", "2", "--steps", "13"}));
    EXPECT_EQ(json["timeMean"].toDouble(), 10.0);
    EXPECT_EQ(json["places"].toArray()[0].toObject()["meanTokensMean"].toDouble(), 1.5);
    EXPECT_EQ(json["places"].toArray()[0].toObject()["finalMean"].toDouble(), 3.0);
    EXPECT_DOUBLE_EQ(json["transitions"].toArray()[0].toObject()["throughputMean"].toDouble(), 0.3);

    // A time limit of 4 ms ends each run with the step that passes it.
    const QJsonObject limited = Json(RunCli({"stats", Path("net.tlr"), "--runs", "2", "--steps", "13", "--time-limit", "4"}));
    EXPECT_EQ(limited["timeMean"].toDouble(), 5.0);
    EXPECT_EQ(limited["transitions"].toArray()[0].toObject()["firingsMean"].toDouble(), 1.0);
}

// The known answer: over 200 seeds, the 95 % interval of A's mean firings holds the true mean
// K / 2 about 95 % of the time. The seeds are fixed, so the count is the same on every machine.
TEST_F(StatsCommand, IntervalsHoldTheTrueMeanAtAboutTheStatedRate)
{
    const QString net = FairConflict();
    constexpr int kSeeds = 200;
    constexpr int kRuns = 10;
    constexpr int kSteps = 40;
    int covered = 0;
    for (int i = 0; i < kSeeds; ++i) {
        // Seeds kRuns apart: no run is shared between two replications.
        const QJsonObject json = Json(RunCli({"stats", net, "--runs", QString::number(kRuns), "--steps",
                                              QString::number(kSteps), "--seed", QString::number(1000 + kRuns * i)}));
        const QJsonValue ci = json["transitions"].toArray()[0].toObject()["firingsCi95"];
        covered += At(ci, 0) <= kSteps / 2.0 && kSteps / 2.0 <= At(ci, 1) ? 1 : 0;
    }
    const double coverage = double(covered) / kSeeds;
    EXPECT_GE(coverage, 0.88);
    EXPECT_LE(coverage, 0.99);
}

TEST_F(StatsCommand, OutputDoesNotDependOnTheNumberOfThreads)
{
    const QString net = FairConflict();
    const QStringList args{"stats", net, "--runs", "23", "--steps", "30", "--seed", "77"};
    const CliRun one = RunCli(args + QStringList{"--threads", "1"});
    const CliRun three = RunCli(args + QStringList{"--threads", "3"});
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, three.out);
    const CliRun csvOne = RunCli(args + QStringList{"--threads", "1", "--csv"});
    EXPECT_EQ(csvOne.out, RunCli(args + QStringList{"--threads", "3", "--csv"}).out);
}

TEST_F(StatsCommand, CsvHasOneRowPerRunUnderANamedHeader)
{
    const CliRun run = RunCli({"stats", FairConflict(), "--runs", "3", "--steps", "8", "--seed", "5", "--csv"});
    ASSERT_EQ(run.status, 0) << run.err.constData();
    const QList<QByteArray> lines = run.out.split('\n');
    ASSERT_EQ(lines.size(), 5); // header, three rows, and the empty rest after the last line break
    EXPECT_EQ(lines[0], "run,seed,steps,time,P,A,\"B, \"\"right\"\"\"");
    for (int i = 1; i <= 3; ++i) {
        const QList<QByteArray> cells = lines[i].split(',');
        ASSERT_EQ(cells.size(), 7) << lines[i].constData();
        EXPECT_EQ(cells[0].toInt(), i - 1);
        EXPECT_EQ(cells[1].toInt(), 5 + i - 1);
        EXPECT_EQ(cells[2], "8");
        EXPECT_EQ(cells[4], "1");
        EXPECT_EQ(cells[5].toInt() + cells[6].toInt(), 8);
    }
}

TEST_F(StatsCommand, BadArgumentsAreUsageErrors)
{
    const QString net = FairConflict();
    const QStringList cases[] = {
        {"stats", net, "--runs", "0", "--steps", "5"},     {"stats", net, "--runs", "x", "--steps", "5"},
        {"stats", net, "--runs", "2", "--steps", "-1"},    {"stats", net, "--runs", "2"},
        {"stats", net, "--steps", "5"},                    {"stats", "--runs", "2", "--steps", "5"},
        {"stats", net, "--runs", "2", "--steps", "5", "--threads", "0"},
        {"stats", net, "--runs", "2", "--steps", "5", "--seed", "-3"},
        {"stats", net, "--runs", "2", "--steps", "5", "--time-limit", "soon"},
        {"stats", net, "--runs", "2", "--steps", "5", "--bogus"},
        {"stats", net, "--runs", "2", "--steps"},
    };
    for (const QStringList& args : cases) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains("usage:"));
    }
}

TEST_F(StatsCommand, RefusedNetAndFailingOutputEndWithStatusOne)
{
    CKPosition* p = Place("P", 1);
    CKTransition* t = Transition("T");
    Arc(p, t, 0);
    const QString net = Save();
    const CliRun refused = RunCli({"stats", net, "--runs", "2", "--steps", "5"});
    EXPECT_EQ(refused.status, 1);
    // The same one line the token game gives for the net.
    EXPECT_EQ(refused.err, RunCli({"simulate", net}).err);
    EXPECT_EQ(refused.err.count('\n'), 1);
    EXPECT_TRUE(refused.out.isEmpty());

    EXPECT_EQ(RunCli({"stats", Path("missing.tlr"), "--runs", "2", "--steps", "5"}).status, 1);

    m_document.DeleteContents();
    FairConflict();
    for (const QStringList& extra : {QStringList{}, QStringList{"--csv"}}) {
        const CliRun full = RunCli(QStringList{"stats", Path("net.tlr"), "--runs", "2", "--steps", "5"} + extra,
                                   WithOutputTo(QStringLiteral("/dev/full")));
        EXPECT_EQ(full.status, 1);
        EXPECT_EQ(full.err, "tessellor-cli: standard output: No space left on device\n");
    }
}

} // namespace
