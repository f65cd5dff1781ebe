// Whether a net is bounded, as the analysis's JSON tells it: capacities and inhibitor arcs stop
// a growing place, only the largest capacity (as imported nets have) leaves a real counter, and
// the answers never contradict each other.
#include "AnalysisTestNet.h"

#include <QJsonObject>

#include <climits>
#include <functional>

namespace {

// A transition without inputs feeding P.
void Source(AnalysisTestNet& n, int capacity)
{
    n.Fire("T", {}, {n.Place("P", 0, capacity)});
}

// A token going round a and b; each round puts a token into C.
void RoundsIntoCounter(AnalysisTestNet& n, int capacity)
{
    auto* a = n.Place("a", 1);
    auto* b = n.Place("b", 0);
    n.Fire("go", {a}, {b, n.Place("C", 0, capacity)});
    n.Fire("back", {b}, {a});
}

// The JSON's answers agree with one another.
void ExpectConsistent(const QJsonObject& json)
{
    const QJsonValue bounded = json["bounded"];
    const bool named = json["unboundedPlace"].isString();
    if (json["complete"].toBool()) {
        EXPECT_EQ(bounded, true);
        EXPECT_FALSE(json["deadlock"].isNull());
    }
    if (bounded == false) {
        EXPECT_TRUE(named);
        EXPECT_EQ(json["complete"], false);
    } else {
        EXPECT_FALSE(named);
    }
    if (bounded.isNull()) {
        EXPECT_EQ(json["complete"], false);
    }
}

} // namespace

TEST(Boundedness, CapacitiesInhibitorsAndCountersGiveConsistentAnswers)
{
    const QJsonValue null(QJsonValue::Null);
    const struct {
        const char* name;
        std::function<void(AnalysisTestNet&)> build;
        uint64_t maxStates; // 0: the default limits
        qint64 states;      // -1: any number
        bool complete;
        QJsonValue bounded;
        QJsonValue unboundedPlace;
        QJsonValue deadlock;
    } cases[] = {
        // The capacity stops the source after 2 000 000 tokens: every count from 0 is a state.
        {"source into a capacity of 2 000 000", [](AnalysisTestNet& n) { Source(n, 2'000'000); }, 0, 2'000'001,
         true, true, null, true},
        {"source into a capacity of 5", [](AnalysisTestNet& n) { Source(n, 5); }, 0, 6, true, true, null, true},
        // Cut short by the state limit, the net is still found bounded by its capacity.
        {"capacity of 5 under a limit of 3 states", [](AnalysisTestNet& n) { Source(n, 5); }, 3, 3, false, true,
         null, null},
        // Only the largest capacity holds P: a real counter, explored to the smaller budget.
        {"source without a capacity", [](AnalysisTestNet& n) { Source(n, INT_MAX); }, 0, 1'000'000, false, false,
         "P", null},
        {"capacity beyond what the search may hold", [](AnalysisTestNet& n) { Source(n, 20'000'000); }, 0,
         1'000'000, false, false, "P", null},
        // The inhibitor arc stops the source at 10 tokens, whatever the capacity.
        {"inhibitor arc on the counter",
         [](AnalysisTestNet& n) {
             auto* p = n.Place("P", 0, INT_MAX);
             auto* t = n.Fire("T", {}, {p});
             n.Arc(p, t, 10, CKConnector::Inhibitor);
         },
         0, 11, true, true, null, true},
        // C's capacity of 3 blocks "go" with the token in a: a deadlock after three rounds.
        {"capacity of a place a cycle feeds", [](AnalysisTestNet& n) { RoundsIntoCounter(n, 3); }, 0, 7, true,
         true, null, true},
        {"a cycle feeding a counter", [](AnalysisTestNet& n) { RoundsIntoCounter(n, INT_MAX); }, 0, -1, false,
         false, "C", null},
        // A test arc reads Q without taking its token: the counter still grows.
        {"counter behind a test arc",
         [](AnalysisTestNet& n) {
             auto* t = n.Fire("T", {}, {n.Place("P", 0, INT_MAX)});
             n.Arc(n.Place("Q", 1), t, 1, CKConnector::Test);
         },
         0, -1, false, false, "P", null},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisTestNet n;
        c.build(n);
        const CKAnalysisNet net = n.Net();
        CKAnalysis::Options options;
        if (c.maxStates > 0)
            options.stateSpace.maxStates = c.maxStates;
        const QJsonObject json = CKAnalysis::ToJson(net, CKAnalysis::Run(net, options));
        ExpectConsistent(json);
        if (c.states >= 0) {
            EXPECT_EQ(json["states"].toInteger(), c.states);
        }
        EXPECT_EQ(json["complete"], c.complete);
        EXPECT_EQ(json["bounded"], c.bounded);
        EXPECT_EQ(json["unboundedPlace"], c.unboundedPlace);
        EXPECT_EQ(json["deadlock"], c.deadlock);
    }
}
