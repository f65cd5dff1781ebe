/*
 * Presents the view's viewport to assistive tools as a canvas with one child for each net object.
 * Nodes() filters the document's object list into a shared index list, and ChildFor() turns an
 * object into an interface that is created once and then found again by its pointer. Lookups by
 * index, by screen point and by focus all end in ChildFor(), so they return the same child for the
 * same object. Because the table and the list hold bare object pointers, ForgetChildren() must run
 * before the objects are freed.
 */
#include "view/CKSheetAccessible.h"

#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKNetMember.h"
#include "view/CKNetNodeAccessible.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"

#include <algorithm>

namespace {

// Qt offers many kinds of object to a factory. Returning null declines the object, so Qt can go on
// to its other factories.
QAccessibleInterface* SheetFactory(const QString& /*className*/, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    auto* view = qobject_cast<CTessellorView*>(widget->parentWidget());
    // The view may have other child widgets, such as scroll bars; the canvas belongs to the
    // viewport alone.
    if (!view || view->viewport() != widget)
        return nullptr;
    return new CKSheetAccessible(view, widget);
}

} // namespace

CKSheetAccessible::CKSheetAccessible(CTessellorView* view, QWidget* viewport)
    : QAccessibleWidget(viewport, QAccessible::Canvas), m_view(view)
{
}

CKSheetAccessible::~CKSheetAccessible()
{
    // The children point back to this sheet, so they must not outlive it.
    ForgetChildren();
}

void CKSheetAccessible::InstallFactory()
{
    // The initializer of a local static runs once, so repeated calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(SheetFactory);
        return true;
    }();
    (void)installed;
}

CKSheetAccessible* CKSheetAccessible::Of(CTessellorView* view)
{
    // Null when Qt returns an interface of another type for the viewport, so callers need to check
    // the result.
    return dynamic_cast<CKSheetAccessible*>(QAccessible::queryAccessibleInterface(view->viewport()));
}

bool CKSheetAccessible::IsNode(const CKDrawObject* object)
{
    return object && (object->IsKindOf(RUNTIME_CLASS(CKNetMember)) || object->IsKindOf(RUNTIME_CLASS(CKConnector)));
}

// Rebuilds the list on each call and returns a reference to the shared member. A later call
// changes what an earlier caller is still holding, so do not call it again while iterating.
// Without a document the list is empty.
const std::vector<CKDrawObject*>& CKSheetAccessible::Nodes() const
{
    m_nodes.clear();
    if (CTessellorDoc* document = m_view->GetDocument())
        for (CKDrawObject* object : document->GetObjectList())
            if (IsNode(object))
                m_nodes.push_back(object);
    return m_nodes;
}

QAccessible::Role CKSheetAccessible::role() const
{
    return QAccessible::Canvas;
}

QString CKSheetAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Name) {
        CTessellorDoc* document = m_view->GetDocument();
        return document ? QCoreApplication::translate("CKSheetAccessible", "Sheet of %1").arg(document->GetTitle())
                        : QCoreApplication::translate("CKSheetAccessible", "Sheet");
    }
    if (t == QAccessible::Description)
        return QCoreApplication::translate("CKSheetAccessible",
                                           "The net: places, transitions and arcs. The arrow keys move from one to the next.");
    return QAccessibleWidget::text(t);
}

int CKSheetAccessible::childCount() const
{
    return int(Nodes().size());
}

QAccessibleInterface* CKSheetAccessible::child(int index) const
{
    // Screen readers ask for the count first and then walk the children: the list of the last
    // count serves while it is long enough.
    if (index < 0)
        return nullptr;
    // With three nodes listed, index 2 is answered from the list, while index 3 causes a rebuild
    // and gives null if there is still no fourth node.
    if (size_t(index) >= m_nodes.size())
        Nodes();
    return size_t(index) < m_nodes.size() ? ChildFor(m_nodes[size_t(index)]) : nullptr;
}

int CKSheetAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // An interface of another type is no child of this sheet. The search then compares net
    // objects, not interface pointers.
    const auto* node = dynamic_cast<const CKNetNodeAccessible*>(child);
    if (!node)
        return -1;
    const auto& nodes = Nodes();
    const auto found = std::find(nodes.begin(), nodes.end(), node->Object());
    return found == nodes.end() ? -1 : int(found - nodes.begin());
}

// Takes screen coordinates, as Qt passes them, and converts them first to the viewport and then to
// the sheet, where the objects do their hit tests.
QAccessibleInterface* CKSheetAccessible::childAt(int x, int y) const
{
    const QPoint client = widget()->mapFromGlobal(QPoint(x, y));
    if (!widget()->rect().contains(client))
        return nullptr;
    const Point logical = m_view->DeviceToLogical(client);
    const auto& nodes = Nodes();
    // Searched from the end because the list is in drawing order: where objects overlap, the
    // topmost one is found.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        if ((*it)->HitTest(logical))
            return ChildFor(*it);
    return nullptr;
}

QAccessibleInterface* CKSheetAccessible::focusChild() const
{
    const DrawObjectList& selection = m_view->GetSelectTool()->GetSelection();
    if (selection.size() == 1 && IsNode(selection.front()))
        return ChildFor(selection.front());
    return nullptr;
}

QAccessibleInterface* CKSheetAccessible::ChildFor(CKDrawObject* object) const
{
    if (!IsNode(object))
        return nullptr;
    // The pointer is the key, so an entry left behind after its object was freed could answer for
    // a new object at the same address.
    const auto found = m_children.find(object);
    if (found != m_children.end())
        return QAccessible::accessibleInterface(found->second);
    auto* child = new CKNetNodeAccessible(this, object);
    // Registration hands the child to Qt's cache. The table keeps just the identifier, through
    // which the child is found and later deleted.
    m_children.emplace(object, QAccessible::registerAccessibleInterface(child));
    return child;
}

void CKSheetAccessible::ForgetChildren()
{
    // Deleting by identifier removes the interface from Qt's cache and frees it, so there is no
    // separate delete.
    for (const auto& [object, id] : m_children)
        QAccessible::deleteAccessibleInterface(id);
    m_children.clear();
    // The index list holds the same object pointers, and child() would otherwise go on using them.
    m_nodes.clear();
}
