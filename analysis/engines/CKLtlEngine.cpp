#include "analysis/engines/CKLtlEngine.h"

#include "analysis/engines/CKLtlLasso.h"
#include "analysis/engines/CKLtlTranslator.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace {

using Op = CKFormula::Op;

// The transition number of the step a deadlock takes to itself.
constexpr int kStutter = -1;
constexpr uint64_t kCheckEvery = 4096;
constexpr size_t kInitialTableSize = 1024;

CKVerdict Answer(bool value)
{
    CKVerdict verdict = CKVerdict::Of(value, "EXPLICIT");
    verdict.techniques.push_back("LTL_NFA");
    return verdict;
}

// One step of the product: the net's transition (kStutter at a deadlock), the pair reached and
// the acceptance sets of the automaton's transition.
struct Step {
    int transition;
    int graphState;
    int autState;
    uint64_t accepting;
};

// Where a state's successor enumeration stands: the automaton's transition and the graph's edge.
struct Cursor {
    size_t autEdge = 0;
    size_t graphEdge = 0;
};

// The product of the reachability graph and the automaton, searched depth first with Couvreur's
// emptiness check. Product states are numbered in the order they are met, which is also their
// depth-first number; a hash table of numbers finds a (graph state, automaton state) pair.
class ProductSearch {
public:
    enum class Outcome { Empty, Lasso, Unknown };

    ProductSearch(const CKBuchiAutomaton& automaton, CKStateGraph& graph, const CKBudget& budget)
        : m_automaton(automaton), m_graph(graph), m_budget(budget), m_all(automaton.AllSets())
    {
        m_table.assign(kInitialTableSize, -1);
        for (const auto& out : automaton.states) {
            const int state = static_cast<int>(m_universal.size());
            m_universal.push_back(std::any_of(out.begin(), out.end(), [&](const CKBuchiAutomaton::Transition& t) {
                return t.target == state && t.positive == 0 && t.negative == 0 && (t.accepting & m_all) == m_all;
            }));
        }
    }

    Outcome Run();

    // The counterexample after Outcome::Lasso: transitions from the initial marking, and where
    // the loop starts (-1 when the lasso ends by staying in a deadlock).
    std::vector<int> trace;
    int loopStart = -1;

private:
    struct Frame {
        int id;
        uint64_t valuation;
        Cursor cursor;
        int via; // the transition that led here
    };
    struct Root {
        int id;
        uint64_t sets;
    };

    uint64_t ValuationOf(int graphState);
    bool Next(int id, uint64_t valuation, Cursor& cursor, Step& step);
    int Find(int graphState, int autState) const;
    int Add(int graphState, int autState);
    void Grow();
    void Push(int id, uint64_t arcSets, int via);
    void Close(int id);
    bool Lasso(int root);
    bool LassoThroughUniversal();
    bool PathInComponent(int from, int root, uint64_t wanted, bool toRoot, std::vector<int>& transitions,
                         uint64_t& met, int& end);
    uint64_t Bytes() const;

    const CKBuchiAutomaton& m_automaton;
    CKStateGraph& m_graph;
    const CKBudget& m_budget;
    const uint64_t m_all;
    // Automaton states that accept every word from them on: a true self-loop in every set.
    std::vector<char> m_universal;

    std::vector<int32_t> m_graphOf;
    std::vector<int32_t> m_autOf;
    std::vector<char> m_dead;      // the state's component is closed: it holds no accepting lasso
    std::vector<int32_t> m_table;  // product state numbers, -1 empty
    std::vector<Frame> m_todo;     // the depth-first path
    std::vector<Root> m_roots;     // roots of the components not yet closed, with their sets
    std::vector<uint64_t> m_arcs;  // the sets of the step that entered each root
    std::vector<int32_t> m_live;   // states of the components not yet closed
    std::vector<int64_t> m_marking;
};

uint64_t Mix(uint64_t key)
{
    key ^= key >> 31;
    key *= 0x7fb5d329728ea185ull;
    key ^= key >> 27;
    key *= 0x81dadef4bc2dd44dull;
    return key ^ (key >> 33);
}

uint64_t PairHash(int graphState, int autState)
{
    return Mix((uint64_t(uint32_t(graphState)) << 32) | uint32_t(autState));
}

int ProductSearch::Find(int graphState, int autState) const
{
    const size_t mask = m_table.size() - 1;
    for (size_t slot = PairHash(graphState, autState) & mask; m_table[slot] >= 0; slot = (slot + 1) & mask) {
        const int id = m_table[slot];
        if (m_graphOf[size_t(id)] == graphState && m_autOf[size_t(id)] == autState)
            return id;
    }
    return -1;
}

int ProductSearch::Add(int graphState, int autState)
{
    const int id = static_cast<int>(m_graphOf.size());
    m_graphOf.push_back(graphState);
    m_autOf.push_back(autState);
    m_dead.push_back(0);
    const size_t mask = m_table.size() - 1;
    size_t slot = PairHash(graphState, autState) & mask;
    while (m_table[slot] >= 0)
        slot = (slot + 1) & mask;
    m_table[slot] = id;
    if (m_graphOf.size() * 2 > m_table.size())
        Grow();
    return id;
}

void ProductSearch::Grow()
{
    std::vector<int32_t> table(m_table.size() * 2, -1);
    const size_t mask = table.size() - 1;
    for (int32_t id : m_table) {
        if (id < 0)
            continue;
        size_t slot = PairHash(m_graphOf[size_t(id)], m_autOf[size_t(id)]) & mask;
        while (table[slot] >= 0)
            slot = (slot + 1) & mask;
        table[slot] = id;
    }
    m_table.swap(table);
}

uint64_t ProductSearch::Bytes() const
{
    return m_graph.Bytes() + m_graphOf.capacity() * 4 + m_autOf.capacity() * 4 + m_dead.capacity() +
           m_table.capacity() * 4 + m_todo.capacity() * sizeof(Frame) + m_roots.capacity() * sizeof(Root) +
           m_arcs.capacity() * 8 + m_live.capacity() * 4;
}

uint64_t ProductSearch::ValuationOf(int graphState)
{
    m_graph.Marking64(graphState, m_marking);
    return m_automaton.Valuation(m_graph.Net(), m_marking.data());
}

// The next step out of product state `id` after the cursor; false when there is none (or the
// graph overflowed, which the caller checks). A deadlock steps to itself.
bool ProductSearch::Next(int id, uint64_t valuation, Cursor& cursor, Step& step)
{
    const int graphState = m_graphOf[size_t(id)];
    const auto& out = m_automaton.states[size_t(m_autOf[size_t(id)])];
    const auto edges = m_graph.Successors(graphState);
    if (m_graph.Overflowed())
        return false;
    const size_t count = edges.empty() ? 1 : edges.size();
    for (; cursor.autEdge < out.size(); ++cursor.autEdge, cursor.graphEdge = 0) {
        const CKBuchiAutomaton::Transition& t = out[cursor.autEdge];
        if (cursor.graphEdge >= count || !t.Allows(valuation))
            continue;
        if (edges.empty())
            step = {kStutter, graphState, t.target, t.accepting};
        else
            step = {edges[cursor.graphEdge].transition, edges[cursor.graphEdge].target, t.target, t.accepting};
        ++cursor.graphEdge;
        return true;
    }
    return false;
}

void ProductSearch::Push(int id, uint64_t arcSets, int via)
{
    m_roots.push_back({id, 0});
    m_arcs.push_back(arcSets);
    m_live.push_back(id);
    m_todo.push_back({id, ValuationOf(m_graphOf[size_t(id)]), {}, via});
}

// The depth-first search leaves `id`; when it is the root of its component, the component is
// complete and without an accepting lasso: its states are marked dead.
void ProductSearch::Close(int id)
{
    if (m_roots.back().id != id)
        return;
    m_roots.pop_back();
    m_arcs.pop_back();
    int member;
    do {
        member = m_live.back();
        m_live.pop_back();
        m_dead[size_t(member)] = 1;
    } while (member != id);
}

ProductSearch::Outcome ProductSearch::Run()
{
    if (m_automaton.Empty())
        return Outcome::Empty;
    if (m_graph.Overflowed())
        return Outcome::Unknown;
    Push(Add(0, m_automaton.initial), 0, kStutter);
    if (m_universal[size_t(m_automaton.initial)])
        return LassoThroughUniversal() ? Outcome::Lasso : Outcome::Unknown;
    for (uint64_t steps = 1; !m_todo.empty(); ++steps) {
        if (steps % kCheckEvery == 0 && (m_budget.TimeUp() || m_budget.OverMemory(Bytes())))
            return Outcome::Unknown;
        Frame& frame = m_todo.back();
        const int id = frame.id;
        Step step;
        if (!Next(id, frame.valuation, frame.cursor, step)) {
            if (m_graph.Overflowed())
                return Outcome::Unknown;
            m_todo.pop_back();
            Close(id);
            continue;
        }
        int target = Find(step.graphState, step.autState);
        if (target < 0) {
            Push(Add(step.graphState, step.autState), step.accepting, step.transition);
            // Every path goes on forever (a deadlock repeats), so from here any path of the net
            // finishes an accepting run.
            if (m_universal[size_t(step.autState)])
                return LassoThroughUniversal() ? Outcome::Lasso : Outcome::Unknown;
            continue;
        }
        if (m_dead[size_t(target)])
            continue;
        // The step closes a cycle: every component entered since `target` merges into one.
        uint64_t sets = step.accepting;
        while (target < m_roots.back().id) {
            sets |= m_roots.back().sets | m_arcs.back();
            m_roots.pop_back();
            m_arcs.pop_back();
        }
        m_roots.back().sets |= sets;
        if ((m_roots.back().sets & m_all) == m_all)
            return Lasso(m_roots.back().id) ? Outcome::Lasso : Outcome::Unknown;
    }
    return Outcome::Empty;
}

// Builds the counterexample through the accepting component of `root`: the depth-first path to
// the root, then a cycle from the root through the component that meets every acceptance set.
bool ProductSearch::Lasso(int root)
{
    std::vector<int> prefix;
    size_t at = 0;
    while (at < m_todo.size() && m_todo[at].id != root)
        ++at;
    if (at == m_todo.size())
        return false;
    for (size_t i = 1; i <= at; ++i)
        prefix.push_back(m_todo[i].via);

    std::vector<int> loop;
    uint64_t wanted = m_all;
    int from = root;
    while (wanted != 0) {
        uint64_t met = 0;
        if (!PathInComponent(from, root, wanted, false, loop, met, from))
            return false;
        wanted &= ~met;
    }
    if (from != root || loop.empty()) {
        uint64_t met = 0;
        if (!PathInComponent(from, root, 0, true, loop, met, from))
            return false;
    }
    // A cycle through a deadlock stays in it: the counterexample is the path to the deadlock.
    const bool endsInDeadlock = std::find(loop.begin(), loop.end(), kStutter) != loop.end();
    std::erase(prefix, kStutter);
    std::erase(loop, kStutter);
    trace = prefix;
    loopStart = endsInDeadlock ? -1 : static_cast<int>(prefix.size());
    if (!endsInDeadlock)
        trace.insert(trace.end(), loop.begin(), loop.end());
    return true;
}

// The depth-first path to the top state, whose automaton state is universal, then any path of
// the net from there: the first successor each time, until a marking repeats (the loop) or a
// deadlock ends the path.
bool ProductSearch::LassoThroughUniversal()
{
    trace.clear();
    for (size_t i = 1; i < m_todo.size(); ++i)
        if (m_todo[i].via != kStutter)
            trace.push_back(m_todo[i].via);
    std::unordered_map<int, int> seen; // graph state -> its position in the trace
    for (int state = m_graphOf[size_t(m_todo.back().id)];;) {
        const auto [at, added] = seen.emplace(state, static_cast<int>(trace.size()));
        if (!added) {
            loopStart = at->second;
            return true;
        }
        if (seen.size() % kCheckEvery == 0 && (m_budget.TimeUp() || m_budget.OverMemory(Bytes())))
            return false;
        const auto edges = m_graph.Successors(state);
        if (m_graph.Overflowed())
            return false;
        if (edges.empty()) {
            loopStart = -1;
            return true;
        }
        trace.push_back(edges.front().transition);
        state = edges.front().target;
    }
}

// Breadth first from `from` over steps inside the open component of `root`, to the first step
// that meets a set of `wanted` (or, with toRoot, that enters the root). Appends the transitions
// of the path, ors the sets met along it into met, and sets end to the state reached.
bool ProductSearch::PathInComponent(int from, int root, uint64_t wanted, bool toRoot, std::vector<int>& transitions,
                                    uint64_t& met, int& end)
{
    struct Parent {
        int state;
        int transition;
        uint64_t accepting;
    };
    std::unordered_map<int, Parent> parents{{from, {-1, 0, 0}}};
    std::deque<int> queue{from};
    auto inComponent = [&](int id) { return id >= root && !m_dead[size_t(id)]; };
    while (!queue.empty()) {
        const int state = queue.front();
        queue.pop_front();
        Cursor cursor;
        Step step;
        const uint64_t valuation = ValuationOf(m_graphOf[size_t(state)]);
        while (Next(state, valuation, cursor, step)) {
            const int target = Find(step.graphState, step.autState);
            if (target < 0 || !inComponent(target))
                continue;
            const bool goal = toRoot ? target == root : (step.accepting & wanted) != 0;
            if (!goal && parents.count(target))
                continue;
            if (goal) {
                std::vector<Parent> path{{state, step.transition, step.accepting}};
                for (int at = state; at != from;) {
                    const Parent& parent = parents.at(at);
                    path.push_back({parent.state, parent.transition, parent.accepting});
                    at = parent.state;
                }
                for (auto it = path.rbegin(); it != path.rend(); ++it) {
                    transitions.push_back(it->transition);
                    met |= it->accepting;
                }
                end = target;
                return true;
            }
            parents.emplace(target, Parent{state, step.transition, step.accepting});
            queue.push_back(target);
        }
        if (m_graph.Overflowed())
            return false;
    }
    return false;
}

// Replays the counterexample on the net and reads the formula on the lasso it gives: the answer
// false stands only when the firing sequence is possible, closes its loop (or ends in a
// deadlock) and the formula fails on it.
bool Confirmed(const CKFormula& path, const CKAnalysisNet& net, const std::vector<int>& trace, int loopStart)
{
    std::vector<std::vector<int64_t>> markings{net.m_initial};
    for (int t : trace) {
        if (t < 0 || t >= net.TransitionCount() || !net.Enabled(t, markings.back().data()))
            return false;
        std::vector<int64_t> next(markings.back().size());
        net.Fire(t, markings.back().data(), next.data());
        markings.push_back(std::move(next));
    }
    int loop = loopStart;
    if (loopStart >= 0) {
        if (size_t(loopStart) >= trace.size() || markings[size_t(loopStart)] != markings.back())
            return false;
        markings.pop_back();
    } else {
        for (int t = 0; t < net.TransitionCount(); ++t)
            if (net.Enabled(t, markings.back().data()))
                return false;
        loop = static_cast<int>(markings.size()) - 1;
    }
    const std::optional<bool> holds = CKLtlLasso::Holds(path, net, markings, loop);
    return holds.has_value() && !*holds;
}

} // namespace

CKVerdict CKLtlEngine::Check(const CKFormula& formula, CKStateGraph& graph, const CKBudget& budget)
{
    if (formula.op != Op::All || formula.children.size() != 1)
        return {};
    const CKFormula& path = formula.children.front();
    const std::optional<CKBuchiAutomaton> automaton = CKLtlTranslator::Negation(path);
    if (!automaton)
        return {};
    ProductSearch search(*automaton, graph, budget);
    switch (search.Run()) {
    case ProductSearch::Outcome::Empty: return Answer(true);
    case ProductSearch::Outcome::Lasso: {
        if (!Confirmed(path, graph.Net(), search.trace, search.loopStart))
            return {};
        CKVerdict verdict = Answer(false);
        verdict.trace = search.trace;
        verdict.hasTrace = true;
        verdict.loopStart = search.loopStart;
        return verdict;
    }
    case ProductSearch::Outcome::Unknown: break;
    }
    return {};
}
