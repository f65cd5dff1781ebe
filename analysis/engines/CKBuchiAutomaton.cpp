#include "analysis/engines/CKBuchiAutomaton.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace {

// A transition `a` makes `b` redundant when it goes to the same state, asks no more of the
// marking and belongs to every acceptance set that `b` belongs to.
bool Covers(const CKBuchiAutomaton::Transition& a, const CKBuchiAutomaton::Transition& b)
{
    return a.target == b.target && (a.positive & ~b.positive) == 0 && (a.negative & ~b.negative) == 0 &&
           (b.accepting & ~a.accepting) == 0;
}

// The strongly connected components of the automaton (Tarjan's algorithm, with an explicit
// stack): component[s] for each state.
std::vector<int> Components(const std::vector<std::vector<CKBuchiAutomaton::Transition>>& states)
{
    const int n = static_cast<int>(states.size());
    std::vector<int> index(size_t(n), -1), low(size_t(n), 0), component(size_t(n), -1);
    std::vector<int> stack;
    std::vector<std::pair<int, size_t>> calls;
    int counter = 0, components = 0;
    for (int root = 0; root < n; ++root) {
        if (index[size_t(root)] >= 0)
            continue;
        calls.push_back({root, 0});
        index[size_t(root)] = low[size_t(root)] = counter++;
        stack.push_back(root);
        while (!calls.empty()) {
            auto& [state, next] = calls.back();
            const auto& out = states[size_t(state)];
            if (next < out.size()) {
                const int target = out[next++].target;
                if (index[size_t(target)] < 0) {
                    index[size_t(target)] = low[size_t(target)] = counter++;
                    stack.push_back(target);
                    calls.push_back({target, 0});
                } else if (component[size_t(target)] < 0) {
                    low[size_t(state)] = std::min(low[size_t(state)], index[size_t(target)]);
                }
                continue;
            }
            const int done = state;
            calls.pop_back();
            if (!calls.empty())
                low[size_t(calls.back().first)] = std::min(low[size_t(calls.back().first)], low[size_t(done)]);
            if (low[size_t(done)] == index[size_t(done)]) {
                int member;
                do {
                    member = stack.back();
                    stack.pop_back();
                    component[size_t(member)] = components;
                } while (member != done);
                ++components;
            }
        }
    }
    return component;
}

} // namespace

uint64_t CKBuchiAutomaton::Valuation(const CKAnalysisNet& net, const int64_t* marking) const
{
    uint64_t valuation = 0;
    for (size_t i = 0; i < atoms.size(); ++i)
        if (atoms[i].Holds(net, marking))
            valuation |= uint64_t(1) << i;
    return valuation;
}

void CKBuchiAutomaton::Reduce()
{
    if (states.empty())
        return;
    DropCoveredTransitions();
    RemoveUselessStates();
    MergeAlikeStates();
    DropCoveredTransitions();
}

void CKBuchiAutomaton::DropCoveredTransitions()
{
    for (auto& out : states) {
        std::vector<Transition> kept;
        for (size_t i = 0; i < out.size(); ++i) {
            bool covered = false;
            for (size_t j = 0; j < out.size() && !covered; ++j) {
                // Of two equal transitions the first stays.
                if (j != i && Covers(out[j], out[i]) && !(out[j] == out[i] && j > i))
                    covered = true;
            }
            if (!covered)
                kept.push_back(out[i]);
        }
        out.swap(kept);
    }
}

void CKBuchiAutomaton::RemoveUselessStates()
{
    // A component is accepting when its inner transitions meet every acceptance set (and it has
    // an inner transition at all). A state is useful when it reaches an accepting component.
    const std::vector<int> component = Components(states);
    const int count = component.empty() ? 0 : *std::max_element(component.begin(), component.end()) + 1;
    std::vector<uint64_t> sets(size_t(count), 0);
    std::vector<bool> cyclic(size_t(count), false);
    for (int s = 0; s < StateCount(); ++s) {
        for (const Transition& t : states[size_t(s)]) {
            if (component[size_t(t.target)] != component[size_t(s)])
                continue;
            cyclic[size_t(component[size_t(s)])] = true;
            sets[size_t(component[size_t(s)])] |= t.accepting;
        }
    }
    // Tarjan numbers components in reverse topological order: a component's successors have
    // smaller numbers, so one pass upwards settles usefulness.
    std::vector<std::vector<int>> members(static_cast<size_t>(count));
    for (int s = 0; s < StateCount(); ++s)
        members[size_t(component[size_t(s)])].push_back(s);
    std::vector<bool> useful(size_t(count), false);
    for (int c = 0; c < count; ++c) {
        bool isUseful = cyclic[size_t(c)] && (sets[size_t(c)] & AllSets()) == AllSets();
        for (int s : members[size_t(c)])
            for (const Transition& t : states[size_t(s)])
                isUseful = isUseful || useful[size_t(component[size_t(t.target)])];
        useful[size_t(c)] = isUseful;
    }
    std::vector<bool> keep(static_cast<size_t>(StateCount()));
    for (int s = 0; s < StateCount(); ++s)
        keep[size_t(s)] = useful[size_t(component[size_t(s)])];
    Keep(keep);
}

void CKBuchiAutomaton::MergeAlikeStates()
{
    // Coarsest partition in which states of one class have the same transitions up to the class
    // of their targets (a bisimulation, so merged states accept the same runs). Start from one
    // class and split by signature until nothing splits.
    using Signature = std::vector<std::tuple<uint64_t, uint64_t, uint64_t, int>>;
    std::vector<int> klass(size_t(StateCount()), 0);
    int classes = 1;
    while (true) {
        std::map<Signature, int> numbers;
        std::vector<int> next(klass.size());
        for (int s = 0; s < StateCount(); ++s) {
            Signature signature;
            for (const Transition& t : states[size_t(s)])
                signature.emplace_back(t.positive, t.negative, t.accepting, klass[size_t(t.target)]);
            std::sort(signature.begin(), signature.end());
            signature.erase(std::unique(signature.begin(), signature.end()), signature.end());
            // The old class is part of the signature so that classes only ever split.
            signature.emplace_back(0, 0, 0, klass[size_t(s)]);
            next[size_t(s)] = numbers.emplace(std::move(signature), int(numbers.size())).first->second;
        }
        const bool stable = int(numbers.size()) == classes;
        classes = int(numbers.size());
        klass.swap(next);
        if (stable)
            break;
    }
    if (classes == StateCount())
        return;
    // Renumber so that the initial state's class comes first and the others keep their order.
    std::vector<int> representative(size_t(classes), -1);
    for (int s = 0; s < StateCount(); ++s)
        if (representative[size_t(klass[size_t(s)])] < 0)
            representative[size_t(klass[size_t(s)])] = s;
    std::vector<std::vector<Transition>> merged(static_cast<size_t>(classes));
    for (int c = 0; c < classes; ++c) {
        for (Transition t : states[size_t(representative[size_t(c)])]) {
            t.target = klass[size_t(t.target)];
            if (std::find(merged[size_t(c)].begin(), merged[size_t(c)].end(), t) == merged[size_t(c)].end())
                merged[size_t(c)].push_back(t);
        }
    }
    states.swap(merged);
    initial = klass[size_t(initial)];
}

void CKBuchiAutomaton::Keep(const std::vector<bool>& keep)
{
    if (!keep[size_t(initial)]) {
        states.clear();
        initial = 0;
        return;
    }
    std::vector<int> number(keep.size(), -1);
    int kept = 0;
    for (size_t s = 0; s < keep.size(); ++s)
        if (keep[s])
            number[s] = kept++;
    std::vector<std::vector<Transition>> renumbered(static_cast<size_t>(kept));
    for (size_t s = 0; s < keep.size(); ++s) {
        if (!keep[s])
            continue;
        for (Transition t : states[s]) {
            if (number[size_t(t.target)] < 0)
                continue;
            t.target = number[size_t(t.target)];
            renumbered[size_t(number[s])].push_back(t);
        }
    }
    states.swap(renumbered);
    initial = number[size_t(initial)];
}
