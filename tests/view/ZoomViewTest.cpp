// The zoomable sheet window: mapping, scroll bars, zoom operations and commands, wheel zooming,
// zoom-mode clicks, printing fit, and sheet sizes no document would allow.
#include "view/CZoomView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QRubberBand>
#include <QScrollBar>
#include <QStatusBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Mouse and key events delivered to a widget as the window system would deliver them.
void SendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    // Qt reports in buttons() the state after the event, so a press includes its own button and a
    // release of the single button leaves none.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    // sendEvent delivers synchronously: the handler has finished when this returns, so the event
    // can live on the stack and the caller can check the result at once.
    QApplication::sendEvent(target, &event);
}

void Click(QWidget* target, QPoint at)
{
    SendMouse(target, QEvent::MouseButtonPress, Qt::LeftButton, at);
    SendMouse(target, QEvent::MouseButtonRelease, Qt::LeftButton, at);
}

// A move with the buttons held.
void Move(QWidget* target, QPoint at, Qt::MouseButtons held)
{
    // A move is caused by no button, hence NoButton as the fourth argument; what is still held
    // goes into the fifth. Passing NoButton for `held` imitates a pointer whose release was never
    // delivered.
    QMouseEvent event(QEvent::MouseMove, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::NoButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void Drag(QWidget* target, QPoint from, QPoint to)
{
    // The single move goes straight to the end point, so a band drawn this way spans exactly
    // `from` to `to`.
    SendMouse(target, QEvent::MouseButtonPress, Qt::LeftButton, from);
    Move(target, to, Qt::LeftButton);
    SendMouse(target, QEvent::MouseButtonRelease, Qt::LeftButton, to);
}

// GoogleTest builds a new fixture for each test, so zoom, scroll position and zoom mode start from
// the view's defaults. The tests rely on this: several read 100 % or scroll position 0 without
// setting it.
class ZoomViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // At 100 % a sheet of 1000 x 1500 exceeds this window both ways, so both bars are present
        // and there is room to scroll. Tests that need a centred sheet or no bars change the zoom
        // or the sheet first.
        m_view.resize(400, 300);
        m_view.show();
        m_view.SetSheetSize(1000, 1500);
    }

    // The thickness comes from the running style instead of a constant, so the expected ranges
    // hold whatever style the tests run under.
    int BarWidth() { return m_view.verticalScrollBar()->sizeHint().width(); }
    int BarHeight() { return m_view.horizontalScrollBar()->sizeHint().height(); }

    void Wheel(int delta, Qt::KeyboardModifiers modifiers)
    {
        // The delta goes into the angle argument, where 120 is one notch, and the pixel delta
        // stays empty. The event is sent to the viewport, the widget under the pointer in a scroll
        // area.
        const QPointF at(50, 50);
        QWheelEvent event(at, m_view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_view.viewport(), &event);
    }

    // setValue clamps to the bar's current range, which follows the zoom and the sheet. Set those
    // first, or the position reached may be smaller than the one asked for.
    void Scroll(int x, int y)
    {
        m_view.horizontalScrollBar()->setValue(x);
        m_view.verticalScrollBar()->setValue(y);
    }

    CZoomView m_view;
};

// One expectation: at `zoom` percent and scrolled to `scroll` device pixels, the point `client` of
// the window shows `logical` on the sheet.
struct MappingCase {
    int zoom;
    QPoint scroll;
    QPoint client;
    Point logical;
};

// The rule is (client + scroll) * 100 / zoom. At 200 % scrolled to (100, 50), client (10, 20)
// gives 110 / 2 = 55 and 70 / 2 = 35; at 1000 %, 7007 / 10 = 700.7 becomes 701.
TEST_F(ZoomViewTest, ClientPointsMapToLogicalPointsByZoomAndScroll)
{
    // Sheet 1000 x 1500 in a 400 x 300 window.
    const MappingCase cases[] = {
        {100, {0, 0}, {10, 20}, {10, 20}},
        {100, {250, 400}, {10, 20}, {260, 420}},
        {200, {100, 50}, {10, 20}, {55, 35}},
        {50, {30, 40}, {10, 20}, {80, 120}},
        {1000, {5000, 7000}, {3, 7}, {500, 701}},
        {300, {0, 0}, {10, 11}, {3, 4}}, // rounded to the nearest unit
    };
    for (const MappingCase& c : cases) {
        m_view.SetZoomPercent(c.zoom);
        Scroll(c.scroll.x(), c.scroll.y());
        // Stops the test if the bars clamped the requested position, since the mapping
        // expectations below would then be computed from the wrong scroll.
        ASSERT_EQ(m_view.GetScrollPosition(), c.scroll) << "zoom " << c.zoom;
        Point point = c.client;
        m_view.ClientToLogical(point);
        EXPECT_EQ(point, c.logical) << "zoom " << c.zoom << " client " << c.client.x() << "," << c.client.y();
        // And back: the logical point's client position is the client point, within rounding.
        Rect rect(point.x(), point.y(), 10, 10);
        m_view.LogicalToClient(rect);
        // One logical unit covers zoom / 100 pixels, so rounding to a whole unit may move the
        // point that far on the way back. At 300 %, client 10 becomes logical 3 and returns as 9.
        EXPECT_LE(std::abs(rect.x - c.client.x()), c.zoom / 100 + 1);
        EXPECT_EQ(rect.width, 10 * c.zoom / 100);
    }
}

TEST_F(ZoomViewTest, SheetSmallerThanWindowIsCentredWithoutBars)
{
    m_view.SetZoomPercent(10); // zoomed sheet 100 x 150 in 400 x 300
    EXPECT_EQ(m_view.GetZoomedSheetSize(), QSize(100, 150));
    EXPECT_EQ(m_view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(m_view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Half of the spare room on each side: (400 - 100) / 2 = 150 and (300 - 150) / 2 = 75.
    EXPECT_EQ(m_view.GetViewportOrigin(), QPoint(150, 75));
    Point topLeft(0, 0);
    m_view.ClientToLogical(topLeft);
    // Points beside the sheet are not clamped to it. Client 0 lies 150 pixels left of the sheet,
    // and at 10 % each pixel is 10 units, hence -1500.
    EXPECT_EQ(topLeft, Point(-1500, -750));
    Point sheetCorner(150, 75);
    m_view.ClientToLogical(sheetCorner);
    EXPECT_EQ(sheetCorner, Point(0, 0));
}

TEST_F(ZoomViewTest, ScrollBarsFollowTheZoomedSheetAndEachOther)
{
    // Both needed at 100 %: ranges run to zoomed size minus client length.
    EXPECT_EQ(m_view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(m_view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // Each bar takes its thickness from the other direction's client length, so the horizontal
    // range depends on the width of the vertical bar and the other way round.
    EXPECT_EQ(m_view.horizontalScrollBar()->maximum(), 1000 - (400 - BarWidth()));
    EXPECT_EQ(m_view.verticalScrollBar()->maximum(), 1500 - (300 - BarHeight()));
    EXPECT_EQ(m_view.verticalScrollBar()->pageStep(), 300 - BarHeight());

    // A sheet slightly narrower than the window still needs a horizontal bar once the vertical
    // one takes its room.
    m_view.SetSheetSize(400 - BarWidth() / 2, 1500);
    // The sheet is half a bar narrower than the window, so it fits in 400 but not in 400 minus the
    // vertical bar. Deciding each bar on its own would miss the horizontal one.
    EXPECT_EQ(m_view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(m_view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // A window too small to hold the bars shows none.
    m_view.resize(5, 5);
    EXPECT_EQ(m_view.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(m_view.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST_F(ZoomViewTest, LinePageAndWheelStepsUseTheAmountsOfTheSheetSize)
{
    // A page is a tenth of the sheet, 1000 / 10 and 1500 / 10, and a line is a tenth of a page.
    EXPECT_EQ(m_view.GetPageAmount(), QSize(100, 150));
    EXPECT_EQ(m_view.GetLineAmount(), QSize(10, 15));
    QScrollBar* bar = m_view.verticalScrollBar();
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar->value(), 150);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(bar->value(), 135);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    // 135 less a page of 150 would be -15; the bar stops at its minimum.
    EXPECT_EQ(bar->value(), 0);

    // A notch towards the user scrolls down by lines, capped at one page; away scrolls back.
    const int lines = COXZoomView::WheelScrollLines();
    Wheel(-120, Qt::NoModifier);
    // With three lines per notch this is 45. From ten lines upwards the page of 150 is the limit.
    EXPECT_EQ(bar->value(), std::min(lines * 15, 150));
    Wheel(120, Qt::NoModifier);
    EXPECT_EQ(bar->value(), 0);
    // Shift with the wheel is not ours.
    Wheel(-120, Qt::ShiftModifier);
    EXPECT_EQ(bar->value(), 0);

    // The amounts stay those of the zoom at which the sheet size was set.
    m_view.SetZoomPercent(200);
    // The zoomed sheet is now 2000 x 3000, yet the steps do not grow with it.
    EXPECT_EQ(m_view.GetPageAmount(), QSize(100, 150));
}

TEST_F(ZoomViewTest, SetZoomClampsAndKeepsTheTopLeftPoint)
{
    Scroll(200, 300);
    // The return value is the zoom before the call, not the one just set. The clamping is
    // therefore checked through GetZoomPercent.
    EXPECT_EQ(m_view.SetZoomPercent(200), 100);
    // The logical point (200, 300) was at the top left, and at 200 % it lies 400 and 600 pixels
    // into the sheet.
    EXPECT_EQ(m_view.GetScrollPosition(), QPoint(400, 600));
    EXPECT_EQ(m_view.SetZoomPercent(5000), 200);
    EXPECT_EQ(m_view.GetZoomPercent(), 1000);
    EXPECT_EQ(m_view.SetZoomPercent(1000), 1000); // unchanged: the current zoom comes back
    m_view.SetZoomPercent(-7);
    EXPECT_EQ(m_view.GetZoomPercent(), 10);
}

TEST_F(ZoomViewTest, CtrlWheelZoomsByTenPerLineAndStopsAtTheBounds)
{
    const int step = 10 * COXZoomView::WheelScrollLines();
    Wheel(120, Qt::ControlModifier);
    // The step is added, not multiplied: three lines per notch lead from 100 to 130. That is why
    // one notch back returns to exactly 100.
    EXPECT_EQ(m_view.GetZoomPercent(), 100 + step);
    Wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(m_view.GetZoomPercent(), 100);

    m_view.SetZoomPercent(1000);
    Wheel(120, Qt::ControlModifier);
    EXPECT_EQ(m_view.GetZoomPercent(), 1000);
    m_view.SetZoomPercent(10);
    Wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(m_view.GetZoomPercent(), 10);

    // Ctrl with Shift neither zooms nor scrolls.
    m_view.SetZoomPercent(100);
    Wheel(120, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_view.GetZoomPercent(), 100);
}

TEST_F(ZoomViewTest, ZoomModeCommandsToggleAndCheck)
{
    m_view.OnCommand(CZoomView::ID_VIEW_ZOOMIN);
    EXPECT_EQ(m_view.GetZoomMode(), CZoomView::ZoomModeIn);
    EXPECT_TRUE(m_view.GetCommandState(CZoomView::ID_VIEW_ZOOMIN).checked);
    m_view.OnCommand(CZoomView::ID_VIEW_ZOOMIN);
    // The same command a second time switches the mode off. Tests that reuse a view must therefore
    // know whether the mode is already on.
    EXPECT_EQ(m_view.GetZoomMode(), CZoomView::ZoomModeNone);

    m_view.OnCommand(CZoomView::ID_VIEW_ZOOMIN);
    m_view.OnCommand(CZoomView::ID_VIEW_ZOOMOUT);
    // The modes exclude each other: asking for the other one replaces the current one directly,
    // without passing through none.
    EXPECT_EQ(m_view.GetZoomMode(), CZoomView::ZoomModeOut);
    EXPECT_FALSE(m_view.GetCommandState(CZoomView::ID_VIEW_ZOOMIN).checked);
    EXPECT_TRUE(m_view.GetCommandState(CZoomView::ID_VIEW_ZOOMOUT).checked);

    // "Zoom off" is disabled at exactly 100 % and ends the zoom mode.
    EXPECT_FALSE(m_view.GetCommandState(CZoomView::ID_VIEW_ZOOMOFF).enabled);
    m_view.SetZoomPercent(150);
    EXPECT_TRUE(m_view.GetCommandState(CZoomView::ID_VIEW_ZOOMOFF).enabled);
    m_view.OnCommand(CZoomView::ID_VIEW_ZOOMOFF);
    EXPECT_EQ(m_view.GetZoomPercent(), 100);
    EXPECT_EQ(m_view.GetZoomMode(), CZoomView::ZoomModeNone);
    // An unknown id is reported as not handled.
    EXPECT_FALSE(m_view.OnCommand(12345));
}

TEST_F(ZoomViewTest, FitToWindowUsesTheFullClientSize)
{
    // Zoom-out mode is switched on first so that the check below shows that fitting ends it.
    m_view.OnCommand(CZoomView::ID_VIEW_ZOOMOUT);
    m_view.OnCommand(CZoomView::ID_VIEW_ZOOMTOFIT);
    // 100 * 400 / 1000 = 40, 100 * 300 / 1500 = 20: the smaller fits.
    EXPECT_EQ(m_view.GetZoomPercent(), 20);
    EXPECT_EQ(m_view.GetZoomMode(), CZoomView::ZoomModeNone);
    // At 20 % the sheet is 200 x 300: its height fills the window exactly, without bars, and the
    // spare 200 pixels of width are split evenly.
    EXPECT_EQ(m_view.GetViewportOrigin(), QPoint(100, 0));

    m_view.SetSheetSize(10, 10);
    m_view.ZoomToFit();
    // The ratio would be 100 * 300 / 10 = 3000, which is cut to the largest zoom.
    EXPECT_EQ(m_view.GetZoomPercent(), 1000);
}

TEST_F(ZoomViewTest, ZoomOutClickHalvesTheZoomDownToTen)
{
    m_view.show();
    m_view.OnCommand(CZoomView::ID_VIEW_ZOOMOUT);
    // Halving 15 or 11 gives less than 10, so the lower bound takes over, and at 10 a click
    // changes nothing.
    const struct { int before; int after; } cases[] = {{100, 50}, {15, 10}, {11, 10}, {10, 10}};
    for (const auto& c : cases) {
        m_view.SetZoomPercent(c.before);
        Click(m_view.viewport(), QPoint(20, 20));
        EXPECT_EQ(m_view.GetZoomPercent(), c.after) << "from " << c.before;
    }
    // The mode survives its clicks, which is why the loop can go on clicking without giving the
    // command again.
    EXPECT_EQ(m_view.GetZoomMode(), CZoomView::ZoomModeOut);
}

TEST_F(ZoomViewTest, ZoomInBandFillsTheWindowWithTheBand)
{
    m_view.show();
    m_view.OnCommand(CZoomView::ID_VIEW_ZOOMIN);
    QWidget* viewport = m_view.viewport();
    const QSize full = m_view.GetFullClientSize();
    Drag(viewport, QPoint(100, 50), QPoint(150, 80));
    // The band is 50 x 30 pixels. In a full area of 400 x 300 the ratios are 800 and 1000, and the
    // smaller keeps the whole band visible.
    EXPECT_EQ(m_view.GetZoomPercent(), std::min(100 * full.width() / 50, 100 * full.height() / 30));
    Point topLeft(0, 0);
    m_view.ClientToLogical(topLeft);
    // At 100 % and unscrolled, client and logical points coincide, so the band's corner (100, 50)
    // is also the sheet point that must end up at the top left.
    EXPECT_EQ(topLeft, Point(100, 50));
    EXPECT_EQ(m_view.GetZoomMode(), CZoomView::ZoomModeIn);
}

TEST_F(ZoomViewTest, ZoomInBandOutsideTheSheetChangesNothing)
{
    m_view.show();
    m_view.SetZoomPercent(10); // the sheet is centred at (150, 75), 100 x 150
    m_view.OnCommand(CZoomView::ID_VIEW_ZOOMIN);
    QWidget* viewport = m_view.viewport();
    // The band ends at (60, 60), left of and above the sheet's corner at (150, 75), so it covers
    // none of the sheet.
    Drag(viewport, QPoint(10, 10), QPoint(60, 60));
    EXPECT_EQ(m_view.GetZoomPercent(), 10);
    // This point is on the sheet, so it is the empty size alone that must be refused; there is no
    // ratio to compute from a width and height of zero.
    m_view.ZoomToDeviceRect(QRect(200, 100, 0, 0));
    EXPECT_EQ(m_view.GetZoomPercent(), 10);
}

TEST_F(ZoomViewTest, ZoomInBandEndsWhenItsReleaseIsLost)
{
    // A release that went elsewhere: the next move without the button, or the next press, ends
    // the band where the pointer is, and the band leaves the screen.
    const QSize full = m_view.GetFullClientSize();
    const int expected = std::min(100 * full.width() / 50, 100 * full.height() / 30);
    for (const bool byPress : {false, true}) {
        SCOPED_TRACE(byPress ? "press" : "move");
        // The first pass leaves the view zoomed in. The ratio is relative to 100 %, so the second
        // pass has to start from there again.
        m_view.SetZoomPercent(100);
        m_view.OnCommand(CZoomView::ID_VIEW_ZOOMIN);
        QWidget* viewport = m_view.viewport();
        SendMouse(viewport, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(100, 50));
        Move(viewport, QPoint(130, 70), Qt::LeftButton);
        QRubberBand* band = viewport->findChild<QRubberBand*>();
        // The band is dereferenced below, so a missing one must end the test here.
        ASSERT_NE(band, nullptr);
        EXPECT_TRUE(band->isVisible());
        // The band lies under the pointer, and without this attribute it could take the mouse
        // events meant for the viewport.
        EXPECT_TRUE(band->testAttribute(Qt::WA_TransparentForMouseEvents));
        if (byPress)
            SendMouse(viewport, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(150, 80));
        else
            Move(viewport, QPoint(150, 80), Qt::NoButton);
        EXPECT_FALSE(band->isVisible());
        EXPECT_EQ(m_view.GetZoomPercent(), expected);
        // The command toggles, so leaving the mode on would make the next pass switch it off
        // before its drag.
        m_view.OnCommand(CZoomView::ID_VIEW_ZOOMIN); // off again
    }
}

TEST_F(ZoomViewTest, EscDropsTheZoomInBand)
{
    m_view.OnCommand(CZoomView::ID_VIEW_ZOOMIN);
    QWidget* viewport = m_view.viewport();
    SendMouse(viewport, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(100, 50));
    Move(viewport, QPoint(150, 80), Qt::LeftButton);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Keys go to the view itself, while the mouse events of the drag go to its viewport.
    QApplication::sendEvent(&m_view, &escape);
    // The release still arrives after Esc and must find no band to act on; otherwise it would zoom
    // to the 50 x 30 rectangle.
    SendMouse(viewport, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(150, 80));
    EXPECT_EQ(m_view.GetZoomPercent(), 100);
    EXPECT_FALSE(viewport->findChild<QRubberBand*>()->isVisible());
}

TEST_F(ZoomViewTest, ZoomStepsGoFromStopToStopWithinTheBounds)
{
    // From a zoom between two stops a step goes to the neighbouring stop, not by a fixed amount:
    // 33 leads to 50 or 25. At 10 and 1000 the outward step stays where it is.
    const struct { int from; int in; int out; } cases[] = {
        {100, 125, 75}, {10, 15, 10}, {12, 15, 10}, {1000, 1000, 800}, {790, 800, 600}, {33, 50, 25},
    };
    for (const auto& c : cases) {
        m_view.SetZoomPercent(c.from);
        m_view.OnCommand(CZoomView::ID_VIEW_ZOOM_STEP_IN);
        EXPECT_EQ(m_view.GetZoomPercent(), c.in) << "in from " << c.from;
        m_view.SetZoomPercent(c.from);
        m_view.OnCommand(CZoomView::ID_VIEW_ZOOM_STEP_OUT);
        EXPECT_EQ(m_view.GetZoomPercent(), c.out) << "out from " << c.from;
    }
    // A step keeps the point in the middle of the window where it is.
    m_view.SetZoomPercent(100);
    Scroll(200, 300);
    // The middle is computed once. All zooms visited below are above 100 %, so both bars stay and
    // the client size does not change.
    const QPoint middle(m_view.GetClientSize().width() / 2, m_view.GetClientSize().height() / 2);
    const Point fixed = m_view.DeviceToLogical(middle);
    for (int id : {CZoomView::ID_VIEW_ZOOM_STEP_IN, CZoomView::ID_VIEW_ZOOM_STEP_IN, CZoomView::ID_VIEW_ZOOM_STEP_OUT}) {
        m_view.OnCommand(id);
        const Point shown = m_view.DeviceToLogical(middle);
        // Scroll positions are whole pixels, so the point may shift slightly with each step; two
        // units allow for that.
        EXPECT_NEAR(shown.x(), fixed.x(), 2) << m_view.GetZoomPercent();
        EXPECT_NEAR(shown.y(), fixed.y(), 2) << m_view.GetZoomPercent();
    }

    m_view.SetZoomPercent(10);
    EXPECT_FALSE(m_view.GetCommandState(CZoomView::ID_VIEW_ZOOM_STEP_OUT).enabled);
    EXPECT_TRUE(m_view.GetCommandState(CZoomView::ID_VIEW_ZOOM_STEP_IN).enabled);
    m_view.SetZoomPercent(1000);
    EXPECT_FALSE(m_view.GetCommandState(CZoomView::ID_VIEW_ZOOM_STEP_IN).enabled);
}

// A view whose content is a given rectangle, in a main window that shows its messages.
class ContentView : public CZoomView {
public:
    // Set this before asking the view to fit; it is what ContentBounds hands to the base class.
    Rect m_content;

protected:
    Rect ContentBounds() const override { return m_content; }
};

TEST(ZoomViewContent, FitToNetFitsOrSaysItCannotAtTheSmallestZoom)
{
    QMainWindow window;
    auto* view = new ContentView;
    // The main window takes ownership of the view and deletes it, so the test must not.
    window.setCentralWidget(view);
    window.resize(500, 400);
    window.show();
    // A sheet this large leaves room on all sides of both contents, so the scroll range does not
    // prevent centring them.
    view->SetSheetSize(200000, 200000);
    const QSize full = view->GetFullClientSize();

    view->m_content = Rect(1000, 2000, 400, 300);
    EXPECT_TRUE(view->OnZoomToContent());
    // 440 and 340 are the content's 400 and 300 plus a margin of 40 in each direction.
    const int fit = std::min(100 * full.width() / 440, 100 * full.height() / 340);
    EXPECT_NEAR(view->GetZoomPercent(), fit, 1);
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty());
    // Maps the middle of the client area anew at each call, as zoom and scroll position differ
    // between the two fits.
    const auto middleShown = [view] {
        Point middle(view->GetClientSize().width() / 2, view->GetClientSize().height() / 2);
        view->ClientToLogical(middle);
        return middle;
    };
    // The content's centre is 1000 + 400 / 2 = 1200 across and 2000 + 300 / 2 = 2150 down.
    EXPECT_NEAR(middleShown().x(), 1200, 3);
    EXPECT_NEAR(middleShown().y(), 2150, 3);

    // Twenty times the window: even 10 % leaves it larger, so the view shows its middle.
    view->m_content = Rect(5000, 5000, 20 * full.width() * 10, 20 * full.height() * 10);
    EXPECT_FALSE(view->OnZoomToContent());
    EXPECT_EQ(view->GetZoomPercent(), CZoomView::MinZoom);
    EXPECT_TRUE(window.statusBar()->currentMessage().contains(QStringLiteral("10 %")))
        << window.statusBar()->currentMessage().toStdString();
    const Rect& c = view->m_content;
    // At 10 % one pixel is 10 units, so a tolerance of 20 is only two pixels.
    EXPECT_NEAR(middleShown().x(), c.x + c.width / 2, 20);
    EXPECT_NEAR(middleShown().y(), c.y + c.height / 2, 20);
}

TEST_F(ZoomViewTest, ZoomChangesKeepTheTopLeftPointOfHugeSheets)
{
    // Logical coordinates of 5e7 times a zoom of 200 or more do not fit an int.
    m_view.SetSheetSize(100000000, 100000000);
    Scroll(50000000, 25000000);
    struct Step { int zoom; QPoint scroll; };
    // The steps build on each other: each starts from the position the previous one left, so a
    // rounding loss or an overflow in one would show in those after it.
    const Step steps[] = {
        {200, {100000000, 50000000}},
        {1000, {500000000, 250000000}},
        {10, {5000000, 2500000}},
        {100, {50000000, 25000000}},
    };
    for (const Step& step : steps) {
        m_view.SetZoomPercent(step.zoom);
        EXPECT_EQ(m_view.GetScrollPosition(), step.scroll) << "zoom " << step.zoom;
        Point topLeft(0, 0);
        m_view.ClientToLogical(topLeft);
        EXPECT_EQ(topLeft, Point(50000000, 25000000)) << "zoom " << step.zoom;
        Rect rect(50000000, 25000000, 100, 100);
        m_view.LogicalToClient(rect);
        // The rectangle starts at the top left point, so it maps to the client origin, and 100
        // units are as many pixels as the zoom percentage.
        EXPECT_EQ(rect, Rect(0, 0, step.zoom, step.zoom)) << "zoom " << step.zoom;
    }
}

TEST_F(ZoomViewTest, HugeAndNegativeSheetSizesNeverOverflow)
{
    // The largest extents, negative ones, an empty sheet, and one that is extreme in a single
    // direction.
    const QSize sheets[] = {{INT_MAX, INT_MAX}, {INT_MIN, -5}, {0, 0}, {INT_MAX, 1}};
    const int zooms[] = {10, 100, 1000};
    for (const QSize& sheet : sheets) {
        // ZoomToFit at the end of the inner loop changes the zoom, so each sheet size is set from
        // 100 % again.
        m_view.SetZoomPercent(100);
        m_view.SetSheetSize(sheet.width(), sheet.height());
        for (int zoom : zooms) {
            m_view.SetZoomPercent(zoom);
            const QSize zoomed = m_view.GetZoomedSheetSize();
            EXPECT_GE(zoomed.width(), 0);
            // The zoomed extent is capped, since INT_MAX at 1000 % would be ten times what an int
            // holds.
            EXPECT_LE(zoomed.width(), COXZoomView::MaxZoomedExtent);
            EXPECT_GE(m_view.horizontalScrollBar()->maximum(), 0);
            // The bars clamp this to their maximum, which puts the view at the far end of the
            // sheet.
            Scroll(INT_MAX, INT_MAX);
            Point far(399, 299);
            m_view.ClientToLogical(far);
            // A sum or product that wrapped round would turn up here as a negative coordinate.
            EXPECT_GE(far.x(), 0) << sheet.width() << " at " << zoom;
            // The right and bottom edges are exactly INT_MAX, so the rectangle itself is valid and
            // only scaling it can exceed the range.
            Rect rect(INT_MAX - 10, INT_MAX - 10, 10, 10);
            m_view.LogicalToClient(rect);
            EXPECT_GE(rect.width, 0);
            m_view.ZoomToFit();
            // This includes the empty sheet, which offers no extent to divide by and must still
            // end at a permitted zoom.
            EXPECT_GE(m_view.GetZoomPercent(), COXZoomView::MinZoom);
        }
    }
}

TEST(ZoomViewPrint, SheetIsFittedWholeOnThePage)
{
    // A page wider in proportion than 2:3 gets the full height and a narrower width.
    EXPECT_EQ(COXZoomView::PrintViewportExtent(QSize(1000, 1500), QSize(1000, 1000)), QSize(666, 1000));
    // A narrow page gets the full width.
    EXPECT_EQ(COXZoomView::PrintViewportExtent(QSize(1000, 500), QSize(1000, 1000)), QSize(1000, 500));
    // With equal proportions both directions are filled.
    EXPECT_EQ(COXZoomView::PrintViewportExtent(QSize(1000, 1500), QSize(200, 300)), QSize(200, 300));
    const QTransform map = COXZoomView::PrintTransform(QSize(1000, 1500), QRect(0, 0, 1000, 1000));
    // The sheet's bottom edge at 1500 must land on the page's bottom edge at 1000. Height is the
    // direction that fills this page.
    EXPECT_NEAR(map.map(QPointF(1000, 1500)).y(), 1000.0, 0.01);
}

} // namespace
