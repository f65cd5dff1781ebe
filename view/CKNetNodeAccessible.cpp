/*
 * Answers accessibility queries about one net object by reading the object and the view afresh on
 * each call, so nothing here has to be updated when the net changes. The sheet creates these nodes
 * and supplies the view, which converts coordinates, knows the selection and decides whether a
 * transition may fire. Texts and states depend on the object's kind, and for transitions also on
 * whether the simulation is on. Actions go back through the view or the document's simulation.
 * Both stored pointers are borrowed, so a node must be dropped before its object or its sheet is
 * freed.
 */
#include "view/CKNetNodeAccessible.h"

#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "simulation/CKFireCheck.h"
#include "view/CKSheetAccessible.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"

#include <QCoreApplication>
#include <QWidget>

#include <algorithm>

namespace {

// One translation context for all texts of a node, including the arc kinds that are picked from a
// table at run time.
QString Tr(const char* text)
{
    return QCoreApplication::translate("CKNetNodeAccessible", text);
}

// An arc end may be attached to no member, for example while the arc is being dragged.
QString MemberName(const CKNetMember* member)
{
    return member ? member->m_name : Tr("nothing");
}

} // namespace

CKNetNodeAccessible::CKNetNodeAccessible(const CKSheetAccessible* sheet, CKDrawObject* object)
    : m_sheet(sheet), m_object(object)
{
}

bool CKNetNodeAccessible::isValid() const
{
    // Tests for null pointers alone; it cannot tell whether the object has been freed. That is why
    // the sheet has to forget its children first.
    return m_sheet && m_object;
}

QWindow* CKNetNodeAccessible::window() const
{
    return m_sheet->window();
}

QAccessibleInterface* CKNetNodeAccessible::parent() const
{
    // Qt wants a mutable parent, while the node keeps its sheet const because it is created from
    // the sheet's const methods.
    return const_cast<CKSheetAccessible*>(m_sheet);
}

QString CKNetNodeAccessible::KindText() const
{
    if (m_object->IsKindOf(RUNTIME_CLASS(CKPosition)))
        return Tr("place");
    if (m_object->IsKindOf(RUNTIME_CLASS(CKTransition)))
        return Tr("transition");
    return Tr("arc");
}

// Tries place, then arc, and treats whatever is left as a transition. This relies on nodes being
// made for net members and arcs alone; a further kind of member would need its own branch before
// the final cast.
QString CKNetNodeAccessible::Description() const
{
    if (auto* place = dynamic_cast<CKPosition*>(m_object))
        return Tr("place, %1 tokens, capacity %2").arg(int(place->m_tokens)).arg(place->m_capacity);
    if (auto* arc = dynamic_cast<CKConnector*>(m_object)) {
        static const char* const kinds[] = {"arc", "inhibitor arc", "test arc"};
        // A kind outside 0 to 2 reads as a plain arc, which keeps the index inside the table. Kind
        // 1 with weight 2 gives "inhibitor arc from P1 to T1, weight 2".
        const char* kind = arc->m_kind >= 0 && arc->m_kind < 3 ? kinds[arc->m_kind] : kinds[0];
        return Tr("%1 from %2 to %3, weight %4")
            .arg(Tr(kind), MemberName(arc->m_source), MemberName(arc->m_target))
            .arg(arc->m_weight);
    }
    auto* transition = static_cast<CKTransition*>(m_object);
    QString text = Tr("transition");
    CTessellorView* view = m_sheet->View();
    // This wording comes from the arcs alone, whereas the disabled state and the press action ask
    // the view's CanFireNow. The two tests are separate and need not agree.
    if (view->IsSimulationOn())
        text += CKFireCheck::ArcsAllow(*transition) ? Tr(", enabled") : Tr(", not enabled");
    return text;
}

QString CKNetNodeAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name: {
        if (auto* member = dynamic_cast<CKNetMember*>(m_object))
            return member->m_name;
        auto* arc = static_cast<CKConnector*>(m_object);
        if (!arc->m_name.isEmpty())
            return arc->m_name;
        // Both names are filled in by one call, so a name that itself contains "%2" is not
        // expanded again.
        return Tr("%1 to %2").arg(MemberName(arc->m_source), MemberName(arc->m_target));
    }
    case QAccessible::Description:
        return Description();
    case QAccessible::Value:
        if (auto* place = dynamic_cast<CKPosition*>(m_object))
            return QString::number(int(place->m_tokens));
        if (auto* arc = dynamic_cast<CKConnector*>(m_object))
            return QString::number(arc->m_weight);
        return QString();
    case QAccessible::Help:
        // During the simulation the help text of a transition is the view's firing hint; in all
        // other cases it is just the kind.
        if (auto* transition = dynamic_cast<CKTransition*>(m_object); transition && m_sheet->View()->IsSimulationOn())
            return m_sheet->View()->FireHint(*transition);
        return KindText();
    default:
        return QString();
    }
}

QRect CKNetNodeAccessible::rect() const
{
    CTessellorView* view = m_sheet->View();
    Rect bounds;
    m_object->GetBounds(bounds, false);
    // The two corners are converted separately, so zoom and scrolling affect the size as well as
    // the position, and normalized() puts swapped corners in order. QRect counts both corner
    // pixels: device corners (10,10) and (50,30) give a size of 41 by 21.
    const QRect client = QRect(view->LogicalToDevice(Point(bounds.x, bounds.y)),
                               view->LogicalToDevice(Point(bounds.Right(), bounds.Bottom())))
                             .normalized();
    return QRect(view->viewport()->mapToGlobal(client.topLeft()), client.size());
}

QAccessible::Role CKNetNodeAccessible::role() const
{
    // A transition can be pressed (fired) during the token game; places and arcs are pictures
    // of the net.
    if (m_object->IsKindOf(RUNTIME_CLASS(CKTransition)))
        return QAccessible::Button;
    return QAccessible::Graphic;
}

QAccessible::State CKNetNodeAccessible::state() const
{
    QAccessible::State state;
    CTessellorView* view = m_sheet->View();
    state.focusable = true;
    state.selectable = true;
    const DrawObjectList& selection = view->GetSelectTool()->GetSelection();
    state.selected = std::find(selection.begin(), selection.end(), m_object) != selection.end();
    // With several objects selected none of them reports the focus, which matches focusChild() of
    // the sheet.
    state.focused = state.selected && selection.size() == 1 && view->hasFocus();
    const QRect area = rect();
    const QRect shown(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
    // A node that is partly visible counts as on screen.
    state.offscreen = !shown.intersects(area);
    // Outside the simulation a transition is not reported as disabled, since firing does not apply
    // then.
    if (auto* transition = dynamic_cast<CKTransition*>(m_object))
        state.disabled = view->IsSimulationOn() && !view->CanFireNow(*transition);
    return state;
}

void* CKNetNodeAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast is needed before the conversion to void*: the action interface is the second base
    // class, so its address can differ from that of the object.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList CKNetNodeAccessible::actionNames() const
{
    QStringList names{setFocusAction()};
    // Press comes first in the list when offered. It is listed for transitions that cannot fire at
    // the moment too; doAction decides when it is called.
    if (m_object->IsKindOf(RUNTIME_CLASS(CKTransition)) && m_sheet->View()->IsSimulationOn())
        names.prepend(pressAction());
    return names;
}

void CKNetNodeAccessible::doAction(const QString& actionName)
{
    CTessellorView* view = m_sheet->View();
    if (actionName == setFocusAction()) {
        view->FocusNode(m_object);
    } else if (actionName == pressAction()) {
        // Asked again here because the net may have changed since the client read the state. A
        // press that is not possible now is ignored, as is an unknown action name.
        if (auto* transition = dynamic_cast<CKTransition*>(m_object); transition && view->CanFireNow(*transition))
            view->GetDocument()->Simulation().FireTransition(transition);
    }
}
