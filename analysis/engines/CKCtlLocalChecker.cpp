#include "analysis/engines/CKCtlLocalChecker.h"

#include "analysis/formula/CKFormula.h"

#include <algorithm>

namespace {

constexpr int32_t kUnknown = 0;
constexpr int32_t kTrue = -1;
constexpr int32_t kFalse = -2;
// A state on the running path of a search that needs no depth-first numbers.
constexpr int32_t kOnPath = 1;
// The budget is looked at once every this many search steps.
constexpr uint64_t kStepsPerLook = 256;

CKTri Of(bool value)
{
    return value ? CKTri::True : CKTri::False;
}

} // namespace

CKCtlLocalChecker::CKCtlLocalChecker(const CKCtlTree& tree, CKStateGraph& graph, const CKBudget& budget)
    : m_tree(tree), m_graph(graph), m_budget(budget), m_marks(size_t(tree.Size())),
      m_frames(size_t(tree.Size())), m_components(size_t(tree.Size())), m_found(size_t(tree.Size()), -1)
{
}

uint64_t CKCtlLocalChecker::Bytes() const
{
    uint64_t bytes = 0;
    for (size_t node = 0; node < m_marks.size(); ++node)
        bytes += m_marks[node].capacity() * sizeof(int32_t) + m_frames[node].capacity() * sizeof(Frame) +
                 m_components[node].capacity() * sizeof(int);
    return bytes;
}

int32_t& CKCtlLocalChecker::Mark(int node, int state)
{
    std::vector<int32_t>& marks = m_marks[size_t(node)];
    if (size_t(state) >= marks.size())
        marks.resize(std::max(size_t(state) + 1, size_t(m_graph.StateCount())), kUnknown);
    return marks[size_t(state)];
}

bool CKCtlLocalChecker::Spent()
{
    if (!m_spent && ++m_steps % kStepsPerLook == 0)
        m_spent = m_budget.TimeUp() || m_budget.OverMemory(Bytes() + m_graph.Bytes());
    m_spent = m_spent || m_graph.Overflowed();
    return m_spent;
}

CKTri CKCtlLocalChecker::Evaluate(int node, int state)
{
    if (m_spent)
        return CKTri::Unknown;
    const CKCtlTree::Node& at = m_tree.At(node);
    using Kind = CKCtlTree::Kind;
    switch (at.kind) {
    case Kind::True: return CKTri::True;
    case Kind::Atom: return Atom(node, state);
    case Kind::Not: {
        const CKTri value = Evaluate(at.children[0], state);
        return value == CKTri::Unknown ? value : Of(value == CKTri::False);
    }
    case Kind::And:
    case Kind::Or: {
        // The first child that decides: false for And, true for Or.
        const CKTri decides = at.kind == Kind::And ? CKTri::False : CKTri::True;
        for (int child : at.children) {
            const CKTri value = Evaluate(child, state);
            if (value == CKTri::Unknown || value == decides)
                return value;
        }
        return at.kind == Kind::And ? CKTri::True : CKTri::False;
    }
    default: break;
    }
    const int32_t mark = Mark(node, state);
    if (mark == kTrue || mark == kFalse)
        return Of(mark == kTrue);
    switch (at.kind) {
    case Kind::ExistsNext: return Next(node, state, false);
    case Kind::AllNext: return Next(node, state, true);
    case Kind::ExistsUntil: return ExistsUntil(node, state);
    case Kind::AllUntil: return Walk(node, state, true);
    case Kind::ExistsGlobally: return Walk(node, state, false);
    default: return CKTri::Unknown;
    }
}

CKTri CKCtlLocalChecker::Atom(int node, int state)
{
    // Operands are mostly asked at the state just asked about: its counts are widened once.
    if (state != m_markingState) {
        m_graph.Marking64(state, m_marking);
        m_markingState = state;
    }
    return Of(m_tree.At(node).atom->Holds(m_graph.Net(), m_marking.data()));
}

CKTri CKCtlLocalChecker::Next(int node, int state, bool all)
{
    const int child = m_tree.At(node).children[0];
    // A deadlock has no successor: EX is false there and AX true.
    bool value = all;
    const size_t count = m_graph.Successors(state).size();
    for (size_t i = 0; i < count && value == all; ++i) {
        if (Spent())
            return CKTri::Unknown;
        // The successor list is read again each time: the operand's searches may move it.
        const CKTri next = Evaluate(child, m_graph.Successors(state)[i].target);
        if (next == CKTri::Unknown)
            return next;
        value = next == CKTri::True;
    }
    if (Spent())
        return CKTri::Unknown;
    Mark(node, state) = value ? kTrue : kFalse;
    return Of(value);
}

void CKCtlLocalChecker::SettlePath(int node, int32_t value)
{
    for (const Frame& frame : m_frames[size_t(node)])
        Mark(node, frame.state) = value;
    m_frames[size_t(node)].clear();
}

CKCtlLocalChecker::Entered CKCtlLocalChecker::EnterExistsUntil(int node, int state, int32_t& counter)
{
    const CKCtlTree::Node& at = m_tree.At(node);
    const CKTri reached = Evaluate(at.children[1], state);
    if (reached != CKTri::False) {
        if (reached == CKTri::Unknown)
            return Entered::Unknown;
        Mark(node, state) = kTrue;
        m_found[size_t(node)] = state;
        return Entered::True;
    }
    const CKTri along = Evaluate(at.children[0], state);
    if (along != CKTri::True) {
        if (along == CKTri::Unknown)
            return Entered::Unknown;
        Mark(node, state) = kFalse;
        return Entered::False;
    }
    Mark(node, state) = ++counter;
    m_frames[size_t(node)].push_back({state, 0, counter});
    m_components[size_t(node)].push_back(state);
    return Entered::Pushed;
}

CKTri CKCtlLocalChecker::ExistsUntil(int node, int state)
{
    std::vector<Frame>& frames = m_frames[size_t(node)];
    std::vector<int>& component = m_components[size_t(node)];
    frames.clear();
    component.clear();
    int32_t counter = 0;
    Entered entered = EnterExistsUntil(node, state, counter);
    while (entered == Entered::Pushed || entered == Entered::False) {
        if (frames.empty())
            return Of(Mark(node, state) == kTrue);
        if (Spent())
            return CKTri::Unknown;
        Frame& frame = frames.back();
        const auto successors = m_graph.Successors(frame.state);
        if (m_graph.Overflowed())
            return CKTri::Unknown;
        if (size_t(frame.next) < successors.size()) {
            const int target = successors[size_t(frame.next++)].target;
            const int32_t mark = Mark(node, target);
            if (mark > 0)
                frame.low = std::min(frame.low, mark);
            if (mark > 0 || mark == kFalse)
                continue;
            if (mark == kTrue)
                m_found[size_t(node)] = -1;
            entered = mark == kTrue ? Entered::True : EnterExistsUntil(node, target, counter);
            continue;
        }
        // The state's successors are done: a root of a strongly connected component takes its
        // component off Tarjan's stack, settled false, as no b-state is reachable from it.
        const Frame done = frame;
        frames.pop_back();
        if (done.low == Mark(node, done.state)) {
            int member;
            do {
                member = component.back();
                component.pop_back();
                Mark(node, member) = kFalse;
            } while (member != done.state);
        } else {
            frames.back().low = std::min(frames.back().low, done.low);
        }
    }
    if (entered == Entered::Unknown)
        return CKTri::Unknown;
    // A b-state was found. Every state still on Tarjan's stack reaches a state of the search
    // path over a-states, and so the b-state: all of them are true.
    for (int member : component)
        Mark(node, member) = kTrue;
    component.clear();
    SettlePath(node, kTrue);
    return CKTri::True;
}

CKCtlLocalChecker::Entered CKCtlLocalChecker::EnterAllUntil(int node, int state)
{
    const CKCtlTree::Node& at = m_tree.At(node);
    const CKTri reached = Evaluate(at.children[1], state);
    if (reached != CKTri::False) {
        if (reached == CKTri::Unknown)
            return Entered::Unknown;
        Mark(node, state) = kTrue;
        return Entered::True;
    }
    const CKTri along = Evaluate(at.children[0], state);
    if (along != CKTri::True) {
        if (along == CKTri::Unknown)
            return Entered::Unknown;
        Mark(node, state) = kFalse;
        return Entered::False;
    }
    Mark(node, state) = kOnPath;
    m_frames[size_t(node)].push_back({state, 0, 0});
    return Entered::Pushed;
}

CKCtlLocalChecker::Entered CKCtlLocalChecker::EnterExistsGlobally(int node, int state)
{
    const CKTri along = Evaluate(m_tree.At(node).children[0], state);
    if (along != CKTri::True) {
        if (along == CKTri::Unknown)
            return Entered::Unknown;
        Mark(node, state) = kFalse;
        return Entered::False;
    }
    Mark(node, state) = kOnPath;
    m_frames[size_t(node)].push_back({state, 0, 0});
    return Entered::Pushed;
}

// A[a U b] and EG a search the same way from opposite sides: depth first over the states where
// the answer is still open, a state taking the settled value once every successor has it (true
// for A[a U b], false for EG a), and the first found state (a counterexample to A[a U b], a
// witness of EG a: a deadlock, a state known the other way, or a cycle closed on the path)
// deciding every state on the path.
CKTri CKCtlLocalChecker::Walk(int node, int state, bool allUntil)
{
    const int32_t settled = allUntil ? kTrue : kFalse;
    const Entered goOn = allUntil ? Entered::True : Entered::False;
    const Entered found = allUntil ? Entered::False : Entered::True;
    const auto enter = [&](int at) { return allUntil ? EnterAllUntil(node, at) : EnterExistsGlobally(node, at); };
    std::vector<Frame>& frames = m_frames[size_t(node)];
    frames.clear();
    Entered entered = enter(state);
    while (entered == Entered::Pushed || entered == goOn) {
        if (frames.empty())
            return Of(Mark(node, state) == kTrue);
        if (Spent())
            return CKTri::Unknown;
        Frame& frame = frames.back();
        const auto successors = m_graph.Successors(frame.state);
        if (m_graph.Overflowed())
            return CKTri::Unknown;
        // A deadlock ends the maximal path here: with a and without b it is a counterexample to
        // A[a U b]; with a it is a witness of EG a.
        if (successors.empty()) {
            entered = found;
            break;
        }
        if (size_t(frame.next) < successors.size()) {
            const int target = successors[size_t(frame.next++)].target;
            const int32_t mark = Mark(node, target);
            if (mark == settled)
                continue;
            // A state known the other way, or a cycle closed on the path.
            entered = mark == kUnknown ? enter(target) : found;
            continue;
        }
        // Every successor has the settled value: so has the state.
        Mark(node, frame.state) = settled;
        frames.pop_back();
    }
    if (entered == Entered::Unknown)
        return CKTri::Unknown;
    SettlePath(node, allUntil ? kFalse : kTrue);
    return allUntil ? CKTri::False : CKTri::True;
}
