// The sheet as screen readers and desktop test tools see it: the view's viewport is a canvas
// whose children are the net's places, transitions and arcs, each with its role, name, state,
// on-screen extents and a description that says what it holds (tokens, capacity, weight, and
// during the token game whether a transition is enabled).
//
// The net objects are not QObjects, so each child is an interface of its own, registered with
// Qt and kept in a table by object; the table is emptied when the document's contents are
// replaced (the objects are freed then). Objects deleted from a net stay alive until that
// moment, so a child that outlives its object's removal stays safe to ask.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>

#include <unordered_map>
#include <vector>

class CKDrawObject;
class CTessellorView;

class CKSheetAccessible : public QAccessibleWidget {
public:
    explicit CKSheetAccessible(CTessellorView* view, QWidget* viewport);
    ~CKSheetAccessible() override;

    // Installs the factory that gives every view's viewport this interface (once per process).
    static void InstallFactory();
    // The interface of a view's viewport (made on first use).
    static CKSheetAccessible* Of(CTessellorView* view);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // The child of a net object (created on first use), or null for an object that is no node.
    QAccessibleInterface* ChildFor(CKDrawObject* object) const;
    // Drops every child: the document's objects are about to be freed.
    void ForgetChildren();

    CTessellorView* View() const { return m_view; }
    // Places, transitions and arcs of the document, in drawing order.
    const std::vector<CKDrawObject*>& Nodes() const;
    static bool IsNode(const CKDrawObject* object);

private:
    CTessellorView* m_view;
    mutable std::vector<CKDrawObject*> m_nodes;
    mutable std::unordered_map<CKDrawObject*, QAccessible::Id> m_children;
};
