// "tessellor-cli verify" run as a program: the contest's output lines, witnesses, exit codes, the
// time limit and threads, and a contest instance against its agreed answers.
#include "support/CliRunner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <sys/stat.h>

namespace {

using Verify = CliFiles;

// A producer and consumer around a buffer of three slots, and a switch that, once flipped, lets
// "stop" take the free slots away for good. PNML ids differ from the names: formulas and traces
// use the ids.
QByteArray BufferPnml()
{
    QByteArray places, transitions, arcs;
    // Each row is id, name and initial marking. Put, take and stop each move one token, so pFree +
    // pFull + pGone stays 3 and pOn + pOff stays 1. The expected bounds and state counts further
    // down rest on these two sums, so a changed marking here changes them too.
    const char* placeList[][3] = {{"pFree", "free", "3"}, {"pFull", "full", "0"}, {"pOn", "on", "1"},
                                  {"pOff", "off", "0"}, {"pGone", "gone", "0"}};
    for (const auto& p : placeList)
        places += QByteArray("<place id=\"") + p[0] + "\"><name><text>" + p[1] +
                  "</text></name><initialMarking><text>" + p[2] + "</text></initialMarking></place>\n";
    // Each row is id, input place and output place, one token in and one out. Nothing puts a token
    // back on pOn or takes one from pGone, so a flip and a stop are final.
    const char* transitionList[][3] = {
        {"tPut", "pFree", "pFull"}, {"tTake", "pFull", "pFree"}, {"tFlip", "pOn", "pOff"}, {"tStop", "pFree", "pGone"}};
    // Numbers the arcs a1 to a8 over the four transitions, which keeps them apart from a90 and a91
    // added by hand below; XML ids must be unique in a document.
    int arc = 0;
    for (const auto& t : transitionList) {
        transitions += QByteArray("<transition id=\"") + t[0] + "\"/>\n";
        arcs += "<arc id=\"a" + QByteArray::number(++arc) + "\" source=\"" + t[1] + "\" target=\"" + t[0] + "\"/>\n";
        arcs += "<arc id=\"a" + QByteArray::number(++arc) + "\" source=\"" + t[0] + "\" target=\"" + t[2] + "\"/>\n";
    }
    // stop needs the switch off and keeps it off.
    arcs += "<arc id=\"a90\" source=\"pOff\" target=\"tStop\"/><arc id=\"a91\" source=\"tStop\" target=\"pOff\"/>\n";
    return "<?xml version=\"1.0\"?>\n<pnml xmlns=\"http://www.pnml.org/version-2009/grammar/pnml\">"
           "<net id=\"buffer\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\"><page id=\"page0\">\n" +
           places + transitions + arcs + "</page></net></pnml>\n";
}

QByteArray Tokens(const char* place) { return QByteArray("<tokens-count><place>") + place + "</place></tokens-count>"; }
QByteArray Constant(int value) { return "<integer-constant>" + QByteArray::number(value) + "</integer-constant>"; }
// Means a <= b, so the order of the arguments decides the sense: Le(Constant(3), Tokens("pFull"))
// says that pFull holds at least 3 tokens.
QByteArray Le(const QByteArray& a, const QByteArray& b) { return "<integer-le>" + a + b + "</integer-le>"; }
QByteArray EF(const QByteArray& p) { return "<exists-path><finally>" + p + "</finally></exists-path>"; }
QByteArray AG(const QByteArray& p) { return "<all-paths><globally>" + p + "</globally></all-paths>"; }

// Ids and formulas go into the XML unescaped, so a formula must already be well-formed markup. The
// properties keep the order of the vector, which the tests rely on when they compare output line
// by line.
QByteArray PropertySet(const std::vector<std::pair<QByteArray, QByteArray>>& formulas)
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<property-set xmlns=\"http://mcc.lip6.fr/\">\n";
    for (const auto& [id, formula] : formulas)
        xml += "<property><id>" + id + "</id><description>x</description><formula>" + formula +
               "</formula></property>\n";
    return xml + "</property-set>\n";
}

// Independent two-place cycles: 2^count markings, too many for any search of a test.
QByteArray CyclesPnml(int count)
{
    QByteArray body;
    // Cycle i moves its single token from a<i> to b<i> by go<i> and back again by back<i>. The
    // cycles share no place, so their states multiply: 40 of them give 2^40, about 1.1 million
    // million markings. The b places carry no initialMarking, which in PNML means they start
    // empty.
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i);
        body += "<place id=\"a" + n + "\"><initialMarking><text>1</text></initialMarking></place><place id=\"b" + n +
                "\"/><transition id=\"go" + n + "\"/><transition id=\"back" + n + "\"/>" + "<arc id=\"x" + n +
                "\" source=\"a" + n + "\" target=\"go" + n + "\"/><arc id=\"y" + n + "\" source=\"go" + n +
                "\" target=\"b" + n + "\"/>" + "<arc id=\"z" + n + "\" source=\"b" + n + "\" target=\"back" + n +
                "\"/><arc id=\"w" + n + "\" source=\"back" + n + "\" target=\"a" + n + "\"/>\n";
    }
    return "<?xml version=\"1.0\"?>\n<pnml xmlns=\"http://www.pnml.org/version-2009/grammar/pnml\">"
           "<net id=\"cycles\" type=\"http://www.pnml.org/version-2009/grammar/ptnet\"><page id=\"p\">" +
           body + "</page></net></pnml>\n";
}

// Trimming first drops the final newline, which would otherwise add an empty last element and
// upset the line counts. Empty output still yields one empty element, not an empty list.
QList<QByteArray> Lines(const QByteArray& out) { return out.trimmed().split('\n'); }

} // namespace

TEST_F(Verify, PrintsOneContestLinePerFormulaWithReplayedTraces)
{
    WriteFile(Path("buffer.pnml"), BufferPnml());
    // F-00 and F-01 sit on either side of the buffer's limit of three. F-03 is already broken by
    // the initial marking, where pOn is 1. F-04 needs the flip first, because tStop reads pOff.
    // F-05 needs every token of the buffer gone: one left in pFree enables tPut, one in pFull
    // enables tTake.
    WriteFile(Path("rc.xml"), PropertySet({
                        {"F-00", EF(Le(Constant(3), Tokens("pFull")))},
                        {"F-01", EF(Le(Constant(4), Tokens("pFull")))},
                        {"F-02", AG(Le(Tokens("pFull"), Constant(3)))},
                        {"F-03", AG(Le(Tokens("pOn"), Constant(0)))},
                        {"F-04", EF("<is-fireable><transition>tStop</transition></is-fireable>")},
                        {"F-05", EF("<deadlock/>")},
                    }));
    const CliRun run = RunCli({"verify", Path("buffer.pnml"), "--examination", "ReachabilityCardinality", "--formulas",
                               Path("rc.xml"), "--trace", "--time-limit", "20"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QList<QByteArray> lines = Lines(run.out);
    // An empty second string means that no trace line may follow: an unreachable EF and an AG that
    // holds have no single run to show. F-03 expects a bare "TRACE F-03", since its counterexample
    // is the empty run. The other traces can be compared word for word because each is the only
    // shortest run to its goal; for F-05 that is the flip and then three stops.
    const std::vector<std::pair<QByteArray, QByteArray>> expected = {
        {"FORMULA F-00 TRUE", "TRACE F-00 tPut tPut tPut"}, {"FORMULA F-01 FALSE", ""},
        {"FORMULA F-02 TRUE", ""},                          {"FORMULA F-03 FALSE", "TRACE F-03"},
        {"FORMULA F-04 TRUE", "TRACE F-04 tFlip"},          {"FORMULA F-05 TRUE", "TRACE F-05 tFlip tStop tStop tStop"},
    };
    // Walks the output with one step per answer and one more per expected trace. An unexpected
    // trace line fails the next prefix check, or the closing comparison with the line count if it
    // comes last.
    qsizetype at = 0;
    for (const auto& [formula, trace] : expected) {
        ASSERT_LT(at, lines.size());
        // Compares just the id and the answer; the technique names after them may change without
        // breaking the test.
        EXPECT_TRUE(lines[at].startsWith(formula + " TECHNIQUES ")) << lines[at].toStdString();
        ++at;
        if (!trace.isEmpty()) {
            // Stops the test before indexing past the end when the last trace is missing.
            ASSERT_LT(at, lines.size());
            EXPECT_EQ(lines[at++], trace);
        }
    }
    EXPECT_EQ(at, lines.size()) << run.out.toStdString();

    // The same as JSON, and the same answers on four threads.
    const CliRun json = RunCli({"verify", Path("buffer.pnml"), "--examination", "ReachabilityCardinality",
                                "--formulas", Path("rc.xml"), "--trace", "--json", "--threads", "4"});
    ASSERT_EQ(json.status, 0);
    const QJsonArray answers = QJsonDocument::fromJson(json.out).object().value("answers").toArray();
    ASSERT_EQ(answers.size(), 6);
    EXPECT_EQ(answers[0].toObject().value("answer").toString(), "TRUE");
    EXPECT_EQ(answers[0].toObject().value("trace").toArray(), QJsonArray({"tPut", "tPut", "tPut"}));
    EXPECT_EQ(answers[1].toObject().value("answer").toString(), "FALSE");
    const CliRun four = RunCli({"verify", Path("buffer.pnml"), "--examination", "ReachabilityCardinality",
                                "--formulas", Path("rc.xml"), "--threads", "4"});
    const CliRun one = RunCli({"verify", Path("buffer.pnml"), "--examination", "ReachabilityCardinality",
                               "--formulas", Path("rc.xml"), "--threads", "1"});
    // Compares the whole output, so the order of the lines and the technique names must not depend
    // on the number of threads either.
    EXPECT_EQ(four.out, one.out);
}

TEST_F(Verify, OneAnswerExaminationsBoundsAndStateSpace)
{
    WriteFile(Path("buffer.pnml"), BufferPnml());
    // The bound is on the sum of both places. They draw on the same three tokens, so it is 3, and
    // three puts reach it without touching the switch.
    WriteFile(Path("ub.xml"), PropertySet({{"B-00", "<place-bound><place>pFull</place><place>pGone</place></place-bound>"}}));
    // The deadlock is the flip followed by three stops. OneSafe fails at once with 3 tokens in
    // pFree. Each transition can fire at least once, which gives QuasiLiveness, but tFlip can
    // never fire twice, so Liveness fails. StableMarking is false because every place changes:
    // pFree and pFull by a put, pOn and pOff by the flip, pGone by a stop.
    const struct {
        const char* examination;
        const char* line;
    } cases[] = {
        {"ReachabilityDeadlock", "FORMULA ReachabilityDeadlock TRUE TECHNIQUES"},
        {"OneSafe", "FORMULA OneSafe FALSE TECHNIQUES"},
        {"QuasiLiveness", "FORMULA QuasiLiveness TRUE TECHNIQUES"},
        {"StableMarking", "FORMULA StableMarking FALSE TECHNIQUES"},
        {"Liveness", "FORMULA Liveness FALSE TECHNIQUES"},
    };
    for (const auto& c : cases) {
        // A limit beyond any run is as good as none, not an error.
        const CliRun run = RunCli({"verify", Path("buffer.pnml"), "--examination", c.examination, "--time-limit",
                                   "99999999999999999999"});
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.startsWith(c.line)) << c.examination << ": " << run.out.toStdString();
    }
    const CliRun bound = RunCli({"verify", Path("buffer.pnml"), "--examination", "UpperBounds", "--formulas",
                                 Path("ub.xml"), "--trace"});
    EXPECT_TRUE(bound.out.startsWith("FORMULA B-00 3 TECHNIQUES")) << bound.out.toStdString();
    EXPECT_TRUE(bound.out.contains("\nTRACE B-00 tPut tPut tPut\n")) << bound.out.toStdString();
    // With the switch on, four markings of (free, full) and ten edges (put, take, flip); once off,
    // ten of (free, full, gone) and eighteen edges (put, take, stop).
    const CliRun space = RunCli({"verify", Path("buffer.pnml"), "--examination", "StateSpace"});
    // Of the ten markings with the switch off, six have a token in pFree and six have one in
    // pFull, hence 6 puts, 6 stops and 6 takes. With it on there are 3 puts, 3 takes and 4 flips.
    // The 4 tokens per marking are the buffer's three plus the one of the switch.
    EXPECT_EQ(Lines(space.out), (QList<QByteArray>{"STATE_SPACE STATES 14 TECHNIQUES EXPLICIT",
                                                   "STATE_SPACE TRANSITIONS 28 TECHNIQUES EXPLICIT",
                                                   "STATE_SPACE MAX_TOKEN_IN_PLACE 3 TECHNIQUES EXPLICIT",
                                                   "STATE_SPACE MAX_TOKEN_PER_MARKING 4 TECHNIQUES EXPLICIT"}));
}

TEST_F(Verify, BadArgumentsAndUnreadableFiles)
{
    WriteFile(Path("buffer.pnml"), BufferPnml());
    WriteFile(Path("broken.xml"), "<property-set xmlns=\"http://mcc.lip6.fr/\"><property>");
    // Calls that are wrong in themselves exit with 2. The broken formula file belongs here when
    // given to OneSafe, while the same file given to UpperBounds is in the next list and exits
    // with 1.
    const QStringList usage[] = {
        {"verify"},
        {"verify", Path("buffer.pnml")},
        {"verify", Path("buffer.pnml"), "--examination", "Frobnicate"},
        {"verify", Path("buffer.pnml"), "--examination", "OneSafe", "--threads", "0"},
        {"verify", Path("buffer.pnml"), "--examination", "OneSafe", "--time-limit", "0"},
        {"verify", Path("buffer.pnml"), "--examination", "OneSafe", "--max-memory", "x"},
        {"verify", Path("buffer.pnml"), "--examination", "OneSafe", "--formulas", Path("broken.xml")},
        {"verify", Path("buffer.pnml"), "--examination", "OneSafe", "extra"},
        {"verify", Path("buffer.pnml"), "--examination", "OneSafe", "--examination", "Liveness"},
        // Formulas come from a file, a query or an instance folder; a PNML file has none.
        {"verify", Path("buffer.pnml"), "--examination", "UpperBounds"},
    };
    for (const QStringList& args : usage) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // Here the arguments are well formed but an input can't be used, which exits with 1. The two
    // missing files are deliberately never written.
    const QStringList unreadable[] = {
        {"verify", Path("missing.pnml"), "--examination", "OneSafe"},
        {"verify", Path("buffer.pnml"), "--examination", "UpperBounds", "--formulas", Path("broken.xml")},
        {"verify", Path("buffer.pnml"), "--examination", "UpperBounds", "--formulas", Path("missing.xml")},
        {"verify", Folder(), "--examination", "UpperBounds"}, // a folder without model.pnml
        // A FIFO would block the open and a device never ends: neither is read.
        {"verify", Path("fifo.pnml"), "--examination", "OneSafe"},
        {"verify", Path("buffer.pnml"), "--examination", "UpperBounds", "--formulas", Path("fifo.pnml")},
        {"verify", Path("buffer.pnml"), "--examination", "UpperBounds", "--formulas", "/dev/zero"},
    };
    // Must exist before the loop runs, or the two FIFO cases would only repeat the missing-file
    // case. No process ever writes to it, so a plain blocking open for reading would hang the
    // test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("fifo.pnml")).constData(), 0600), 0);
    for (const QStringList& args : unreadable) {
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 1) << args.join(' ').toStdString();
        // One newline means exactly one line of message, neither silence nor a list of follow-on
        // errors.
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST_F(Verify, TimeLimitEndsInCannotCompute)
{
    WriteFile(Path("cycles.pnml"), CyclesPnml(40));
    QByteArray all;
    for (int i = 0; i < 40; ++i)
        all += "<place>b" + QByteArray::number(i) + "</place>";
    // F-00 is broken only by the marking with all forty tokens on the b places, at least 40
    // firings away among 2^40 markings. F-01 needs a single firing of go7. The pair shows that
    // running out of time on one formula doesn't cost the answer to another.
    WriteFile(Path("f.xml"), PropertySet({{"F-00", AG(Le("<tokens-count>" + all + "</tokens-count>", Constant(39)))},
                                {"F-01", EF(Le(Constant(1), Tokens("b7")))}}));
    QElapsedTimer timer;
    timer.start();
    const CliRun run = RunCli({"verify", Path("cycles.pnml"), "--examination", "ReachabilityCardinality",
                               "--formulas", Path("f.xml"), "--time-limit", "1"});
    // Measures the whole process, so the margin above the limit of one second covers start-up and
    // winding down.
    EXPECT_LT(timer.elapsed(), 4000);
    // Running out of time is a regular result and not a failure, so the exit code stays 0.
    ASSERT_EQ(run.status, 0);
    const QList<QByteArray> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "FORMULA F-00 CANNOT_COMPUTE");
    EXPECT_TRUE(lines[1].startsWith("FORMULA F-01 TRUE TECHNIQUES"));
    const CliRun space = RunCli({"verify", Path("cycles.pnml"), "--examination", "StateSpace", "--time-limit", "1"});
    EXPECT_EQ(Lines(space.out).first(), "STATE_SPACE STATES CANNOT_COMPUTE");
}

// A contest instance folder: formulas from the folder, answers as agreed.
TEST_F(Verify, ContestInstanceMatchesTheAgreedAnswers)
{
    // TESSELLOR_MCC_DIR points elsewhere when the instances are not beside the sources.
    const QString mcc = qEnvironmentVariable("TESSELLOR_MCC_DIR", QStringLiteral(TESSELLOR_MCC_DATA));
    const QString archive = mcc + "/inputs/AirplaneLD-PT-0010.tgz";
    if (!QFile::exists(archive))
        GTEST_SKIP() << "no contest instances at " << mcc.toStdString();
    // execute returns a negative value when tar can't be started or crashes, so comparing with 0
    // covers that as well as a failed extraction.
    ASSERT_EQ(QProcess::execute("tar", {"-xzf", archive, "-C", Folder()}), 0);
    // Each entry is the examination's name and the suffix of its oracle file, split at the colon.
    for (const char* kind : {"ReachabilityCardinality:RC", "UpperBounds:UB", "ReachabilityDeadlock:RD"}) {
        const QStringList pair = QString(kind).split(':');
        const CliRun run = RunCli({"verify", Path("AirplaneLD-PT-0010"), "--examination", pair[0], "--time-limit", "60"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        QFile oracle(mcc + "/oracle/AirplaneLD-PT-0010-" + pair[1] + ".out");
        ASSERT_TRUE(oracle.open(QIODevice::ReadOnly));
        // The first line of an oracle file is not an answer and is dropped.
        QList<QByteArray> agreed = Lines(oracle.readAll()).mid(1);
        const QList<QByteArray> ours = Lines(run.out);
        ASSERT_EQ(ours.size(), agreed.size());
        // Keeps "FORMULA", the id and the answer and leaves out the techniques, which may differ
        // between tools. Lines are paired by position, so the order of the formulas counts too.
        for (qsizetype i = 0; i < ours.size(); ++i)
            EXPECT_EQ(ours[i].split(' ').mid(0, 3), agreed[i].split(' ').mid(0, 3));
    }
}

TEST_F(Verify, QueriesInTheTextSyntax)
{
    WriteFile(Path("buffer.pnml"), BufferPnml());
    // Ids are the PNML ids; each query gets its own line in the order given, no examination needed.
    const CliRun run = RunCli({"verify", Path("buffer.pnml"), "--query", "EF (pFull >= 3)", "--query",
                               "AG (pFree + pFull + pGone <= 3)", "--query", "bound(pGone)", "--query",
                               "EF (fireable(tStop) and pOn >= 1)", "--trace"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Takes the id and the answer from each formula line and passes over the trace lines between
    // them: "FORMULA query-1 TRUE TECHNIQUES ..." becomes "query-1 TRUE".
    QList<QByteArray> answers;
    for (const QByteArray& line : Lines(run.out))
        if (line.startsWith("FORMULA"))
            answers << line.split(' ').mid(1, 2).join(' ');
    // The second query is the buffer's constant sum of 3. The fourth is false because tStop needs
    // a token on pOff, and then pOn is empty.
    EXPECT_EQ(answers, QList<QByteArray>({"query-1 TRUE", "query-2 TRUE", "query-3 3", "query-4 FALSE"}));
    EXPECT_TRUE(run.out.contains("TRACE query-1 tPut tPut tPut")) << run.out.toStdString();

    struct Bad {
        const char* query;
        const char* message;
    };
    const Bad bad[] = {
        {"EF (pFull >= ", "query 1: 1:14:"},
        {"EF (nowhere >= 1)", "nowhere"},
        {"AG (fireable(tNone))", "tNone"},
    };
    for (const Bad& b : bad) {
        const CliRun failed = RunCli({"verify", Path("buffer.pnml"), "--query", b.query});
        // A query is part of the command line, so a mistake in it exits with 2 like other wrong
        // arguments, unlike a broken formula file.
        EXPECT_EQ(failed.status, 2) << b.query;
        EXPECT_TRUE(failed.out.isEmpty());
        EXPECT_EQ(failed.err.count('\n'), 1) << failed.err.toStdString();
        EXPECT_TRUE(failed.err.contains(b.message)) << failed.err.toStdString();
    }
}
