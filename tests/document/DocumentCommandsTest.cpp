// The document's own commands and their update rules, snapping to the grid, and the settings
// pushed to the ribbon.
#include "DocumentTestSupport.h"

namespace {

// Fixture with a fresh document and one recording view, so a test can check both the resulting
// settings and the update hints a command sends.
class DocumentCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ValueCommandsWithoutAValueChangeNothing expects an empty hint list without clearing it
        // first, so neither of these two calls may leave a hint in the view.
        doc.OnNewDocument();
        doc.AddView(&view);
    }
    CTessellorDoc doc;
    SpyView view;
};

// Reduces a list to its identifiers in order, so one comparison checks which values were shown and
// in what sequence.
std::vector<int> Ids(const PropertyList& values)
{
    std::vector<int> ids;
    for (const CKPropertyValue& v : values)
        ids.push_back(v.m_id);
    return ids;
}

} // namespace

TEST_F(DocumentCommands, SnapToGrid)
{
    // Halves move away from zero: 15 gives 20 and -15 gives -20. With spacing 7, 10 is 3 past 7
    // and 4 short of 14, yet 14 is expected, which fits a remainder compared with 7 / 2 = 3 in
    // whole numbers. In the last case the next grid lines, 2147483650 and -2147483650, lie outside
    // int, so the point stays.
    const struct {
        int spacing;
        Point in, out;
    } cases[] = {
        {10, Point(14, 15), Point(10, 20)},
        {10, Point(-15, -14), Point(-20, -10)},
        {10, Point(0, 5), Point(0, 10)},
        {7, Point(10, 0), Point(14, 0)},
        {0, Point(13, -7), Point(13, -7)},  // spacing from a damaged file: left alone
        {-5, Point(13, -7), Point(13, -7)},
        {10, Point(2147483647, -2147483647 - 1), Point(2147483647, -2147483647 - 1)}, // no overflow
    };
    for (const auto& c : cases) {
        // SetSettings does not apply the 5 to 50 limits of command 483, which is how 0 and -5
        // reach SnapToGrid here.
        CKDocumentSettings settings = doc.Settings();
        settings.gridSpacing = c.spacing;
        doc.SetSettings(settings);
        Point p = c.in;
        doc.SnapToGrid(p);
        EXPECT_EQ(p, c.out) << c.spacing << " " << c.in.x() << "," << c.in.y();
    }
    // The same point that moved to (10, 20) above must stay put once aligning is off, even with a
    // valid spacing.
    CKDocumentSettings settings = doc.Settings();
    settings.gridSpacing = 10;
    settings.alignToGrid = false;
    doc.SetSettings(settings);
    Point p(14, 15);
    doc.SnapToGrid(p);
    EXPECT_EQ(p, Point(14, 15));
}

TEST_F(DocumentCommands, TogglesAndTheirUpdateRules)
{
    // Aligning expects no hint at all; the other two expect exactly one hint 0.
    const struct {
        int id;
        bool CKDocumentSettings::*field;
        std::vector<int> hints;
    } cases[] = {
        {CTessellorDoc::ID_VIEW_GRID, &CKDocumentSettings::showGrid, {0}},
        {CTessellorDoc::ID_ALIGN_GRID, &CKDocumentSettings::alignToGrid, {}},
        {CTessellorDoc::ID_VIEW_LABELS, &CKDocumentSettings::showLabels, {0}},
    };
    for (const auto& c : cases) {
        view.m_hints.clear();
        // Each flag starts out on, so a single command must turn it off. The cases share one
        // document but each touches its own field.
        EXPECT_TRUE(doc.GetCommandState(c.id).checked);
        EXPECT_TRUE(doc.OnCommand(c.id));
        EXPECT_FALSE(doc.Settings().*c.field) << c.id;
        EXPECT_FALSE(doc.GetCommandState(c.id).checked);
        EXPECT_TRUE(doc.GetCommandState(c.id).enabled);
        EXPECT_EQ(view.m_hints, c.hints) << c.id;
    }
    // Each toggle is a step of the history, and the settings are stored with the net.
    EXPECT_TRUE(doc.IsModified());
    // An identifier the document does not handle must return false, so the caller can tell it was
    // not taken.
    EXPECT_FALSE(doc.OnCommand(57600));
}

TEST_F(DocumentCommands, ValueCommandsWithoutAValueChangeNothing)
{
    // Holds only while no FakeRibbonValues is alive; with a ribbon installed the commands could
    // read a value from it.
    ASSERT_EQ(CKRibbonValues::Instance(), nullptr);
    // The result tells that the command was recognised, not that something changed.
    for (int id : {483, 484, 485, 486, 800})
        EXPECT_TRUE(doc.OnCommand(id));
    EXPECT_EQ(doc.Settings().gridSpacing, 10);
    EXPECT_EQ(doc.Settings().sheetHeight, 1500);
    EXPECT_EQ(doc.Settings().paperColor, 0xFFFFFFFFu);
    EXPECT_TRUE(view.m_hints.empty());
}

TEST_F(DocumentCommands, SizesAreClampedAndShownAgain)
{
    FakeRibbonValues ribbon;
    // Spacing is held to 5..50 and sheet sizes to 500..5000, so 200 becomes 500 and 9000 becomes
    // 5000. The text "abc" follows a case that left 50, so the expected 5 shows that the old value
    // is not kept. Sheet sizes send hint 3, spacing sends hint 0.
    const struct {
        int id;
        CKPropertyValue typed;
        int CKDocumentSettings::*field;
        int expected;
        int hint;
    } cases[] = {
        {483, [] { CKPropertyValue v(483); v.SetText("3"); return v; }(), &CKDocumentSettings::gridSpacing, 5, 0},
        {483, [] { CKPropertyValue v(483); v.SetInt(100); return v; }(), &CKDocumentSettings::gridSpacing, 50, 0},
        {483, [] { CKPropertyValue v(483); v.SetText("abc"); return v; }(), &CKDocumentSettings::gridSpacing, 5, 0},
        {484, [] { CKPropertyValue v(484); v.SetInt(200); return v; }(), &CKDocumentSettings::sheetHeight, 500, 3},
        {485, [] { CKPropertyValue v(485); v.SetInt(4000); return v; }(), &CKDocumentSettings::sheetWidth, 4000, 3},
        {485, [] { CKPropertyValue v(485); v.SetInt(9000); return v; }(), &CKDocumentSettings::sheetWidth, 5000, 3},
    };
    for (const auto& c : cases) {
        ribbon.m_shown.clear();
        view.m_hints.clear();
        EXPECT_TRUE(doc.OnCommand(c.id, c.typed));
        EXPECT_EQ(doc.Settings().*c.field, c.expected) << c.id;
        // These two size checks stop the test before an empty list is indexed.
        ASSERT_EQ(ribbon.m_shown.size(), 1u);
        ASSERT_EQ(ribbon.m_shown[0].size(), 1u);
        EXPECT_EQ(ribbon.m_shown[0][0].m_id, c.id);
        // The ribbon must receive the corrected number, not the one typed.
        EXPECT_EQ(ribbon.m_shown[0][0].AsInt(), c.expected);
        EXPECT_EQ(view.m_hints, std::vector<int>{c.hint});
    }
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(DocumentCommands, PaperColourAndSpeed)
{
    FakeRibbonValues ribbon;
    doc.OnCommand(486, ColorValue(486, 0xFF102030u));
    doc.OnCommand(800, IntValue(800, 250));
    EXPECT_EQ(doc.Settings().paperColor, 0xFF102030u);
    EXPECT_EQ(int(doc.Simulation().Period()), 250);

    // A command that came without a value keeps the colour.
    doc.OnCommand(486);
    // Unlike in ValueCommandsWithoutAValueChangeNothing, a ribbon exists here, and the colour must
    // still survive.
    EXPECT_EQ(doc.Settings().paperColor, 0xFF102030u);
}

TEST_F(DocumentCommands, SimulationCommandsAreRouted)
{
    // While the simulation is off, its limits can be edited and the step commands cannot run.
    EXPECT_TRUE(doc.GetCommandState(808).enabled);
    EXPECT_FALSE(doc.GetCommandState(805).enabled);
    // True means only that the document took the identifier; the simulation must not be running
    // after the pair.
    EXPECT_TRUE(doc.OnCommand(801));
    EXPECT_TRUE(doc.OnCommand(805));
    EXPECT_FALSE(doc.Simulation().IsRunning());
}

TEST_F(DocumentCommands, PushSettingsShowsEveryDocumentSetting)
{
    // Width and height differ, so exchanging 485 and 484 would be noticed.
    CKDocumentSettings settings = doc.Settings();
    settings.gridSpacing = 20;
    settings.sheetWidth = 1100;
    settings.sheetHeight = 1200;
    settings.paperColor = 0xFF00FF00u;
    doc.SetSettings(settings);
    doc.Simulation().SetPeriod(700);
    doc.PushSettings(); // without a main window: nothing, and no failure

    FakeRibbonValues ribbon;
    doc.PushSettings();
    ASSERT_EQ(ribbon.m_shown.size(), 1u);
    const PropertyList& shown = ribbon.m_shown[0];
    // The indexes below rely on this order, in which width (485) comes before height (484).
    EXPECT_EQ(Ids(shown), (std::vector<int>{808, 809, 483, 485, 484, 486, 800}));
    EXPECT_EQ(shown[2].AsInt(), 20);
    EXPECT_EQ(shown[3].AsInt(), 1100);
    EXPECT_EQ(shown[4].AsInt(), 1200);
    EXPECT_EQ(shown[5].m_color, 0xFF00FF00u);
    EXPECT_EQ(shown[6].AsInt(), 700);

    ribbon.m_shown.clear();
    doc.DeleteContents();
    // DeleteContents pushes the settings itself, once; entry 2 is the spacing, back from 20 to 10.
    ASSERT_EQ(ribbon.m_shown.size(), 1u);
    EXPECT_EQ(ribbon.m_shown[0][2].AsInt(), 10);
}
