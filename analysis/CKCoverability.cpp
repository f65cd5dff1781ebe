// The coverability tree, built depth first over the distinct markings, stopping at the first
// place found unbounded. No marking ever holds "many" tokens: the search ends at the first
// acceleration.
#include "analysis/CKCoverability.h"

#include "analysis/CKMarkingStore.h"
#include "simulation/CKFiringRule.h"

#include <chrono>
#include <cstdint>
#include <new>
#include <vector>

namespace {

struct Node {
    std::vector<int64_t> marking;
    uint32_t key;        // number of the hash of the tokens on the places the invariants hold
    uint32_t sameBefore; // the path's previous node with the same key, or kNone
    int nextTransition;
};

constexpr uint32_t kNone = UINT32_MAX;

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
        // Every distinct marking met, and every key met on the path, in the search's own kind
        // of table; each key is numbered, and top holds per key the last node of the path with
        // that key (the others follow through sameBefore).
        // Counts are kept as they are, eight bytes each; a key's number is its place in keys.
        CKMarkingStore<0> seen(places);
        CKMarkingStore<1> keys(1);
        std::vector<uint32_t> top;
        std::vector<uint32_t> same; // the nodes of one key, last first
        auto firstTime = [&seen](const std::vector<int64_t>& m) {
            const auto* words = reinterpret_cast<const uint64_t*>(m.data());
            if (seen.Find(words) != CKMarkingStore<0>::kNone)
                return false;
            seen.AddNew(words);
            return true;
        };
        // The number of a key, or kNone when it is new and not to be added.
        auto numberOf = [&keys, &top](uint64_t key, bool add) {
            const uint32_t number = keys.Find(&key);
            if (number != CKMarkingStore<1>::kNone)
                return number;
            if (!add)
                return kNone;
            keys.AddNew(&key);
            top.push_back(kNone);
            return uint32_t(top.size() - 1);
        };
        const uint32_t rootKey = numberOf(keyOf(net.m_initial), true);
        path.push_back({net.m_initial, rootKey, kNone, 0});
        top[rootKey] = 0;
        firstTime(net.m_initial);
        result.nodes = 1;

        while (!path.empty()) {
            Node& node = path.back();
            if (node.nextTransition >= transitions) {
                top[node.key] = node.sameBefore;
                path.pop_back();
                continue;
            }
            const int t = node.nextTransition++;
            if (!net.Enabled(t, node.marking.data()))
                continue;
            std::vector<int64_t> next = Fire(net, t, node.marking);
            const uint64_t key = keyOf(next);
            // Accelerate against the first ancestor the new marking covers with more tokens.
            if (const uint32_t number = numberOf(key, false); number != kNone) {
                same.clear();
                for (uint32_t index = top[number]; index != kNone; index = path[index].sameBefore)
                    same.push_back(index);
                for (auto it = same.rbegin(); it != same.rend(); ++it) {
                    const uint32_t index = *it;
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
            if (!firstTime(next))
                continue;
            if (++result.nodes > maxNodes ||
                (limits.cancel && limits.cancel->load(std::memory_order_relaxed)))
                return result;
            if ((result.nodes & 0xFF) == 0 &&
                std::chrono::steady_clock::now() - start > std::chrono::milliseconds(limits.maxMilliseconds))
                return result;
            const uint32_t number = numberOf(key, true);
            const uint32_t index = uint32_t(path.size());
            path.push_back({std::move(next), number, top[number], 0});
            top[number] = index;
        }
    } catch (const std::bad_alloc&) {
        // Out of memory: the answer stays open.
        return result;
    }
    result.bounded = true;
    return result;
}
