// The net view: painting (workspace, paper, grid rule, culling, labels, the token game from a
// kept picture), update hints, the
// command table with its update rules, the simulation lock, Select All, Esc, the property
// commands and the live preview, and the cursor choice.
#include "view/CTessellorView.h"

#include "support/FakeRibbonValues.h"
#include "support/PropertyValues.h"
#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPoly.h"
#include "model/CKPosition.h"
#include "model/CKText.h"
#include "model/CKTransition.h"
#include "render/CKSheetCache.h"
#include "view/CInplaceEdit.h"
#include "view/CSelectTool.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <climits>
#include <memory>

namespace {

// Mouse and key events delivered to a widget as the window system would deliver them.
void SendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    // Qt reports in buttons() what is held after the event, so a release carries none while a
    // press or double click carries its own button. A move sent with Qt::NoButton likewise reports
    // nothing held, which makes it a hover and not a drag.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void Click(QWidget* target, QPoint at)
{
    SendMouse(target, QEvent::MouseButtonPress, Qt::LeftButton, at);
    SendMouse(target, QEvent::MouseButtonRelease, Qt::LeftButton, at);
}

// The second press of a double click, which is what reaches the view's double-click handling.
void DoubleClick(QWidget* target, QPoint at)
{
    // No first click is sent, so a test must select the object itself beforehand. The release is
    // needed to end whatever the press began.
    SendMouse(target, QEvent::MouseButtonDblClick, Qt::LeftButton, at);
    SendMouse(target, QEvent::MouseButtonRelease, Qt::LeftButton, at);
}

void PressKey(QWidget* target, int key)
{
    // Sent straight to the target, so it does not matter which widget has the keyboard focus.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Opaque ARGB values, comparable with the pixels of Grab(), which converts to the same format.
constexpr QRgb Paper = 0xFFFFFFFF;
constexpr QRgb Grid = 0xFFB0C4DE;

// A shape of fixed bounds that fills itself with one colour and counts its paints. It knows one
// colour (504, line colour) and one flag (601, no line), so the property commands can be seen.
class PaintCounter : public CKDrawObject {
public:
    PaintCounter(const Rect& rect, QColor color) : m_rect(rect), m_color(color) {}

    void Draw(QPainter& g, const DrawResources&) override
    {
        // Counted per call, so a shape the view culls can be told from one painted over by
        // another: its count stays 0.
        ++m_draws;
        g.fillRect(m_rect.ToQRectF(), m_color);
    }
    // The result is written into the caller's rectangle and a reference to that same rectangle is
    // returned, so it lives as long as the caller's variable.
    const Rect& GetBounds(Rect& out, bool) override { return out = m_rect; }
    void SetPlacement(const Rect& rect) override { m_rect = rect; }
    bool HitTest(Point point) override { return m_rect.Contains(point); }
    bool GetProperties(PropertyList& values) override
    {
        // Answers are filled into the entries of the list. Entries with an unknown id stay as they
        // were, and the result is true as soon as one id was known. A list that asks for 500 alone
        // therefore gives false, which leaves that command disabled.
        bool known = false;
        for (CKPropertyValue& value : values) {
            if (value.m_id == 601) {
                value.SetBoolChecked(m_noLine);
                known = true;
            } else if (value.m_id == 504) {
                value.SetColorChecked(m_lineColor);
                known = true;
            }
        }
        return known;
    }
    bool SetProperties(const PropertyList& values) override
    {
        // A value counts only when it has a usable type: 601 needs something other than None, 504
        // needs a colour. A command that arrives without a value thus changes nothing and is
        // reported as not known.
        bool known = false;
        for (const CKPropertyValue& value : values) {
            if (value.m_id == 601 && value.m_type != CKPropertyValue::None) {
                m_noLine = value.AsBool();
                known = true;
            } else if (value.m_id == 504 && value.m_type == CKPropertyValue::Color) {
                m_lineColor = value.m_color;
                known = true;
            }
        }
        return known;
    }

    Rect m_rect;
    QColor m_color;
    int m_draws = 0;
    bool m_noLine = false;
    uint32_t m_lineColor = 0xFF000000u;
};

class CountingLabel : public CKLabel {
public:
    explicit CountingLabel(const Rect& rect) : m_rect(rect) {}
    // Nothing is painted; the count alone tells whether the view asked the label to draw. Deriving
    // from CKLabel is what makes the label setting apply to it.
    void Draw(QPainter&, const DrawResources&) override { ++m_draws; }
    const Rect& GetBounds(Rect& out, bool) override { return out = m_rect; }
    bool HitTest(Point point) override { return m_rect.Contains(point); }

    Rect m_rect;
    int m_draws = 0;
};

// Records every repaint request of the view.
class RecordingView : public CTessellorView {
public:
    using CTessellorView::CTessellorView;
    // One entry per request, in order. A null rectangle stands for the whole client area, so an
    // entry that is null is not the same as having no entry. Tests clear the list before the call
    // they measure.
    std::vector<QRect> m_areas;

protected:
    void InvalidateClientArea(const QRect& area) override
    {
        // The request is passed on after being recorded, so the view still repaints as usual.
        m_areas.push_back(area);
        CTessellorView::InvalidateClientArea(area);
    }
};

class NetViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The document is set up before the view that is built on it. At 400 x 300 the view shows
        // just the top left part of the 1000 x 1500 sheet at full zoom, so with the scroll bars at
        // zero, client and sheet coordinates are equal and the tests can use the same numbers for
        // both.
        m_doc.OnNewDocument();
        m_view = std::make_unique<RecordingView>(&m_doc);
        m_view->resize(400, 300);
        m_view->show();
        m_view->OnInitialUpdate();
    }

    void TearDown() override
    {
        // The simulation is switched off while the view still exists, and the view goes before the
        // document it points to. A test that turned the mode on need not turn it off itself.
        m_doc.Simulation().SetRunningForTests(false);
        m_view.reset();
    }

    template <typename T>
    T* Add(T* object)
    {
        // The document takes the object over, so tests keep the returned pointer for looking only
        // and do not delete it.
        m_doc.AddObjects({object});
        return object;
    }
    PaintCounter* AddShape(const Rect& rect, QColor color = Qt::red) { return Add(new PaintCounter(rect, color)); }

    // grab() renders at once without waiting for a paint event, so a test can also call it just to
    // force a paint. The fixed format makes pixels comparable with QRgb constants and whole images
    // comparable with each other.
    QImage Grab() { return m_view->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    static int CountColor(const QImage& image, QRgb color, const QRect& area)
    {
        // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
        // <=. The area must lie within the image, because pixel() has no valid answer outside it.
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += image.pixel(x, y) == color;
        return count;
    }

    CSelectTool& Tool() { return *m_view->GetSelectTool(); }

    // Switches the document's simulation mode without running a worker.
    void SetSimulation(bool on) { m_doc.Simulation().SetRunningForTests(on); }

    // Declared before m_view so that it is destroyed after it, even if TearDown did not reset the
    // view.
    CTessellorDoc m_doc;
    std::unique_ptr<RecordingView> m_view;
};

TEST_F(NetViewTest, GridIsDrawnOnlyAtFullZoomAndAboveOnEditablePaper)
{
    const QRect area(0, 0, 100, 100);
    QImage image = Grab();
    EXPECT_GT(CountColor(image, Grid, area), 0);
    EXPECT_GT(CountColor(image, Paper, area), 0);
    EXPECT_EQ(image.pixel(0, 0), Grid);   // the lines run through the origin
    EXPECT_EQ(image.pixel(5, 5), Paper);  // and not through the middle of a cell

    // One percent below full zoom is enough to hide the grid, so this pins the boundary itself.
    m_view->SetZoomPercent(99);
    EXPECT_EQ(CountColor(Grab(), Grid, area), 0);

    m_view->SetZoomPercent(200);
    image = Grab();
    // The first two columns hold the line through x = 0, while the square from 5 to 14 lies inside
    // a cell. Lines smeared by the scaling would show up in the second count.
    EXPECT_GT(CountColor(image, Grid, QRect(0, 0, 2, 100)), 0);
    EXPECT_EQ(CountColor(image, Grid, QRect(5, 5, 10, 10)), 0);

    // Back to full zoom first, so that a missing grid can come from the setting alone. Later the
    // setting is switched on again before the simulation starts, for the same reason.
    m_view->SetZoomPercent(100);
    CKDocumentSettings settings = m_doc.Settings();
    settings.showGrid = false;
    m_doc.SetSettings(settings);
    EXPECT_EQ(CountColor(Grab(), Grid, area), 0);
    settings = m_doc.Settings();
    settings.showGrid = true;
    m_doc.SetSettings(settings);
    SetSimulation(true);
    EXPECT_EQ(CountColor(Grab(), Grid, area), 0);
}

TEST_F(NetViewTest, WorkspaceSurroundsACentredSheet)
{
    m_view->SetZoomPercent(10); // 100 x 150 sheet centred in 400 x 300
    const QImage image = Grab();
    const QRgb workspace = image.pixel(5, 5);
    EXPECT_NE(workspace, Paper);
    // The sheet covers x from 150 to 250 and y from 75 to 225, so the middle of the view is paper
    // and the points near two opposite corners are workspace.
    EXPECT_EQ(image.pixel(200, 150), Paper);
    EXPECT_EQ(image.pixel(395, 295), workspace);
    // Paper colour comes from the document.
    CKDocumentSettings settings = m_doc.Settings();
    settings.paperColor = 0xFF00FF00;
    m_doc.SetSettings(settings);
    EXPECT_EQ(Grab().pixel(200, 150), 0xFF00FF00);
}

TEST_F(NetViewTest, ObjectsAreDrawnInOrderAndOnlyWhenVisible)
{
    PaintCounter* below = AddShape(Rect(50, 50, 40, 40), Qt::red);
    PaintCounter* above = AddShape(Rect(70, 70, 40, 40), Qt::blue);
    // Within the sheet but far outside the 400 x 300 view, so it must not be drawn at all. The
    // visible shapes are checked with at least 1, since showing the window may already have
    // painted them.
    PaintCounter* far = AddShape(Rect(900, 1400, 40, 40), Qt::green);
    const QImage image = Grab();
    EXPECT_EQ(image.pixel(60, 60), QColor(Qt::red).rgba());
    EXPECT_EQ(image.pixel(80, 80), QColor(Qt::blue).rgba()); // later objects lie on top
    EXPECT_GE(below->m_draws, 1);
    EXPECT_GE(above->m_draws, 1);
    EXPECT_EQ(far->m_draws, 0);
}

TEST_F(NetViewTest, LabelsAreDrawnOnlyWhileShown)
{
    auto* label = Add(new CountingLabel(Rect(20, 20, 30, 10)));
    Grab();
    EXPECT_GE(label->m_draws, 1);
    // Reset after the first paint, so the second check counts just the paint made with labels
    // hidden.
    label->m_draws = 0;
    CKDocumentSettings settings = m_doc.Settings();
    settings.showLabels = false;
    m_doc.SetSettings(settings);
    Grab();
    EXPECT_EQ(label->m_draws, 0);
}

TEST_F(NetViewTest, UpdateHintsInvalidateWhatChanged)
{
    PaintCounter* shape = AddShape(Rect(10, 20, 30, 40));
    m_view->m_areas.clear();
    m_view->OnUpdate(nullptr, CTessellorView::HintRedrawObject, shape);
    ASSERT_EQ(m_view->m_areas.size(), 1u);
    EXPECT_TRUE(m_view->m_areas[0].contains(QRect(10, 20, 30, 40)));
    // The shape is 30 wide, so the area may exceed it by 2 pixels in total. A request for the
    // whole view would fail here.
    EXPECT_LE(m_view->m_areas[0].width(), 32);

    CKUpdateObject update(Rect(100, 100, 10, 10));
    m_view->SetZoomPercent(200);
    m_view->m_areas.clear();
    // The same hint also takes a bare rectangle wrapped in a CKUpdateObject. It is in sheet units:
    // at 200 percent, 10 x 10 at (100, 100) becomes 20 x 20 at (200, 200) on the screen.
    m_view->OnUpdate(nullptr, CTessellorView::HintRedrawObject, &update);
    ASSERT_EQ(m_view->m_areas.size(), 1u);
    EXPECT_TRUE(m_view->m_areas[0].contains(QRect(200, 200, 20, 20)));

    // An empty area invalidates nothing.
    CKUpdateObject empty(Rect(5, 5, 0, 10));
    m_view->m_areas.clear();
    m_view->OnUpdate(nullptr, CTessellorView::HintRedrawObject, &empty);
    EXPECT_TRUE(m_view->m_areas.empty());

    // Hint 1 forgets the selection without redrawing.
    Tool().SelectList({shape});
    // Cleared after the selection is made, because selecting may ask for repaints of its own.
    m_view->m_areas.clear();
    m_view->OnUpdate(nullptr, CTessellorView::HintContentsReplaced, nullptr);
    EXPECT_TRUE(Tool().GetSelection().empty());
    EXPECT_TRUE(m_view->m_areas.empty());

    // Hint 3 takes the new sheet size; hint 0 repaints everything.
    CKDocumentSettings settings = m_doc.Settings();
    settings.sheetWidth = 600;
    m_doc.SetSettings(settings);
    m_view->OnUpdate(nullptr, CTessellorView::HintSheetSize, nullptr);
    EXPECT_EQ(m_view->GetSheetSize(), QSize(600, 1500));
    ASSERT_EQ(m_view->m_areas.size(), 1u);
    // A null area means everything. The list is not cleared before the next hint, so that one has
    // to bring the count to 2.
    EXPECT_TRUE(m_view->m_areas[0].isNull());
    m_view->OnUpdate(nullptr, CTessellorView::HintRedrawAll, nullptr);
    EXPECT_EQ(m_view->m_areas.size(), 2u);
}

TEST_F(NetViewTest, EditingCommandsAreDisabledWhileTheSimulationIsOn)
{
    AddShape(Rect(10, 10, 20, 20));
    // Selecting and copying come first because the clear, copy and cut commands depend on a
    // selection and paste on a net in the clipboard. Without them the ids could be disabled for
    // another reason than the simulation, and the comparison would prove nothing.
    m_view->OnCommand(CTessellorView::ID_EDIT_SELECT_ALL);
    QGuiApplication::clipboard()->clear();
    m_view->OnCommand(CTessellorView::ID_EDIT_COPY);
    const int ids[] = {CTessellorView::ID_EDIT_CLEAR, CTessellorView::ID_EDIT_COPY, CTessellorView::ID_EDIT_CUT,
                       CTessellorView::ID_EDIT_PASTE, CTessellorView::ID_EDIT_SELECT_ALL,
                       CTessellorView::ID_TOOL_SELECT, CTessellorView::ID_TOOL_POSITION};
    for (int id : ids)
        EXPECT_TRUE(m_view->GetCommandState(id).enabled) << id;

    SetSimulation(true);
    for (int id : ids)
        EXPECT_FALSE(m_view->GetCommandState(id).enabled) << id;
    // A disabled state is not enough: the commands are also sent directly and must refuse by
    // themselves, leaving the tool and the object as they were.
    m_view->OnCommand(CTessellorView::ID_TOOL_POSITION);
    EXPECT_EQ(m_view->GetCurrentTool(), CTessellorView::ID_TOOL_SELECT);
    m_view->OnCommand(CTessellorView::ID_EDIT_CLEAR);
    EXPECT_EQ(m_doc.GetObjectList().size(), 1u);
    // Zooming is not editing.
    EXPECT_TRUE(m_view->GetCommandState(CZoomView::ID_VIEW_ZOOMIN).enabled);
}

TEST_F(NetViewTest, ToolChoiceIsRadioMarkedAndEscReturnsToSelect)
{
    m_view->OnCommand(CTessellorView::ID_TOOL_TRANSITION);
    EXPECT_EQ(m_view->GetCurrentTool(), CTessellorView::ID_TOOL_TRANSITION);
    EXPECT_TRUE(m_view->GetCommandState(CTessellorView::ID_TOOL_TRANSITION).radio);
    EXPECT_FALSE(m_view->GetCommandState(CTessellorView::ID_TOOL_SELECT).radio);

    // Esc first clears a selection, and only then gives up the tool.
    PaintCounter* shape = AddShape(Rect(10, 10, 20, 20));
    Tool().SelectList({shape});
    PressKey(m_view.get(), Qt::Key_Escape);
    EXPECT_TRUE(Tool().GetSelection().empty());
    EXPECT_EQ(m_view->GetCurrentTool(), CTessellorView::ID_TOOL_TRANSITION);
    PressKey(m_view.get(), Qt::Key_Escape);
    EXPECT_EQ(m_view->GetCurrentTool(), CTessellorView::ID_TOOL_SELECT);
}

TEST_F(NetViewTest, ZoomModePressZoomsInsteadOfCreating)
{
    m_view->OnCommand(CTessellorView::ID_TOOL_POSITION);
    // Choosing a zoom command arms a mode that takes the next press before the current tool sees
    // it. The click halves the zoom from 100 to 50 and creates no place, though the position tool
    // is chosen.
    m_view->OnCommand(CZoomView::ID_VIEW_ZOOMOUT);
    Click(m_view->viewport(), QPoint(50, 50));
    EXPECT_EQ(m_view->GetZoomPercent(), 50);
    EXPECT_TRUE(m_doc.GetObjectList().empty());
}

TEST_F(NetViewTest, SelectAllLeavesHiddenLabelsOut)
{
    AddShape(Rect(10, 10, 20, 20));
    auto* label = Add(new CountingLabel(Rect(40, 40, 20, 10)));
    CKDocumentSettings settings = m_doc.Settings();
    settings.showLabels = false;
    m_doc.SetSettings(settings);
    m_view->OnCommand(CTessellorView::ID_EDIT_SELECT_ALL);
    EXPECT_EQ(Tool().GetSelection().size(), 1u);
    settings = m_doc.Settings();
    settings.showLabels = true;
    m_doc.SetSettings(settings);
    m_view->OnCommand(CTessellorView::ID_EDIT_SELECT_ALL);
    ASSERT_EQ(Tool().GetSelection().size(), 2u);
    // The selection follows the order of the document, where the label was added second.
    EXPECT_EQ(Tool().GetSelection()[1], label);
}

TEST_F(NetViewTest, PropertyCommandsFollowWhatTheSelectionKnows)
{
    PaintCounter* a = AddShape(Rect(10, 10, 20, 20));
    PaintCounter* b = AddShape(Rect(40, 10, 20, 20));
    EXPECT_FALSE(m_view->GetCommandState(601).enabled); // nothing selected
    m_view->OnCommand(CTessellorView::ID_EDIT_SELECT_ALL);
    EXPECT_FALSE(m_view->GetCommandState(500).enabled); // nobody knows 500
    EXPECT_TRUE(m_view->GetCommandState(504).enabled);

    EXPECT_FALSE(m_view->GetCommandState(601).checked);
    EXPECT_FALSE(m_view->GetCommandState(601).indeterminate);
    a->m_noLine = true;
    // Now a has the flag and b has not, so the state is mixed. The first toggle takes its cue from
    // a, which is true, and clears both; the next finds false and sets both.
    EXPECT_TRUE(m_view->GetCommandState(601).indeterminate);
    // The toggle sets everyone to the negation of the first selected object's value.
    m_view->OnCommand(601);
    EXPECT_FALSE(a->m_noLine);
    EXPECT_FALSE(b->m_noLine);
    m_view->OnCommand(601);
    EXPECT_TRUE(a->m_noLine);
    EXPECT_TRUE(b->m_noLine);
    EXPECT_TRUE(m_view->GetCommandState(601).checked);

    // A value command applies the value it came with to the selection; without one it changes
    // nothing.
    const uint32_t before = a->m_lineColor;
    m_view->OnCommand(504);
    EXPECT_EQ(a->m_lineColor, before);
    m_view->OnCommand(504, ColorValue(504, 0xFF123456));
    EXPECT_EQ(a->m_lineColor, 0xFF123456u);
    EXPECT_EQ(b->m_lineColor, 0xFF123456u);
}

TEST_F(NetViewTest, PreviewShowsAValueAndGivesTheOldOneBack)
{
    PaintCounter* a = AddShape(Rect(10, 10, 20, 20));
    PaintCounter* b = AddShape(Rect(40, 10, 20, 20));
    b->m_lineColor = 0xFF00FF00;
    EXPECT_FALSE(m_view->BeginPreview(504)); // no selection
    m_view->OnCommand(CTessellorView::ID_EDIT_SELECT_ALL);
    // Adding the shapes may have marked the document as modified. Clearing the flag here lets the
    // last check speak for the preview alone.
    m_doc.SetModifiedFlag(false);

    EXPECT_TRUE(m_view->BeginPreview(504));
    // A second start for the same id is refused, so the values saved by the first are not replaced
    // by previewed ones.
    EXPECT_FALSE(m_view->BeginPreview(504)); // already saved for this id
    CKPropertyValue red(504);
    red.SetColor(0xFFFF0000);
    m_view->ShowPreview(red);
    EXPECT_EQ(a->m_lineColor, 0xFFFF0000u);
    EXPECT_EQ(b->m_lineColor, 0xFFFF0000u);
    m_view->EndPreview();
    // The shapes began with different colours, so this shows that the old value is kept per object
    // and not one for the selection.
    EXPECT_EQ(a->m_lineColor, 0xFF000000u);
    EXPECT_EQ(b->m_lineColor, 0xFF00FF00u);
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(NetViewTest, DoubleClickRemovesAVertexOrEditsText)
{
    auto* polygon = Add(new CKPoly(Point(100, 100), true));
    polygon->m_points = {Point(100, 100), Point(200, 100), Point(200, 200), Point(100, 200)};
    // The points were assigned directly, which leaves the bounds of the one-point polygon in place
    // until they are recalculated.
    polygon->RecalcBounds();
    Tool().SelectList({polygon});
    DoubleClick(m_view->viewport(), QPoint(200, 100)); // vertex handle 3
    ASSERT_EQ(polygon->m_points.size(), 3u);
    // The vertex at index 1, (200, 100), is gone and the following one has moved up into its
    // place.
    EXPECT_EQ(polygon->m_points[1], Point(200, 200));

    // A double click on a selected text box, away from its handles, opens the editor; with two
    // objects selected it does nothing.
    auto* text = Add(new CKText(Point(300, 100)));
    text->SetPlacement(Rect(300, 100, 120, 40));
    Tool().SelectList({text, polygon});
    DoubleClick(m_view->viewport(), QPoint(360, 120));
    EXPECT_FALSE(m_view->GetInplaceEdit()->IsEditing());
    Tool().SelectList({text});
    DoubleClick(m_view->viewport(), QPoint(360, 120));
    EXPECT_TRUE(m_view->GetInplaceEdit()->IsEditing());
    // Closes the editor while its view and text object are both still there.
    m_view->GetInplaceEdit()->EndEdit();
}

TEST_F(NetViewTest, PasteNeedsOurClipboardFormat)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("not a net"));
    EXPECT_FALSE(m_view->GetCommandState(CTessellorView::ID_EDIT_PASTE).enabled);
    // The command is sent despite its disabled state, to show that foreign clipboard content adds
    // no objects even then.
    m_view->OnCommand(CTessellorView::ID_EDIT_PASTE);
    EXPECT_TRUE(m_doc.GetObjectList().empty());
}

TEST_F(NetViewTest, CursorFollowsSelectionAndTool)
{
    EXPECT_EQ(m_view->GetCursor().shape(), Qt::ArrowCursor);
    m_view->OnCommand(CTessellorView::ID_TOOL_POSITION);
    EXPECT_EQ(m_view->GetCursor().shape(), Qt::BitmapCursor); // our own picture

    PaintCounter* shape = AddShape(Rect(10, 10, 40, 40));
    Tool().SelectList({shape});
    // The position tool is still current, yet over the selected shape the move cursor has to win.
    // The point is the middle of the shape, clear of the handles at its edge.
    SendMouse(m_view->viewport(), QEvent::MouseMove, Qt::NoButton, QPoint(30, 30));
    EXPECT_EQ(m_view->GetMousePosition(), Point(30, 30));
    EXPECT_EQ(m_view->GetCursor().shape(), Qt::SizeAllCursor);
}

TEST_F(NetViewTest, HugeSheetPaintsWithoutOverflow)
{
    // The far edges come to INT_MAX - 50, so the rectangle itself still fits in an int. What is
    // under test is the arithmetic of the view on top of it, such as the sheet size times 10 at
    // 1000 percent.
    AddShape(Rect(INT_MAX - 100, INT_MAX - 100, 50, 50));
    CKDocumentSettings settings = m_doc.Settings();
    settings.sheetWidth = INT_MAX;
    settings.sheetHeight = INT_MAX;
    settings.gridSpacing = INT_MAX;
    m_doc.SetSettings(settings);
    m_view->OnUpdate(nullptr, CTessellorView::HintSheetSize, nullptr);
    for (int zoom : {10, 100, 1000}) {
        m_view->SetZoomPercent(zoom);
        // QScrollBar limits the value to its own maximum, so this scrolls to the far end whatever
        // the zoom is.
        m_view->horizontalScrollBar()->setValue(INT_MAX);
        m_view->verticalScrollBar()->setValue(INT_MAX);
        const QImage image = Grab();
        // With the view at the far corner and 100 percent, the shape lies 50 to 100 pixels from
        // the sheet's edges. The middle of the view is farther in, so it shows plain paper, and a
        // grid spacing of INT_MAX puts no line there.
        EXPECT_EQ(image.pixel(200, 150), Paper) << zoom;
    }
}

TEST_F(NetViewTest, TokenGameFramesCopyAKeptPictureThatLooksLikePaintingEverything)
{
    auto* place = new CKPosition;
    place->m_center = Point(80, 100);
    place->m_tokens = 1;
    auto* transition = new CKTransition;
    transition->m_center = Point(260, 100);
    m_doc.AddObjects({place, transition});
    auto* arc = new CKConnector(place->m_center);
    arc->SetSource(place, true);
    arc->SetTarget(transition, true);
    arc->UpdateEnds();
    m_doc.AddObjects({arc});
    // A second view of the document that paints everything at every frame.
    RecordingView plain(&m_doc);
    // Same size, zoom and highlight as the first view, so the two pictures can be compared pixel
    // for pixel. With its cache off, this view is the reference for what a frame should look like.
    plain.resize(m_view->size());
    plain.show();
    plain.OnInitialUpdate();
    plain.SetPaintCacheEnabled(false);

    SetSimulation(true);
    transition->m_enabled = true;
    arc->StartTokenAnimation();
    m_doc.Simulation().SetAnimationForTests(1, {arc});
    m_view->ShowHighlight({place});
    plain.ShowHighlight({place});
    for (int frame = 0; frame < 4; ++frame) {
        // Both views paint the same arc, so one advance moves the token for both, and the two
        // grabs that follow show the same frame.
        arc->AdvanceTokenAnimation(6);
        const QImage kept = Grab();
        EXPECT_EQ(kept, plain.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32)) << frame;
        // The token is drawn over the picture, and the transition carries its fireable mark.
        EXPECT_EQ(kept.pixel(m_view->LogicalToDevice(arc->GetTokenPosition())), 0xFFA9A9A9u) << frame;
        EXPECT_GT(CountColor(kept, 0xFF1B9E3E, QRect(m_view->LogicalToDevice(transition->m_center) - QPoint(30, 15),
                                                        QSize(60, 30))), 20) << frame;
    }
    ASSERT_NE(m_view->GetPaintCache(), nullptr);
    // Four frames were painted from one picture: a moving token is no reason to renew any part of
    // it.
    EXPECT_EQ(m_view->GetPaintCache()->WholePaints(), 1);
    EXPECT_EQ(m_view->GetPaintCache()->PartPaints(), 0);

    // The step took the token: the place is painted again, and nothing else.
    place->m_tokens = 0;
    // The field is set without any update hint, so the cache has to notice the change by itself
    // when it next paints.
    const QImage taken = Grab();
    EXPECT_EQ(taken, plain.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(m_view->GetPaintCache()->WholePaints(), 1);
    EXPECT_EQ(m_view->GetPaintCache()->PartPaints(), 1);
    // Zooming paints it whole.
    m_view->SetZoomPercent(150);
    plain.SetZoomPercent(150);
    EXPECT_EQ(Grab(), plain.viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(m_view->GetPaintCache()->WholePaints(), 2);

    // The game ends: the picture is dropped.
    m_doc.Simulation().SetAnimationForTests(0, {});
    SetSimulation(false);
    Grab();
    // The cache object stays and just its picture is gone. It is dropped by the first paint after
    // the simulation ends, which is why Grab() comes before this check.
    EXPECT_TRUE(m_view->GetPaintCache()->IsEmpty());
}

} // namespace
