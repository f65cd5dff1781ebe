// The state equation with a choice of blocking arc per transition: deadlocks it rules out.
#include "AnalysisTestNet.h"

#include "analysis/engines/CKDeadlockProgram.h"
#include "analysis/engines/CKLinearGoals.h"

#include <limits>

namespace {

constexpr int kUnlimited = std::numeric_limits<int>::max();

// A token runs round a ring of places, each step also passing a shared token through, so that
// each transition has two ways to be disabled and only all of them together exclude a deadlock.
CKAnalysisNet Ring(AnalysisTestNet& test, int length, bool withExit)
{
    CKPosition* hub = test.Place("hub", 1, kUnlimited);
    std::vector<CKPosition*> ring;
    for (int i = 0; i < length; ++i)
        ring.push_back(test.Place(QStringLiteral("p%1").arg(i), i == 0 ? 1 : 0, kUnlimited));
    for (int i = 0; i < length; ++i)
        test.Fire(QStringLiteral("t%1").arg(i), {ring[size_t(i)], hub}, {ring[size_t((i + 1) % length)], hub});
    if (withExit) // the token may leave the ring for good: a deadlock
        test.Fire("exit", {ring[0], hub}, {});
    return test.Net();
}

} // namespace

TEST(DeadlockProgramTest, RulesOutDeadlocksOnlyWhereNoneIsReachable)
{
    AnalysisTestNet ring, leaking, growing;
    const CKAnalysisNet closed = Ring(ring, 12, false);
    const CKAnalysisNet open = Ring(leaking, 12, true);
    // A place without a bound: "eat" may always be disabled there, and "make" never is.
    auto* c = growing.Place("c", 0, kUnlimited);
    growing.Fire("make", {}, {c});
    growing.Fire("eat", {c}, {});
    const CKAnalysisNet unbounded = growing.Net();
    struct Case {
        const char* what;
        const CKAnalysisNet* net;
        CKDeadlockProgram::Answer expected;
    };
    const Case cases[] = {
        {"closed ring", &closed, CKDeadlockProgram::Answer::Infeasible},
        {"ring with an exit", &open, CKDeadlockProgram::Answer::Unknown},
        {"a transition without inputs", &unbounded, CKDeadlockProgram::Answer::Infeasible},
    };
    for (const Case& item : cases) {
        // Bounds from the invariants: hub and each ring place hold one token at most.
        std::vector<std::optional<int64_t>> ceilings(size_t(item.net->PlaceCount()));
        if (item.net != &unbounded)
            for (auto& ceiling : ceilings)
                ceiling = 1;
        EXPECT_EQ(CKDeadlockProgram(*item.net, ceilings).Check(10), item.expected) << item.what;
    }
    // The disjunction of blocking conditions, cut at its limit, cannot see the whole ring.
    EXPECT_FALSE(CKLinearGoals::Unreachable(CKStateEquation(closed), closed, CKFormula::MakeDeadlock(),
                                            CKBudget::For(10).deadline));
    // Without the bounds the conditions "p < 1" cannot be switched: nothing is ruled out.
    EXPECT_EQ(CKDeadlockProgram(closed, {}).Check(10), CKDeadlockProgram::Answer::Unknown);
}
