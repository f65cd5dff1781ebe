/*
 * Answers a CTL formula at state 0 of the graph, the initial marking. Check splits a conjunction
 * or disjunction that has temporal parts and calls itself for each part, so nested ones are split
 * as well; anything else goes to CheckWhole, which builds a tree and runs the labelling or the
 * on-the-fly checker. The state that the checker found then passes through AddWitness, which
 * replays the path to it before the verdict is returned. All of these work on the one graph handed
 * in.
 */
#include "analysis/engines/CKCtlEngine.h"

#include "analysis/engines/CKCtlGlobalChecker.h"
#include "analysis/engines/CKCtlLocalChecker.h"
#include "analysis/engines/CKCtlTree.h"
#include "analysis/formula/CKFormula.h"

#include <algorithm>

namespace {

int TemporalNodes(const CKCtlTree& tree)
{
    int count = 0;
    for (int node = 0; node < tree.Size(); ++node)
        count += tree.IsTemporal(node);
    return count;
}

// Whether firing `trace` from the initial marking is possible and ends in the state's marking,
// where the state predicate `shown` (when there is one) holds.
bool Replays(const std::vector<int>& trace, CKStateGraph& graph, int state, const CKFormula* shown)
{
    const CKAnalysisNet& net = graph.Net();
    std::vector<int64_t> marking = net.m_initial;
    for (int t : trace) {
        // The range test stands first so that a number outside the net never reaches Enabled or
        // Fire.
        if (t < 0 || t >= net.TransitionCount() || !net.Enabled(t, marking.data()))
            return false;
        net.Fire(t, marking.data(), marking.data());
    }
    std::vector<int64_t> expected;
    graph.Marking64(state, expected);
    return marking == expected && (!shown || shown->Holds(net, marking.data()));
}

// Adds the witness of the root's reachability shape to the verdict; false when it does not replay.
bool AddWitness(const CKCtlTree& tree, int state, CKStateGraph& graph, CKVerdict& verdict)
{
    const int reach = tree.ReachNode();
    // Only one of the two answers can be shown by a single reached state. With the other answer,
    // or without a reachability shape at the root, the verdict passes unchanged and carries no
    // trace.
    if (reach < 0 || verdict.value != (tree.ReachShowsTrue() ? CKVerdict::Value::True : CKVerdict::Value::False))
        return true;
    if (state < 0)
        return false;
    const CKCtlTree::Node& target = tree.At(tree.At(reach).children[1]);
    verdict.trace = graph.PathTo(state);
    verdict.hasTrace = true;
    // An empty trace is a path only to state 0. For another state it means that none was found,
    // and the caller then answers Unknown.
    const bool isPath = state == 0 || !verdict.trace.empty();
    return isPath && Replays(verdict.trace, graph, state,
                             target.kind == CKCtlTree::Kind::Atom ? target.atom : nullptr);
}

} // namespace

CKVerdict CKCtlEngine::Check(const CKFormula& formula, CKStateGraph& graph, const CKBudget& budget, Method method)
{
    if ((formula.op == CKFormula::Op::And || formula.op == CKFormula::Op::Or) && !formula.IsStatePredicate())
        return CheckParts(formula, graph, budget, method);
    return CheckWhole(formula, graph, budget, method);
}

CKVerdict CKCtlEngine::CheckParts(const CKFormula& formula, CKStateGraph& graph, const CKBudget& budget,
                                  Method method)
{
    // One part that decides (false under and, true under or) decides the whole, and a part that
    // needs the whole graph should not keep a part that stops early from being tried: the parts
    // first take turns with a share of the time each, then those still open share what is left.
    const bool decides = formula.op == CKFormula::Op::Or;
    const size_t parts = formula.children.size();
    std::vector<CKVerdict> verdicts(parts);
    for (int round = 0; round < 2; ++round) {
        size_t open = 0;
        for (const CKVerdict& verdict : verdicts)
            open += !verdict.Known();
        for (size_t i = 0; i < parts && open > 0; ++i) {
            if (verdicts[i].Known())
                continue;
            CKBudget part = budget;
            if (budget.deadline != CKBudget::Clock::time_point::max()) {
                const auto now = CKBudget::Clock::now();
                // With 60 s left and three open parts, the first gets 60 / 6 = 10 s. If that is
                // used up, the second gets 50 / 4 = 12.5 s and the third 37.5 / 2 = 18.75 s, which
                // leaves 18.75 s for the second round. Time that a part does not use goes to those
                // after it.
                part.deadline = now + (budget.deadline - now) / int64_t(round == 0 ? 2 * open : open);
            }
            verdicts[i] = Check(formula.children[i], graph, part, method);
            --open;
            if (verdicts[i].Known() && (verdicts[i].value == CKVerdict::Value::True) == decides)
                return Joined(decides, verdicts);
        }
    }
    // A deciding part has already returned above, so when all are known here, each has the value
    // !decides and so has the whole. One unknown part leaves the whole open.
    if (!std::all_of(verdicts.begin(), verdicts.end(), [](const CKVerdict& verdict) { return verdict.Known(); }))
        return {};
    return Joined(!decides, verdicts);
}

CKVerdict CKCtlEngine::Joined(bool value, const std::vector<CKVerdict>& parts)
{
    CKVerdict verdict = CKVerdict::Of(value, "EXPLICIT");
    // The list starts empty so that it names just what the parts used, each technique once in
    // order of first use. Traces of the parts are not carried over.
    verdict.techniques.clear();
    for (const CKVerdict& part : parts)
        for (const std::string& technique : part.techniques)
            if (std::find(verdict.techniques.begin(), verdict.techniques.end(), technique) == verdict.techniques.end())
                verdict.techniques.push_back(technique);
    return verdict;
}

CKVerdict CKCtlEngine::CheckWhole(const CKFormula& formula, CKStateGraph& graph, const CKBudget& budget,
                                  Method method)
{
    const std::optional<CKCtlTree> tree = CKCtlTree::From(formula);
    if (!tree || graph.Overflowed())
        return {};
    // The count does not look at nesting: two temporal operators side by side in one tree also
    // choose the labelling.
    if (method == Method::Automatic)
        method = TemporalNodes(*tree) > 1 ? Method::Global : Method::Local;

    CKTri value = CKTri::Unknown;
    int found = -1;
    const int reach = tree->ReachNode();
    bool global = false;
    if (method == Method::Global) {
        CKCtlGlobalChecker checker(*tree, graph, budget);
        if (checker.Explore(kGlobalStates)) {
            global = true;
            value = checker.Check();
            if (reach >= 0)
                found = checker.SomeState(tree->At(reach).children[1]);
        }
    }
    // Reached also when the labelling was asked for but Explore gave up, so Method::Global is a
    // preference and the technique recorded below tells which checker answered.
    if (!global) {
        CKCtlLocalChecker checker(*tree, graph, budget);
        value = checker.Evaluate(tree->Root(), 0);
        if (reach >= 0)
            found = checker.FoundState(reach);
    }
    if (value == CKTri::Unknown)
        return {};
    CKVerdict verdict = CKVerdict::Of(value == CKTri::True, "EXPLICIT");
    verdict.techniques.push_back(global ? "CTL_GLOBAL" : "CTL_LOCAL");
    if (!AddWitness(*tree, found, graph, verdict))
        return {};
    return verdict;
}
