// The command-line tool's "simulate" subcommand, run as a separate process on a saved net.
#include "support/CliRunner.h"
#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"

namespace {

// Saves the same small net into a folder of its own before each test and runs the tool on that
// file. The expected logs follow from this net: two tokens in P allow exactly two firings of T.
class SimulateCommand : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test starts without its
        // net file.
        ASSERT_TRUE(m_dir.isValid());
        // P (2 tokens) -> T -> Q
        CTessellorDoc document;
        auto* p = new CKPosition;
        p->m_name = "P";
        p->m_tokens = 2;
        p->m_initialTokens = 2;
        auto* q = new CKPosition;
        q->m_name = "Q";
        auto* t = new CKTransition;
        t->m_name = "T";
        document.AddObjects({p, q, t});
        auto* in = new CKConnector(Point(0, 0));
        in->SetSource(p, true);
        in->SetTarget(t, true);
        auto* out = new CKConnector(Point(0, 0));
        out->SetSource(t, true);
        out->SetTarget(q, true);
        // Room for both tokens, so what stops T is the empty P and not a full Q.
        q->m_capacity = 5;
        document.AddObjects({in, out});
        m_net = m_dir.filePath("net.pnt");
        ASSERT_TRUE(document.OnSaveDocument(m_net)) << document.LastError().toStdString();
    }
    // Puts the subcommand and the net before the given arguments and returns standard output only.
    // The status is handed over on request, and standard error is dropped.
    QString Run(const QStringList& args, int* exitCode = nullptr)
    {
        const CliRun run = RunCli(QStringList{"simulate", m_net} + args);
        if (exitCode)
            *exitCode = run.status;
        return QString::fromUtf8(run.out);
    }

    QTemporaryDir m_dir;
    QString m_net;
};

// The head shared by the expected logs. Its line ends are mixed, and the comparisons are exact, so
// they must stay as they are.
const QString kReport = "Petri Net Simulation V0.92\r\n===========================\r\n"
                        "Load: 2 Position(s), 1 Transition(s)\n\nSample Time: 1 ms\r\n";

// Steps 1 and 2 each move a token from P to Q. Step 3 finds P empty and reports the deadlock,
// which is a normal end with status 0.
TEST_F(SimulateCommand, InteractiveStepsWriteEveryLogUntilTheDeadlock)
{
    // Starts at a value that cannot pass for success if Run fails to set it.
    int exitCode = -1;
    const QString out = Run({}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(out, kReport + "Limits: 1000 ms or 1000 step(s)\r\n"
                             "Step: 1 / Time: 0 =====>\r\nEnable: T\r\n"
                             "Position: P decrement 1 token(s)\r\nPosition: Q increment 1 token(s)\r\n"
                             "Step: 2 / Time: 0 =====>\r\nEnable: T\r\n"
                             "Position: P decrement 1 token(s)\r\nPosition: Q increment 1 token(s)\r\n"
                             "Step: 3 / Time: 0 =====>\r\nError: Deadlock at Time: 0 ms, Step: 3\r\n"
                             "ONLINE S:3 T:0 ms\r\n");
}

// The limit is noticed only in the step that passes it: with a limit of 1, step 2 still fires and
// is counted. The saved net therefore holds 2 steps, no token in P and both in Q.
TEST_F(SimulateCommand, FastStepsShowOnlyErrorsAndTheSavedNetKeepsTheRun)
{
    const QString saved = m_dir.filePath("after.pnt");
    const QString out = Run({"--fast", "--step-limit", "1", "--time-limit", "9", "--save", saved});
    EXPECT_EQ(out, kReport + "Limits: 9 ms or 1 step(s)\r\n"
                             "Error: Step limit reached: 0 ms, Step: 2\r\nONLINE S:2 T:0 ms\r\n");

    CTessellorDoc document;
    ASSERT_TRUE(document.OnOpenDocument(saved));
    EXPECT_EQ(document.Simulation().StepCount(), 2);
    EXPECT_EQ(document.Simulation().Settings().stepLimit, 1);
    // The comparison with "Q" serves as index: false is 0 for P, true is 1 for Q. A place missing
    // from the file would leave its -1.
    int tokens[2] = {-1, -1};
    for (CKDrawObject* object : document.GetObjectList())
        if (auto* place = dynamic_cast<CKPosition*>(object))
            tokens[place->m_name == "Q"] = place->m_tokens;
    EXPECT_EQ(tokens[0], 0);
    EXPECT_EQ(tokens[1], 2);
}

// One requested step ends the run after the first firing, with no limit or deadlock line, while a
// count that is not a number is a usage error with status 2.
TEST_F(SimulateCommand, StepCountAndBadArguments)
{
    const QString out = Run({"--steps", "1"});
    EXPECT_TRUE(out.endsWith("Position: Q increment 1 token(s)\r\nONLINE S:1 T:0 ms\r\n"));
    int exitCode = -1;
    Run({"--steps", "x"}, &exitCode);
    EXPECT_EQ(exitCode, 2);
}

} // namespace

// An arc weight below 1 can only come from a file; the token game refuses such a net with one
// line naming the arc, and the tool ends with status 1 instead of running it.
TEST(SimulateRefusal, ArcWeightBelowOneGivesOneLineAndStatusOne)
{
    QTemporaryDir dir;
    CTessellorDoc document;
    auto* p = new CKPosition;
    p->m_name = "P";
    auto* t = new CKTransition;
    t->m_name = "T";
    document.AddObjects({p, t});
    auto* arc = new CKConnector(Point(0, 0));
    arc->SetSource(p, true);
    arc->SetTarget(t, true);
    // Set directly on the field before saving, so that the file carries the weight to the tool.
    arc->m_weight = 0;
    document.AddObjects({arc});
    const QString net = dir.filePath("zero.tlr");
    ASSERT_TRUE(document.OnSaveDocument(net));

    const CliRun run = RunCli({"simulate", net});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.constData();
    // The arc was given no name, so the message identifies it by its two ends.
    EXPECT_TRUE(run.err.contains("Arc from P to T has weight 0")) << run.err.constData();
    // The refusal comes before the report's head is printed.
    EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
}
