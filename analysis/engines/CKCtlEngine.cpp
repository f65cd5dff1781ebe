#include "analysis/engines/CKCtlEngine.h"

#include "analysis/engines/CKCtlGlobalChecker.h"
#include "analysis/engines/CKCtlLocalChecker.h"
#include "analysis/engines/CKCtlTree.h"
#include "analysis/formula/CKFormula.h"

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
    if (reach < 0 || verdict.value != (tree.ReachShowsTrue() ? CKVerdict::Value::True : CKVerdict::Value::False))
        return true;
    if (state < 0)
        return false;
    const CKCtlTree::Node& target = tree.At(tree.At(reach).children[1]);
    verdict.trace = graph.PathTo(state);
    verdict.hasTrace = true;
    const bool isPath = state == 0 || !verdict.trace.empty();
    return isPath && Replays(verdict.trace, graph, state,
                             target.kind == CKCtlTree::Kind::Atom ? target.atom : nullptr);
}

} // namespace

CKVerdict CKCtlEngine::Check(const CKFormula& formula, CKStateGraph& graph, const CKBudget& budget, Method method)
{
    const std::optional<CKCtlTree> tree = CKCtlTree::From(formula);
    if (!tree || graph.Overflowed())
        return {};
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
