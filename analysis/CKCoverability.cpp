// The coverability tree, built depth first, stopping at the first place found unbounded.
#include "analysis/CKCoverability.h"

#include "simulation/CKFiringRule.h"

#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

#include <limits>
#include <string_view>
#include <vector>

namespace {

constexpr int64_t kOmega = std::numeric_limits<int64_t>::max();

struct Node {
    std::vector<int64_t> marking;
    int nextTransition;
};

bool Enabled(const CKAnalysisNet& net, int t, const std::vector<int64_t>& m)
{
    for (int i = net.m_inputBegin[t]; i < net.m_inputBegin[t + 1]; ++i) {
        const CKAnalysisNet::Arc& arc = net.m_inputs[i];
        if (CKFiringRule::InputBlocks(arc.kind, m[arc.place], arc.weight))
            return false;
    }
    for (int i = net.m_outputBegin[t]; i < net.m_outputBegin[t + 1]; ++i) {
        const CKAnalysisNet::Arc& arc = net.m_outputs[i];
        const int64_t held = m[arc.place];
        if (held == kOmega) {
            // Unlimited tokens: an inhibitor arc out of the transition blocks, others find room.
            if (arc.kind == CKConnector::Inhibitor)
                return false;
            continue;
        }
        if (CKFiringRule::OutputBlocks(arc.kind, held, net.m_capacity[arc.place], arc.weight))
            return false;
    }
    return true;
}

std::vector<int64_t> Fire(const CKAnalysisNet& net, int t, std::vector<int64_t> m)
{
    for (int i = net.m_deltaBegin[t]; i < net.m_deltaBegin[t + 1]; ++i) {
        const CKAnalysisNet::Arc& delta = net.m_deltas[i];
        if (m[delta.place] != kOmega)
            m[delta.place] += delta.weight;
    }
    return m;
}

} // namespace

CKCoverability::Result CKCoverability::Check(const CKAnalysisNet& net, uint64_t maxNodes,
                                             const std::atomic<bool>* cancel)
{
    Result result;
    const int places = net.PlaceCount();
    const int transitions = net.TransitionCount();
    std::vector<Node> path; // the current branch of the tree, root first
    absl::flat_hash_set<std::vector<int64_t>> seen;
    path.push_back({net.m_initial, 0});
    seen.insert(net.m_initial);
    result.nodes = 1;

    while (!path.empty()) {
        Node& node = path.back();
        if (node.nextTransition >= transitions) {
            path.pop_back();
            continue;
        }
        const int t = node.nextTransition++;
        if (!Enabled(net, t, node.marking))
            continue;
        std::vector<int64_t> next = Fire(net, t, node.marking);
        // Accelerate against every ancestor the new marking covers.
        for (const Node& ancestor : path) {
            bool covers = true;
            bool larger = false;
            for (int p = 0; p < places && covers; ++p) {
                covers = next[p] >= ancestor.marking[p];
                larger = larger || next[p] > ancestor.marking[p];
            }
            if (!covers || !larger)
                continue;
            for (int p = 0; p < places; ++p) {
                if (next[p] > ancestor.marking[p]) {
                    result.bounded = false;
                    result.unboundedPlace = p;
                    return result;
                }
            }
        }
        if (!seen.insert(next).second)
            continue;
        if (++result.nodes > maxNodes || (cancel && cancel->load(std::memory_order_relaxed)))
            return result;
        path.push_back({std::move(next), 0});
    }
    result.bounded = true;
    return result;
}
