// The select tool: click and band selection, moving one or several objects, the frame resize,
// dragging a handle (arc ends re-attach), cancelling, deleting, and the values it shows.
#include "ToolTestSupport.h"

#include "support/FakeRibbonValues.h"

#include "model/CKPoly.h"
#include "model/CKText.h"
#include "view/CInplaceEdit.h"

#include <set>

namespace {

using SelectToolTest = ToolTest;

// Click sends a real press and release at the same point. Objects are hit by stacking order, and a
// later AddObjects call puts its object on top.
TEST_F(SelectToolTest, ClickSelectsTheTopMostObjectAndEmptyPaperClears)
{
    CKRect* below = AddRect(Rect(100, 100, 200, 200));
    // The rectangle covers 100 to 300 on both axes, so (200, 200) lies inside it as well as on the
    // place. The place wins because it was added later.
    CKPosition* place = AddPlace(Point(200, 200));
    CKRect* above = AddRect(Rect(400, 100, 50, 50));

    Click(QPoint(200, 200));
    // Gesture reads this straight after the press, while the viewport should hold the mouse grab,
    // so it tells whether the press began a gesture at all.
    EXPECT_TRUE(m_lastGestureTracked);
    EXPECT_EQ(Selection(), DrawObjectList{place});
    Click(QPoint(120, 120));
    EXPECT_EQ(Selection(), DrawObjectList{below});
    Click(QPoint(410, 110));
    EXPECT_EQ(Selection(), DrawObjectList{above});
    Click(QPoint(700, 500));
    EXPECT_TRUE(Selection().empty());
}

TEST_F(SelectToolTest, LabelsAreHitOnlyWhileShown)
{
    CKRect* shape = AddRect(Rect(100, 100, 100, 100));
    CKPosition* place = AddPlace(Point(400, 400));
    CKLabel* label = place->m_labels[0];
    // The label now covers (120, 120) to (160, 140), so the click at (130, 125) falls on both
    // objects. With labels shown it must find the label, with labels hidden the rectangle beneath.
    label->m_rect = Rect(120, 120, 40, 20); // lies on the rectangle

    Click(QPoint(130, 125));
    EXPECT_EQ(Selection(), DrawObjectList{label});
    Click(QPoint(700, 500));
    // The settings are changed on a local copy and take effect only when SetSettings hands them
    // back.
    CKDocumentSettings settings = m_doc.Settings();
    settings.showLabels = false;
    m_doc.SetSettings(settings);
    Click(QPoint(130, 125));
    EXPECT_EQ(Selection(), DrawObjectList{shape});
    // Selecting a hidden label from code is refused too, and the refusal leaves the current
    // selection as it was.
    EXPECT_FALSE(Select().Select(label));
    EXPECT_EQ(Selection(), DrawObjectList{shape});
}

TEST_F(SelectToolTest, BandSelectsTheSameObjectsInEitherDirection)
{
    CKRect* a = AddRect(Rect(100, 100, 40, 40));
    CKRect* b = AddRect(Rect(200, 150, 40, 40));
    AddRect(Rect(500, 400, 40, 40));

    // The press is on empty paper, which makes the drag a band instead of a move. The frame is the
    // union of both bounds: from (100, 100) to (240, 190), so 140 by 90.
    Drag(QPoint(90, 90), QPoint(250, 200));
    EXPECT_EQ(Selection(), (DrawObjectList{a, b}));
    EXPECT_TRUE(Select().IsFrameShown());
    EXPECT_EQ(Select().GetFrame(), Rect(100, 100, 140, 90));

    // A click on empty paper drops the first result, so the second band has to build the selection
    // again from nothing.
    Click(QPoint(700, 550));
    Drag(QPoint(250, 200), QPoint(90, 90));
    EXPECT_EQ(Selection(), (DrawObjectList{a, b}));
    EXPECT_TRUE(Select().GetCandidates().empty());
}

TEST_F(SelectToolTest, BandReleasedWithCtrlSelectsTheObjectUnderThePress)
{
    AddRect(Rect(100, 100, 40, 40));
    CKRect* pressed = AddRect(Rect(300, 300, 40, 40));
    // Drag gives the modifier to the release only; the press itself is plain. The band from (310,
    // 310) to (90, 90) encloses the first rectangle completely, yet only the object under the
    // press is selected.
    Drag(QPoint(310, 310), QPoint(90, 90), Qt::ControlModifier);
    EXPECT_EQ(Selection(), DrawObjectList{pressed});
}

TEST_F(SelectToolTest, MovingOneObjectSnapsMarksModifiedAndRepaintsOtherViews)
{
    auto other = MakeView(m_doc);
    CKRect* shape = AddRect(Rect(100, 100, 50, 50));
    Click(QPoint(120, 120));
    // Setting up the document may already have marked it modified. Clearing the flag here, and the
    // recorded repaints below, ties the later checks to the drag alone.
    m_doc.SetModifiedFlag(false);
    other->m_repaints.clear();

    Drag(QPoint(120, 120), QPoint(163, 147)); // snapped: (120, 120) -> (160, 150)
    // The snapped points differ by (40, 30), and that offset is added to the old corner (100,
    // 100).
    EXPECT_EQ(shape->m_rect, Rect(140, 130, 50, 50));
    EXPECT_TRUE(m_doc.IsModified());
    // Repainted needs a single recorded area that contains the whole rectangle. This one joins the
    // old position, 100 to 150 on both axes, with the new one, which ends at (190, 180).
    EXPECT_TRUE(other->Repainted(QRect(100, 100, 90, 80)));
    other.reset();
}

TEST_F(SelectToolTest, MovingSeveralObjectsMovesThemAllWithTheirFrame)
{
    CKRect* a = AddRect(Rect(100, 100, 40, 40));
    CKPosition* place = AddPlace(Point(300, 200));
    CKConnector* arc = AddArc(place, AddTransition(Point(500, 200)));
    const Point arcStart = arc->m_points.front();
    // The place brings two labels of its own. Hiding them keeps them out of the band, so that
    // exactly two objects are selected below.
    CKDocumentSettings settings = m_doc.Settings();
    settings.showLabels = false;
    m_doc.SetSettings(settings);
    Drag(QPoint(90, 90), QPoint(320, 220)); // the rectangle and the place

    ASSERT_EQ(Selection().size(), 2u);
    // The drag starts inside the selected rectangle and moves the whole selection by (30, 50), the
    // place included.
    Drag(QPoint(120, 120), QPoint(150, 170));
    EXPECT_EQ(a->m_rect, Rect(130, 150, 40, 40));
    EXPECT_EQ(place->m_center, Point(330, 250));
    EXPECT_EQ(Select().GetFrame().x, 130);
    EXPECT_NE(arc->m_points.front(), arcStart); // the attached arc follows its place
}

TEST_F(SelectToolTest, FrameResizeAcrossTheOppositeCornerStopsAtFivePercent)
{
    CKRect* a = AddRect(Rect(100, 100, 100, 100));
    CKRect* b = AddRect(Rect(300, 300, 100, 100));
    Drag(QPoint(90, 90), QPoint(410, 410));
    ASSERT_EQ(Select().GetFrame(), Rect(100, 100, 300, 300));

    // The anchor is the opposite corner (400, 400). The frame is not mirrored but held at 5 % of
    // 300, which is 15. Everything scales by 0.05 about the anchor: the first corner goes to 400 -
    // 300 * 0.05 = 385, the second to 400 - 100 * 0.05 = 395, and sizes of 100 become 5.
    Drag(QPoint(100, 100), QPoint(600, 700)); // handle 1 beyond the bottom-right corner
    EXPECT_EQ(a->m_rect, Rect(385, 385, 5, 5));
    EXPECT_EQ(b->m_rect, Rect(395, 395, 5, 5));
    EXPECT_EQ(Select().GetFrame(), Rect(385, 385, 15, 15));
}

TEST_F(SelectToolTest, DraggingAnArcEndReattachesItOrLeavesItLoose)
{
    CKTransition* transition = AddTransition(Point(300, 100));
    CKPosition* source = AddPlace(Point(100, 100));
    CKPosition* other = AddPlace(Point(300, 400));
    CKTransition* secondTransition = AddTransition(Point(500, 100));
    CKConnector* arc = AddArc(transition, source); // transition -> place

    // The end is read back from the arc because AddArc leaves its position to UpdateEnds; the
    // press has to land exactly on that handle.
    const Point end = arc->m_points.back();
    // This point is halfway between the transition at (300, 100) and the place at (100, 100), so
    // it hits the arc's line and neither of its members.
    Click(QPoint(200, 100));
    ASSERT_EQ(Selection(), DrawObjectList{arc});
    Drag(QPoint(end.x(), end.y()), QPoint(303, 403)); // unsnapped, onto the other place
    EXPECT_EQ(arc->m_target, other);
    EXPECT_EQ(arc->m_source, transition);

    // A transition-to-transition arc is not allowed: the end stays loose where it was dropped.
    const Point moved = arc->m_points.back();
    Drag(QPoint(moved.x(), moved.y()), QPoint(503, 103));
    EXPECT_EQ(arc->m_target, nullptr);
    // The loose end keeps the raw drop point; it is neither snapped to the grid nor pulled to the
    // transition's centre at (500, 100).
    EXPECT_EQ(arc->m_points.back(), Point(503, 103));
    EXPECT_NE(secondTransition, nullptr);
}

TEST_F(SelectToolTest, PressOnASegmentMiddleInsertsAVertexAndDragsIt)
{
    auto* line = new CKPoly(Point(100, 100), false);
    // On the new line this leaves the start at (100, 100) and puts the second point at (300, 100),
    // giving one segment whose middle is (200, 100).
    line->MoveHandle(Point(300, 100), 0);
    Add(line);
    ASSERT_TRUE(Select().Select(line));
    Drag(QPoint(200, 100), QPoint(203, 157)); // snapped to (200, 160)
    EXPECT_EQ(line->m_points, (std::vector<Point>{Point(100, 100), Point(200, 160), Point(300, 100)}));
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(SelectToolTest, EscAndRightButtonKeepTheLastStep)
{
    CKRect* shape = AddRect(Rect(100, 100, 50, 50));
    Click(QPoint(120, 120));
    // Cancelling ends the gesture without undoing it. The offset of (80, 100) reached by the last
    // move stays, and the release that follows changes nothing more.
    CancelledDrag(QPoint(120, 120), QPoint(200, 220), true);
    EXPECT_EQ(shape->m_rect, Rect(180, 200, 50, 50));
    EXPECT_EQ(Selection(), DrawObjectList{shape});
    // The press must hit the rectangle where the first drag left it, at (180, 200) to (230, 250).
    // The right button then keeps the further offset of (30, 30).
    CancelledDrag(QPoint(220, 220), QPoint(250, 250), false);
    EXPECT_EQ(shape->m_rect, Rect(210, 230, 50, 50));
}

TEST_F(SelectToolTest, DeletingAPlaceTakesItsLabelsAndALabelAloneStays)
{
    CKPosition* place = AddPlace(Point(200, 200));
    CKLabel* name = place->m_labels[0];
    ASSERT_TRUE(Select().Select(name));
    // A label cannot be deleted apart from its owner: it stays in the document, but the selection
    // is still emptied.
    Select().DeleteSelection();
    EXPECT_TRUE(m_doc.Contains(name));
    EXPECT_TRUE(Selection().empty());

    ASSERT_TRUE(Select().Select(place));
    // Only the place is selected, yet both of its labels go with it, which is why the object list
    // ends up empty.
    Select().DeleteSelection();
    EXPECT_FALSE(m_doc.Contains(place));
    EXPECT_FALSE(m_doc.Contains(name));
    EXPECT_FALSE(m_doc.Contains(place->m_labels[1]));
    EXPECT_TRUE(m_doc.GetObjectList().empty());
}

TEST_F(SelectToolTest, SelectionValuesAndPropertiesGoThroughTheRibbon)
{
    // The ribbon has to exist before the click, since the selection pushes its values at that
    // moment.
    FakeRibbonValues ribbon;
    CKRect* shape = AddRect(Rect(100, 100, 60, 40));
    Click(QPoint(120, 120));
    ASSERT_EQ(ribbon.m_controls.count(520), 1u);
    EXPECT_EQ(ribbon.m_controls.at(520).AsInt(), 60); // width, also pushed by the position fields

    CKPropertyValue colour(504);
    colour.SetColor(0xFF112233u);
    m_doc.SetModifiedFlag(false);
    EXPECT_TRUE(Select().ApplyProperty(colour));
    EXPECT_EQ(shape->m_lineColor, 0xFF112233u);
    EXPECT_TRUE(m_doc.IsModified());

    Select().ClearSelection(true);
    // With nothing selected there is no object to take the value, and the call reports this by
    // returning false.
    EXPECT_FALSE(Select().ApplyProperty(colour));
}

TEST_F(SelectToolTest, SimulationStartClearsAndBlocksSelection)
{
    AddRect(Rect(100, 100, 60, 40));
    Click(QPoint(120, 120));
    ASSERT_EQ(Selection().size(), 1u);
    // The stop event must leave the selection alone; only the start event clears it.
    Select().OnEditorEvent(CKEditorEvent::SimulationStopped);
    EXPECT_EQ(Selection().size(), 1u);
    Select().OnEditorEvent(CKEditorEvent::SimulationStarted);
    EXPECT_TRUE(Selection().empty());

    // The event alone does not make the document count as running, so the state is set separately
    // to test that clicks are blocked. TearDown resets it.
    m_doc.Simulation().SetRunningForTests(true);
    Click(QPoint(120, 120));
    EXPECT_TRUE(Selection().empty());
}

TEST_F(SelectToolTest, SelectionShowsTheContextCategoriesOfItsObjects)
{
    FakeRibbonValues ribbon;
    CKRect* shape = AddRect(Rect(100, 100, 60, 40));
    CKPosition* place = AddPlace(Point(300, 300));
    CKDrawObject* label = place->m_labels[0];
    struct Case {
        const char* name;
        DrawObjectList selection;
        std::set<int> categories;
    };
    const std::vector<Case> cases = {
        {"shape", {shape}, {328}},
        {"place", {place}, {329}},
        {"both", {shape, place}, {328, 329}},
        {"label only", {label}, {}},
        {"nothing", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ribbon.ActivateContextCategory(328); // whatever was shown before goes
        // Both categories are requested before each case, so the label and empty cases pass only
        // if SelectList removes categories as well as adding them.
        ribbon.ShowContextCategory(329);
        Select().SelectList(c.selection);
        EXPECT_EQ(ribbon.m_categories, c.categories);
    }
    // A click selection and the arc both go through the same rule.
    CKConnector* arc = AddArc(place, AddTransition(Point(500, 300)));
    Select().ClearSelection(true);
    EXPECT_TRUE(ribbon.m_categories.empty());
    Select().Select(arc);
    EXPECT_EQ(ribbon.m_categories, std::set<int>{329});
}

// Two views of one document, each with its own selection.
class TwoViewTest : public SelectToolTest {
protected:
    void SetUp() override
    {
        // The base must run first: it resets the document and creates the first view, and the
        // second view is then opened on that document.
        SelectToolTest::SetUp();
        m_other = MakeView(m_doc);
    }
    void TearDown() override
    {
        // Views are closed in the reverse order of SetUp, while the document they share still
        // exists.
        m_other.reset();
        SelectToolTest::TearDown();
    }
    CSelectTool& OtherSelect() const { return *m_other->GetSelectTool(); }

    std::unique_ptr<RecordingToolView> m_other;
};

TEST_F(TwoViewTest, ObjectsDeletedInOneViewLeaveTheOtherViewsSelection)
{
    CKRect* kept = AddRect(Rect(100, 100, 60, 40));
    CKPosition* place = AddPlace(Point(300, 300));
    CKRect* doomed = AddRect(Rect(200, 100, 60, 40));
    OtherSelect().SelectList({kept, place, doomed});
    ASSERT_TRUE(OtherSelect().IsFrameShown());

    Select().SelectList({place, doomed});
    // The command goes through the first view only. The second view's tool has to drop the deleted
    // objects from its own selection by itself.
    m_view->OnCommand(CTessellorView::ID_EDIT_CLEAR);
    EXPECT_TRUE(Selection().empty());
    EXPECT_EQ(OtherSelect().GetSelection(), DrawObjectList{kept});
    EXPECT_FALSE(OtherSelect().IsFrameShown()); // one object left: no frame
    // The other view's commands now act on what is left, without touching deleted objects.
    m_other->OnCommand(CTessellorView::ID_EDIT_CLEAR);
    EXPECT_TRUE(m_doc.GetObjectList().empty());

    // Select All in the second view, then the first view deletes a part of it.
    CKRect* a = AddRect(Rect(100, 100, 60, 40));
    CKRect* b = AddRect(Rect(400, 300, 60, 40));
    CKRect* c = AddRect(Rect(600, 500, 20, 20));
    // The document was emptied just above, so this selects exactly the three new rectangles.
    m_other->OnCommand(CTessellorView::ID_EDIT_SELECT_ALL);
    Select().SelectList({c});
    m_view->OnCommand(CTessellorView::ID_EDIT_CUT);
    EXPECT_EQ(OtherSelect().GetSelection(), (DrawObjectList{a, b}));
    // The remaining two span (100, 100) to (460, 340), so the frame has shrunk to leave out the
    // cut rectangle.
    EXPECT_EQ(OtherSelect().GetFrame(), Rect(100, 100, 360, 240));
}

TEST_F(TwoViewTest, PropertyChangeInOneViewMovesTheOtherViewsFrame)
{
    FakeRibbonValues ribbon;
    CKRect* a = AddRect(Rect(100, 100, 60, 40));
    CKRect* b = AddRect(Rect(300, 200, 60, 40));
    Select().SelectList({a, b});
    OtherSelect().SelectList({a, b});
    ASSERT_EQ(OtherSelect().GetFrame(), Rect(100, 100, 260, 140));

    CKPropertyValue width(520);
    width.SetInt(200);
    ASSERT_TRUE(Select().ApplyProperty(width));
    EXPECT_EQ(Bounds(b).width, 200);
    // The left edges stay and only the widths change: the second rectangle now runs from 300 to
    // 500, so the frame grows from 260 to 400 wide.
    EXPECT_EQ(Select().GetFrame(), Rect(100, 100, 400, 140));
    EXPECT_EQ(OtherSelect().GetFrame(), Rect(100, 100, 400, 140));
    // The other view repaints its new frame with its handles.
    EXPECT_TRUE(m_other->Repainted(QRect(496, 236, 8, 8)));
}

TEST_F(TwoViewTest, TextEditedInPlaceAndDeletedElsewhereClosesTheEditor)
{
    auto* text = Add(new CKText(Point(100, 100)));
    text->SetPlacement(Rect(100, 100, 120, 40));
    Select().SelectList({text});
    ASSERT_TRUE(m_view->GetInplaceEdit()->BeginEdit());
    OtherSelect().SelectList({text});
    // The text is deleted through the second view while the first is editing it. The first view
    // must both deselect it and end the edit, or its editor would stay open on a text that has
    // left the document.
    m_other->OnCommand(CTessellorView::ID_EDIT_CLEAR);
    EXPECT_TRUE(Selection().empty());
    EXPECT_FALSE(m_view->GetInplaceEdit()->IsEditing());
}

} // namespace
