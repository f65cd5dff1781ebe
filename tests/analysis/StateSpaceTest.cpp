// Small nets whose reachable markings are worked out by hand, checked through every answer of
// the analysis as the headless tool prints it, on one and on two threads.
#include "AnalysisTestNet.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <climits>
#include <functional>

namespace {

struct Case {
    const char* name;
    std::function<void(AnalysisTestNet&)> build;
    uint64_t maxStates;
    // Every key given here must match; invariants are compared as sets.
    const char* expected;
};

// The per-place maxima as an object by name (the nets here have unique names).
QJsonValue ByName(const QJsonValue& list)
{
    QJsonObject object;
    for (const QJsonValue& entry : list.toArray())
        object[entry[QStringLiteral("name")].toString()] = entry[QStringLiteral("tokens")];
    return object;
}

std::set<std::map<QString, qint64>> InvariantSet(const QJsonValue& value)
{
    std::set<std::map<QString, qint64>> set;
    for (const QJsonValue& invariant : value.toArray()) {
        std::map<QString, qint64> entry;
        for (const QJsonValue& term : invariant.toArray())
            entry[term[QStringLiteral("name")].toString()] = term[QStringLiteral("weight")].toInteger();
        set.insert(entry);
    }
    return set;
}

void Mutex(AnalysisTestNet& n)
{
    auto* idle1 = n.Place("idle1", 1);
    auto* idle2 = n.Place("idle2", 1);
    auto* crit1 = n.Place("crit1", 0);
    auto* crit2 = n.Place("crit2", 0);
    auto* mutex = n.Place("mutex", 1);
    n.Fire("enter1", {idle1, mutex}, {crit1});
    n.Fire("leave1", {crit1}, {idle1, mutex})->m_timingKind = 1; // timing plays no part
    n.Fire("enter2", {idle2, mutex}, {crit2});
    n.Fire("leave2", {crit2}, {idle2, mutex});
}

// Each philosopher takes the left fork, then the right one, eats and puts both back; all three
// holding their left forks is the one deadlock.
void Philosophers(AnalysisTestNet& n)
{
    CKPosition *think[3], *left[3], *eat[3], *fork[3];
    for (int i = 0; i < 3; ++i) {
        think[i] = n.Place(QStringLiteral("think%1").arg(i), 1);
        left[i] = n.Place(QStringLiteral("left%1").arg(i), 0);
        eat[i] = n.Place(QStringLiteral("eat%1").arg(i), 0);
        fork[i] = n.Place(QStringLiteral("fork%1").arg(i), 1);
    }
    for (int i = 0; i < 3; ++i) {
        const int r = (i + 1) % 3;
        n.Fire(QStringLiteral("takeLeft%1").arg(i), {think[i], fork[i]}, {left[i]});
        n.Fire(QStringLiteral("takeRight%1").arg(i), {left[i], fork[r]}, {eat[i]});
        n.Fire(QStringLiteral("put%1").arg(i), {eat[i]}, {think[i], fork[i], fork[r]});
    }
}

const Case kCases[] = {
    {"mutex", Mutex, 1000, R"({"states":3,"edges":4,"complete":true,"deadlock":false,"deadlockTrace":null,
      "bounded":true,"unboundedPlace":null,"oneSafe":true,
      "maxTokensInPlace":{"idle1":1,"idle2":1,"crit1":1,"crit2":1,"mutex":1},"maxTokensPerMarking":3,
      "quasiLive":true,"live":true,"reversible":true,
      "pInvariants":[[{"name":"idle1","weight":1},{"name":"crit1","weight":1}],
                     [{"name":"idle2","weight":1},{"name":"crit2","weight":1}],
                     [{"name":"crit1","weight":1},{"name":"crit2","weight":1},{"name":"mutex","weight":1}]],
      "tInvariants":[[{"name":"enter1","weight":1},{"name":"leave1","weight":1}],
                     [{"name":"enter2","weight":1},{"name":"leave2","weight":1}]],
      "invariantsComplete":true,"timingIgnored":true})"},
    // 8 markings without an eater, 6 with one (2 per eater); 18 + 9 firings.
    {"philosophers", Philosophers, 1000, R"({"states":14,"edges":27,"complete":true,"deadlock":true,
      "deadlockCount":1,"bounded":true,"oneSafe":true,"maxTokensPerMarking":6,
      "quasiLive":true,"live":false,"reversible":false,"deadTransitions":[],
      "pInvariants":[
        [{"name":"think0","weight":1},{"name":"left0","weight":1},{"name":"eat0","weight":1}],
        [{"name":"think1","weight":1},{"name":"left1","weight":1},{"name":"eat1","weight":1}],
        [{"name":"think2","weight":1},{"name":"left2","weight":1},{"name":"eat2","weight":1}],
        [{"name":"fork0","weight":1},{"name":"left0","weight":1},{"name":"eat0","weight":1},{"name":"eat2","weight":1}],
        [{"name":"fork1","weight":1},{"name":"left1","weight":1},{"name":"eat1","weight":1},{"name":"eat0","weight":1}],
        [{"name":"fork2","weight":1},{"name":"left2","weight":1},{"name":"eat2","weight":1},{"name":"eat1","weight":1}]],
      "tInvariants":[
        [{"name":"takeLeft0","weight":1},{"name":"takeRight0","weight":1},{"name":"put0","weight":1}],
        [{"name":"takeLeft1","weight":1},{"name":"takeRight1","weight":1},{"name":"put1","weight":1}],
        [{"name":"takeLeft2","weight":1},{"name":"takeRight2","weight":1},{"name":"put2","weight":1}]],
      "invariantsComplete":true,"timingIgnored":false})"},
    {"deadlock",
     [](AnalysisTestNet& n) { n.Fire("T1", {n.Place("P1", 1)}, {n.Place("P2", 0)}); }, 1000,
     R"({"states":2,"edges":1,"complete":true,"deadlock":true,"deadlockTrace":["T1"],"bounded":true,
      "oneSafe":true,"maxTokensInPlace":{"P1":1,"P2":1},"maxTokensPerMarking":1,"quasiLive":true,
      "live":false,"reversible":false,"notLiveTransitions":["T1"],
      "pInvariants":[[{"name":"P1","weight":1},{"name":"P2","weight":1}]],"tInvariants":[],
      "invariantsComplete":true})"},
    // Only the largest capacity stops the producer: the search ends at its limit and the
    // coverability check names the place.
    {"unbounded producer", [](AnalysisTestNet& n) { n.Fire("T1", {}, {n.Place("P1", 0, INT_MAX)}); }, 50,
     R"({"states":50,"edges":49,"complete":false,"deadlock":null,"deadlockTrace":null,"bounded":false,
      "unboundedPlace":"P1","oneSafe":false,"maxTokensInPlace":{"P1":49},"maxTokensPerMarking":49,
      "quasiLive":true,"live":null,"reversible":null,"pInvariants":[],"tInvariants":[],
      "invariantsComplete":true})"},
    // The token moved into P2 stops T1 through the inhibitor arc, one token short of emptying P1.
    {"inhibitor",
     [](AnalysisTestNet& n) {
         auto* p2 = n.Place("P2", 0);
         auto* t1 = n.Fire("T1", {n.Place("P1", 2)}, {p2});
         n.Arc(p2, t1, 1, CKConnector::Inhibitor);
     },
     1000,
     R"({"states":2,"edges":1,"deadlock":true,"deadlockTrace":["T1"],"oneSafe":false,
      "maxTokensInPlace":{"P1":2,"P2":1},"maxTokensPerMarking":2,"live":false,"reversible":false,
      "pInvariants":[[{"name":"P1","weight":1},{"name":"P2","weight":1}]],"tInvariants":[]})"},
    // A test arc reads P1 without taking its token; P2's capacity of 3 ends the run.
    {"test arc and capacity",
     [](AnalysisTestNet& n) {
         auto* t1 = n.Fire("T1", {}, {n.Place("P2", 0, 3)});
         n.Arc(n.Place("P1", 1), t1, 1, CKConnector::Test);
     },
     1000,
     R"({"states":4,"edges":3,"deadlock":true,"deadlockTrace":["T1","T1","T1"],"bounded":true,
      "maxTokensInPlace":{"P1":1,"P2":3},"maxTokensPerMarking":4,"quasiLive":true,"live":false,
      "pInvariants":[[{"name":"P1","weight":1}]],"tInvariants":[]})"},
    // Weight 2 into a place of capacity 3: the second firing finds room for only one token.
    {"capacity with weights",
     [](AnalysisTestNet& n) {
         auto* t1 = n.Transition("T1");
         n.Arc(n.Place("P1", 3), t1, 1);
         n.Arc(t1, n.Place("P2", 0, 3), 2);
     },
     1000,
     R"({"states":2,"edges":1,"deadlock":true,"deadlockTrace":["T1"],"oneSafe":false,
      "maxTokensInPlace":{"P1":3,"P2":2},"maxTokensPerMarking":4,
      "pInvariants":[[{"name":"P1","weight":2},{"name":"P2","weight":1}]],"tInvariants":[]})"},
    // The room for the returned token is checked before the firing takes it: a full place of
    // capacity 1 blocks its own self-loop, capacity 2 lets it fire for ever.
    {"self-loop at capacity",
     [](AnalysisTestNet& n) {
         auto* p1 = n.Place("P1", 1, 1);
         n.Fire("T1", {p1}, {p1});
     },
     1000,
     R"({"states":1,"edges":0,"deadlock":true,"deadlockTrace":[],"oneSafe":true,"quasiLive":false,
      "live":false,"reversible":true,"deadTransitions":["T1"],
      "pInvariants":[[{"name":"P1","weight":1}]],"tInvariants":[[{"name":"T1","weight":1}]]})"},
    {"self-loop with room",
     [](AnalysisTestNet& n) {
         auto* p1 = n.Place("P1", 1, 2);
         n.Fire("T1", {p1}, {p1});
     },
     1000,
     R"({"states":1,"edges":1,"deadlock":false,"deadlockTrace":null,"quasiLive":true,"live":true,
      "reversible":true,"pInvariants":[[{"name":"P1","weight":1}]],"tInvariants":[[{"name":"T1","weight":1}]]})"},
    // The first two firings leave the initial marking for good; the cycle after them is live.
    {"lasso",
     [](AnalysisTestNet& n) {
         auto* p2 = n.Place("P2", 0);
         auto* p3 = n.Place("P3", 0);
         auto* p4 = n.Place("P4", 0);
         n.Fire("T1", {n.Place("P1", 1)}, {p2});
         n.Fire("T2", {p2}, {p3});
         n.Fire("T3", {p3}, {p4});
         n.Fire("T4", {p4}, {p3});
     },
     1000,
     R"({"states":4,"edges":4,"complete":true,"deadlock":false,"quasiLive":true,"live":false,
      "reversible":false,"deadTransitions":[],"notLiveTransitions":["T1","T2"]})"},
    // A choice between two cycles: each cycle's transitions are live in one terminal component
    // only, the self-loop on Q in both.
    {"two terminal cycles",
     [](AnalysisTestNet& n) {
         auto* p0 = n.Place("P0", 1);
         auto* p1 = n.Place("P1", 0);
         auto* p2 = n.Place("P2", 0);
         auto* p3 = n.Place("P3", 0);
         auto* p4 = n.Place("P4", 0);
         auto* q = n.Place("Q", 1, 2);
         n.Fire("A", {p0}, {p1});
         n.Fire("B", {p0}, {p3});
         n.Fire("T1", {p1}, {p2});
         n.Fire("T2", {p2}, {p1});
         n.Fire("T3", {p3}, {p4});
         n.Fire("T4", {p4}, {p3});
         n.Fire("L", {q}, {q});
     },
     1000,
     R"({"states":5,"edges":11,"complete":true,"deadlock":false,"quasiLive":true,"live":false,
      "reversible":false,"deadTransitions":[],"notLiveTransitions":["A","B","T1","T2","T3","T4"]})"},
    {"empty net", [](AnalysisTestNet&) {}, 1000,
     R"({"states":1,"edges":0,"complete":true,"deadlock":true,"deadlockTrace":[],"bounded":true,
      "oneSafe":true,"maxTokensInPlace":{},"maxTokensPerMarking":0,"quasiLive":true,"live":true,
      "reversible":true,"pInvariants":[],"tInvariants":[],"invariantsComplete":true,"timingIgnored":false})"},
};

} // namespace

TEST(StateSpace, HandWorkedNets)
{
    for (const Case& c : kCases) {
        for (int threads : {1, 2}) {
            SCOPED_TRACE(std::string(c.name) + ", threads " + std::to_string(threads));
            AnalysisTestNet n;
            c.build(n);
            const CKAnalysisNet net = n.Net();
            CKAnalysis::Options options;
            options.stateSpace.maxStates = c.maxStates;
            options.stateSpace.threads = threads;
            const QJsonObject json = CKAnalysis::ToJson(net, CKAnalysis::Run(net, options));

            QJsonParseError error;
            const QJsonObject expected = QJsonDocument::fromJson(c.expected, &error).object();
            ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
            for (auto it = expected.begin(); it != expected.end(); ++it) {
                const QString key = it.key();
                ASSERT_TRUE(json.contains(key)) << key.toStdString();
                if (key == QLatin1String("pInvariants") || key == QLatin1String("tInvariants"))
                    EXPECT_EQ(InvariantSet(json[key]), InvariantSet(it.value())) << key.toStdString();
                else if (key == QLatin1String("maxTokensInPlace"))
                    EXPECT_EQ(ByName(json[key]), it.value());
                else
                    EXPECT_EQ(json[key], it.value())
                        << key.toStdString() << ": "
                        << QJsonDocument(QJsonObject{{key, json[key]}}).toJson(QJsonDocument::Compact).toStdString();
            }
        }
    }
}

TEST(StateSpace, DeadlockTraceIsAShortestSequenceToTheDeadMarking)
{
    AnalysisTestNet n;
    Philosophers(n);
    const CKAnalysisNet net = n.Net();
    const CKStateSpace::Result result = CKStateSpace::Explore(net, {});
    ASSERT_EQ(result.deadlocks.size(), 1u);
    const CKStateSpace::Deadlock& deadlock = result.deadlocks.front();
    ASSERT_EQ(deadlock.trace.size(), 3u);
    std::vector<int64_t> marking = net.m_initial;
    for (int t : deadlock.trace) {
        ASSERT_TRUE(net.Enabled(t, marking.data()));
        net.Fire(t, marking.data(), marking.data());
    }
    EXPECT_EQ(marking, deadlock.marking);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(marking[size_t(net.m_placeNames.indexOf(QStringLiteral("left%1").arg(i)))], 1);
}

// Eighteen independent two-place cycles: 2^18 markings, past the one-at-a-time start and over
// many batches of the search on all the threads, with the same graph on any number of threads.
TEST(StateSpace, IndependentCyclesAcrossBatchesAndThreads)
{
    AnalysisTestNet n;
    n.TwoPlaceCycles(18, 1);
    const CKAnalysisNet net = n.Net();
    for (int threads : {1, 2, 3}) {
        CKStateSpace::Options options;
        options.threads = threads;
        const CKStateSpace::Result result = CKStateSpace::Explore(net, options);
        EXPECT_TRUE(result.complete);
        EXPECT_EQ(result.placeBits, 1);
        EXPECT_EQ(result.states, 262144u);
        EXPECT_EQ(result.edges, 18u * 262144u);
        EXPECT_EQ(result.deadlockCount, 0u);
        EXPECT_EQ(result.maxTokensPerMarking, 18);
        EXPECT_EQ(result.live, true);
        EXPECT_EQ(result.reversible, true);
    }
}

// One token walks a state machine: from S0 to any of K places, and back to S0 only along a path
// whose places alternate between late and early in the search's numbering, so that the return
// is found by the backward search over reversed edges rather than by the first sweeps. A
// branch into a separate cycle makes the second net lose its reversibility and liveness.
TEST(StateSpace, ZigZagReturnPathsAcrossThreads)
{
    constexpr int kPath = 24;
    for (bool escape : {false, true}) {
        AnalysisTestNet n;
        auto* start = n.Place("S0", 1);
        std::vector<CKPosition*> path(kPath);
        for (int i = 0; i < kPath; ++i)
            path[size_t(i)] = n.Place(QStringLiteral("R%1").arg(i), 0);
        // S0's transitions reach the even places of the path first, so along the path the
        // numbers go 1, 13, 2, 14, ...
        for (int i = 0; i < kPath; ++i) {
            const int place = i < kPath / 2 ? 2 * i : 2 * (i - kPath / 2) + 1;
            n.Fire(QStringLiteral("go%1").arg(place), {start}, {path[size_t(place)]});
        }
        for (int i = 0; i + 1 < kPath; ++i)
            n.Fire(QStringLiteral("on%1").arg(i), {path[size_t(i)]}, {path[size_t(i + 1)]});
        n.Fire("home", {path[kPath - 1]}, {start});
        if (escape) {
            auto* x = n.Place("X", 0);
            auto* y = n.Place("Y", 0);
            n.Fire("out", {path[kPath / 2]}, {x});
            n.Fire("xy", {x}, {y});
            n.Fire("yx", {y}, {x});
        }
        const CKAnalysisNet net = n.Net();
        for (int threads : {1, 2}) {
            SCOPED_TRACE(std::to_string(threads) + (escape ? " threads, with escape" : " threads"));
            CKStateSpace::Options options;
            options.threads = threads;
            const CKStateSpace::Result result = CKStateSpace::Explore(net, options);
            ASSERT_TRUE(result.complete);
            EXPECT_EQ(result.states, uint64_t(kPath + 1 + (escape ? 2 : 0)));
            EXPECT_EQ(result.reversible, !escape);
            EXPECT_EQ(result.live, !escape);
            ASSERT_EQ(result.liveTransitions.size(), size_t(net.TransitionCount()));
            for (int t = 0; t < net.TransitionCount(); ++t) {
                const bool cycle = net.m_transitionNames[t] == "xy" || net.m_transitionNames[t] == "yx";
                EXPECT_EQ(result.liveTransitions[size_t(t)], !escape || cycle) << net.m_transitionNames[t].toStdString();
            }
        }
    }
}

TEST(StateSpace, LimitsEndTheSearchAsIncomplete)
{
    AnalysisTestNet n;
    n.TwoPlaceCycles(12);
    const CKAnalysisNet net = n.Net();

    CKAnalysis::Options options;
    options.stateSpace.maxStates = 100;
    const CKAnalysis::Result limited = CKAnalysis::Run(net, options);
    EXPECT_FALSE(limited.space.complete);
    EXPECT_EQ(limited.space.stop, CKStateSpace::Stop::StateLimit);
    EXPECT_EQ(limited.space.states, 100u);
    EXPECT_FALSE(limited.space.live.has_value());
    EXPECT_FALSE(limited.Deadlock().has_value());
    // The coverability check still proves the net bounded.
    EXPECT_EQ(limited.bounded, true);

    CKStateSpace::Options memory;
    memory.maxMemory = 1;
    const CKStateSpace::Result small = CKStateSpace::Explore(net, memory);
    EXPECT_FALSE(small.complete);
    EXPECT_EQ(small.stop, CKStateSpace::Stop::MemoryLimit);

    std::atomic<bool> cancel{true};
    CKAnalysis::Options cancelled;
    cancelled.stateSpace.cancel = &cancel;
    const CKAnalysis::Result stopped = CKAnalysis::Run(net, cancelled);
    EXPECT_EQ(stopped.space.stop, CKStateSpace::Stop::Cancelled);
    EXPECT_FALSE(stopped.space.complete);
    EXPECT_FALSE(stopped.bounded.has_value());
    EXPECT_FALSE(stopped.placeInvariants.complete);
}

// The written text is the indented JSON document byte for byte: invariant lists long and empty,
// names that need escaping, and a net without invariants at all.
TEST(StateSpace, WrittenJsonIsTheIndentedDocument)
{
    AnalysisTestNet cycles;
    cycles.TwoPlaceCycles(3);
    AnalysisTestNet odd;
    auto* quote = odd.Place(QStringLiteral("say \"hi\" \\ \u00e9\u20ac\t"), 1);
    auto* other = odd.Place(QStringLiteral("\u05d0/\u4e2d"), 0);
    odd.Fire(QStringLiteral("t\n1"), {quote}, {other});
    odd.Fire(QStringLiteral("t2"), {other}, {quote});
    AnalysisTestNet counter;
    counter.Fire("grow", {}, {counter.Place("C", 0, INT_MAX)});
    for (AnalysisTestNet* n : {&cycles, &odd, &counter}) {
        const CKAnalysisNet net = n->Net();
        CKAnalysis::Options options;
        options.maxStatesWhenUnbounded = 50;
        const CKAnalysis::Result result = CKAnalysis::Run(net, options);
        QByteArray written;
        CKAnalysis::WriteJson(net, result, [&](const QByteArray& text) { written += text; });
        EXPECT_EQ(written, QJsonDocument(CKAnalysis::ToJson(net, result)).toJson(QJsonDocument::Indented));
    }
}

// A state limit keeps exactly that many states, the first ones found, whatever the threads (the
// later batches of this net run on all of them); a net with exactly as many states as the limit
// is explored completely.
TEST(StateSpace, StateLimitIsExactOnAnyThreads)
{
    AnalysisTestNet n;
    n.TwoPlaceCycles(17);
    const CKAnalysisNet net = n.Net();
    for (uint64_t limit : {uint64_t(1), uint64_t(2), uint64_t(100000), uint64_t(131071), uint64_t(131072), uint64_t(140000)}) {
        SCOPED_TRACE(limit);
        uint64_t edges = 0;
        for (int threads : {1, 2}) {
            CKStateSpace::Options options;
            options.maxStates = limit;
            options.threads = threads;
            const CKStateSpace::Result result = CKStateSpace::Explore(net, options);
            EXPECT_EQ(result.states, std::min<uint64_t>(limit, 131072));
            EXPECT_EQ(result.complete, limit >= 131072);
            EXPECT_EQ(result.stop, limit >= 131072 ? CKStateSpace::Stop::None : CKStateSpace::Stop::StateLimit);
            if (threads == 1)
                edges = result.edges;
            EXPECT_EQ(result.edges, edges);
        }
    }
}

// A net the first coverability probe proves unbounded is explored only to the smaller budget,
// and its answer names the growing place; a bounded net is explored whole as before.
TEST(StateSpace, AnUnboundedNetIsExploredOnlyToItsSmallerBudget)
{
    AnalysisTestNet unbounded;
    for (int i = 0; i < 3; ++i)
        unbounded.Fire(QStringLiteral("grow%1").arg(i), {},
                       {unbounded.Place(QStringLiteral("C%1").arg(i), 0, INT_MAX)});
    CKAnalysis::Options options;
    options.maxStatesWhenUnbounded = 500;
    const CKAnalysis::Result grown = CKAnalysis::Run(unbounded.Net(), options);
    EXPECT_EQ(grown.bounded, false);
    EXPECT_EQ(grown.unboundedPlace, 0);
    EXPECT_EQ(grown.space.states, 500u);
    EXPECT_EQ(grown.space.stop, CKStateSpace::Stop::StateLimit);

    AnalysisTestNet bounded;
    bounded.TwoPlaceCycles(10);
    const CKAnalysis::Result whole = CKAnalysis::Run(bounded.Net(), options);
    EXPECT_TRUE(whole.space.complete);
    EXPECT_EQ(whole.space.states, 1024u);
    EXPECT_EQ(whole.bounded, true);
}

// The analysis refuses the nets the token game refuses, with the token game's own error line.
TEST(AnalysisNet, RefusesArcWeightsBelowOneAsTheTokenGameDoes)
{
    for (int weight : {0, -2}) {
        AnalysisTestNet n;
        auto* t1 = n.Transition("T1");
        n.Arc(t1, n.Place("P2", 0));
        n.Arc(n.Place("P1", 1), t1, weight);
        CKAnalysisNet net;
        QString error;
        EXPECT_FALSE(net.Build(n.m_doc.GetObjectList(), &error));
        n.m_doc.Simulation().Start();
        EXPECT_FALSE(n.m_doc.Simulation().IsRunning());
        EXPECT_EQ(error + QStringLiteral("\r\n"), n.m_doc.Simulation().GetErrorLines());
        EXPECT_EQ(error, QStringLiteral("Error: Arc A2 from P1 to T1 has weight %1, the least allowed is 1").arg(weight));
    }
}

// A count takes the bits its initial value needs and widens when it outgrows them, by half as
// many bits again each time; a place that can go below zero counts from its lowest value.
TEST(AnalysisNet, MarkingFieldsFollowTheReachedCounts)
{
    struct Row {
        int initial;
        int capacity;
        uint64_t maxStates;
        int bits;
    };
    const Row rows[] = {{1, 255, 1000, 9}, {1, 70000, 10, 4},    {1, 70000, 300, 9},
                        {300, 1, 10, 9},   {1, 70000, 70000, 19}, {-1, 5, 10, 3}};
    for (const Row& row : rows) {
        AnalysisTestNet n;
        auto* p = n.Place("P", row.initial, row.capacity);
        n.Fire("T", {}, {p});
        CKStateSpace::Options options;
        options.maxStates = row.maxStates;
        const CKStateSpace::Result result = CKStateSpace::Explore(n.Net(), options);
        SCOPED_TRACE(std::to_string(row.initial) + " " + std::to_string(row.capacity) + " " +
                     std::to_string(row.maxStates));
        EXPECT_EQ(result.placeBits, row.bits);
        const int64_t last = std::min<int64_t>(row.capacity, row.initial + int64_t(row.maxStates) - 1);
        EXPECT_EQ(result.maxTokensInPlace, std::vector<int64_t>{std::max<int64_t>(last, row.initial)});
    }
}

// A counter that passes 255 beside six independent cycles: the markings are widened in the
// middle of batches on several threads, and the graph comes out whole.
TEST(StateSpace, WideningKeepsTheGraph)
{
    AnalysisTestNet n;
    auto* counter = n.Place("C", 0, 300);
    n.Fire("count", {}, {counter});
    n.TwoPlaceCycles(6, 1);
    const CKAnalysisNet net = n.Net();
    for (int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        CKStateSpace::Options options;
        options.threads = threads;
        const CKStateSpace::Result result = CKStateSpace::Explore(net, options);
        ASSERT_TRUE(result.complete);
        EXPECT_EQ(result.placeBits, 9);
        EXPECT_EQ(result.states, 301u * 64u);
        EXPECT_EQ(result.edges, 301u * 64u * 6u + 300u * 64u);
        EXPECT_EQ(result.maxTokensInPlace[0], 300);
        EXPECT_EQ(result.maxTokensPerMarking, 306);
        EXPECT_EQ(result.deadlockCount, 0u);
        EXPECT_EQ(result.reversible, false);
        EXPECT_EQ(result.live, false);
        EXPECT_FALSE(result.liveTransitions[0]);
        EXPECT_TRUE(result.liveTransitions[1]);
    }
}
