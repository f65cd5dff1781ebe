// The undo history: a seeded sequence of edits of every kind undone and redone step by step
// (with a save and a reload in the middle), the modified mark following the history, large
// deletions, the bounded history, settings and the token game.
#include "DocumentTestSupport.h"

#include "document/CKEditStep.h"
#include "document/CKNetJson.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPoly.h"
#include "model/CKPosition.h"
#include "model/CKRect.h"
#include "model/CKText.h"
#include "model/CKTransition.h"
#include "model/ModelIds.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTransform>
#include <QUndoStack>

#include <iterator>
#include <random>
#include <set>
#include <string>

namespace {

using Rng = std::mt19937;

int Pick(Rng& rng, int lower, int upper)
{
    return std::uniform_int_distribution<int>(lower, upper)(rng);
}

template <typename T> T* PickOf(Rng& rng, const std::vector<T*>& from)
{
    return from.empty() ? nullptr : from[size_t(Pick(rng, 0, int(from.size()) - 1))];
}

std::string Dump(const CTessellorDoc& doc)
{
    return CKNetJson::Dump(doc).toStdString();
}

template <typename T> std::vector<T*> ObjectsOf(const CTessellorDoc& doc)
{
    std::vector<T*> found;
    for (CKDrawObject* object : doc.GetObjectList())
        if (auto* typed = dynamic_cast<T*>(object))
            found.push_back(typed);
    return found;
}

// Creates a member with its two labels the way the creation tool does.
DrawObjectList NewMember(CTessellorDoc& doc, bool place, Point center)
{
    CKNetMember* member = place ? static_cast<CKNetMember*>(new CKPosition) : new CKTransition;
    member->m_name = place ? doc.NewPlaceName()
                           : doc.NewTransitionName();
    member->m_center = center;
    auto* name = new CKLabel(member, 0, true);
    auto* value = new CKLabel(member, 1, false);
    member->UpdateLabelPositions();
    return {name, value, member};
}

DrawObjectList NewArc(CTessellorDoc& doc, CKNetMember* source, CKNetMember* target)
{
    auto* arc = new CKConnector(source->m_center);
    arc->m_name = doc.NewArcName();
    auto* name = new CKLabel(arc, 0, false);
    auto* weight = new CKLabel(arc, 1, false);
    arc->SetSource(source, true);
    if (CKConnector::CanConnect(arc, target, 3))
        arc->SetTarget(target, true);
    else
        arc->m_points.back() = target->m_center + Point(30, 30);
    arc->UpdateEnds();
    arc->UpdateLabelPositions();
    return {name, weight, arc};
}

// The start net: places and transitions in a ring of arcs, with a rectangle, a text and a line.
void BuildStartNet(CTessellorDoc& doc)
{
    std::vector<CKNetMember*> members;
    for (int i = 0; i < 6; ++i) {
        DrawObjectList objects = NewMember(doc, i % 2 == 0, Point(100 + 120 * i, 200 + 40 * (i % 3)));
        members.push_back(static_cast<CKNetMember*>(objects.back()));
        doc.AddObjects(objects);
    }
    for (int i = 0; i < 6; ++i)
        doc.AddObjects(NewArc(doc, members[size_t(i)], members[size_t((i + 1) % 6)]));
    doc.AddObjects({new CKRect(Point(50, 500), CKRect::Ellipse), new CKText(Point(300, 500)),
                    new CKPoly(Point(500, 500), false)});
    for (CKDrawObject* object : DrawObjectList(std::prev(doc.GetObjectList().end(), 3), doc.GetObjectList().end()))
        object->MoveHandle(object->IsKindOf(RUNTIME_CLASS(CKText)) ? Point(380, 540) : Point(600, 580), 0);
    doc.SetModifiedFlag(false);
}

void MoveBy(CKDrawObject* object, Point offset)
{
    PointList points;
    object->GetTransformPoints(points);
    object->SetTransformPoints(points, QTransform::fromTranslate(offset.x(), offset.y()));
}

// The objects that can be selected (labels only on their own).
DrawObjectList Selectable(const CTessellorDoc& doc)
{
    return DrawObjectList(doc.GetObjectList().begin(), doc.GetObjectList().end());
}

DrawObjectList PickSome(Rng& rng, const DrawObjectList& from, int most)
{
    DrawObjectList picked;
    const int count = std::min<int>(int(from.size()), Pick(rng, 1, most));
    std::set<CKDrawObject*> seen;
    for (int i = 0; i < count; ++i) {
        CKDrawObject* object = PickOf(rng, from);
        if (seen.insert(object).second)
            picked.push_back(object);
    }
    return picked;
}

// One edit as the tools and commands make it, with the document's history calls they use.
// Returns false when the state offered nothing to do for the kind drawn.
bool RandomEdit(CTessellorDoc& doc, Rng& rng)
{
    const DrawObjectList all = Selectable(doc);
    const auto places = ObjectsOf<CKPosition>(doc);
    const auto transitions = ObjectsOf<CKTransition>(doc);
    const auto arcs = ObjectsOf<CKConnector>(doc);
    const auto texts = ObjectsOf<CKText>(doc);
    const auto labels = ObjectsOf<CKLabel>(doc);
    const int kind = Pick(rng, 0, 17);
    switch (kind) {
    case 0: { // create a place or transition
        const bool place = Pick(rng, 0, 1) == 0;
        doc.BeginEdit(place ? "Create Place" : "Create Transition");
        doc.AddObjects(NewMember(doc, place, Point(Pick(rng, 50, 900), Pick(rng, 50, 900))));
        return doc.EndEdit();
    }
    case 1: { // create an arc from a place to a transition or back
        CKNetMember* source = Pick(rng, 0, 1) ? static_cast<CKNetMember*>(PickOf(rng, places)) : PickOf(rng, transitions);
        CKNetMember* target = dynamic_cast<CKPosition*>(source) ? static_cast<CKNetMember*>(PickOf(rng, transitions))
                                                                : PickOf(rng, places);
        if (!source || !target)
            return false;
        doc.BeginEdit("Create Arc");
        doc.AddObjects(NewArc(doc, source, target));
        return doc.EndEdit();
    }
    case 2: { // create a shape and drag it open
        doc.BeginEdit("Create Shape");
        const Point at(Pick(rng, 50, 800), Pick(rng, 50, 800));
        CKDrawObject* shape = Pick(rng, 0, 2) == 0   ? static_cast<CKDrawObject*>(new CKRect(at, CKRect::Rectangle))
                              : Pick(rng, 0, 1) == 0 ? static_cast<CKDrawObject*>(new CKText(at))
                                                     : new CKPoly(at, true);
        doc.AddObjects({shape});
        shape->MoveHandle(at + Point(Pick(rng, 10, 90), Pick(rng, 10, 90)), 0);
        return doc.EndEdit();
    }
    case 3:
    case 4: { // delete or cut some objects (their labels go along)
        if (all.empty())
            return false;
        DrawObjectList doomed = PickSome(rng, all, 4);
        doc.CollectWithLabels(doomed);
        doc.BeginEdit(kind == 3 ? "Delete" : "Cut");
        doc.DeleteObjects(doomed);
        return doc.EndEdit();
    }
    case 5:
    case 6: { // move or resize a selection (a label moved on its own included)
        if (all.empty())
            return false;
        const DrawObjectList selection = PickSome(rng, all, 5);
        QTransform matrix = QTransform::fromTranslate(Pick(rng, -40, 40), Pick(rng, -40, 40));
        if (kind == 6)
            matrix = QTransform(1.0 + Pick(rng, -3, 3) / 10.0, 0, 0, 1.0 + Pick(rng, -3, 3) / 10.0, 5, 5);
        doc.BeginEdit(kind == 5 ? "Move" : "Resize", selection);
        for (CKDrawObject* object : selection) {
            PointList points;
            object->GetTransformPoints(points);
            object->SetTransformPoints(points, matrix);
        }
        return doc.EndEdit();
    }
    case 7: { // insert, move or remove an arc vertex
        CKConnector* arc = PickOf(rng, arcs);
        if (!arc)
            return false;
        doc.BeginEdit("Vertex", {arc});
        const int n = int(arc->m_points.size());
        const int what = Pick(rng, 0, 2);
        if (what == 0) {
            int handle = 2 * Pick(rng, 1, n - 1);
            arc->InsertPoint(handle, Point(Pick(rng, 0, 900), Pick(rng, 0, 900)));
        } else if (what == 1 && n > 2) {
            arc->MoveHandle(Point(Pick(rng, 0, 900), Pick(rng, 0, 900)), 2 * Pick(rng, 1, n - 2) + 1);
            arc->UpdateEnds();
        } else {
            arc->RemovePoint(2 * Pick(rng, 0, n - 1) + 1);
        }
        return doc.EndEdit();
    }
    case 8: { // re-attach an arc end to another member, or leave it loose
        CKConnector* arc = PickOf(rng, arcs);
        if (!arc)
            return false;
        doc.BeginEdit("Reattach Arc", {arc});
        const bool start = Pick(rng, 0, 1) == 0;
        CKNetMember* member = Pick(rng, 0, 1) ? static_cast<CKNetMember*>(PickOf(rng, places)) : PickOf(rng, transitions);
        const int handle = start ? 1 : 2 * int(arc->m_points.size()) - 1;
        const bool attach = member && Pick(rng, 0, 3) != 0 && CKConnector::CanConnect(arc, member, handle);
        if (start)
            arc->SetSource(attach ? member : nullptr, true);
        else
            arc->SetTarget(attach ? member : nullptr, true);
        if (attach)
            arc->UpdateEnds();
        else
            arc->MoveHandle(Point(Pick(rng, 0, 900), Pick(rng, 0, 900)), handle);
        return doc.EndEdit();
    }
    case 9:
    case 10: { // a property on a multi-selection, one step for all
        if (all.empty())
            return false;
        const DrawObjectList selection = PickSome(rng, all, 6);
        static const int ids[] = {ID_PROP_NAME,       ID_PROP_TOKENS,     ID_PROP_INITIAL_TOKENS, ID_PROP_CAPACITY,
                                  ID_PROP_ARC_WEIGHT, ID_PROP_ARC_KIND,   ID_PROP_LINE_COLOR,     ID_PROP_FILL_COLOR,
                                  ID_PROP_SIZE,       ID_PROP_FONT_SIZE,  ID_PROP_NAME_LABEL,     ID_PROP_VALUE_LABEL,
                                  ID_PROP_X,          ID_PROP_CX,         ID_PROP_TIMING_KIND,    ID_PROP_LINE_WIDTH};
        CKPropertyValue value(ids[Pick(rng, 0, int(std::size(ids)) - 1)]);
        switch (value.m_id) {
        case ID_PROP_NAME: value.SetText(QStringLiteral("N%1").arg(Pick(rng, 0, 99))); break;
        case ID_PROP_LINE_COLOR:
        case ID_PROP_FILL_COLOR: value.SetColor(0xFF000000u | uint32_t(Pick(rng, 0, 0xFFFFFF))); break;
        case ID_PROP_NAME_LABEL:
        case ID_PROP_VALUE_LABEL:
            value.m_type = CKPropertyValue::Bool;
            value.m_value.b = Pick(rng, 0, 1) == 1;
            break;
        case ID_PROP_ARC_KIND:
        case ID_PROP_TIMING_KIND: value.SetInt(Pick(rng, 0, 2)); break;
        case ID_PROP_LINE_WIDTH: value.SetFloat(float(Pick(rng, 1, 8))); break;
        default: value.SetInt(Pick(rng, 1, 60)); break;
        }
        doc.BeginEdit("Property", selection);
        for (CKDrawObject* object : selection)
            object->SetProperties({value});
        return doc.EndEdit();
    }
    case 11: { // in-place text
        CKText* text = PickOf(rng, texts);
        if (!text)
            return false;
        CKPropertyValue value(ID_PROP_TEXT);
        value.SetText(QStringLiteral("Text %1\nline").arg(Pick(rng, 0, 999)));
        doc.BeginEdit("Edit Text", {text});
        text->SetProperties({value});
        return doc.EndEdit();
    }
    case 12: { // arrange: to the front or to the back
        if (all.size() < 2)
            return false;
        const DrawObjectList selection = PickSome(rng, all, 3);
        const bool front = Pick(rng, 0, 1) == 0;
        doc.BeginEdit(front ? "Bring to Front" : "Send to Back");
        doc.Reorder(selection, front ? CTessellorDoc::Order::ToFront : CTessellorDoc::Order::ToBack);
        return doc.EndEdit();
    }
    case 13: { // paste copies of some objects: read back from their stored records
        if (all.empty())
            return false;
        DrawObjectList originals = PickSome(rng, all, 4);
        doc.CollectWithLabels(originals);
        CArchive out(CArchive::store);
        for (CKDrawObject* object : originals)
            out.WriteObject(object);
        CArchive in(CArchive::load, out.Data());
        DrawObjectList copies;
        for (size_t i = 0; i < originals.size(); ++i)
            copies.push_back(static_cast<CKDrawObject*>(in.ReadObject(RUNTIME_CLASS(CKDrawObject))));
        doc.BeginEdit("Paste");
        doc.SetPasteCascade(doc.PasteSource(), doc.PasteCount() + 1);
        for (CKDrawObject* copy : copies) {
            PointList points;
            copy->GetTransformPoints(points);
            copy->SetTransformPoints(points, QTransform::fromTranslate(20, 20));
        }
        doc.RelinkObjects(copies, false);
        doc.RenameNetObjects(copies);
        doc.AddObjects(copies);
        return doc.EndEdit();
    }
    case 14: { // a label moved on its own
        CKLabel* label = PickOf(rng, labels);
        if (!label)
            return false;
        doc.BeginEdit("Move Label", {label});
        PointList points;
        label->GetTransformPoints(points);
        label->SetTransformPoints(points, QTransform::fromTranslate(Pick(rng, -30, 30), Pick(rng, -30, 30)));
        return doc.EndEdit();
    }
    case 15: { // a document setting from the ribbon
        static const int ids[] = {CTessellorDoc::ID_GRID_SPACING, CTessellorDoc::ID_SHEET_WIDTH,
                                  CTessellorDoc::ID_SHEET_HEIGHT, CTessellorDoc::ID_SIM_SPEED,
                                  CTessellorDoc::ID_SIM_STEPLIMIT, CTessellorDoc::ID_SIM_TIMELIMIT};
        const int id = ids[Pick(rng, 0, int(std::size(ids)) - 1)];
        const int before = int(doc.GetUndoStack()->count());
        doc.OnCommand(id, IntValue(id, Pick(rng, 1, 6000)));
        return doc.GetUndoStack()->count() != before;
    }
    case 16: { // the paper colour or a toggle
        const int what = Pick(rng, 0, 3);
        const int before = int(doc.GetUndoStack()->count());
        if (what == 0) {
            doc.OnCommand(CTessellorDoc::ID_PAPER_COLOR,
                          ColorValue(CTessellorDoc::ID_PAPER_COLOR, 0xFF000000u | uint32_t(Pick(rng, 0, 0xFFFFFF))));
        } else {
            doc.OnCommand(what == 1 ? CTessellorDoc::ID_VIEW_GRID
                                    : what == 2 ? CTessellorDoc::ID_ALIGN_GRID : CTessellorDoc::ID_VIEW_LABELS);
        }
        return doc.GetUndoStack()->count() != before;
    }
    default: { // move a place with its arcs and labels
        CKPosition* place = PickOf(rng, places);
        if (!place)
            return false;
        doc.BeginEdit("Move", {place});
        PointList points;
        place->GetTransformPoints(points);
        place->SetTransformPoints(points, QTransform::fromTranslate(Pick(rng, -50, 50), Pick(rng, -50, 50)));
        return doc.EndEdit();
    }
    }
}

// What undo must never leave behind: links to objects outside the net, arc lists out of step
// with the arcs, labels without their owner, or two objects with one identifier.
void ExpectSound(CTessellorDoc& doc)
{
    std::set<int> ids;
    for (CKDrawObject* object : doc.GetObjectList()) {
        EXPECT_TRUE(ids.insert(object->GetID()).second) << "identifier twice: " << object->GetID();
        EXPECT_EQ(*doc.PositionOf(object), object);
        if (auto* arc = dynamic_cast<CKConnector*>(object)) {
            for (CKNetMember* end : {arc->m_source, arc->m_target})
                EXPECT_TRUE(!end || doc.Contains(end));
            if (arc->m_source) {
                EXPECT_EQ(std::count(arc->m_source->m_outputArcs.begin(), arc->m_source->m_outputArcs.end(), arc), 1);
            }
            if (arc->m_target) {
                EXPECT_EQ(std::count(arc->m_target->m_inputArcs.begin(), arc->m_target->m_inputArcs.end(), arc), 1);
            }
        } else if (auto* label = dynamic_cast<CKLabel*>(object)) {
            ASSERT_NE(label->m_owner, nullptr);
            EXPECT_TRUE(doc.Contains(dynamic_cast<CKDrawObject*>(label->m_owner)));
            EXPECT_EQ(label->m_owner->m_labels[size_t(label->m_index)], label);
        } else if (auto* member = dynamic_cast<CKNetMember*>(object)) {
            for (CKConnector* input : member->m_inputArcs)
                EXPECT_TRUE(doc.Contains(input) && input->m_target == member);
            for (CKConnector* output : member->m_outputArcs)
                EXPECT_TRUE(doc.Contains(output) && output->m_source == member);
        }
    }
    EXPECT_EQ(doc.PositionCount(), doc.GetObjectList().size());
}

// Runs `count` random edits, keeping the dump after each; returns the dumps (the first is the
// start).
std::vector<std::string> RunEdits(CTessellorDoc& doc, Rng& rng, int count)
{
    std::vector<std::string> dumps{Dump(doc)};
    while (int(dumps.size()) <= count) {
        const int steps = doc.GetUndoStack()->count();
        RandomEdit(doc, rng);
        const int now = doc.GetUndoStack()->count();
        if (now == steps + 1) {
            dumps.push_back(Dump(doc));
        } else if (now == steps && doc.GetUndoStack()->index() == now) {
            // No new step: nothing changed, or a speed change merged into the speed step before.
            const bool merged = now > 0 && doc.UndoText() == "Undo Speed";
            if (merged && dumps.size() > 1)
                dumps.back() = Dump(doc);
            else
                EXPECT_EQ(dumps.back(), Dump(doc)) << "an edit without a step changed the net";
        } else {
            EXPECT_EQ(now, steps - 1) << "steps appeared or vanished";
            if (now != steps - 1)
                return dumps;
            dumps.pop_back(); // a merged speed step back at its start went
            EXPECT_EQ(dumps.back(), Dump(doc));
        }
    }
    return dumps;
}

// Undoes every step back to the first dump, then redoes them all, checking each state.
void UndoAndRedoAll(CTessellorDoc& doc, const std::vector<std::string>& dumps)
{
    for (size_t i = dumps.size() - 1; i > 0; --i) {
        ASSERT_TRUE(doc.Undo()) << i;
        ASSERT_EQ(Dump(doc), dumps[i - 1]) << "after undoing step " << i;
        ExpectSound(doc);
    }
    EXPECT_FALSE(doc.Undo());
    for (size_t i = 1; i < dumps.size(); ++i) {
        ASSERT_TRUE(doc.Redo()) << i;
        ASSERT_EQ(Dump(doc), dumps[i]) << "after redoing step " << i;
        ExpectSound(doc);
    }
    EXPECT_FALSE(doc.Redo());
}

// The document's spatial queries must answer as a walk of the whole list does: the top-most
// object under points (random ones, and the centres of objects, which hit), and the objects whose
// bounds with extras meet random areas, in drawing order.
void ExpectIndexLikeWalk(CTessellorDoc& doc, Rng& rng)
{
    const DrawObjectList all(doc.GetObjectList().begin(), doc.GetObjectList().end());
    std::vector<Point> points;
    for (int i = 0; i < 20; ++i)
        points.emplace_back(Pick(rng, -50, 1000), Pick(rng, -50, 1000));
    for (int i = 0; i < 20 && !all.empty(); ++i) {
        Rect bounds;
        PickOf(rng, all)->GetBounds(bounds, false);
        points.push_back(QPoint(bounds.x + bounds.width / 2, bounds.y + bounds.height / 2));
    }
    for (const Point& point : points) {
        CKDrawObject* walked = nullptr;
        for (auto it = all.rbegin(); it != all.rend() && !walked; ++it)
            if ((*it)->HitTest(point))
                walked = *it;
        ASSERT_EQ(doc.ObjectAt(point), walked) << point.x() << "," << point.y();
    }
    for (int i = 0; i < 10; ++i) {
        const int left = Pick(rng, -50, 1000), top = Pick(rng, -50, 1000);
        const int right = left + Pick(rng, 0, 300), bottom = top + Pick(rng, 0, 300);
        DrawObjectList walked;
        for (CKDrawObject* object : all) {
            Rect b;
            object->GetBounds(b, true);
            const int64_t x2 = int64_t(b.x) + b.width, y2 = int64_t(b.y) + b.height;
            if (std::min<int64_t>(b.x, x2) <= right && std::max<int64_t>(b.x, x2) >= left &&
                std::min<int64_t>(b.y, y2) <= bottom && std::max<int64_t>(b.y, y2) >= top)
                walked.push_back(object);
        }
        ASSERT_EQ(doc.ObjectsMeeting(left, top, right, bottom), walked) << left << "," << top;
    }
}

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.OnNewDocument();
        doc.AddView(&view);
    }
    FakeRibbonValues ribbon;
    CTessellorDoc doc;
    SpyView view;
};

} // namespace

TEST_F(UndoTest, RandomEditsUndoToTheStartAndRedoToTheEnd)
{
    BuildStartNet(doc);
    Rng rng(20261215);
    const std::vector<std::string> dumps = RunEdits(doc, rng, 300);
    EXPECT_EQ(doc.GetUndoStack()->count(), 300);
    UndoAndRedoAll(doc, dumps);
}

TEST_F(UndoTest, RandomEditsAroundASaveAndAReload)
{
    BuildStartNet(doc);
    Rng rng(4711);
    std::vector<std::string> dumps = RunEdits(doc, rng, 150);
    QTemporaryDir folder;
    const QString path = folder.filePath("middle.tlr");
    ASSERT_TRUE(doc.OnSaveDocument(path));
    EXPECT_FALSE(doc.IsModified());
    const Rng afterSave = rng;
    const std::vector<std::string> more = RunEdits(doc, rng, 150);
    dumps.insert(dumps.end(), more.begin() + 1, more.end());
    EXPECT_TRUE(doc.IsModified());

    // The modified mark follows the history through the saved state.
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(doc.Undo());
    EXPECT_FALSE(doc.IsModified());
    ASSERT_TRUE(doc.Undo());
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.Redo());
    EXPECT_FALSE(doc.IsModified());
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(doc.Redo());
    UndoAndRedoAll(doc, dumps);

    // The saved net read back: a fresh history, and the same edits on it undo and redo too.
    CTessellorDoc reloaded;
    ASSERT_TRUE(reloaded.OnOpenDocument(path));
    EXPECT_FALSE(reloaded.GetUndoStack()->canUndo());
    Rng again = afterSave;
    const std::vector<std::string> reloadedDumps = RunEdits(reloaded, again, 150);
    EXPECT_FALSE(reloaded.GetUndoStack()->isClean());
    UndoAndRedoAll(reloaded, reloadedDumps);
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(reloaded.Undo());
    EXPECT_FALSE(reloaded.IsModified());
}

TEST_F(UndoTest, StepsAreNamedAndUnchangedEditsLeaveNone)
{
    EXPECT_EQ(doc.UndoText(), "Undo");
    EXPECT_EQ(doc.RedoText(), "Redo");
    EXPECT_FALSE(doc.GetCommandState(CTessellorDoc::ID_EDIT_UNDO).enabled);
    EXPECT_FALSE(doc.GetCommandState(CTessellorDoc::ID_EDIT_REDO).enabled);
    DrawObjectList place = NewMember(doc, true, Point(100, 100));
    doc.AddObjects(place);
    doc.SetModifiedFlag(false);

    // Touched but unchanged: no step, and the document stays unmodified.
    doc.BeginEdit("Move", place);
    doc.SetModifiedFlag(true);
    EXPECT_FALSE(doc.EndEdit());
    EXPECT_FALSE(doc.IsModified());

    doc.BeginEdit("Move", {place.back()});
    MoveBy(place.back(), Point(100, 100));
    EXPECT_TRUE(doc.EndEdit());
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.UndoText(), "Undo Move");
    EXPECT_TRUE(doc.GetCommandState(CTessellorDoc::ID_EDIT_UNDO).enabled);

    // Nested edits are one step; while one is open, undo is off.
    doc.BeginEdit("Cut");
    doc.BeginEdit("Delete");
    EXPECT_FALSE(doc.GetCommandState(CTessellorDoc::ID_EDIT_UNDO).enabled);
    doc.DeleteObjects(place);
    EXPECT_FALSE(doc.EndEdit());
    EXPECT_TRUE(doc.EndEdit());
    EXPECT_EQ(doc.UndoText(), "Undo Cut");
    EXPECT_TRUE(doc.OnCommand(CTessellorDoc::ID_EDIT_UNDO));
    EXPECT_EQ(doc.RedoText(), "Redo Cut");
    EXPECT_EQ(doc.GetObjectList().size(), 3u);
    EXPECT_TRUE(doc.OnCommand(CTessellorDoc::ID_EDIT_UNDO));
    EXPECT_FALSE(doc.IsModified()); // back at the saved state
    EXPECT_EQ(doc.RedoText(), "Redo Move");
    // The views hear before and after each undo.
    EXPECT_NE(std::find(view.m_hints.begin(), view.m_hints.end(), CTessellorDoc::HintHistoryChanging), view.m_hints.end());
    EXPECT_EQ(view.m_hints.back(), CTessellorDoc::HintHistoryChanged);
}

TEST_F(UndoTest, DeletingTenThousandObjectsUndoesWithIdentifiersLinksAndLabels)
{
    std::vector<CKNetMember*> members;
    for (int i = 0; i < 1700; ++i) {
        DrawObjectList objects = NewMember(doc, i % 2 == 0, Point(20 * (i % 50), 20 * (i / 50)));
        members.push_back(static_cast<CKNetMember*>(objects.back()));
        doc.AddObjects(objects);
    }
    for (size_t i = 0; i + 1 < members.size(); ++i)
        doc.AddObjects(NewArc(doc, members[i], members[i + 1]));
    // A shape stays, so that the deleted objects go back between others.
    doc.AddObjects({new CKRect(Point(5, 5), CKRect::Rectangle)});
    doc.Reorder({doc.GetObjectList().back()}, CTessellorDoc::Order::ToBack);
    ASSERT_GT(doc.GetObjectList().size(), 10000u);
    const std::string before = Dump(doc);

    DrawObjectList doomed(std::next(doc.GetObjectList().begin()), doc.GetObjectList().end());
    doc.CollectWithLabels(doomed);
    doc.BeginEdit("Delete");
    doc.DeleteObjects(doomed);
    ASSERT_TRUE(doc.EndEdit());
    EXPECT_EQ(doc.GetObjectList().size(), 1u);
    const std::string after = Dump(doc);

    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(Dump(doc), before);
    ExpectSound(doc);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(Dump(doc), after);
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(Dump(doc), before);

    // A step on one place of this large net holds that place, its arcs and labels, and nothing
    // of the rest.
    CKPropertyValue name(ID_PROP_NAME);
    name.SetText("Renamed");
    doc.BeginEdit("Rename", {members[800]});
    members[800]->SetProperties({name});
    ASSERT_TRUE(doc.EndEdit());
    const auto* step = static_cast<const CKEditStep*>(doc.GetUndoStack()->command(doc.GetUndoStack()->count() - 1));
    EXPECT_LT(step->MemoryUse(), 4096);
}

TEST_F(UndoTest, TheHistoryIsBoundedAndFreesWhatNoStepCanBringBack)
{
    CTessellorDoc::SetDefaultHistoryLimit(3);
    doc.OnNewDocument(); // the limit applies to a cleared history
    CTessellorDoc::SetDefaultHistoryLimit(CTessellorDoc::HistoryLimitDefault);
    for (int i = 0; i < 5; ++i) {
        DrawObjectList place = NewMember(doc, true, Point(50 * i, 50));
        doc.BeginEdit("Create Place");
        doc.AddObjects(place);
        doc.EndEdit();
        doc.BeginEdit("Delete");
        doc.DeleteObjects(place);
        doc.EndEdit();
    }
    EXPECT_EQ(doc.GetUndoStack()->count(), 3);
    // Two deletions are still in the history; the objects of the others are freed.
    EXPECT_EQ(doc.RemovedCount(), 2u * 3u);

    // Undone steps cut off by a new edit free what they had put in.
    ASSERT_TRUE(doc.Undo()); // the last deletion
    ASSERT_TRUE(doc.Undo()); // the last creation
    EXPECT_EQ(doc.RemovedCount(), 2u * 3u);
    doc.BeginEdit("Toggle");
    CKDocumentSettings settings = doc.Settings();
    settings.showGrid = !doc.Settings().showGrid;
    doc.SetSettings(settings);
    doc.EndEdit();
    EXPECT_EQ(doc.RemovedCount(), 3u);
    EXPECT_FALSE(doc.GetUndoStack()->canRedo());
}

TEST_F(UndoTest, ASettingChangedOutsideTheHistoryIsLeftAlone)
{
    doc.OnCommand(CTessellorDoc::ID_GRID_SPACING, IntValue(CTessellorDoc::ID_GRID_SPACING, 20));
    EXPECT_EQ(doc.UndoText(), "Undo Grid Spacing");
    // The speed set while the token game ran is no step, and undoing the spacing keeps it.
    doc.Simulation().Start();
    ASSERT_TRUE(doc.Simulation().IsRunning());
    EXPECT_FALSE(doc.GetCommandState(CTessellorDoc::ID_EDIT_UNDO).enabled);
    doc.OnCommand(CTessellorDoc::ID_SIM_SPEED, IntValue(CTessellorDoc::ID_SIM_SPEED, 250));
    EXPECT_FALSE(doc.Undo());
    EXPECT_EQ(doc.GetUndoStack()->count(), 1);
    doc.Simulation().Stop();
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Settings().gridSpacing, 10);
    EXPECT_EQ(doc.Simulation().Period(), 250);
}

TEST_F(UndoTest, SpeedChangesInARowAreOneStep)
{
    for (int period : {900, 700, 500}) {
        doc.OnCommand(CTessellorDoc::ID_SIM_SPEED, IntValue(CTessellorDoc::ID_SIM_SPEED, period));
    }
    EXPECT_EQ(doc.GetUndoStack()->count(), 1);
    EXPECT_EQ(doc.UndoText(), "Undo Speed");
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(doc.Simulation().Period(), 1000);
    ASSERT_TRUE(doc.Redo());
    EXPECT_EQ(doc.Simulation().Period(), 500);
    // Dragged back to where it started: no step is left.
    doc.OnCommand(CTessellorDoc::ID_SIM_SPEED, IntValue(CTessellorDoc::ID_SIM_SPEED, 1000));
    EXPECT_EQ(doc.GetUndoStack()->count(), 0);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(UndoTest, TokensOfTheTokenGameStayWhenAStepDidNotChangeThem)
{
    DrawObjectList objects = NewMember(doc, true, Point(100, 100));
    auto* place = static_cast<CKPosition*>(objects.back());
    doc.AddObjects(objects);
    doc.BeginEdit("Move", {place});
    MoveBy(place, Point(200, 200));
    doc.EndEdit();
    place->m_tokens = 7; // as a run of the token game leaves it
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(place->m_tokens, 7);
    EXPECT_EQ(place->m_center, Point(100, 100));

    CKPropertyValue tokens(ID_PROP_TOKENS);
    tokens.SetInt(3);
    doc.BeginEdit("Tokens", {place});
    place->SetProperties({tokens});
    doc.EndEdit();
    ASSERT_TRUE(doc.Undo());
    EXPECT_EQ(place->m_tokens, 7);
}

TEST_F(UndoTest, LoadingAndClearingStartAFreshHistory)
{
    doc.BeginEdit("Create Place");
    doc.AddObjects(NewMember(doc, true, Point(10, 10)));
    doc.EndEdit();
    EXPECT_TRUE(doc.IsModified());
    doc.OnNewDocument();
    EXPECT_FALSE(doc.GetUndoStack()->canUndo());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.RemovedCount() == 0);
}

TEST_F(UndoTest, TheSpatialIndexAnswersLikeAWalkThroughEditsUndoAndRedo)
{
    BuildStartNet(doc);
    Rng rng(23);
    ExpectIndexLikeWalk(doc, rng);
    int steps = 0;
    while (steps < 200) {
        if (RandomEdit(doc, rng))
            ++steps;
        ASSERT_NO_FATAL_FAILURE(ExpectIndexLikeWalk(doc, rng)) << "after edit " << steps;
    }
    while (doc.Undo())
        ASSERT_NO_FATAL_FAILURE(ExpectIndexLikeWalk(doc, rng)) << "undoing, " << doc.GetUndoStack()->index();
    while (doc.Redo())
        ASSERT_NO_FATAL_FAILURE(ExpectIndexLikeWalk(doc, rng)) << "redoing, " << doc.GetUndoStack()->index();
}

TEST_F(UndoTest, TheSpatialIndexFollowsAGestureStepByStepAndAnAdditionOutsideAnEdit)
{
    BuildStartNet(doc);
    Rng rng(2323);
    // A move gesture asks for hits at every step while its edit is open.
    const std::vector<CKPosition*> places = ObjectsOf<CKPosition>(doc);
    doc.BeginEdit("Move", {places.front()});
    for (int i = 0; i < 10; ++i) {
        MoveBy(places.front(), Point(37, -11));
        ASSERT_NO_FATAL_FAILURE(ExpectIndexLikeWalk(doc, rng)) << "step " << i;
    }
    doc.EndEdit();
    ASSERT_NO_FATAL_FAILURE(ExpectIndexLikeWalk(doc, rng));
    // An arc created and dragged across members, as the arc tool does.
    doc.BeginEdit("Create Arc");
    const DrawObjectList arc = NewArc(doc, places.front(), places.back());
    doc.AddObjects(arc);
    for (CKTransition* transition : ObjectsOf<CKTransition>(doc)) {
        static_cast<CKConnector*>(arc.back())->SetTarget(transition, true);
        static_cast<CKConnector*>(arc.back())->UpdateEnds();
        ASSERT_NO_FATAL_FAILURE(ExpectIndexLikeWalk(doc, rng));
    }
    doc.EndEdit();
    ASSERT_NO_FATAL_FAILURE(ExpectIndexLikeWalk(doc, rng));
    // Objects added outside an edit are found all the same.
    auto* rect = new CKRect(Point(700, 700), CKRect::Rectangle);
    rect->MoveHandle(Point(760, 740), 0);
    doc.AddObjects({rect});
    EXPECT_EQ(doc.ObjectAt(Point(730, 720)), rect);
    ASSERT_NO_FATAL_FAILURE(ExpectIndexLikeWalk(doc, rng));
}
