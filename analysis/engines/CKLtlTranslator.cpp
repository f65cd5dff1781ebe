/*
 * Turns a path formula into a generalised Büchi automaton whose acceptance marks sit on the
 * transitions. Builder first pushes negations down to the literals and stores the formula as
 * numbered nodes; Tableau then takes a set of node numbers, owed from the current position on, as
 * a state and expands it into transitions. The builder must be finished before the tableau starts,
 * since the tableau keeps a reference to it and numbers the Until and Finally nodes in its
 * constructor. Unsupported operators and exceeded limits on atoms, sets, states or covers all end
 * in an empty optional.
 */
#include "analysis/engines/CKLtlTranslator.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

using Op = CKFormula::Op;

// The operators of a formula in negation normal form. Release is the dual of Until:
// a R b holds when b holds up to and including the first position where a holds, or forever.
enum class Kind { True, False, Literal, And, Or, Next, Until, Release, Finally, Globally };

// The kids are indices into Builder::nodes and exist before their parent, so a kid's number is
// always smaller than its parent's.
struct Node {
    Kind kind;
    int atom = -1; // Literal
    bool negated = false;
    std::vector<int> kids;
};

// Builds formulas in negation normal form with equal subformulas shared (one number each), so
// that a tableau state is a sorted list of numbers. The constructors simplify as they go.
class Builder {
public:
    std::vector<Node> nodes;
    // An atom's index here is its bit in the positive and negative masks of a transition, so the
    // order must not change once literals exist.
    std::vector<CKFormula> atoms;
    bool failed = false;

    // The flag negate carries a pending negation down, so no node for Not is ever made: G p built
    // with negate set becomes F of the literal !p.
    int Build(const CKFormula& formula, bool negate)
    {
        if (formula.IsStatePredicate())
            return Literal(formula, negate);
        const auto& kids = formula.children;
        switch (formula.op) {
        case Op::Not: return Build(kids.front(), !negate);
        case Op::And:
        case Op::Or: {
            std::vector<int> built;
            for (const CKFormula& kid : kids)
                built.push_back(Build(kid, negate));
            // De Morgan: the kids were already built negated, so a negated And becomes an Or of
            // them and a negated Or an And.
            return (formula.op == Op::And) != negate ? And(std::move(built)) : Or(std::move(built));
        }
        // Next is its own dual because every path is infinite, a deadlock being repeated forever.
        case Op::Next: return Next(Build(kids.front(), negate));
        case Op::Finally:
            return negate ? Globally(Build(kids.front(), true)) : Finally(Build(kids.front(), false));
        case Op::Globally:
            return negate ? Finally(Build(kids.front(), true)) : Globally(Build(kids.front(), false));
        case Op::Until:
            return negate ? Release(Build(kids[0], true), Build(kids[1], true))
                          : Until(Build(kids[0], false), Build(kids[1], false));
        // The constant only lets the recursion finish; Translate looks at failed before it uses
        // the root.
        default: failed = true; return True();
        }
    }

    const Node& At(int id) const { return nodes[size_t(id)]; }
    Kind KindOf(int id) const { return nodes[size_t(id)].kind; }
    int Kid(int id, size_t i = 0) const { return nodes[size_t(id)].kids[i]; }

private:
    // Returns the existing number when an equal node was made before. Equal numbers therefore mean
    // equal nodes, which the a == b tests and the removal of duplicates rely on. A new node can
    // move the vector, so a reference from At must not be kept across this call.
    int Make(Kind kind, std::vector<int> kids, int atom = -1, bool negated = false)
    {
        auto key = std::make_tuple(int(kind), atom, negated, kids);
        auto found = m_ids.find(key);
        if (found != m_ids.end())
            return found->second;
        const int id = static_cast<int>(nodes.size());
        nodes.push_back({kind, atom, negated, std::move(kids)});
        m_ids.emplace(std::move(key), id);
        return id;
    }
    int True() { return Make(Kind::True, {}); }
    int False() { return Make(Kind::False, {}); }

    int Literal(const CKFormula& predicate, bool negate)
    {
        switch (predicate.op) {
        case Op::True: return negate ? False() : True();
        case Op::False: return negate ? True() : False();
        // Peeling the negation off lets p and !p share one atom with opposite signs, which is what
        // Complementary and Settle need to see the contradiction.
        case Op::Not: return Literal(predicate.children.front(), !negate);
        default: break;
        }
        auto found = std::find(atoms.begin(), atoms.end(), predicate);
        const int atom = static_cast<int>(found - atoms.begin());
        if (found == atoms.end())
            atoms.push_back(predicate);
        return Make(Kind::Literal, {}, atom, negate);
    }

    // And and Or: flattened, sorted, without duplicates or the neutral constant; the absorbing
    // constant or a literal beside its negation gives the absorbing constant; G a & G b becomes
    // G (a & b) and X a & X b becomes X (a & b) (dually F and X under Or).
    int Junction(Kind kind, std::vector<int> kids)
    {
        const Kind neutral = kind == Kind::And ? Kind::True : Kind::False;
        const Kind absorbing = kind == Kind::And ? Kind::False : Kind::True;
        const Kind merged = kind == Kind::And ? Kind::Globally : Kind::Finally;
        std::vector<int> flat, underMerged, underNext;
        for (int kid : kids) {
            const Kind k = KindOf(kid);
            if (k == absorbing)
                return Make(absorbing, {});
            if (k == neutral)
                continue;
            if (k == kind)
                flat.insert(flat.end(), At(kid).kids.begin(), At(kid).kids.end());
            else if (k == merged)
                underMerged.push_back(Kid(kid));
            else if (k == Kind::Next)
                underNext.push_back(Kid(kid));
            else
                flat.push_back(kid);
        }
        // A single collected kid gets its operator back unchanged; several are joined first. For G
        // p & G q & r the kids p and q are collected, joined to p & q, and G (p & q) goes beside
        // r.
        auto wrap = [&](Kind outer, std::vector<int>& inner) {
            if (inner.size() == 1)
                flat.push_back(Make(outer, {inner.front()}));
            else if (inner.size() > 1)
                flat.push_back(Unary(outer, Junction(kind, inner)));
        };
        wrap(merged, underMerged);
        wrap(Kind::Next, underNext);
        // Sorting gives a & b and b & a the same key in Make, and brings duplicates together for
        // unique.
        std::sort(flat.begin(), flat.end());
        flat.erase(std::unique(flat.begin(), flat.end()), flat.end());
        for (size_t i = 0; i < flat.size(); ++i)
            for (size_t j = i + 1; j < flat.size(); ++j)
                if (Complementary(flat[i], flat[j]))
                    return Make(absorbing, {});
        if (flat.empty())
            return Make(neutral, {});
        // A lone kid is returned bare, so And and Or nodes have at least two kids; Settle reads
        // the first kid of an Or without a check.
        if (flat.size() == 1)
            return flat.front();
        return Make(kind, std::move(flat));
    }
    bool Complementary(int a, int b) const
    {
        return KindOf(a) == Kind::Literal && KindOf(b) == Kind::Literal && At(a).atom == At(b).atom &&
               At(a).negated != At(b).negated;
    }

    int Unary(Kind kind, int kid)
    {
        switch (kind) {
        case Kind::Next: return Next(kid);
        case Kind::Finally: return Finally(kid);
        default: return Globally(kid);
        }
    }

public:
    int And(std::vector<int> kids) { return Junction(Kind::And, std::move(kids)); }
    int Or(std::vector<int> kids) { return Junction(Kind::Or, std::move(kids)); }

    int Next(int a)
    {
        if (KindOf(a) == Kind::True || KindOf(a) == Kind::False)
            return a;
        return Make(Kind::Next, {a});
    }
    int Finally(int a)
    {
        const Kind k = KindOf(a);
        if (k == Kind::True || k == Kind::False || k == Kind::Finally)
            return a;
        if (k == Kind::Globally && KindOf(Kid(a)) == Kind::Finally) // F G F a = G F a
            return a;
        // The Until needs b at some position, and b at a position already fulfils the Until there,
        // so a adds nothing.
        if (k == Kind::Until) // F (a U b) = F b
            return Finally(Kid(a, 1));
        return Make(Kind::Finally, {a});
    }
    int Globally(int a)
    {
        const Kind k = KindOf(a);
        if (k == Kind::True || k == Kind::False || k == Kind::Globally)
            return a;
        if (k == Kind::Finally && KindOf(Kid(a)) == Kind::Globally) // G F G a = F G a
            return a;
        if (k == Kind::Release) // G (a R b) = G b
            return Globally(Kid(a, 1));
        return Make(Kind::Globally, {a});
    }
    int Until(int a, int b)
    {
        const Kind kb = KindOf(b);
        // With b true the Until is met now, with b false it never is, and a U a needs a now and
        // nothing more.
        if (kb == Kind::True || kb == Kind::False || a == b)
            return b;
        if (KindOf(a) == Kind::False)
            return b;
        if (KindOf(a) == Kind::True || kb == Kind::Finally) // a U F b = F b
            return Finally(b);
        return Make(Kind::Until, {a, b});
    }
    int Release(int a, int b)
    {
        const Kind kb = KindOf(b);
        if (kb == Kind::True || kb == Kind::False || a == b)
            return b;
        // If a holds now, b is owed only at this position.
        if (KindOf(a) == Kind::True)
            return b;
        if (KindOf(a) == Kind::False || kb == Kind::Globally) // a R G b = G b
            return Globally(b);
        return Make(Kind::Release, {a, b});
    }

private:
    std::map<std::tuple<int, int, bool, std::vector<int>>, int> m_ids;
};

// One way to meet a tableau state's obligations now: the literals that must hold, what is owed
// from the next position on, and the Until subformulas put off to it.
struct Cover {
    uint64_t positive = 0;
    uint64_t negative = 0;
    uint64_t postponed = 0;
    std::vector<int> next;
    std::vector<int> todo;
    std::set<int> done;
};

// A state is a sorted list of node numbers, and m_states doubles as the work list. The builder is
// only read here, so node references stay valid during an expansion.
class Tableau {
public:
    Tableau(const Builder& builder, int root) : m_b(builder)
    {
        NumberUntils(root);
    }

    bool Translate(int root, CKBuchiAutomaton& automaton)
    {
        // Checked before any expansion, because SetBit shifts a 64-bit one by the set number.
        if (m_sets.size() > size_t(CKBuchiAutomaton::kMaxAcceptanceSets))
            return false;
        automaton.acceptanceSets = static_cast<int>(m_sets.size());
        automaton.initial = StateOf({root});
        // The list grows while it is walked. Each round appends one entry to automaton.states, so
        // a state's index is the same in both lists and targets may name states not expanded yet.
        for (size_t s = 0; s < m_states.size(); ++s) {
            if (m_states.size() > size_t(CKLtlTranslator::kMaxStates))
                return false;
            std::vector<CKBuchiAutomaton::Transition> out;
            const std::vector<int> obligations = m_states[s]; // Expand adds states
            if (!Expand(obligations, automaton.AllSets(), out))
                return false;
            automaton.states.push_back(std::move(out));
        }
        return true;
    }

private:
    static constexpr size_t kMaxCovers = 100000;

    // Walks only what the root reaches, so nodes that simplification dropped use up no acceptance
    // set. Expansion meets no other nodes, so the lookup in SetBit finds its entry.
    void NumberUntils(int root)
    {
        std::vector<int> stack{root};
        std::set<int> seen;
        while (!stack.empty()) {
            const int id = stack.back();
            stack.pop_back();
            if (!seen.insert(id).second)
                continue;
            const Kind k = m_b.KindOf(id);
            if (k == Kind::Until || k == Kind::Finally)
                m_sets.emplace(id, int(m_sets.size()));
            for (int kid : m_b.At(id).kids)
                stack.push_back(kid);
        }
    }

    // Sorting and removing duplicates make equal obligations one state, without which the
    // expansion might not end. The empty list is a state too: nothing is owed, and its one
    // transition has no literals and leads back to itself.
    int StateOf(std::vector<int> obligations)
    {
        std::sort(obligations.begin(), obligations.end());
        obligations.erase(std::unique(obligations.begin(), obligations.end()), obligations.end());
        auto [at, added] = m_numbers.emplace(obligations, int(m_states.size()));
        if (added)
            m_states.push_back(std::move(obligations));
        return at->second;
    }

    uint64_t SetBit(int id) const { return uint64_t(1) << m_sets.at(id); }

    // Each cover taken from the stack ends as one transition or as a contradiction, and both count
    // towards the limit. Choices multiply: 17 independent two-way choices can give 131072 covers,
    // more than kMaxCovers.
    bool Expand(const std::vector<int>& obligations, uint64_t allSets, std::vector<CKBuchiAutomaton::Transition>& out)
    {
        std::vector<Cover> stack(1);
        stack.back().todo = obligations;
        size_t covers = 0;
        while (!stack.empty()) {
            Cover cover = std::move(stack.back());
            stack.pop_back();
            if (++covers > kMaxCovers)
                return false;
            if (Settle(cover, stack)) {
                const int target = StateOf(cover.next);
                // The transition belongs to every set except those of the Untils it puts off, so a
                // run that postpones one forever never meets its set. For F p, the cover with p
                // now is in the set and leads to the empty state; the other loops back outside it.
                out.push_back({cover.positive, cover.negative, allSets & ~cover.postponed, target});
            }
        }
        return true;
    }

    // Works through the cover's obligations until they are met (true) or contradict (false);
    // at a choice the other alternatives go onto the stack.
    bool Settle(Cover& cover, std::vector<Cover>& stack)
    {
        while (!cover.todo.empty()) {
            const int id = cover.todo.back();
            cover.todo.pop_back();
            if (!cover.done.insert(id).second)
                continue;
            const Node& node = m_b.At(id);
            switch (node.kind) {
            case Kind::True: break;
            case Kind::False: return false;
            case Kind::Literal: {
                const uint64_t bit = uint64_t(1) << node.atom;
                (node.negated ? cover.negative : cover.positive) |= bit;
                if (cover.positive & cover.negative)
                    return false;
                break;
            }
            case Kind::And: cover.todo.insert(cover.todo.end(), node.kids.begin(), node.kids.end()); break;
            case Kind::Or:
                // The copies are taken before the first kid is added, so each alternative owes
                // just one kid: for p | q | r two copies take q and r, and this cover goes on with
                // p.
                for (size_t i = 1; i < node.kids.size(); ++i) {
                    stack.push_back(cover);
                    stack.back().todo.push_back(node.kids[i]);
                }
                cover.todo.push_back(node.kids.front());
                break;
            case Kind::Next: cover.next.push_back(node.kids.front()); break;
            case Kind::Until: // b now, or a now and a U b again next
                // The copy must come before b is added to this cover, or the postponing
                // alternative would demand b now as well.
                stack.push_back(cover);
                stack.back().todo.push_back(node.kids[0]);
                stack.back().next.push_back(id);
                stack.back().postponed |= SetBit(id);
                cover.todo.push_back(node.kids[1]);
                break;
            case Kind::Finally:
                stack.push_back(cover);
                stack.back().next.push_back(id);
                stack.back().postponed |= SetBit(id);
                cover.todo.push_back(node.kids[0]);
                break;
            // No set is marked here, because b holding forever without a fulfils a Release.
            case Kind::Release: // a and b now, or b now and a R b again next
                stack.push_back(cover);
                stack.back().todo.push_back(node.kids[1]);
                stack.back().next.push_back(id);
                cover.todo.push_back(node.kids[0]);
                cover.todo.push_back(node.kids[1]);
                break;
            // There is no choice to make: a is owed now and the whole formula again next, so the
            // state of G p loops to itself on p.
            case Kind::Globally:
                cover.todo.push_back(node.kids[0]);
                cover.next.push_back(id);
                break;
            }
        }
        return true;
    }

    const Builder& m_b;
    std::map<int, int> m_sets; // Until or Finally node -> acceptance set
    std::map<std::vector<int>, int> m_numbers;
    std::vector<std::vector<int>> m_states;
};

std::optional<CKBuchiAutomaton> Translate(const CKFormula& path, bool negate)
{
    Builder builder;
    const int root = builder.Build(path, negate);
    // The atom count must be checked before the tableau runs, since Settle uses atom numbers as
    // shifts on 64-bit masks.
    if (builder.failed || builder.atoms.size() > size_t(CKBuchiAutomaton::kMaxAtoms))
        return std::nullopt;
    CKBuchiAutomaton automaton;
    automaton.atoms = builder.atoms;
    Tableau tableau(builder, root);
    if (!tableau.Translate(root, automaton))
        return std::nullopt;
    automaton.Reduce();
    return automaton;
}

} // namespace

// Negating the formula before translation avoids complementing an automaton. An accepting run
// describes a path on which the formula fails; an empty optional only says that no automaton was
// built, not that the formula holds.
std::optional<CKBuchiAutomaton> CKLtlTranslator::Negation(const CKFormula& path)
{
    return Translate(path, true);
}

std::optional<CKBuchiAutomaton> CKLtlTranslator::Of(const CKFormula& path)
{
    return Translate(path, false);
}
