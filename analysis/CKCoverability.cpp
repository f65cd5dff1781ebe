// The coverability tree, built depth first over the distinct markings, stopping at the first
// place found unbounded. No marking ever holds "many" tokens: the search ends at the first
// repetition long enough to count as unbounded.
#include "analysis/CKCoverability.h"

#include "analysis/CKMarkingStore.h"
#include "model/CKConnector.h"
#include "simulation/CKFiringRule.h"

#include <algorithm>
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

// How many rounds of the firings that led from `from` to `to` can be fired from `from`, the
// round that led to `to` included, under the firing rule: `path` holds the markings the firings
// start from, `fired` the transitions. Every round raises the counts by delta = to - from >= 0,
// so inputs that were enough stay enough; what ends the rounds is a count that rises to an
// upper limit: the room below a capacity, or an inhibitor arc's weight.
uint64_t Rounds(const CKAnalysisNet& net, const std::vector<const std::vector<int64_t>*>& path,
                const std::vector<int>& fired, const std::vector<int64_t>& from, const std::vector<int64_t>& to)
{
    uint64_t rounds = UINT64_MAX;
    // The count of `place` at the start of the firing may not pass `limit`.
    auto atMost = [&](int place, int64_t held, int64_t limit) {
        const int64_t delta = to[size_t(place)] - from[size_t(place)];
        if (delta <= 0)
            return;
        // held + (r - 1) * delta <= limit for rounds 1 .. r; the first round fired, so r >= 1.
        const int64_t more = held > limit ? 0 : (limit - held) / delta;
        rounds = std::min(rounds, uint64_t(more) + 1);
    };
    for (size_t k = 0; k < fired.size(); ++k) {
        const std::vector<int64_t>& m = *path[k];
        const int t = fired[k];
        for (int i = net.m_inputBegin[t]; i < net.m_inputBegin[t + 1]; ++i) {
            const CKAnalysisNet::Arc& arc = net.m_inputs[i];
            if (arc.kind == CKConnector::Inhibitor) // blocks at held >= weight
                atMost(arc.place, m[size_t(arc.place)], arc.weight - 1);
        }
        for (int i = net.m_outputBegin[t]; i < net.m_outputBegin[t + 1]; ++i) {
            const CKAnalysisNet::Arc& arc = net.m_outputs[i];
            const int64_t capacity = net.m_capacity[size_t(arc.place)];
            // Blocks when the room below the capacity is short of the weight; an inhibitor arc
            // out of the transition when the place is over its capacity by the weight.
            atMost(arc.place, m[size_t(arc.place)],
                   arc.kind == CKConnector::Inhibitor ? capacity + arc.weight - 1 : capacity - arc.weight);
        }
    }
    return rounds;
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
        // The distinct markings that repeating the firings from path[index] to `next` gives:
        // one more than the rounds.
        std::vector<const std::vector<int64_t>*> starts;
        std::vector<int> fired;
        auto Repeats = [&](uint32_t index, const std::vector<int64_t>& next) {
            starts.clear();
            fired.clear();
            for (size_t k = index; k < path.size(); ++k) {
                starts.push_back(&path[k].marking);
                fired.push_back(path[k].nextTransition - 1);
            }
            const uint64_t rounds = Rounds(net, starts, fired, path[index].marking, next);
            return rounds == UINT64_MAX ? rounds : rounds + 1;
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
                    if (covers && larger >= 0 && Repeats(index, next) > limits.markingsBeyond) {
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
