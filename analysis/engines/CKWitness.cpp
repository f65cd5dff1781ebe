/*
 * Fires a sequence from the net's initial marking on a local copy, then tests the marking it ends
 * in against a claim. An empty sequence yields the initial marking itself.
 */
#include "analysis/engines/CKWitness.h"

std::optional<std::vector<int64_t>> CKWitness::Replay(const CKAnalysisNet& net, const std::vector<int>& trace)
{
    std::vector<int64_t> marking = net.m_initial;
    for (int t : trace) {
        // The range tests come first so that Enabled is called only with an index the net has.
        if (t < 0 || t >= net.TransitionCount() || !net.Enabled(t, marking.data()))
            return std::nullopt;
        net.Fire(t, marking.data(), marking.data());
    }
    return marking;
}

bool CKWitness::Reaches(const CKAnalysisNet& net, const std::vector<int>& trace, const CKFormula& predicate)
{
    const auto marking = Replay(net, trace);
    // Holds gives false for a temporal node, which a Not above it would turn into true, so other
    // formulas are refused first.
    return marking && predicate.IsStatePredicate() && predicate.Holds(net, marking->data());
}

bool CKWitness::ReachesSum(const CKAnalysisNet& net, const std::vector<int>& trace, const std::vector<int>& places,
                           int64_t value)
{
    const auto marking = Replay(net, trace);
    if (!marking)
        return false;
    int64_t sum = 0;
    for (int p : places)
        sum += (*marking)[size_t(p)];
    return sum == value;
}
