#include "analysis/engines/CKVerifier.h"

#include "analysis/CKInvariants.h"
#include "analysis/CKStateEquation.h"
#include "analysis/CKStateSpace.h"
#include "analysis/engines/CKCtlEngine.h"
#include "analysis/engines/CKDeadlockProgram.h"
#include "analysis/engines/CKGoalSearch.h"
#include "analysis/engines/CKLinearGoals.h"
#include "analysis/engines/CKLtlEngine.h"
#include "analysis/engines/CKStateGraph.h"
#include "analysis/engines/CKSearchGoals.h"
#include "analysis/engines/CKWitness.h"
#include "analysis/formula/CKFormulaSimplifier.h"

#include <algorithm>
#include <array>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <stop_token>
#include <thread>
#include <unistd.h>

namespace {

using Clock = CKBudget::Clock;
using Op = CKFormula::Op;

constexpr const char* kExplicit = "EXPLICIT";
constexpr const char* kStubborn = "STUBBORN_SETS";
constexpr const char* kRandomWalk = "RANDOM_WALK";
constexpr const char* kStructural = "STRUCTURAL";
constexpr const char* kInitial = "INITIAL_STATE";
constexpr const char* kStateEquation = "STATE_EQUATION";

const std::array<const char*, 13> kExaminationNames = {
    "ReachabilityCardinality", "ReachabilityFireability", "UpperBounds",   "CTLCardinality", "CTLFireability",
    "LTLCardinality",          "LTLFireability",          "ReachabilityDeadlock", "OneSafe", "QuasiLiveness",
    "StableMarking",           "Liveness",                "StateSpace"};

// Shares of the time left that the cheaper strategies take before the searches that can prove.
constexpr double kFirstLookShare = 0.03;
constexpr double kFirstLookSecondsAtMost = 1.0;
constexpr double kWalkShare = 0.05;
constexpr double kWalkSecondsAtMost = 2.0;
constexpr double kSharedSearchShare = 0.25;
// The one-answer examinations' walks: their searches rarely end on a large net, a walk may.
constexpr double kSeekWalkShare = 0.15;
constexpr double kSeekWalkSecondsAtMost = 10.0;
// Guided walks turn to the next goal after this many firings.
constexpr int kGuidedDepth = 20000;
constexpr double kInvariantShare = 0.05;
constexpr int64_t kInvariantMillisecondsAtMost = 2000;
// The state equation's share of the time left, for all the formulas of a run together.
constexpr double kLinearShare = 0.2;
// Of the state equation's time for deadlocks: the invariants' bounds of the places, the state
// equation's bounds of the others, the program, and the disjunction of blocking conditions in
// what is left. A deadlock search rarely proves absence on a large net, so the state equation
// takes a larger share there.
constexpr double kDeadlockInvariantShare = 0.1;
constexpr double kDeadlockBoundShare = 0.3;
constexpr double kDeadlockProgramShare = 0.8;
constexpr double kDeadlockLinearShare = 0.5;

CKBudget Until(Clock::time_point deadline, uint64_t bytes)
{
    CKBudget budget;
    budget.deadline = deadline;
    budget.maxBytes = bytes;
    return budget;
}

// A deadline a share of the time left away, never past the overall one.
Clock::time_point ShareOf(Clock::time_point deadline, double share, double secondsAtMost = 1e9)
{
    const double left = std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count());
    const double seconds = std::min(left * share, secondsAtMost);
    return std::min(deadline, Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double>(seconds)));
}

// Sets the flag at the deadline (or when it goes away), for engines that watch a cancel flag
// rather than a clock.
class Alarm {
public:
    Alarm(Clock::time_point deadline, std::atomic<bool>& flag)
        : m_thread([deadline, &flag](std::stop_token stop) {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              wake.wait_until(lock, stop, deadline, [] { return false; });
              flag = true;
          })
    {
    }

private:
    std::jthread m_thread;
};

// A reachability question in the form a search answers: is a marking satisfying goal reachable?
// The formula holds exactly when the answer equals trueWhenFound.
struct Search {
    CKFormula goal;
    bool trueWhenFound = true;
};

std::optional<Search> AsSearch(const CKFormula& formula)
{
    bool negated = false;
    const CKFormula* at = &formula;
    while (at->op == Op::Not) {
        negated = !negated;
        at = &at->children.front();
    }
    if (!at->IsQuantifier() || at->children.size() != 1)
        return std::nullopt;
    const CKFormula& path = at->children.front();
    if (path.children.size() != 1 || !path.children.front().IsStatePredicate())
        return std::nullopt;
    const CKFormula& predicate = path.children.front();
    if (at->op == Op::Exists && path.op == Op::Finally)
        return Search{predicate, !negated};
    if (at->op == Op::All && path.op == Op::Globally)
        return Search{CKFormula::Unary(Op::Not, predicate), negated};
    return std::nullopt;
}

// A state predicate, alone or under a path quantifier: its value in the initial marking.
const CKFormula* InitialPredicate(const CKFormula& formula)
{
    if (formula.IsStatePredicate())
        return &formula;
    if (formula.IsQuantifier() && formula.children.size() == 1 && formula.children.front().IsStatePredicate())
        return &formula.children.front();
    return nullptr;
}

// Upper bounds of single places from the P-invariants: a place weighted y_p in an invariant y
// never holds more than floor(y . m0 / y_p) tokens. Empty where no invariant covers the place.
std::vector<std::optional<int64_t>> PlaceCeilings(const CKAnalysisNet& net, Clock::time_point deadline)
{
    std::vector<std::optional<int64_t>> ceilings(size_t(net.PlaceCount()));
    for (int p = 0; p < net.PlaceCount(); ++p)
        if (net.LowestTokens(p) < 0)
            return ceilings; // a count below zero breaks the argument
    CKInvariants::Limits limits;
    const double seconds = std::chrono::duration<double>(deadline - Clock::now()).count();
    limits.maxMilliseconds = std::clamp<int64_t>(int64_t(seconds * 1000), 1, kInvariantMillisecondsAtMost);
    const CKInvariants::Result result = CKInvariants::PlaceInvariants(net, limits);
    for (const CKInvariants::Invariant& invariant : result.invariants) {
        int64_t total = 0;
        bool fits = true;
        for (const auto& [place, weight] : invariant) {
            const int64_t initial = net.m_initial[size_t(place)];
            if (initial != 0 && weight > INT64_MAX / std::max<int64_t>(initial, 1))
                fits = false;
            else
                total += weight * initial;
            fits = fits && total >= 0 && total < (int64_t(1) << 60);
        }
        if (!fits)
            continue;
        for (const auto& [place, weight] : invariant) {
            const int64_t bound = total / weight;
            auto& ceiling = ceilings[size_t(place)];
            if (!ceiling || bound < *ceiling)
                ceiling = bound;
        }
    }
    return ceilings;
}

std::optional<int64_t> SumCeiling(const std::vector<std::optional<int64_t>>& ceilings, const std::vector<int>& places)
{
    int64_t sum = 0;
    for (int p : places) {
        if (!ceilings[size_t(p)])
            return std::nullopt;
        sum += *ceilings[size_t(p)];
    }
    return sum;
}

std::vector<std::string> Techniques(const CKGoalSearch::Stats& stats)
{
    std::vector<std::string> words{kExplicit};
    if (stats.reduced)
        words.emplace_back(kStubborn);
    return words;
}

// A boolean combination (not, and, or) of state predicates and reachability formulas: collects
// the reachability formulas, each of which a search or the state equation may answer alone.
bool Combination(const CKFormula& formula, std::vector<const CKFormula*>& parts)
{
    if (formula.IsStatePredicate())
        return true;
    if (AsSearch(formula)) {
        parts.push_back(&formula);
        return true;
    }
    if (formula.op != Op::Not && formula.op != Op::And && formula.op != Op::Or)
        return false;
    for (const CKFormula& child : formula.children)
        if (!Combination(child, parts))
            return false;
    return true;
}

// The combination's value from its parts' answers (in the order Combination collected them),
// in three values: and is false with one false operand, true with all true, unknown otherwise.
std::optional<bool> Combined(const CKAnalysisNet& net, const CKFormula& formula, const std::vector<const CKFormula*>& parts,
                             const std::vector<CKVerdict>& answers)
{
    if (formula.IsStatePredicate())
        return formula.Holds(net, net.m_initial.data());
    for (size_t k = 0; k < parts.size(); ++k)
        if (parts[k] == &formula) {
            if (!answers[k].Known())
                return std::nullopt;
            return answers[k].value == CKVerdict::Value::True;
        }
    if (formula.op == Op::Not) {
        const auto value = Combined(net, formula.children.front(), parts, answers);
        return value ? std::optional<bool>(!*value) : std::nullopt;
    }
    const bool conjunction = formula.op == Op::And;
    bool open = false;
    for (const CKFormula& child : formula.children) {
        const auto value = Combined(net, child, parts, answers);
        if (!value)
            open = true;
        else if (*value != conjunction)
            return !conjunction;
    }
    if (open)
        return std::nullopt;
    return conjunction;
}

// Per-place bounds for the simplifier: the fewest tokens a place can hold, and its ceiling.
CKFormulaSimplifier::Bounds SimplifierBounds(const CKAnalysisNet& net,
                                             const std::vector<std::optional<int64_t>>& ceilings)
{
    CKFormulaSimplifier::Bounds bounds;
    for (int p = 0; p < net.PlaceCount(); ++p) {
        bounds.lower.push_back(net.LowestTokens(p));
        const auto& ceiling = p < int(ceilings.size()) ? ceilings[size_t(p)] : std::nullopt;
        bounds.upper.push_back(ceiling ? *ceiling : CKFormulaSimplifier::Unbounded);
    }
    return bounds;
}

double SecondsTo(Clock::time_point deadline)
{
    return std::max(0.0, std::chrono::duration<double>(deadline - Clock::now()).count());
}

// The formulas of one run, their answers so far, and the time they share.
class Run {
public:
    Run(const CKAnalysisNet& net, const std::vector<CKProperty>& properties, const CKVerifier::Options& options)
        : m_net(net), m_options(options), m_deadline(CKBudget::For(options.seconds).deadline),
          m_bytes(CKVerifier::BytesFor(options)), m_equation(net), m_verdicts(properties.size()),
          m_searches(properties.size()), m_boundCeilings(properties.size()), m_ceilingWords(properties.size())
    {
        for (const CKProperty& property : properties)
            m_formulas.push_back(property.formula);
    }

    std::vector<CKVerdict> Answer()
    {
        Simplify();
        Sort();
        // A short look first answers everything on a small state space, before the state
        // equation and walks spend time on what the search settles at once.
        Shared(ShareOf(m_deadline, kFirstLookShare, kFirstLookSecondsAtMost));
        Linear();
        Walk();
        Shared(ShareOf(m_deadline, kSharedSearchShare));
        OneByOne();
        return m_verdicts;
    }

private:
    bool Open(size_t i) const
    {
        std::lock_guard lock(m_mutex);
        return !m_verdicts[i].Known();
    }

    void Settle(size_t i, CKVerdict verdict)
    {
        if (!verdict.Known())
            return;
        std::lock_guard lock(m_mutex);
        if (m_verdicts[i].Known())
            return;
        m_verdicts[i] = std::move(verdict);
        if (m_options.answered)
            m_options.answered(int(i), m_verdicts[i]);
    }

    // Every formula simplified with the places' bounds from the P-invariants; the ceilings
    // also close bound formulas once a search reaches them.
    void Simplify()
    {
        m_ceilings = PlaceCeilings(m_net, ShareOf(m_deadline, kInvariantShare));
        const CKFormulaSimplifier::Bounds bounds = SimplifierBounds(m_net, m_ceilings);
        for (CKFormula& formula : m_formulas) {
            const bool predicate = formula.IsStatePredicate();
            formula = CKFormulaSimplifier::Simplify(formula, &bounds);
            m_decided.push_back(!predicate && (formula.op == Op::True || formula.op == Op::False));
        }
    }

    // Each formula goes to the engine its shape asks for; state predicates are answered at once.
    void Sort()
    {
        for (size_t i = 0; i < m_formulas.size(); ++i) {
            const CKFormula& formula = m_formulas[i];
            if (const CKFormula* predicate = InitialPredicate(formula)) {
                const bool holds = predicate->Holds(m_net, m_net.m_initial.data());
                Settle(i, CKVerdict::Of(holds, m_decided[i] ? kStructural : kInitial));
            } else if (formula.op == Op::Bound) {
                m_bounds.push_back(i);
            } else if (auto search = AsSearch(formula)) {
                m_searches[i] = std::move(*search);
                m_reachability.push_back(i);
            } else {
                std::vector<const CKFormula*> parts;
                if (Combination(formula, parts) && !parts.empty())
                    m_combinations.insert(i);
                m_temporal.push_back(i);
            }
        }
    }

    // The state equation, within its share of the time: refutes the goals of reachability
    // formulas and bounds the sums of bound formulas.
    void Linear()
    {
        std::vector<size_t> open;
        for (size_t i : m_reachability)
            if (Open(i))
                open.push_back(i);
        for (size_t i : m_bounds)
            if (Open(i))
                open.push_back(i);
        if (open.empty() || !CKLinearGoals::Applies(m_net))
            return;
        const Clock::time_point deadline = ShareOf(m_deadline, kLinearShare);
        for (size_t k = 0; k < open.size(); ++k) {
            const size_t i = open[k];
            const Clock::time_point until = ShareOf(deadline, 1.0 / double(open.size() - k));
            if (m_searches[i])
                Refute(i, until);
            else
                Ceiling(i, until);
        }
    }

    void Refute(size_t i, Clock::time_point until)
    {
        const Search& search = *m_searches[i];
        if (CKLinearGoals::Unreachable(m_equation, m_net, search.goal, until))
            Settle(i, CKVerdict::Of(!search.trueWhenFound, kStateEquation));
    }

    // The least of the invariants' and the state equation's bounds of the sum.
    void Ceiling(size_t i, Clock::time_point until)
    {
        const std::vector<int>& places = m_formulas[i].lhs.places;
        std::optional<int64_t> ceiling = m_ceilings.empty() ? std::nullopt : SumCeiling(m_ceilings, places);
        const char* word = kStructural;
        if (const auto linear = m_equation.UpperBound(places, SecondsTo(until)); linear && (!ceiling || *linear < *ceiling)) {
            ceiling = linear;
            word = kStateEquation;
        }
        std::lock_guard lock(m_mutex);
        m_boundCeilings[i] = ceiling;
        m_ceilingWords[i] = word;
    }

    std::optional<int64_t> CeilingOf(size_t i) const
    {
        {
            std::lock_guard lock(m_mutex);
            if (m_boundCeilings[i])
                return m_boundCeilings[i];
        }
        if (m_ceilings.empty())
            return std::nullopt;
        return SumCeiling(m_ceilings, m_formulas[i].lhs.places);
    }

    const char* CeilingWord(size_t i) const
    {
        std::lock_guard lock(m_mutex);
        return m_ceilingWords[i] ? m_ceilingWords[i] : kStructural;
    }

    // Adds the open formulas among `which` to the goals; entry k answers formula index[k].
    void Fill(CKSearchGoals& goals, std::vector<size_t>& index, const std::vector<size_t>& which, bool bounds)
    {
        for (size_t i : which) {
            if (!Open(i))
                continue;
            if (m_formulas[i].op == Op::Bound) {
                if (!bounds)
                    continue;
                goals.AddBound(m_formulas[i].lhs.places, CeilingOf(i));
            } else {
                goals.AddPredicate(m_searches[i]->goal);
            }
            index.push_back(i);
        }
    }

    // The verdict the goals give formula i (entry k), complete when the search saw every state.
    CKVerdict VerdictOf(size_t i, const CKSearchGoals::Entry& entry, bool complete,
                        std::vector<std::string> techniques) const
    {
        CKVerdict verdict;
        verdict.techniques = std::move(techniques);
        if (entry.isBound) {
            const bool closed = entry.ceiling && entry.best >= *entry.ceiling;
            if (!(complete || closed) || !entry.hasTrace ||
                !CKWitness::ReachesSum(m_net, entry.trace, entry.places, entry.best))
                return {};
            if (closed && !complete)
                verdict.techniques.emplace_back(CeilingWord(i));
            verdict.value = CKVerdict::Value::Number;
            verdict.number = entry.best;
        } else if (entry.found) {
            if (!entry.hasTrace || !CKWitness::Reaches(m_net, entry.trace, entry.goal))
                return {};
            verdict.value = m_searches[i]->trueWhenFound ? CKVerdict::Value::True : CKVerdict::Value::False;
        } else if (complete) {
            verdict.value = m_searches[i]->trueWhenFound ? CKVerdict::Value::False : CKVerdict::Value::True;
            return verdict;
        } else {
            return {};
        }
        verdict.trace = entry.trace;
        verdict.hasTrace = true;
        return verdict;
    }

    void SettleAll(const CKSearchGoals& goals, const std::vector<size_t>& index, bool complete,
                   const std::vector<std::string>& techniques)
    {
        for (size_t k = 0; k < index.size(); ++k)
            Settle(index[k], VerdictOf(index[k], goals.At(int(k)), complete, techniques));
    }

    // Random walks look for the witnesses and counterexamples that lie deep; climbing walks for
    // the largest sums of the bounds, which close at their ceilings.
    void Walk()
    {
        CKSearchGoals goals(m_net);
        std::vector<size_t> index;
        Fill(goals, index, m_reachability, false);
        if (!index.empty()) {
            CKGoalSearch::Walk(m_net, goals, Until(ShareOf(m_deadline, kWalkShare, kWalkSecondsAtMost), m_bytes), 1);
            if (!goals.Done())
                CKGoalSearch::Guide(m_net, goals, Until(ShareOf(m_deadline, kWalkShare, kWalkSecondsAtMost), m_bytes),
                                    1, kGuidedDepth);
            SettleAll(goals, index, false, {kRandomWalk});
        }
        CKSearchGoals bounds(m_net);
        std::vector<size_t> boundIndex;
        Fill(bounds, boundIndex, m_bounds, true);
        if (boundIndex.empty())
            return;
        CKGoalSearch::Climb(m_net, bounds, Until(ShareOf(m_deadline, kWalkShare, kWalkSecondsAtMost), m_bytes), 1);
        SettleAll(bounds, boundIndex, false, {kRandomWalk});
    }

    // One search for every open reachability and bound formula: a small state space answers
    // them all at once.
    void Shared(Clock::time_point deadline)
    {
        CKSearchGoals goals(m_net);
        std::vector<size_t> index;
        std::vector<size_t> all = m_reachability;
        all.insert(all.end(), m_bounds.begin(), m_bounds.end());
        Fill(goals, index, all, true);
        if (index.empty())
            return;
        CKGoalSearch::Stats stats;
        const auto end = Explore(goals, Until(deadline, m_bytes), stats);
        SettleAll(goals, index, end == CKGoalSearch::End::Complete, Techniques(stats));
    }

    CKGoalSearch::End Explore(CKSearchGoals& goals, const CKBudget& budget, CKGoalSearch::Stats& stats)
    {
        try {
            return CKGoalSearch::Explore(m_net, goals, budget, true, &stats);
        } catch (const std::bad_alloc&) {
            return CKGoalSearch::End::OutOfMemory;
        }
    }

    // The formulas still open, one search each with its fair share of the time left: a
    // formula that finishes early leaves its time to those after it.
    void OneByOne()
    {
        std::vector<size_t> queue;
        for (size_t i = 0; i < m_formulas.size(); ++i)
            if (Open(i))
                queue.push_back(i);
        if (queue.empty())
            return;
        const int threads = std::clamp(m_options.threads, 1, int(queue.size()));
        size_t next = 0;
        std::mutex mutex;
        auto work = [&] {
            for (;;) {
                size_t i = 0;
                Clock::time_point deadline;
                {
                    std::lock_guard lock(mutex);
                    if (next == queue.size())
                        return;
                    const size_t waiting = queue.size() - next;
                    i = queue[next++];
                    const size_t rounds = (waiting + size_t(threads) - 1) / size_t(threads);
                    deadline = ShareOf(m_deadline, 1.0 / double(rounds));
                }
                Single(i, Until(deadline, m_bytes / uint64_t(threads)));
            }
        };
        std::vector<std::thread> workers;
        for (int k = 1; k < threads; ++k)
            workers.emplace_back(work);
        work();
        for (std::thread& worker : workers)
            worker.join();
    }

    void Single(size_t i, const CKBudget& budget)
    {
        if (!Open(i))
            return;
        if (m_searches[i] || m_formulas[i].op == Op::Bound) {
            CKSearchGoals goals(m_net);
            std::vector<size_t> index;
            Fill(goals, index, {i}, true);
            CKGoalSearch::Stats stats;
            const auto end = Explore(goals, budget, stats);
            SettleAll(goals, index, end == CKGoalSearch::End::Complete, Techniques(stats));
            return;
        }
        if (m_combinations.count(i)) {
            // The parts first, in half of the time; the formula's own engine gets what is left.
            CKBudget half = budget;
            half.deadline = ShareOf(budget.deadline, 0.5);
            Settle(i, FromParts(m_formulas[i], half));
            if (!Open(i))
                return;
        }
        Settle(i, Temporal(m_formulas[i], budget));
    }

    // A combination of reachability formulas, its parts answered by a run of their own.
    CKVerdict FromParts(const CKFormula& formula, const CKBudget& budget) const
    {
        std::vector<const CKFormula*> parts;
        Combination(formula, parts);
        std::vector<CKProperty> properties;
        for (const CKFormula* part : parts)
            properties.push_back({std::string(), *part});
        CKVerifier::Options options;
        options.seconds = std::max(0.001, budget.SecondsLeft());
        options.maxBytes = budget.maxBytes;
        const std::vector<CKVerdict> answers = CKVerifier::CheckProperties(m_net, properties, options);
        const std::optional<bool> value = Combined(m_net, formula, parts, answers);
        if (!value)
            return {};
        CKVerdict verdict = CKVerdict::Of(*value, kExplicit);
        verdict.techniques.clear();
        for (const CKVerdict& answer : answers)
            for (const std::string& word : answer.techniques)
                if (std::find(verdict.techniques.begin(), verdict.techniques.end(), word) == verdict.techniques.end())
                    verdict.techniques.push_back(word);
        return verdict;
    }

    // CTL and LTL formulas, each on a reachability graph of its own built as far as its engine
    // goes. Their engines replay their witnesses; a sequence that does not fire is refused here
    // all the same.
    CKVerdict Temporal(const CKFormula& formula, const CKBudget& budget) const
    {
        try {
            CKStateGraph graph(m_net, budget.maxBytes);
            CKVerdict verdict;
            switch (formula.Classify()) {
            case CKFormula::Kind::Ctl: verdict = CKCtlEngine::Check(formula, graph, budget); break;
            case CKFormula::Kind::Ltl: verdict = CKLtlEngine::Check(formula, graph, budget); break;
            default: return {};
            }
            if (verdict.hasTrace && !CKWitness::Replay(m_net, verdict.trace))
                return {};
            return verdict;
        } catch (const std::bad_alloc&) {
            return {};
        }
    }

    const CKAnalysisNet& m_net;
    const CKVerifier::Options& m_options;
    Clock::time_point m_deadline;
    uint64_t m_bytes;
    CKStateEquation m_equation;
    std::vector<CKFormula> m_formulas; // simplified, one per property
    std::vector<char> m_decided;       // simplified to a constant that was not a state predicate
    mutable std::mutex m_mutex;
    std::vector<CKVerdict> m_verdicts;
    std::vector<std::optional<Search>> m_searches; // per formula of reachability shape
    std::vector<size_t> m_reachability;
    std::vector<size_t> m_bounds;
    std::vector<size_t> m_temporal;
    std::set<size_t> m_combinations; // temporal formulas that combine reachability formulas
    std::vector<std::optional<int64_t>> m_ceilings; // per place, from the P-invariants
    std::vector<std::optional<int64_t>> m_boundCeilings; // per bound formula, the least known
    std::vector<const char*> m_ceilingWords;             // and how it was found
};

// Searches the goals: a short look first, random and guided walks, then `between` (the state
// equation, which may settle the question itself and then returns true), and the explicit
// search.
CKGoalSearch::End Seek(const CKAnalysisNet& net, CKSearchGoals& goals, Clock::time_point deadline, uint64_t bytes,
                       CKGoalSearch::Stats& stats, bool& walked, const std::function<bool()>& between = {})
{
    walked = false;
    try {
        const auto end = CKGoalSearch::Explore(
            net, goals, Until(ShareOf(deadline, kFirstLookShare, kFirstLookSecondsAtMost), bytes), true, &stats);
        if (end == CKGoalSearch::End::Complete || end == CKGoalSearch::End::GoalsDone)
            return end;
        CKGoalSearch::Walk(net, goals, Until(ShareOf(deadline, kSeekWalkShare / 2, kSeekWalkSecondsAtMost), bytes), 1);
        if (!goals.Done())
            CKGoalSearch::Guide(net, goals, Until(ShareOf(deadline, kSeekWalkShare / 2, kSeekWalkSecondsAtMost), bytes),
                                1, kGuidedDepth);
        walked = goals.Done();
        if (walked)
            return CKGoalSearch::End::GoalsDone;
        if (between && between())
            return CKGoalSearch::End::GoalsDone;
        return CKGoalSearch::Explore(net, goals, Until(deadline, bytes), true, &stats);
    } catch (const std::bad_alloc&) {
        return CKGoalSearch::End::OutOfMemory;
    }
}

CKVerdict WithTrace(CKVerdict verdict, const CKSearchGoals::Entry& entry)
{
    verdict.trace = entry.trace;
    verdict.hasTrace = true;
    return verdict;
}

// Is a marking satisfying the goal reachable? True with a replayed witness, false when the
// search was complete or the state equation refutes the goal.
// refute, when given, replaces the state equation's refutation of the goal (it is given the
// deadline of its share of the time).
CKVerdict Reachable(const CKAnalysisNet& net, const CKFormula& goal, Clock::time_point deadline, uint64_t bytes,
                    const std::function<bool(Clock::time_point)>& refute = {}, double refuteShare = kLinearShare)
{
    CKSearchGoals goals(net);
    goals.AddPredicate(goal);
    CKGoalSearch::Stats stats;
    bool walked = false;
    bool refuted = false;
    const auto end = Seek(net, goals, deadline, bytes, stats, walked, [&] {
        const Clock::time_point until = ShareOf(deadline, refuteShare);
        refuted = refute ? refute(until) : CKLinearGoals::Unreachable(CKStateEquation(net), net, goal, until);
        return refuted;
    });
    if (refuted)
        return CKVerdict::Of(false, kStateEquation);
    const CKSearchGoals::Entry& entry = goals.At(0);
    if (entry.found) {
        if (!entry.hasTrace || !CKWitness::Reaches(net, entry.trace, goal))
            return {};
        CKVerdict verdict = walked ? CKVerdict::Of(true, kRandomWalk) : CKVerdict{};
        if (!walked) {
            verdict.value = CKVerdict::Value::True;
            verdict.techniques = Techniques(stats);
        }
        return WithTrace(verdict, entry);
    }
    if (end != CKGoalSearch::End::Complete)
        return {};
    CKVerdict verdict;
    verdict.value = CKVerdict::Value::False;
    verdict.techniques = Techniques(stats);
    return verdict;
}

// Whether the state equation rules out every deadlock: the program with a choice of blocking
// arc per transition, on the places' bounds from the invariants, the capacities and the state
// equation itself; then, in what time is left, the predicate's own disjunction.
bool DeadlockFree(const CKAnalysisNet& net, Clock::time_point deadline)
{
    if (!CKLinearGoals::Applies(net))
        return false;
    std::vector<std::optional<int64_t>> ceilings = PlaceCeilings(net, ShareOf(deadline, kDeadlockInvariantShare));
    const CKStateEquation equation(net);
    std::vector<int> open;
    for (int p = 0; p < net.PlaceCount(); ++p) {
        const int64_t capacity = net.m_capacity[size_t(p)];
        if (capacity < INT_MAX) {
            const int64_t most = std::max(capacity, net.m_initial[size_t(p)]);
            auto& ceiling = ceilings[size_t(p)];
            ceiling = ceiling ? std::min(*ceiling, most) : most;
        }
        if (!ceilings[size_t(p)])
            open.push_back(p);
    }
    const Clock::time_point boundsUntil = ShareOf(deadline, kDeadlockBoundShare);
    for (size_t k = 0; k < open.size() && Clock::now() < boundsUntil; ++k)
        ceilings[size_t(open[k])] =
            equation.UpperBound({open[k]}, SecondsTo(ShareOf(boundsUntil, 1.0 / double(open.size() - k))));
    const double seconds = SecondsTo(ShareOf(deadline, kDeadlockProgramShare));
    if (CKDeadlockProgram(net, std::move(ceilings)).Check(seconds) == CKDeadlockProgram::Answer::Infeasible)
        return true;
    return CKLinearGoals::Unreachable(equation, net, CKFormula::MakeDeadlock(), deadline);
}

CKVerdict Negated(CKVerdict verdict)
{
    if (verdict.value == CKVerdict::Value::True)
        verdict.value = CKVerdict::Value::False;
    else if (verdict.value == CKVerdict::Value::False)
        verdict.value = CKVerdict::Value::True;
    return verdict;
}

CKFormula MoreThanOne(const CKAnalysisNet& net)
{
    std::vector<CKFormula> over;
    for (int p = 0; p < net.PlaceCount(); ++p)
        over.push_back(CKFormula::MakeCompare(CKIntExpr{{p}, 0}, CKCompare::GreaterEqual, CKIntExpr{{}, 2}));
    if (over.empty())
        return CKFormula::Constant(false);
    if (over.size() == 1)
        return over.front();
    return CKFormula::Nary(Op::Or, std::move(over));
}

// Places the invariants do not hold to one token, each bounded by the state equation in its
// share of the time to the deadline: whether every one stays at one token or below.
bool LinearOneSafe(const CKAnalysisNet& net, const std::vector<std::optional<int64_t>>& ceilings,
                   Clock::time_point deadline)
{
    if (!CKLinearGoals::Applies(net))
        return false;
    std::vector<int> open;
    for (int p = 0; p < net.PlaceCount(); ++p)
        if (!(ceilings[size_t(p)] && *ceilings[size_t(p)] <= 1))
            open.push_back(p);
    const CKStateEquation equation(net);
    for (size_t k = 0; k < open.size(); ++k) {
        const auto bound = equation.UpperBound({open[k]}, SecondsTo(ShareOf(deadline, 1.0 / double(open.size() - k))));
        if (!bound || *bound > 1)
            return false;
    }
    return true;
}

CKVerdict OneSafe(const CKAnalysisNet& net, Clock::time_point deadline, uint64_t bytes)
{
    const auto ceilings = PlaceCeilings(net, ShareOf(deadline, kInvariantShare));
    bool covered = true;
    for (int p = 0; p < net.PlaceCount(); ++p)
        covered = covered && ceilings[size_t(p)] && *ceilings[size_t(p)] <= 1;
    if (covered)
        return CKVerdict::Of(true, kStructural);
    CKSearchGoals goals(net);
    const CKFormula over = MoreThanOne(net);
    goals.AddPredicate(over);
    CKGoalSearch::Stats stats;
    bool walked = false;
    bool safe = false;
    const auto end = Seek(net, goals, deadline, bytes, stats, walked, [&] {
        safe = LinearOneSafe(net, ceilings, ShareOf(deadline, kLinearShare));
        return safe;
    });
    if (safe)
        return CKVerdict::Of(true, kStateEquation);
    const CKSearchGoals::Entry& entry = goals.At(0);
    if (entry.found) {
        if (!entry.hasTrace || !CKWitness::Reaches(net, entry.trace, over))
            return {};
        return WithTrace(CKVerdict::Of(false, walked ? kRandomWalk : kExplicit), entry);
    }
    if (end != CKGoalSearch::End::Complete)
        return {};
    CKVerdict verdict;
    verdict.value = CKVerdict::Value::True;
    verdict.techniques = Techniques(stats);
    return verdict;
}

// Every goal found (each replayed), the search complete, or some goal refuted by the state
// equation.
struct Sweep {
    bool allFound = true;
    bool complete = false;
    bool refuted = false;
    bool sound = true;
    std::vector<std::string> techniques;
};

// The open goals, one at a time, each in its share of the time to the deadline: whether the
// state equation refutes one of them.
bool RefutesOne(const CKAnalysisNet& net, const CKSearchGoals& goals, Clock::time_point deadline)
{
    if (!CKLinearGoals::Applies(net))
        return false;
    std::vector<int> open;
    for (int k = 0; k < goals.Count(); ++k)
        if (!goals.At(k).found)
            open.push_back(k);
    const CKStateEquation equation(net);
    for (size_t k = 0; k < open.size(); ++k)
        if (CKLinearGoals::Unreachable(equation, net, goals.At(open[k]).goal,
                                       ShareOf(deadline, 1.0 / double(open.size() - k))))
            return true;
    return false;
}

Sweep SeekEach(const CKAnalysisNet& net, const std::vector<CKFormula>& goalList, Clock::time_point deadline,
               uint64_t bytes)
{
    CKSearchGoals goals(net);
    for (const CKFormula& goal : goalList)
        goals.AddPredicate(goal);
    CKGoalSearch::Stats stats;
    bool walked = false;
    Sweep sweep;
    const auto end = Seek(net, goals, deadline, bytes, stats, walked, [&] {
        sweep.refuted = RefutesOne(net, goals, ShareOf(deadline, kLinearShare));
        return sweep.refuted;
    });
    if (sweep.refuted) {
        sweep.allFound = false;
        sweep.techniques = {kStateEquation};
        return sweep;
    }
    sweep.complete = end == CKGoalSearch::End::Complete;
    sweep.techniques = walked ? std::vector<std::string>{kRandomWalk} : Techniques(stats);
    for (int k = 0; k < goals.Count(); ++k) {
        const CKSearchGoals::Entry& entry = goals.At(k);
        sweep.allFound = sweep.allFound && entry.found;
        if (entry.found && !(entry.hasTrace && CKWitness::Reaches(net, entry.trace, entry.goal)))
            sweep.sound = false;
    }
    return sweep;
}

std::vector<CKFormula> EachFireable(const CKAnalysisNet& net)
{
    std::vector<CKFormula> goals;
    for (int t = 0; t < net.TransitionCount(); ++t)
        goals.push_back(CKFormula::MakeFireable({t}));
    return goals;
}

CKVerdict QuasiLive(const CKAnalysisNet& net, Clock::time_point deadline, uint64_t bytes)
{
    const Sweep sweep = SeekEach(net, EachFireable(net), deadline, bytes);
    CKVerdict verdict;
    if (!sweep.sound || !(sweep.allFound || sweep.complete || sweep.refuted))
        return verdict;
    verdict.value = sweep.allFound ? CKVerdict::Value::True : CKVerdict::Value::False;
    verdict.techniques = sweep.techniques;
    return verdict;
}

CKVerdict StableMarking(const CKAnalysisNet& net, Clock::time_point deadline, uint64_t bytes)
{
    // A place no transition changes keeps its count.
    std::vector<int64_t> change(size_t(net.PlaceCount()), 0);
    std::vector<char> moved(size_t(net.PlaceCount()), 0);
    for (int t = 0; t < net.TransitionCount(); ++t) {
        for (int i = net.m_deltaBegin[size_t(t)]; i < net.m_deltaBegin[size_t(t) + 1]; ++i)
            change[size_t(net.m_deltas[size_t(i)].place)] += net.m_deltas[size_t(i)].weight;
        for (int i = net.m_deltaBegin[size_t(t)]; i < net.m_deltaBegin[size_t(t) + 1]; ++i) {
            const int place = net.m_deltas[size_t(i)].place;
            moved[size_t(place)] = moved[size_t(place)] || change[size_t(place)] != 0;
            change[size_t(place)] = 0;
        }
    }
    if (std::find(moved.begin(), moved.end(), 0) != moved.end())
        return CKVerdict::Of(true, kStructural);
    std::vector<CKFormula> goals;
    for (int p = 0; p < net.PlaceCount(); ++p)
        goals.push_back(CKFormula::MakeCompare(CKIntExpr{{p}, 0}, CKCompare::NotEqual,
                                               CKIntExpr{{}, net.m_initial[size_t(p)]}));
    const Sweep sweep = SeekEach(net, goals, deadline, bytes);
    CKVerdict verdict;
    if (!sweep.sound || !(sweep.allFound || sweep.complete || sweep.refuted))
        return verdict;
    // Every place changes somewhere: none is stable. A place whose change the state equation
    // refutes keeps its count.
    verdict.value = sweep.allFound ? CKVerdict::Value::False : CKVerdict::Value::True;
    verdict.techniques = sweep.techniques;
    return verdict;
}

CKStateSpace::Result FullSpace(const CKAnalysisNet& net, Clock::time_point deadline, uint64_t bytes, int threads)
{
    std::atomic<bool> cancel{false};
    Alarm alarm(deadline, cancel);
    CKStateSpace::Options options;
    options.maxStates = UINT64_MAX;
    options.maxMemory = bytes;
    options.threads = threads;
    options.maxDeadlocks = 1;
    options.cancel = &cancel;
    return CKStateSpace::Explore(net, options);
}

// Whether some transition never fires: a short look marks the ones that do, then the state
// equation is asked about the others, each in its share of the time to the deadline.
bool SomeTransitionDead(const CKAnalysisNet& net, Clock::time_point deadline, uint64_t bytes)
{
    CKSearchGoals goals(net);
    for (CKFormula& goal : EachFireable(net))
        goals.AddPredicate(std::move(goal));
    try {
        const auto end = CKGoalSearch::Explore(
            net, goals, Until(ShareOf(deadline, kFirstLookShare * 2, kFirstLookSecondsAtMost), bytes), true);
        if (end == CKGoalSearch::End::GoalsDone)
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return RefutesOne(net, goals, deadline);
}

CKVerdict Live(const CKAnalysisNet& net, Clock::time_point deadline, uint64_t bytes, int threads)
{
    if (net.TransitionCount() == 0)
        return CKVerdict::Of(true, kStructural);
    // A reachable deadlock leaves every transition dead there.
    // A transition that never fires is not live.
    if (SomeTransitionDead(net, ShareOf(deadline, kLinearShare), bytes))
        return CKVerdict::Of(false, kStateEquation);
    // (No deadlock says nothing about liveness: the state equation is not asked.)
    CKVerdict deadlock = Reachable(net, CKFormula::MakeDeadlock(), ShareOf(deadline, kSharedSearchShare), bytes,
                                   [](Clock::time_point) { return false; });
    if (deadlock.value == CKVerdict::Value::True)
        return Negated(deadlock);
    CKStateSpace::Result space = FullSpace(net, deadline, bytes, threads);
    if (!space.complete || !space.live)
        return {};
    return CKVerdict::Of(*space.live, kExplicit);
}

} // namespace

std::optional<CKVerifier::Examination> CKVerifier::ExaminationNamed(const std::string& name)
{
    for (size_t i = 0; i < kExaminationNames.size(); ++i)
        if (name == kExaminationNames[i])
            return Examination(i);
    return std::nullopt;
}

std::string CKVerifier::NameOf(Examination examination)
{
    return kExaminationNames[size_t(examination)];
}

bool CKVerifier::HasFormulas(Examination examination)
{
    return examination < Examination::ReachabilityDeadlock;
}

uint64_t CKVerifier::BytesFor(const Options& options)
{
    if (options.maxBytes != 0)
        return options.maxBytes;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return uint64_t(1) << 31;
    return uint64_t(pages) * uint64_t(pageSize) / 2;
}

std::vector<CKVerdict> CKVerifier::CheckProperties(const CKAnalysisNet& net, const std::vector<CKProperty>& properties,
                                                   const Options& options)
{
    return Run(net, properties, options).Answer();
}

CKVerdict CKVerifier::CheckNet(const CKAnalysisNet& net, Examination examination, const Options& options)
{
    const auto deadline = CKBudget::For(options.seconds).deadline;
    const uint64_t bytes = BytesFor(options);
    CKVerdict verdict;
    try {
        switch (examination) {
        case Examination::ReachabilityDeadlock:
            verdict = Reachable(net, CKFormula::MakeDeadlock(), deadline, bytes,
                                [&net](Clock::time_point until) { return DeadlockFree(net, until); },
                                kDeadlockLinearShare);
            break;
        case Examination::OneSafe: verdict = OneSafe(net, deadline, bytes); break;
        case Examination::QuasiLiveness: verdict = QuasiLive(net, deadline, bytes); break;
        case Examination::StableMarking: verdict = StableMarking(net, deadline, bytes); break;
        case Examination::Liveness: verdict = Live(net, deadline, bytes, std::max(1, options.threads)); break;
        default: break;
        }
    } catch (const std::bad_alloc&) {
        verdict = {};
    }
    if (verdict.Known() && options.answered)
        options.answered(0, verdict);
    return verdict;
}

CKVerifier::StateSpace CKVerifier::CountStates(const CKAnalysisNet& net, const Options& options)
{
    StateSpace answer;
    try {
        const CKStateSpace::Result space =
            FullSpace(net, CKBudget::For(options.seconds).deadline, BytesFor(options), std::max(1, options.threads));
        if (!space.complete)
            return answer;
        answer.known = true;
        answer.states = space.states;
        answer.transitions = space.edges;
        answer.maxTokensPerMarking = space.maxTokensPerMarking;
        for (int64_t count : space.maxTokensInPlace)
            answer.maxTokensInPlace = std::max(answer.maxTokensInPlace, count);
        answer.techniques = {kExplicit};
    } catch (const std::bad_alloc&) {
        answer = {};
    }
    return answer;
}
