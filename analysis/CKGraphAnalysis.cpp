#include "analysis/CKGraphAnalysis.h"

#include "analysis/CKWorkerPool.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
constexpr int kSweeps = 6;       // forward sweeps over every state
constexpr int kOpenSweeps = 64;  // then sweeps over the unmarked states alone, before the edges are reversed

template <class T> uint64_t Bytes(const std::vector<T>& v)
{
    return v.capacity() * sizeof(T);
}

bool Marked(const std::vector<uint64_t>& marks, uint32_t v)
{
    return (std::atomic_ref<const uint64_t>(marks[v >> 6]).load(std::memory_order_relaxed) >> (v & 63)) & 1;
}

} // namespace

CKGraphAnalysis::CKGraphAnalysis(const CKReachabilityGraph& graph, CKWorkerPool& pool,
                                 const std::atomic<bool>* cancel)
    : m_graph(graph), m_pool(pool), m_cancel(cancel), m_threads(pool.Threads())
{
}

std::vector<uint32_t> CKGraphAnalysis::DeadStates() const
{
    std::vector<uint32_t> dead;
    for (uint32_t v = 0, rows = m_graph.RowCount(); v < rows; ++v)
        if (m_graph.Begin(v) == m_graph.End(v))
            dead.push_back(v);
    return dead;
}

// A breadth-first search from state 0 that stops once every target is reached. On the search's
// own graph, numbered in breadth-first order, each state's parent here is the state that found it.
std::vector<std::vector<uint32_t>> CKGraphAnalysis::ShortestPaths(const std::vector<uint32_t>& targets)
{
    std::vector<std::vector<uint32_t>> paths(targets.size());
    const uint32_t n = m_graph.StateCount();
    if (n == 0)
        return paths;
    std::vector<uint32_t> wanted;
    for (uint32_t target : targets)
        if (target < n)
            wanted.push_back(target);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    size_t left = wanted.size() - (!wanted.empty() && wanted.front() == 0 ? 1 : 0);

    std::vector<uint32_t> parent(n, kNone);
    std::vector<uint32_t> queue{0};
    parent[0] = 0;
    for (size_t head = 0; head < queue.size() && left > 0; ++head) {
        const uint32_t v = queue[head];
        if (v >= m_graph.RowCount())
            continue;
        for (uint64_t e = m_graph.Begin(v), end = m_graph.End(v); e < end; ++e) {
            const uint32_t w = m_graph.Target(e);
            if (parent[w] != kNone)
                continue;
            parent[w] = v;
            queue.push_back(w);
            if (std::binary_search(wanted.begin(), wanted.end(), w))
                --left;
        }
    }
    Taking(Bytes(parent) + Bytes(queue));
    queue = std::vector<uint32_t>();

    for (size_t i = 0; i < targets.size(); ++i) {
        uint32_t v = targets[i];
        if (v >= n || parent[v] == kNone)
            continue;
        std::vector<uint32_t>& path = paths[i];
        for (; v != 0; v = parent[v])
            path.push_back(v);
        path.push_back(0);
        std::reverse(path.begin(), path.end());
    }
    return paths;
}

// From every state some terminal component (one no edge leaves) is reachable and from inside it
// nothing else is, so a transition is live exactly when it is enabled somewhere inside every
// terminal component, and the graph is reversible exactly when the initial state's component is
// the only terminal one.
//
// Two cheap cases settle most graphs without finding the components one by one:
// - A dead state is a terminal component in which nothing fires: no transition is live, and
//   the initial state comes back only when it is the one state there is.
// - When every state leads back to the initial one, all states form a single terminal
//   component, so the graph is reversible and a transition is live exactly when it fires
//   somewhere. Which states lead back is found on every worker (see LeadsBack).
// Otherwise the states that cannot lead back hold every terminal component, and no edge leads
// from them to one that can; Tarjan's algorithm runs on them alone.
bool CKGraphAnalysis::Components(int transitions, const std::vector<bool>& fires, const Enabled& enabled,
                                 Liveness& out)
{
    const uint32_t n = m_graph.StateCount();
    out = Liveness();
    if (n == 0 || m_graph.RowCount() < n)
        return false;
    bool dead = false;
    for (uint32_t v = 0; v < n && !dead; ++v)
        dead = m_graph.Begin(v) == m_graph.End(v);
    if (dead) {
        out.liveTransitions.assign(size_t(transitions), false);
        out.live = transitions == 0;
        out.reversible = n == 1;
        return true;
    }
    std::vector<uint64_t> leadsBack;
    uint32_t reached = 0;
    if (!LeadsBack(leadsBack, reached))
        return false;
    if (reached == n) {
        out.liveTransitions.assign(size_t(transitions), false);
        bool live = true;
        for (int t = 0; t < transitions; ++t) {
            out.liveTransitions[size_t(t)] = fires[size_t(t)];
            live = live && fires[size_t(t)];
        }
        out.live = live;
        out.reversible = true;
        return true;
    }
    if (!Tarjan(transitions, enabled, leadsBack, out)) {
        out = Liveness();
        return false;
    }
    return true;
}

// Marks in leadsBack (one bit per state) every state from which the initial state can be
// reached, and counts them; false when cancelled.
//
// First a few sweeps over the forward edges: a state is marked when one of its edges leads to a
// marked state. Each sweep reads the edges in order and the marks fit in the cache, so a sweep
// costs far less than reversing the edges; sweeping up and down the breadth-first numbering
// alternately, one sweep follows a return path as far as its states keep rising or falling,
// and a handful of sweeps settle most graphs. Each thread sweeps its own slice of whole mark
// words, so a thread only ever writes words no other thread writes. When the sweeps have not
// settled, sweeps over the states still unmarked go on (SweepOpen), and when even those do not
// settle, a backward breadth-first search over the reversed edges finishes from the marks found.
bool CKGraphAnalysis::LeadsBack(std::vector<uint64_t>& leadsBack, uint32_t& reached)
{
    const uint32_t n = m_graph.StateCount();
    const size_t words = (size_t(n) + 63) / 64;
    leadsBack.assign(words, 0);
    leadsBack[0] = 1;
    std::vector<uint32_t> found(size_t(m_threads), 0);
    reached = 1;
    for (int sweep = 0; sweep < kSweeps; ++sweep) {
        if (Cancelled())
            return false;
        const bool up = sweep % 2 == 0;
        m_pool.Run([&](int k) {
            const size_t low = words * size_t(k) / size_t(m_threads);
            const size_t high = words * size_t(k + 1) / size_t(m_threads);
            uint32_t count = 0;
            for (size_t step = 0; step < high - low; ++step) {
                const size_t word = up ? low + step : high - 1 - step;
                std::atomic_ref<uint64_t> own(leadsBack[word]);
                uint64_t bits = own.load(std::memory_order_relaxed);
                const uint32_t first = uint32_t(word * 64);
                const uint32_t last = std::min<uint32_t>(n, first + 64);
                for (uint32_t i = 0; i < last - first; ++i) {
                    const uint32_t v = up ? first + i : last - 1 - i;
                    const uint64_t bit = uint64_t(1) << (v & 63);
                    if (bits & bit)
                        continue;
                    for (uint64_t e = m_graph.Begin(v), end = m_graph.End(v); e < end; ++e) {
                        if (Marked(leadsBack, m_graph.Target(e))) {
                            bits |= bit;
                            own.store(bits, std::memory_order_relaxed);
                            ++count;
                            break;
                        }
                    }
                }
            }
            found[size_t(k)] = count;
        });
        uint32_t added = 0;
        for (uint32_t count : found)
            added += count;
        reached += added;
        // Nothing new: every state that leads back is marked.
        if (added == 0 || reached == n)
            return true;
    }
    if (SweepOpen(leadsBack, reached))
        return true;
    return !Cancelled() && Backward(leadsBack, reached);
}

// Further sweeps, up and down in turn, over a list of the states still unmarked, dropping each
// as it is marked: they read only those states' edges and need only the list, where reversing
// the edges needs room for each state and each remaining edge. True once a sweep marks nothing
// (every state that leads back is then marked); false when kOpenSweeps did not settle it.
bool CKGraphAnalysis::SweepOpen(std::vector<uint64_t>& leadsBack, uint32_t& reached)
{
    const uint32_t n = m_graph.StateCount();
    std::vector<uint32_t> open;
    open.reserve(n - reached);
    for (uint32_t v = 0; v < n; ++v)
        if (!Marked(leadsBack, v))
            open.push_back(v);
    Taking(Bytes(open) + Bytes(leadsBack));
    for (int sweep = 0; sweep < kOpenSweeps; ++sweep) {
        if (Cancelled())
            return false;
        if (sweep % 2 == 1)
            std::reverse(open.begin(), open.end());
        size_t kept = 0;
        for (size_t i = 0; i < open.size(); ++i) {
            const uint32_t v = open[i];
            bool back = false;
            for (uint64_t e = m_graph.Begin(v), end = m_graph.End(v); e < end && !back; ++e)
                back = Marked(leadsBack, m_graph.Target(e));
            if (back)
                leadsBack[v >> 6] |= uint64_t(1) << (v & 63);
            else
                open[kept++] = v;
        }
        const size_t added = open.size() - kept;
        open.resize(kept);
        if (sweep % 2 == 1)
            std::reverse(open.begin(), open.end());
        reached += uint32_t(added);
        if (added == 0 || open.empty())
            return true;
    }
    return false;
}

// The backward breadth-first search from the marked states over the reversed edges. Only edges
// from unmarked states can mark anything, and after the sweeps those are few, so only they are
// reversed; their count sets the width of the row starts.
bool CKGraphAnalysis::Backward(std::vector<uint64_t>& leadsBack, uint32_t& reached)
{
    const uint32_t n = m_graph.StateCount();
    uint64_t open = 0;
    for (uint32_t v = 0; v < n; ++v)
        if (!Marked(leadsBack, v))
            open += m_graph.End(v) - m_graph.Begin(v);
    if (open <= UINT32_MAX)
        return BackwardOver<uint32_t>(leadsBack, reached, open);
    return BackwardOver<uint64_t>(leadsBack, reached, open);
}

template <class Index>
bool CKGraphAnalysis::BackwardOver(std::vector<uint64_t>& leadsBack, uint32_t& reached, uint64_t edges)
{
    const uint32_t n = m_graph.StateCount();
    // Reversed edges in compressed rows: the unmarked sources of the edges into v are
    // from[into[v] .. into[v + 1]). The rows are counted (into[v + 1] counts v's edges),
    // summed, and filled from each row's end, which moves into[v + 1] to v's beginning.
    // Each thread reads every edge but writes only the rows of its own slice of targets, so
    // no two threads touch one counter and no write needs to be atomic.
    std::unique_ptr<Index[]> into(new Index[size_t(n) + 1]());
    std::unique_ptr<uint32_t[]> from(new uint32_t[std::max<uint64_t>(edges, 1)]);
    // Every thread reads all edges, so more than two would add reading, not speed.
    const int rows = std::min(m_threads, 2);
    // Calls action(v, w) for every edge v -> w from a state not known to lead back whose target
    // lies in worker k's share of the states.
    const auto forShare = [&](int k, auto&& action) {
        const uint32_t low = uint32_t(uint64_t(n) * uint32_t(k) / uint32_t(rows));
        const uint32_t high = uint32_t(uint64_t(n) * uint32_t(k + 1) / uint32_t(rows));
        for (uint32_t v = 0; v < n; ++v) {
            if (Marked(leadsBack, v))
                continue;
            for (uint64_t e = m_graph.Begin(v), last = m_graph.End(v); e < last; ++e) {
                const uint32_t w = m_graph.Target(e);
                if (w >= low && w < high)
                    action(v, w);
            }
        }
    };
    m_pool.Run([&](int k) { forShare(k, [&](uint32_t, uint32_t w) { ++into[size_t(w) + 1]; }); }, rows);
    if (Cancelled())
        return false;
    for (uint32_t v = 1; v <= n; ++v)
        into[v] += into[v - 1];
    m_pool.Run([&](int k) { forShare(k, [&](uint32_t v, uint32_t w) { from[--into[size_t(w) + 1]] = v; }); },
               rows);
    for (uint32_t v = 0; v < n; ++v)
        into[v] = into[v + 1];
    into[n] = Index(edges);
    if (Cancelled())
        return false;

    auto mark = [&leadsBack](uint32_t v) {
        std::atomic_ref<uint64_t> word(leadsBack[v >> 6]);
        const uint64_t bit = uint64_t(1) << (v & 63);
        if (word.load(std::memory_order_relaxed) & bit)
            return false;
        return (word.fetch_or(bit, std::memory_order_relaxed) & bit) == 0;
    };
    // The search starts from the marked states that some unmarked state leads to.
    std::vector<uint32_t> frontier;
    for (uint32_t v = 0; v < n; ++v)
        if (into[v] != into[v + 1] && Marked(leadsBack, v))
            frontier.push_back(v);
    std::vector<std::vector<uint32_t>> next(static_cast<size_t>(m_threads));
    uint64_t largest = Bytes(frontier);
    while (!frontier.empty()) {
        if (Cancelled())
            return false;
        // Small levels are not worth a thread of their own.
        const int threads = frontier.size() < 4096 ? 1 : m_threads;
        m_pool.Run([&](int k) {
            std::vector<uint32_t>& found = next[size_t(k)];
            found.clear();
            const size_t begin = frontier.size() * size_t(k) / size_t(threads);
            const size_t end = frontier.size() * size_t(k + 1) / size_t(threads);
            for (size_t i = begin; i < end; ++i) {
                const uint32_t v = frontier[i];
                for (Index e = into[v], last = into[v + 1]; e < last; ++e)
                    if (mark(from[e]))
                        found.push_back(from[e]);
            }
        }, threads);
        frontier.clear();
        uint64_t found = 0;
        for (int k = 0; k < threads; ++k) {
            frontier.insert(frontier.end(), next[size_t(k)].begin(), next[size_t(k)].end());
            reached += uint32_t(next[size_t(k)].size());
            found += Bytes(next[size_t(k)]);
        }
        largest = std::max(largest, Bytes(frontier) + found);
    }
    Taking((uint64_t(n) + 1) * sizeof(Index) + edges * 4 + Bytes(leadsBack) + largest);
    return true;
}

// Tarjan's algorithm without recursion over the states not in skip. An edge to a state whose
// component is already finished is the only kind that leaves a component, so terminality is
// known when a component is popped, without a second pass over the edges. False when cancelled.
bool CKGraphAnalysis::Tarjan(int transitions, const Enabled& enabled, const std::vector<uint64_t>& skip,
                             Liveness& out)
{
    const uint32_t n = m_graph.StateCount();
    // Per state, its visiting index + 1 (0 = unvisited) until it is finished, then its
    // component's number with the top bit set; and its lowest reachable index. Kept side by
    // side, as the search reaches them together.
    constexpr uint32_t kDone = 0x80000000u;
    struct Visit {
        uint32_t index = 0;
        uint32_t low = 0;
    };
    std::vector<Visit> visit(n);
    std::vector<uint8_t> leaves(n, 0);
    std::vector<uint32_t> stack;
    std::vector<std::pair<uint32_t, uint64_t>> calls; // state and next edge
    std::vector<uint32_t> terminalStates;             // states of terminal components, by component
    std::vector<uint32_t> terminalStart;
    uint32_t counter = 0;
    uint32_t components = 0;
    uint64_t steps = 0;
    Taking(uint64_t(n) * (sizeof(Visit) + 1) + Bytes(skip));

    for (uint32_t root = 0; root < n; ++root) {
        if (visit[root].index != 0 || (skip[root >> 6] >> (root & 63) & 1))
            continue;
        calls.push_back({root, m_graph.Begin(root)});
        visit[root].index = visit[root].low = ++counter;
        stack.push_back(root);
        while (!calls.empty()) {
            if ((++steps & 0xFFFFF) == 0 && Cancelled())
                return false;
            auto& [v, edge] = calls.back();
            if (edge < m_graph.End(v)) {
                const uint32_t w = m_graph.Target(edge++);
                Visit& target = visit[w];
                if (target.index == 0) {
                    target.index = target.low = ++counter;
                    stack.push_back(w);
                    calls.push_back({w, m_graph.Begin(w)});
                } else if (target.index & kDone) {
                    leaves[v] = 1;
                } else {
                    visit[v].low = std::min(visit[v].low, target.index);
                }
                continue;
            }
            const uint32_t finished = v;
            calls.pop_back();
            if (visit[finished].low != visit[finished].index) {
                // Not a component's root: it shares its parent's component.
                Visit& parent = visit[calls.back().first];
                parent.low = std::min(parent.low, visit[finished].low);
                continue;
            }
            // The edge from the parent into this finished component leaves the parent's.
            if (!calls.empty())
                leaves[calls.back().first] = 1;
            const uint32_t component = components++;
            const size_t top = stack.size();
            size_t bottom = top;
            bool leaving = false;
            do {
                --bottom;
                leaving = leaving || leaves[stack[bottom]];
            } while (stack[bottom] != finished);
            if (!leaving) {
                terminalStart.push_back(uint32_t(terminalStates.size()));
                terminalStates.insert(terminalStates.end(), stack.begin() + std::ptrdiff_t(bottom),
                                      stack.end());
            }
            for (size_t i = bottom; i < top; ++i)
                visit[stack[i]].index = kDone | component;
            stack.resize(bottom);
        }
    }
    const size_t terminal = terminalStart.size();
    terminalStart.push_back(uint32_t(terminalStates.size()));

    std::vector<uint64_t> liveIn(size_t(transitions), 0);
    std::vector<size_t> stamp(size_t(transitions), SIZE_MAX);
    for (size_t c = 0; c < terminal; ++c) {
        uint32_t seen = 0;
        for (uint32_t i = terminalStart[c]; i < terminalStart[c + 1] && seen < uint32_t(transitions); ++i) {
            const uint32_t state = terminalStates[i];
            for (int t = 0; t < transitions; ++t) {
                if (stamp[size_t(t)] != c && enabled(state, t)) {
                    stamp[size_t(t)] = c;
                    ++liveIn[size_t(t)];
                    ++seen;
                }
            }
        }
    }
    out.liveTransitions.assign(size_t(transitions), false);
    bool live = true;
    for (int t = 0; t < transitions; ++t) {
        out.liveTransitions[size_t(t)] = liveIn[size_t(t)] == terminal;
        live = live && out.liveTransitions[size_t(t)];
    }
    out.live = live;
    // The initial state leads back to itself, so it is never among the states searched here,
    // and some terminal component lies outside its own.
    out.reversible = false;
    return true;
}
