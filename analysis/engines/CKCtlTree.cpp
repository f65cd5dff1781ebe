/*
 * Turns a formula into a flat vector of nodes that refer to each other by index. From filters by
 * the formula's class, then Build and BuildQuantified recurse into each other, operands first, and
 * append through Add, so a child's number is below its parent's. A shape that cannot be expressed
 * gives an empty optional, which passes up through every level and discards the tree.
 */
#include "analysis/engines/CKCtlTree.h"

#include "analysis/formula/CKFormula.h"

#include <algorithm>

using Op = CKFormula::Op;

std::optional<CKCtlTree> CKCtlTree::From(const CKFormula& formula)
{
    const CKFormula::Kind kind = formula.Classify();
    if (kind != CKFormula::Kind::StatePredicate && kind != CKFormula::Kind::Reachability &&
        kind != CKFormula::Kind::Ctl)
        return std::nullopt;
    CKCtlTree tree;
    // This must come before Build, which hands out m_true as an operand.
    tree.m_true = tree.Add(Kind::True, {});
    const std::optional<int> root = tree.Build(formula);
    if (!root)
        return std::nullopt;
    tree.m_root = *root;
    return tree;
}

namespace {

bool IsTemporalKind(CKCtlTree::Kind kind)
{
    using Kind = CKCtlTree::Kind;
    return kind == Kind::ExistsNext || kind == Kind::AllNext || kind == Kind::ExistsUntil ||
           kind == Kind::AllUntil || kind == Kind::ExistsGlobally;
}

} // namespace

bool CKCtlTree::IsTemporal(int node) const
{
    return IsTemporalKind(At(node).kind);
}

// Both EF p and AG p at the root qualify, since AG p is built as a negated E[true U not p]. An
// until whose left operand is not the True node gives -1.
int CKCtlTree::ReachNode() const
{
    auto isReach = [&](int node) {
        const Node& at = At(node);
        return at.kind == Kind::ExistsUntil && At(at.children[0]).kind == Kind::True;
    };
    if (isReach(m_root))
        return m_root;
    if (At(m_root).kind == Kind::Not && isReach(At(m_root).children[0]))
        return At(m_root).children[0];
    return -1;
}

int CKCtlTree::Add(Kind kind, std::vector<int> children, const CKFormula* atom)
{
    Node node;
    node.kind = kind;
    node.children = std::move(children);
    node.atom = atom;
    // Reads the children's own flags, so they must already be in m_nodes.
    node.searches = IsTemporalKind(kind) ||
                    std::any_of(node.children.begin(), node.children.end(),
                                [&](int child) { return At(child).searches; });
    m_nodes.push_back(std::move(node));
    return Size() - 1;
}

// May return an existing node instead of a new one, so callers must use the returned index.
int CKCtlTree::Negate(int node)
{
    if (At(node).kind == Kind::Not)
        return At(node).children[0];
    return Add(Kind::Not, {node});
}

std::optional<int> CKCtlTree::Build(const CKFormula& formula)
{
    // Tested before the predicate case, so that a literal true becomes the shared True node that
    // ReachNode looks for, not an atom.
    if (formula.op == Op::True)
        return m_true;
    // Recursion stops here: a conjunction of two predicates becomes one Atom, not an And with two
    // children.
    if (formula.IsStatePredicate())
        return Add(Kind::Atom, {}, &formula);
    switch (formula.op) {
    case Op::Not: {
        const std::optional<int> child = Build(formula.children.front());
        return child ? std::optional<int>(Negate(*child)) : std::nullopt;
    }
    case Op::And:
    case Op::Or: {
        std::vector<int> children;
        for (const CKFormula& child : formula.children) {
            const std::optional<int> node = Build(child);
            if (!node)
                return std::nullopt;
            children.push_back(*node);
        }
        // Atoms cost one look at the marking, so they are tried before any search.
        std::stable_partition(children.begin(), children.end(),
                              [&](int node) { return !At(node).searches; });
        return Add(formula.op == Op::And ? Kind::And : Kind::Or, std::move(children));
    }
    case Op::All:
    case Op::Exists: return BuildQuantified(formula);
    default: return std::nullopt;
    }
}

std::optional<int> CKCtlTree::BuildQuantified(const CKFormula& formula)
{
    const bool exists = formula.op == Op::Exists;
    const CKFormula& path = formula.children.front();
    std::vector<int> operands;
    for (const CKFormula& child : path.children) {
        const std::optional<int> node = Build(child);
        if (!node)
            return std::nullopt;
        operands.push_back(*node);
    }
    // Rejects an until without exactly two operands and any other operator with two; the check for
    // none protects operands[0].
    if (operands.empty() || (path.op == Op::Until) != (operands.size() == 2))
        return std::nullopt;
    switch (path.op) {
    case Op::Next: return Add(exists ? Kind::ExistsNext : Kind::AllNext, {operands[0]});
    case Op::Finally: return Add(exists ? Kind::ExistsUntil : Kind::AllUntil, {m_true, operands[0]});
    case Op::Until: return Add(exists ? Kind::ExistsUntil : Kind::AllUntil, {operands[0], operands[1]});
    case Op::Globally:
        if (exists)
            return Add(Kind::ExistsGlobally, {operands[0]});
        // For AG not EX p, the inner Negate strips the operand's Not, giving not E[true U EX p].
        return Negate(Add(Kind::ExistsUntil, {m_true, Negate(operands[0])}));
    default: return std::nullopt;
    }
}
