// The coverability tree, built depth first over the distinct markings, stopping at the first
// place found unbounded. No marking ever holds "many" tokens: the search ends at the first
// acceleration.
#include "analysis/CKCoverability.h"

#include "simulation/CKFiringRule.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>

#include <chrono>
#include <new>
#include <vector>

namespace {

struct Node {
    std::vector<int64_t> marking;
    uint64_t key;       // hash of the tokens on the places the invariants hold
    int nextTransition;
};

std::vector<int64_t> Fire(const CKAnalysisNet& net, int t, std::vector<int64_t> m)
{
    for (int i = net.m_deltaBegin[t]; i < net.m_deltaBegin[t + 1]; ++i) {
        const CKAnalysisNet::Arc& delta = net.m_deltas[i];
        m[delta.place] += delta.weight;
    }
    return m;
}

} // namespace

CKCoverability::Result CKCoverability::Check(const CKAnalysisNet& net, uint64_t maxNodes,
                                             const std::atomic<bool>* cancel)
{
    Limits limits;
    limits.maxNodes = maxNodes;
    limits.cancel = cancel;
    return Check(net, limits);
}

CKCoverability::Result CKCoverability::Check(const CKAnalysisNet& net, const Limits& limits,
                                             const std::vector<bool>& covered)
{
    Result result;
    const int places = net.PlaceCount();
    const int transitions = net.TransitionCount();
    std::vector<int> held;  // places some invariant holds
    std::vector<int> loose; // the others, the only ones that can grow without bound
    for (int p = 0; p < places; ++p)
        (size_t(p) < covered.size() && covered[size_t(p)] ? held : loose).push_back(p);
    if (loose.empty()) {
        result.bounded = true;
        return result;
    }

    uint64_t maxNodes = limits.maxNodes;
    if (limits.maxMemory > 0)
        maxNodes = std::min<uint64_t>(maxNodes, limits.maxMemory / (uint64_t(places) * 16 + 96));
    const auto start = std::chrono::steady_clock::now();
    auto keyOf = [&held](const std::vector<int64_t>& m) {
        uint64_t h = 0x9e3779b97f4a7c15ull;
        for (int p : held)
            h = (h ^ uint64_t(m[size_t(p)])) * 0xff51afd7ed558ccdull;
        return h ^ (h >> 29);
    };

    try {
        std::vector<Node> path; // the current branch of the tree, root first
        // The path's nodes by key, each list in path order.
        absl::flat_hash_map<uint64_t, std::vector<uint32_t>> onPath;
        absl::flat_hash_set<std::vector<int64_t>> seen;
        const uint64_t rootKey = keyOf(net.m_initial);
        path.push_back({net.m_initial, rootKey, 0});
        onPath[rootKey].push_back(0);
        seen.insert(net.m_initial);
        result.nodes = 1;

        while (!path.empty()) {
            Node& node = path.back();
            if (node.nextTransition >= transitions) {
                std::vector<uint32_t>& same = onPath[node.key];
                same.pop_back();
                if (same.empty())
                    onPath.erase(node.key);
                path.pop_back();
                continue;
            }
            const int t = node.nextTransition++;
            if (!net.Enabled(t, node.marking.data()))
                continue;
            std::vector<int64_t> next = Fire(net, t, node.marking);
            const uint64_t key = keyOf(next);
            // Accelerate against the first ancestor the new marking covers with more tokens.
            if (auto it = onPath.find(key); it != onPath.end()) {
                for (uint32_t index : it->second) {
                    const std::vector<int64_t>& ancestor = path[index].marking;
                    bool covers = true;
                    int larger = -1;
                    for (int p = 0; p < places && covers; ++p) {
                        covers = next[size_t(p)] >= ancestor[size_t(p)];
                        if (larger < 0 && next[size_t(p)] > ancestor[size_t(p)])
                            larger = p;
                    }
                    if (covers && larger >= 0) {
                        result.bounded = false;
                        result.unboundedPlace = larger;
                        return result;
                    }
                }
            }
            if (!seen.insert(next).second)
                continue;
            if (++result.nodes > maxNodes || (limits.cancel && limits.cancel->load(std::memory_order_relaxed)))
                return result;
            if ((result.nodes & 0xFF) == 0 &&
                std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limits.maxMilliseconds))
                return result;
            onPath[key].push_back(uint32_t(path.size()));
            path.push_back({std::move(next), key, 0});
        }
    } catch (const std::bad_alloc&) {
        // Out of memory: the answer stays open.
        return result;
    }
    result.bounded = true;
    return result;
}
