// The creation tools: every shape by click and by drag with snapping, places and transitions
// with their labels and default names, arcs attaching by the connection rule, presses on the
// selected object, cancelling a drag, and the simulation lock.
#include "ToolTestSupport.h"

#include "model/CKPoly.h"
#include "model/CKText.h"
#include "support/FakeRibbonValues.h"

#include <iterator>
#include <set>

namespace {

// Drives the view with simulated mouse and key events and checks what ends up in the document. The
// fixture turns on a grid of 10 units; a test then picks a tool with UseTool, makes its gestures
// and mostly reads the result through Last(), because a new object goes to the end of the object
// list. Selection is the state that matters between gestures: a new object comes out selected, and
// a selected object changes what the next press, arrow or Enter does, so several tests clear it
// first.
class CreationToolTest : public ToolTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so that the grid settings below are applied on top of
        // whatever it prepares.
        ToolTest::SetUp();
        // The settings are read, changed and stored back as a whole, so the fields not named here
        // keep their values.
        CKDocumentSettings settings = m_doc.Settings();
        settings.alignToGrid = true;
        // With a spacing of 10, a press at (513, 527) lands on (510, 530) and one at (13, 27) on
        // (10, 30); the expected coordinates below depend on it.
        settings.gridSpacing = 10;
        m_doc.SetSettings(settings);
    }

    // The list must not be empty here. A place, transition or arc is added after its labels, so
    // this returns the object itself and not a label.
    CKDrawObject* Last() const { return m_doc.GetObjectList().back(); }
    void UseTool(int id) { m_view->SetCurrentTool(id); }
};

// The name only marks the case in a failure message.
struct ShapeCase {
    int tool;
    const char* name;
};

TEST_F(CreationToolTest, EveryShapeByClickAndByDragWithSnapping)
{
    const std::vector<ShapeCase> cases = {
        {CTessellorView::ID_TOOL_RECTANGLE, "rectangle"}, {CTessellorView::ID_TOOL_ROUNDRECT, "rounded"},
        {CTessellorView::ID_TOOL_ELLIPSE, "ellipse"},     {CTessellorView::ID_TOOL_LINE, "line"},
        {CTessellorView::ID_TOOL_POLYGON, "polygon"},     {CTessellorView::ID_TOOL_TEXT, "text"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseTool(c.tool);
        Click(QPoint(513, 527)); // snapped to (510, 530)
        CKDrawObject* clicked = Last();
        EXPECT_EQ(Selection(), DrawObjectList{clicked});
        // A press on a selected object moves it instead of creating one, so nothing stays selected
        // between gestures. Later rounds click at (513, 527) again, on top of the earlier shapes,
        // and still have to create.
        Select().ClearSelection(true);
        Drag(QPoint(13, 27), QPoint(157, 93)); // (10, 30) to (160, 90)
        CKDrawObject* dragged = Last();
        Select().ClearSelection(true);

        // The type of the clicked object picks the checks. The dragged one came from the same
        // tool, which is why it is cast without a test.
        if (auto* poly = dynamic_cast<CKPoly*>(clicked)) {
            // Lines and polygons share one class and differ here only in m_closed.
            EXPECT_EQ(poly->m_closed, c.tool == CTessellorView::ID_TOOL_POLYGON);
            // A click gives two points 100 units apart, for the polygon as well: 510 + 100 = 610.
            EXPECT_EQ(poly->m_points, (std::vector<Point>{Point(510, 530), Point(610, 530)}));
            EXPECT_EQ(static_cast<CKPoly*>(dragged)->m_points,
                      (std::vector<Point>{Point(10, 30), Point(160, 90)}));
        } else if (auto* text = dynamic_cast<CKText*>(clicked)) {
            EXPECT_EQ(text->m_text, QStringLiteral("Text"));
            // For text only the top left corner is compared, not the size.
            EXPECT_EQ(Point(text->m_rect.x, text->m_rect.y), Point(510, 530));
            EXPECT_EQ(Point(Bounds(dragged).x, Bounds(dragged).y), Point(10, 30));
        } else {
            auto* shape = dynamic_cast<CKRect*>(clicked);
            ASSERT_NE(shape, nullptr);
            // A plain click gives the default size of 100 by 100, starting at the snapped point.
            EXPECT_EQ(shape->m_rect, Rect(510, 530, 100, 100));
            // The size comes from the snapped ends: 160 - 10 = 150 wide and 90 - 30 = 60 high.
            EXPECT_EQ(static_cast<CKRect*>(dragged)->m_rect, Rect(10, 30, 150, 60));
            EXPECT_EQ(shape->m_shape, c.tool == CTessellorView::ID_TOOL_ELLIPSE     ? CKRect::Ellipse
                                      : c.tool == CTessellorView::ID_TOOL_ROUNDRECT ? CKRect::RoundRectangle
                                                                                    : CKRect::Rectangle);
        }
    }
}

TEST_F(CreationToolTest, PlacesAndTransitionsGetLabelsAndFreshNames)
{
    UseTool(CTessellorView::ID_TOOL_POSITION);
    Click(QPoint(13, 27));
    EXPECT_FALSE(m_lastGestureTracked); // no drag for places
    // The place and its two labels.
    ASSERT_EQ(m_doc.GetObjectList().size(), 3u);
    auto* first = dynamic_cast<CKPosition*>(Last());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_center, Point(10, 30));
    EXPECT_EQ(first->m_name, QStringLiteral("P1"));
    // Labels enter the list before their place, so label 0 is at the front and the place at the
    // back.
    EXPECT_EQ(m_doc.GetObjectList().front(), first->m_labels[0]);
    EXPECT_TRUE(first->m_labels[0]->m_visible);
    EXPECT_FALSE(first->m_labels[1]->m_visible);
    EXPECT_EQ(Selection(), DrawObjectList{first});

    Click(QPoint(200, 200));
    auto* second = static_cast<CKPosition*>(Last());
    EXPECT_EQ(second->m_name, QStringLiteral("P2"));
    // P2 is still selected from its creation, so this deletes it. The next place is P3: a deleted
    // object's number is not given out again.
    Select().DeleteSelection();
    Click(QPoint(300, 300));
    EXPECT_EQ(static_cast<CKPosition*>(Last())->m_name, QStringLiteral("P3"));

    UseTool(CTessellorView::ID_TOOL_TRANSITION);
    Click(QPoint(400, 100));
    auto* transition = dynamic_cast<CKTransition*>(Last());
    ASSERT_NE(transition, nullptr);
    // Transitions are numbered on their own, so the three places made before do not matter.
    EXPECT_EQ(transition->m_name, QStringLiteral("T1"));
}

TEST_F(CreationToolTest, ArcsAttachByTheConnectionRule)
{
    CKPosition* place = AddPlace(Point(100, 100));
    CKTransition* transition = AddTransition(Point(300, 100));
    CKPosition* otherPlace = AddPlace(Point(100, 300));
    UseTool(CTessellorView::ID_TOOL_ARC);
    // Adds an arc and returns it, or null when the last object is no arc. The selection is cleared
    // because several arcs start at the same point, where a press on a selected object would move
    // it.
    auto drawArc = [&](QPoint from, QPoint to) {
        Select().ClearSelection(true);
        Drag(from, to);
        return dynamic_cast<CKConnector*>(Last());
    };

    CKConnector* arc = drawArc(QPoint(100, 100), QPoint(300, 100));
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->m_name, QStringLiteral("A1"));
    EXPECT_EQ(arc->m_source, place);
    EXPECT_EQ(arc->m_target, transition);
    // Unlike a place, which shows its first label, a new arc starts with both hidden.
    EXPECT_FALSE(arc->m_labels[0]->m_visible);
    EXPECT_FALSE(arc->m_labels[1]->m_visible);

    // A refused end does not stop the arc from being made; it is only left without a target.
    EXPECT_EQ(drawArc(QPoint(100, 100), QPoint(100, 300))->m_target, nullptr); // place to place
    EXPECT_EQ(drawArc(QPoint(100, 100), QPoint(300, 100))->m_target, nullptr); // same direction again
    CKConnector* reverse = drawArc(QPoint(300, 100), QPoint(100, 300));
    EXPECT_EQ(reverse->m_source, transition);
    EXPECT_EQ(reverse->m_target, otherPlace);

    // Arcs are not snapped; a click without a drag gives the default length.
    Select().ClearSelection(true);
    Click(QPoint(513, 527));
    auto* loose = static_cast<CKConnector*>(Last());
    // The start stays at (513, 527) even with the grid on, and the end is 100 units to the right.
    EXPECT_EQ(loose->m_points, (PointList{Point(513, 527), Point(613, 527)}));
    EXPECT_EQ(loose->m_source, nullptr);
}

TEST_F(CreationToolTest, PressOnTheSelectedObjectMovesItInsteadOfCreating)
{
    CKRect* shape = AddRect(Rect(100, 100, 50, 50));
    ASSERT_TRUE(Select().Select(shape));
    UseTool(CTessellorView::ID_TOOL_ELLIPSE);
    const size_t count = m_doc.GetObjectList().size();
    // The press lies inside the selected rectangle, and the drag of (100, 50) takes its corner
    // from (100, 100) to (200, 150), although the ellipse tool is active.
    Drag(QPoint(120, 120), QPoint(220, 170));
    EXPECT_EQ(m_doc.GetObjectList().size(), count);
    EXPECT_EQ(shape->m_rect, Rect(200, 150, 50, 50));
}

TEST_F(CreationToolTest, CancelledDragKeepsTheShapeAtItsLastSize)
{
    UseTool(CTessellorView::ID_TOOL_RECTANGLE);
    CancelledDrag(QPoint(100, 100), QPoint(180, 160), true);
    auto* shape = dynamic_cast<CKRect*>(Last());
    ASSERT_NE(shape, nullptr);
    // 180 - 100 = 80 and 160 - 100 = 60: cancelling neither removes the shape nor puts it back to
    // the default 100 by 100.
    EXPECT_EQ(shape->m_rect, Rect(100, 100, 80, 60));
}

TEST_F(CreationToolTest, NothingIsCreatedWhileTheSimulationRuns)
{
    m_doc.Simulation().SetRunningForTests(true);
    // A shape, a node and an arc tool, each tried by mouse and by Insert.
    for (int tool : {CTessellorView::ID_TOOL_RECTANGLE, CTessellorView::ID_TOOL_POSITION,
                     CTessellorView::ID_TOOL_ARC}) {
        UseTool(tool);
        Drag(QPoint(100, 100), QPoint(200, 200));
        QTest::keyClick(m_view.get(), Qt::Key_Insert);
    }
    EXPECT_TRUE(m_doc.GetObjectList().empty());
    // A refused attempt must not use up a number either, or the first place made afterwards would
    // not be P1.
    EXPECT_EQ(m_doc.Settings().placeCounter, 0);
}

// The flag gives the expected type of the new node and selects the expected undo text.
struct KeyCreationCase {
    int tool;
    Qt::Key key;
    bool transition;
};

TEST_F(CreationToolTest, InsertOrEnterCreatesAtTheKeyboardPositionThatTheArrowsMove)
{
    const Point start = m_view->GetKeyboardPosition();
    // It starts in the middle of the window, on the grid.
    EXPECT_EQ(start.x() % 10, 0);
    EXPECT_EQ(start.y() % 10, 0);
    // The tolerance of one grid step leaves room for the snapping.
    EXPECT_NEAR(start.x(), m_view->GetClientSize().width() / 2, 10);
    EXPECT_NEAR(start.y(), m_view->GetClientSize().height() / 2, 10);

    const KeyCreationCase cases[] = {
        {CTessellorView::ID_TOOL_POSITION, Qt::Key_Insert, false},
        {CTessellorView::ID_TOOL_TRANSITION, Qt::Key_Insert, true},
        {CTessellorView::ID_TOOL_POSITION, Qt::Key_Return, false},
        {CTessellorView::ID_TOOL_TRANSITION, Qt::Key_Enter, true},
    };
    Point expected = start;
    for (const KeyCreationCase& c : cases) {
        SCOPED_TRACE(c.key);
        UseTool(c.tool);
        // The node of the round before is still selected; with a selection the arrows would walk
        // the net and Enter would not create.
        Select().ClearSelection(true);
        // Right twice and down once: one grid step each.
        for (Qt::Key arrow : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Down})
            QTest::keyClick(m_view.get(), arrow);
        expected += Point(20, 10);
        EXPECT_EQ(m_view->GetKeyboardPosition(), expected);
        const size_t before = m_doc.GetObjectList().size();
        QTest::keyClick(m_view.get(), c.key);
        ASSERT_EQ(m_doc.GetObjectList().size(), before + 3); // the member and its two labels
        auto* member = dynamic_cast<CKNetMember*>(Last());
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(dynamic_cast<CKTransition*>(member) != nullptr, c.transition);
        EXPECT_EQ(member->m_center, expected);
        EXPECT_EQ(Selection(), DrawObjectList{member});
        // The keyboard position moves on beside the new node, on the grid, so that the next one
        // does not land on it.
        expected = m_view->GetKeyboardPosition();
        EXPECT_EQ(expected.y(), member->m_center.y());
        EXPECT_GE(expected.x(), member->m_center.x() + member->m_size + 10);
        // The new node is on the grid, so a distance that is a multiple of 10 puts the keyboard
        // position on it too.
        EXPECT_EQ((expected.x() - member->m_center.x()) % 10, 0);
        EXPECT_EQ(m_doc.UndoText(), c.transition ? QStringLiteral("Undo Create Transition") : QStringLiteral("Undo Create Place"));
    }
    // One step each: undo takes the last one away whole.
    const size_t count = m_doc.GetObjectList().size();
    ASSERT_TRUE(m_doc.Undo());
    EXPECT_EQ(m_doc.GetObjectList().size(), count - 3);

    // With a selection the arrows walk the net and Enter goes to the properties; Insert still
    // creates at the keyboard position.
    UseTool(CTessellorView::ID_TOOL_POSITION);
    // Index 2, because the first place's two labels come before it in the list.
    CKDrawObject* selected = *std::next(m_doc.GetObjectList().begin(), 2); // the first place
    ASSERT_NE(selected, nullptr);
    m_view->FocusNode(selected);
    const Point caret = m_view->GetKeyboardPosition();
    QTest::keyClick(m_view.get(), Qt::Key_Right);
    // The arrow changed the selection, not the keyboard position.
    EXPECT_EQ(m_view->GetKeyboardPosition(), caret);
    EXPECT_NE(Selection(), DrawObjectList{selected});
    const size_t withSelection = m_doc.GetObjectList().size();
    QTest::keyClick(m_view.get(), Qt::Key_Return);
    EXPECT_EQ(m_doc.GetObjectList().size(), withSelection);
    QTest::keyClick(m_view.get(), Qt::Key_Insert);
    EXPECT_EQ(m_doc.GetObjectList().size(), withSelection + 3);

    // The select tool keeps the arrows for the walk and Insert does nothing.
    UseTool(CTessellorView::ID_TOOL_SELECT);
    Select().ClearSelection(true);
    QTest::keyClick(m_view.get(), Qt::Key_Insert);
    EXPECT_EQ(m_doc.GetObjectList().size(), withSelection + 3);
    QTest::keyClick(m_view.get(), Qt::Key_Right);
    // With nothing selected, an arrow key starts the walk by selecting one object.
    EXPECT_EQ(Selection().size(), 1u);
    // The command's state agrees with the key: disabled where Insert does nothing.
    EXPECT_FALSE(m_view->GetCommandState(CTessellorView::ID_EDIT_INSERT_AT_CARET).enabled);
}

TEST_F(CreationToolTest, AnArcByKeyboardRunsFromTheFocusedNodeToTheNextOneChosen)
{
    CKPosition* place = AddPlace(Point(100, 100), QStringLiteral("P1"));
    CKTransition* transition = AddTransition(Point(300, 100), QStringLiteral("T1"));
    AddPlace(Point(100, 300), QStringLiteral("P2"));
    UseTool(CTessellorView::ID_TOOL_ARC);
    const size_t count = m_doc.GetObjectList().size();

    // Nothing focused: Insert only says what to do.
    QTest::keyClick(m_view.get(), Qt::Key_Insert);
    EXPECT_EQ(m_view->GetPendingArcSource(), nullptr);

    m_view->FocusNode(place);
    // The first Insert only remembers the focused node as the source; the second, on another node,
    // makes the arc.
    QTest::keyClick(m_view.get(), Qt::Key_Insert);
    EXPECT_EQ(m_view->GetPendingArcSource(), place);
    QTest::keyClick(m_view.get(), Qt::Key_Right); // walks on to T1
    EXPECT_EQ(Selection(), DrawObjectList{transition});
    QTest::keyClick(m_view.get(), Qt::Key_Insert);
    // The arc and its two labels. The exact count also shows that the first Insert added nothing.
    ASSERT_EQ(m_doc.GetObjectList().size(), count + 3);
    auto* arc = dynamic_cast<CKConnector*>(Last());
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->m_source, place);
    EXPECT_EQ(arc->m_target, transition);
    EXPECT_EQ(arc->m_name, QStringLiteral("A1"));
    EXPECT_EQ(m_view->GetPendingArcSource(), nullptr);
    EXPECT_EQ(m_doc.UndoText(), QStringLiteral("Undo Create Arc"));

    // A place to a place is refused: nothing is made and the arc waits for another end; Esc
    // gives it up.
    m_view->FocusNode(place);
    QTest::keyClick(m_view.get(), Qt::Key_Insert);
    QTest::keyClick(m_view.get(), Qt::Key_Right);
    QTest::keyClick(m_view.get(), Qt::Key_Right); // past T1 to P2
    // Makes sure the walk really ended on a place; otherwise the refusal below would not be about
    // two places.
    ASSERT_TRUE(dynamic_cast<CKPosition*>(Selection().front()));
    QTest::keyClick(m_view.get(), Qt::Key_Return);
    EXPECT_EQ(m_doc.GetObjectList().size(), count + 3);
    EXPECT_EQ(m_view->GetPendingArcSource(), place);
    QTest::keyClick(m_view.get(), Qt::Key_Escape);
    EXPECT_EQ(m_view->GetPendingArcSource(), nullptr);
    EXPECT_EQ(Selection().size(), 1u); // Esc gave up the arc only

    // The arc is one step: undo takes it with its labels and frees its ends.
    ASSERT_TRUE(m_doc.Undo());
    EXPECT_EQ(m_doc.GetObjectList().size(), count);
    // An arc is entered at both of its ends, so undo has to clear both lists; an entry left behind
    // would refer to an arc no longer in the document.
    EXPECT_TRUE(place->m_outputArcs.empty());
    EXPECT_TRUE(transition->m_inputArcs.empty());
}

TEST_F(CreationToolTest, TheKeyboardPositionIsDrawnWithThePlaceAndTransitionTools)
{
    m_view->SetKeyboardPosition(Point(200, 200));
    const QPoint at = m_view->LogicalToDevice(Point(200, 200)) + QPoint(4, 0); // on the cross's arm
    auto bluish = [&] {
        // The grabbed image is in physical pixels, so the point is scaled: at a ratio of 2, (204,
        // 200) is read at (408, 400).
        const QColor c = m_view->viewport()->grab().toImage().pixelColor(at * m_view->devicePixelRatioF());
        // White and grey have equal channels and fail this; only a clear surplus of blue counts as
        // the cross.
        return c.blue() > c.red() + 60;
    };
    // Checked before a tool is chosen, to show that the spot is not blue by itself.
    EXPECT_FALSE(bluish());
    UseTool(CTessellorView::ID_TOOL_TRANSITION);
    EXPECT_TRUE(bluish());
    UseTool(CTessellorView::ID_TOOL_ARC);
    EXPECT_FALSE(bluish());
}

TEST_F(CreationToolTest, NewObjectsBringTheirContextCategoryForward)
{
    // Created before the first click, so that it is there when the new objects are reported.
    FakeRibbonValues ribbon;
    UseTool(CTessellorView::ID_TOOL_RECTANGLE);
    Click(QPoint(100, 100));
    EXPECT_EQ(ribbon.m_activeCategory, 328);
    // The set holds just one entry each time: the category of the new object replaces the one
    // before instead of joining it.
    EXPECT_EQ(ribbon.m_categories, std::set<int>{328});

    UseTool(CTessellorView::ID_TOOL_POSITION);
    // Well away from the rectangle, which is still selected and would be moved by a press on it.
    Click(QPoint(400, 400));
    EXPECT_EQ(ribbon.m_activeCategory, 329);
    EXPECT_EQ(ribbon.m_categories, std::set<int>{329});

    UseTool(CTessellorView::ID_TOOL_TEXT);
    Click(QPoint(600, 100));
    EXPECT_EQ(ribbon.m_activeCategory, 328);

    UseTool(CTessellorView::ID_TOOL_ARC);
    Drag(QPoint(600, 400), QPoint(700, 450));
    EXPECT_EQ(ribbon.m_activeCategory, 329);
}

} // namespace
