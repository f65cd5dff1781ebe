// The ribbon as a user meets it: a net drawn and given its values through the ribbon's own
// controls only, the value exchange with its galleries, lists and colours, the update rules on a
// mixed selection, the contextual categories following the selection, the live preview that
// restores the objects, narrow windows and key tips.
#include "WindowTestSupport.h"

#include "app/AppIds.h"
#include "app/ribbon/CKKeyTips.h"
#include "app/ribbon/CKRibbonCategory.h"
#include "app/ribbon/CKRibbonColorButton.h"
#include "app/ribbon/CKRibbonGallery.h"
#include "app/ribbon/CKRibbonPanel.h"
#include "app/ribbon/CKRibbonTabBar.h"
#include "app/ribbon/CKSpinEdit.h"
#include "app/ribbon/CRibbonListButton.h"
#include "model/CKRect.h"
#include "model/CKText.h"
#include "model/ModelIds.h"
#include "simulation/CKSimulation.h"
#include "view/CSelectTool.h"
#include "view/CTessellorView.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSlider>
#include <QUndoStack>

namespace {

using namespace ViewIds;

// A property of an object as the objects report it.
CKPropertyValue PropertyOf(CKDrawObject* object, int id)
{
    PropertyList values{CKPropertyValue(id)};
    object->GetProperties(values);
    return values.front();
}

class RibbonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_app.InitInstance({}));
        m_frame = m_app.Frame();
        m_frame->resize(1400, 800);
        m_frame->show();
        // The walk moves the keyboard between the ribbon and the view: the window must be active.
        m_frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
        m_doc = m_frame->GetActiveDocument();
        m_view = m_frame->GetActiveView();
    }

    CKRibbonBar* Ribbon() const { return m_frame->GetRibbonBar(); }

    // Presses the left button at a point of the sheet, moves over the middle to the end point and
    // releases there.
    void Drag(QPoint from, QPoint to)
    {
        QWidget* viewport = m_view->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, from);
        QTest::mouseMove(viewport, (from + to) / 2);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
        m_frame->UpdateCommandStates();
    }
    void Click(QPoint at) { Drag(at, at); }

    void ChooseTool(int id)
    {
        ShowCategoryOf(*m_frame, id);
        RibbonButton(*m_frame, id)->click();
    }

    CKDrawObject* Newest() const { return m_doc->GetObjectList().back(); }

    SettingsSandbox m_settings;
    TestApp m_app;
    TestFrame* m_frame = nullptr;
    CTessellorDoc* m_doc = nullptr;
    CTessellorView* m_view = nullptr;
};

CKDrawObject* FindNamed(CTessellorDoc* doc, const QString& name)
{
    for (CKDrawObject* object : doc->GetObjectList())
        if (PropertyOf(object, ID_PROP_NAME).m_text == name && object->IsKindOf(RUNTIME_CLASS(CKNetMember)))
            return object;
    return nullptr;
}

TEST_F(RibbonTest, ANetDrawnAndSetUpThroughTheRibbonAlone)
{
    // A place, given 3 tokens, capacity 5 and a name.
    ChooseTool(ID_TOOL_POSITION);
    Click(QPoint(100, 100));
    ASSERT_TRUE(Ribbon()->IsContextCategoryVisible(ID_CONTEXT_NET_OBJECT_TOOLS));
    ChooseTool(ID_TOOL_SELECT);
    Click(QPoint(100, 100));
    ASSERT_EQ(m_view->GetSelectTool()->GetSelection().size(), 1u);
    CKDrawObject* place = m_view->GetSelectTool()->GetSelection().front();
    TypeIntoRibbon(*m_frame, ID_PROP_INITIAL_TOKENS, QStringLiteral("3"));
    // The capacity is taken when the keyboard leaves the field, without Enter.
    ShowCategoryOf(*m_frame, ID_PROP_CAPACITY);
    QWidget* capacity = RibbonElement<CKRibbonEdit>(*m_frame, ID_PROP_CAPACITY)->GetField();
    capacity->setFocus();
    RibbonElement<CKRibbonEdit>(*m_frame, ID_PROP_CAPACITY)->GetLineEdit()->selectAll();
    QTest::keyClicks(capacity, QStringLiteral("5"));
    m_view->setFocus();
    TypeIntoRibbon(*m_frame, ID_PROP_NAME, QStringLiteral("Buffer"));
    EXPECT_EQ(PropertyOf(place, ID_PROP_INITIAL_TOKENS).AsInt(), 3);
    EXPECT_EQ(PropertyOf(place, ID_PROP_CAPACITY).AsInt(), 5);
    EXPECT_EQ(PropertyOf(place, ID_PROP_NAME).AsText(), "Buffer");

    // A transition, and an inhibitor arc of weight 2 from the place to it.
    ChooseTool(ID_TOOL_TRANSITION);
    Click(QPoint(300, 100));
    ChooseTool(ID_TOOL_ARC);
    Drag(QPoint(100, 100), QPoint(300, 100));
    CKDrawObject* arc = nullptr;
    for (CKDrawObject* object : m_doc->GetObjectList())
        if (object->IsKindOf(RUNTIME_CLASS(CKConnector)))
            arc = object;
    ASSERT_NE(arc, nullptr);
    ChooseTool(ID_TOOL_SELECT);
    m_view->GetSelectTool()->Select(arc);
    ShowCategoryOf(*m_frame, ID_PROP_ARC_KIND);
    auto* kind = RibbonElement<QComboBox>(*m_frame, ID_PROP_ARC_KIND);
    kind->setCurrentIndex(kind->findText(QStringLiteral("inhibitor")));
    Q_EMIT kind->activated(kind->currentIndex());
    TypeIntoRibbon(*m_frame, ID_PROP_ARC_WEIGHT, QStringLiteral("2"));
    EXPECT_EQ(PropertyOf(arc, ID_PROP_ARC_KIND).AsInt(), 1);
    EXPECT_EQ(PropertyOf(arc, ID_PROP_ARC_WEIGHT).AsInt(), 2);

    // Files keep no arc name, so the name field is not offered for an arc; with a place in the
    // selection it names the place alone.
    m_frame->UpdateCommandStates();
    auto* nameField = RibbonElement<CKRibbonEdit>(*m_frame, ID_PROP_NAME);
    EXPECT_FALSE(nameField->isEnabled());
    EXPECT_TRUE(RibbonElement<CKRibbonEdit>(*m_frame, ID_PROP_ARC_WEIGHT)->isEnabled());
    m_view->GetSelectTool()->SelectList({place, arc});
    m_frame->UpdateCommandStates();
    ASSERT_TRUE(nameField->isEnabled());
    EXPECT_EQ(nameField->GetLineEdit()->text(), "Buffer");
    TypeIntoRibbon(*m_frame, ID_PROP_NAME, QStringLiteral("Store"));
    EXPECT_EQ(PropertyOf(place, ID_PROP_NAME).AsText(), "Store");
    EXPECT_EQ(static_cast<CKConnector*>(arc)->m_name, "A1");

    // A rectangle whose fill style is previewed on two gallery items, then chosen.
    ChooseTool(ID_TOOL_RECTANGLE);
    Drag(QPoint(150, 200), QPoint(300, 300));
    auto* rect = dynamic_cast<CKRect*>(Newest());
    ASSERT_NE(rect, nullptr);
    ASSERT_TRUE(Ribbon()->IsContextCategoryVisible(ID_CONTEXT_SHAPE_TOOLS));
    ChooseTool(ID_TOOL_SELECT);
    Click(QPoint(220, 250));
    ASSERT_EQ(m_view->GetSelectTool()->GetSelection().size(), 1u);
    const int before = rect->m_fillStyle;
    ShowCategoryOf(*m_frame, ID_PROP_FILL_STYLE);
    auto* gallery = RibbonElement<CKRibbonGallery>(*m_frame, ID_PROP_FILL_STYLE);
    gallery->GetMenu()->popup(gallery->mapToGlobal(QPoint(0, gallery->height())));
    QListWidget* list = gallery->GetList();
    Q_EMIT list->itemEntered(list->item(10));
    EXPECT_EQ(rect->m_fillStyle, 8);
    Q_EMIT list->itemEntered(list->item(57));
    EXPECT_EQ(rect->m_fillStyle, 202);
    gallery->GetMenu()->close();
    EXPECT_EQ(rect->m_fillStyle, before);
    gallery->GetMenu()->popup(gallery->mapToGlobal(QPoint(0, gallery->height())));
    Q_EMIT list->itemEntered(list->item(12));
    Q_EMIT list->itemClicked(list->item(12));
    EXPECT_EQ(rect->m_fillStyle, 10);

    // The token game, switched on and stepped from the Home category.
    m_view->GetSelectTool()->ClearSelection(true);
    ShowCategoryOf(*m_frame, CKSimulation::ID_SIM_ONOFF);
    RibbonButton(*m_frame, CKSimulation::ID_SIM_ONOFF)->click();
    EXPECT_TRUE(m_doc->Simulation().IsRunning());
    ASSERT_TRUE(RibbonButton(*m_frame, CKSimulation::ID_SIM_STEP)->isEnabled());
    RibbonButton(*m_frame, CKSimulation::ID_SIM_STEP)->click();
    ASSERT_TRUE(ProcessUntil([&] { return m_frame->GetStatusPane()->text().contains(QLatin1String("S:1")); }));
    RibbonButton(*m_frame, CKSimulation::ID_SIM_ONOFF)->click();

    // Everything set is in the saved file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("walk.tlr"));
    ASSERT_TRUE(m_frame->Documents().SaveDocument(m_doc, path));
    CTessellorDoc loaded;
    ASSERT_TRUE(loaded.OnOpenDocument(path));
    CKDrawObject* savedPlace = FindNamed(&loaded, QStringLiteral("Store"));
    ASSERT_NE(savedPlace, nullptr);
    EXPECT_EQ(PropertyOf(savedPlace, ID_PROP_INITIAL_TOKENS).AsInt(), 3);
    EXPECT_EQ(PropertyOf(savedPlace, ID_PROP_CAPACITY).AsInt(), 5);
    bool arcFound = false, rectFound = false;
    for (CKDrawObject* object : loaded.GetObjectList()) {
        if (object->IsKindOf(RUNTIME_CLASS(CKConnector))) {
            arcFound = true;
            EXPECT_EQ(PropertyOf(object, ID_PROP_ARC_KIND).AsInt(), 1);
            EXPECT_EQ(PropertyOf(object, ID_PROP_ARC_WEIGHT).AsInt(), 2);
        } else if (auto* shape = dynamic_cast<CKRect*>(object)) {
            rectFound = true;
            EXPECT_EQ(shape->m_fillStyle, 10);
        }
    }
    EXPECT_TRUE(arcFound);
    EXPECT_TRUE(rectFound);
}

// The edits and lists carry their spin ranges, first texts, items and key tips.
TEST_F(RibbonTest, EditsAndListsAreBuiltAsDescribed)
{
    const struct { int id; int minimum; int maximum; const char* initial; const char* keyTip; } edits[] = {
        {ID_GRID_SPACING, 10, 50, "10", ""},     {ID_PROP_X, 0, 32000, "0", ""},
        {ID_PROP_CY, 1, 32000, "0", ""},         {ID_PROP_INITIAL_TOKENS, 0, 50, "0", "t"},
        {ID_PROP_CAPACITY, 1, 50, "0", "c"},     {ID_PROP_TIMING_SECOND, 1, 1000, "1", "t"},
        {ID_PROP_ARC_WEIGHT, 1, 1000, "1", "cw"}, {CKSimulation::ID_SIM_STEPLIMIT, 0, 0, "1000", "t"},
    };
    for (const auto& row : edits) {
        auto* edit = RibbonElement<CKRibbonEdit>(*m_frame, row.id);
        ASSERT_NE(edit, nullptr) << row.id;
        EXPECT_EQ(edit->GetText(), row.initial) << row.id;
        if (row.minimum == row.maximum) {
            EXPECT_EQ(edit->GetSpinEdit(), nullptr) << row.id;
        } else {
            ASSERT_NE(edit->GetSpinEdit(), nullptr) << row.id;
            EXPECT_EQ(edit->GetSpinEdit()->GetMinimum(), row.minimum) << row.id;
            EXPECT_EQ(edit->GetSpinEdit()->GetMaximum(), row.maximum) << row.id;
        }
        for (const CKRibbonBar::Element& element : Ribbon()->GetElements()) {
            if (element.widget == edit) {
                EXPECT_EQ(element.keyTip, row.keyTip) << row.id;
            }
        }
    }
    // Spin buttons keep to the range; typed text does not have to.
    CKSpinEdit* capacity = RibbonElement<CKRibbonEdit>(*m_frame, ID_PROP_CAPACITY)->GetSpinEdit();
    capacity->SetText(QStringLiteral("50"));
    capacity->stepBy(1);
    EXPECT_EQ(capacity->GetText(), "50");
    capacity->SetText(QStringLiteral("0"));
    capacity->stepBy(-1);
    EXPECT_EQ(capacity->GetText(), "1");

    const auto items = [this](int id) {
        QStringList texts;
        auto* combo = RibbonElement<QComboBox>(*m_frame, id);
        for (int i = 0; i < combo->count(); ++i)
            texts << QStringLiteral("%1=%2").arg(combo->itemText(i)).arg(combo->itemData(i).toInt());
        return texts.join(QLatin1Char(' '));
    };
    EXPECT_EQ(items(ID_PROP_SIZE), "extra small=15 small=20 normal=25 large=35 extra large=50");
    EXPECT_EQ(items(ID_PROP_TIMING_KIND), "immediate=0 delay=1 exponential=2 equal distr.=3");
    EXPECT_EQ(items(ID_PROP_ARC_KIND), "normal=0 inhibitor=1 test=2");
    EXPECT_EQ(items(ID_PROP_FONT_SIZE), "8=0 9=0 10=0 11=0 14=0 16=0 18=0 20=0 22=0 24=0 26=0 28=0 36=0 48=0 72=0");
    EXPECT_EQ(RibbonElement<QComboBox>(*m_frame, ID_PROP_SIZE)->currentText(), "normal");
    EXPECT_EQ(RibbonElement<QComboBox>(*m_frame, ID_PROP_FONT_SIZE)->currentText(), "8");
    EXPECT_EQ(RibbonElement<QSlider>(*m_frame, CKSimulation::ID_SIM_SPEED)->minimum(), 10);
    EXPECT_EQ(RibbonElement<QSlider>(*m_frame, CKSimulation::ID_SIM_SPEED)->maximum(), 3000);
    EXPECT_EQ(RibbonElement<CKRibbonGallery>(*m_frame, ID_PROP_FILL_STYLE)->GetCount(), 61);
    auto* styles = RibbonElement<CRibbonListButton>(*m_frame, ID_PROP_DASH_STYLE);
    EXPECT_EQ(styles->GetLabels(), QStringList({"solid", "dash", "dot", "dash dot", "dash dot dot"}));
    EXPECT_EQ(styles->GetMenu()->actions().back()->text(), "&No Line");
}

// A value set on the ribbon is one step: the undo buttons name it, Ctrl+Z takes it back and the
// quick access toolbar's Redo does it again; the modified mark follows.
TEST_F(RibbonTest, RibbonChangesAreUndoneAndRedone)
{
    SmallNet net(*m_doc);
    m_doc->GetUndoStack()->clear();
    m_doc->SetModifiedFlag(false);
    CKDrawObject* p1 = net.m_objects[2];
    m_view->GetSelectTool()->Select(p1);
    const int capacity = PropertyOf(p1, ID_PROP_CAPACITY).AsInt();
    TypeIntoRibbon(*m_frame, ID_PROP_CAPACITY, QStringLiteral("7"));
    ASSERT_EQ(PropertyOf(p1, ID_PROP_CAPACITY).AsInt(), 7);
    m_frame->UpdateCommandStates();
    CKRibbonButton* undo = qobject_cast<CKRibbonButton*>(Ribbon()->GetElementsByID(ID_EDIT_UNDO).front());
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->toolTip(), m_doc->UndoText());
    EXPECT_NE(undo->toolTip(), "Undo");

    m_frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_frame));
    m_view->setFocus();
    QTest::keyClick(m_view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(PropertyOf(p1, ID_PROP_CAPACITY).AsInt(), capacity);
    EXPECT_FALSE(m_doc->IsModified());
    qobject_cast<CKRibbonButton*>(m_frame->GetRibbonBar()->findChild<QWidget*>(QStringLiteral("qat%1").arg(ID_EDIT_REDO)))->click();
    EXPECT_EQ(PropertyOf(p1, ID_PROP_CAPACITY).AsInt(), 7);
    EXPECT_TRUE(m_doc->IsModified());
}

// Values shown and read back through the controls, with the numbering of the galleries.
TEST_F(RibbonTest, ValuesMoveBetweenRecordsAndControls)
{
    CKRibbonBar* ribbon = Ribbon();
    const auto roundTrip = [ribbon](int id, int shown) {
        CKPropertyValue value(id);
        value.SetIntUnchecked(shown);
        ribbon->SetRibbonValues({value});
        CKPropertyValue read(id);
        EXPECT_TRUE(ribbon->GetRibbonValue(read)) << id;
        return read.AsInt();
    };
    const struct { int id; int value; int item; } galleries[] = {
        {ID_PROP_LINE_WIDTH, 3, 2}, {ID_PROP_FILL_STYLE, -2, 0}, {ID_PROP_FILL_STYLE, 0, 2},
        {ID_PROP_FILL_STYLE, 52, 54}, {ID_PROP_FILL_STYLE, 200, 55}, {ID_PROP_FILL_STYLE, 205, 60}, {ID_PROP_DASH_STYLE, 4, 4},
    };
    for (const auto& row : galleries) {
        EXPECT_EQ(roundTrip(row.id, row.value), row.value) << row.id;
        EXPECT_EQ(RibbonElement<CKRibbonGallery>(*m_frame, row.id)->GetSelectedItem(), row.item) << row.value;
    }
    EXPECT_EQ(RibbonElement<CKRibbonGallery>(*m_frame, ID_PROP_LINE_WIDTH)->GetItemText(2), "3 pt");

    // Colours: ARGB in the records, the palette's name on the button.
    auto* fore = RibbonElement<CKRibbonColorButton>(*m_frame, ID_PROP_FILL_COLOR);
    CKPropertyValue never(ID_PROP_BACK_COLOR);
    ASSERT_TRUE(ribbon->GetRibbonValue(never));
    EXPECT_EQ(never.m_type, CKPropertyValue::Color);
    EXPECT_EQ(never.m_color, 0xFF000000u);
    CKPropertyValue blue(ID_PROP_FILL_COLOR);
    blue.SetColor(0xFF4F81BDu);
    ribbon->SetRibbonValues({blue});
    EXPECT_EQ(fore->accessibleDescription(), "Blue, Accent 1");
    CKPropertyValue readBlue(ID_PROP_FILL_COLOR);
    ASSERT_TRUE(ribbon->GetRibbonValue(readBlue));
    EXPECT_EQ(readBlue.m_color, 0xFF4F81BDu);
    EXPECT_EQ(fore->GetList(1)->item(49)->toolTip(), "Orange, Accent 6, Darker 50%");

    // Lists: data when it is not 0, else the item's text.
    auto* size = RibbonElement<QComboBox>(*m_frame, ID_PROP_SIZE);
    size->setCurrentIndex(size->findText(QStringLiteral("large")));
    CKPropertyValue large(ID_PROP_SIZE);
    ASSERT_TRUE(ribbon->GetRibbonValue(large));
    EXPECT_EQ(large.m_type, CKPropertyValue::Int);
    EXPECT_EQ(large.AsInt(), 35);
    CKPropertyValue timing(ID_PROP_TIMING_KIND);
    ASSERT_TRUE(ribbon->GetRibbonValue(timing));
    EXPECT_EQ(timing.m_type, CKPropertyValue::Text);
    EXPECT_EQ(timing.AsText(), "immediate");
    EXPECT_EQ(timing.AsInt(), 0);
    size->setCurrentIndex(-1);
    CKPropertyValue untouched(ID_PROP_SIZE);
    untouched.SetIntUnchecked(7);
    EXPECT_FALSE(ribbon->GetRibbonValue(untouched));
    EXPECT_EQ(untouched.AsInt(), 7);
    // An int shown in a list picks the item with that data; the font sizes have no 12.
    CKPropertyValue normal(ID_PROP_SIZE);
    normal.SetIntUnchecked(25);
    ribbon->SetRibbonValues({normal});
    EXPECT_EQ(size->currentText(), "normal");
    auto* fontSize = RibbonElement<QComboBox>(*m_frame, ID_PROP_FONT_SIZE);
    EXPECT_EQ(fontSize->findText(QStringLiteral("12")), -1);
    EXPECT_EQ(fontSize->itemText(4), "14");

    // No control, no change.
    CKPropertyValue nowhere(4242);
    EXPECT_FALSE(ribbon->GetRibbonValue(nowhere));
    ribbon->SetRibbonValues({nowhere});
}

// The contextual categories follow the selection, and a mixed selection shows mixed controls.
TEST_F(RibbonTest, CategoriesAndUpdateRulesFollowTheSelection)
{
    SmallNet net(*m_doc);
    auto* shape = new CKRect(Point(300, 300), CKRect::Rectangle);
    shape->SetPlacement(Rect{300, 300, 80, 40});
    m_doc->AddObjects(DrawObjectList{shape});
    CKRibbonBar* ribbon = Ribbon();
    CSelectTool* select = m_view->GetSelectTool();
    EXPECT_FALSE(ribbon->IsContextCategoryVisible(ID_CONTEXT_SHAPE_TOOLS));
    EXPECT_FALSE(ribbon->IsContextCategoryVisible(ID_CONTEXT_NET_OBJECT_TOOLS));

    select->Select(shape);
    EXPECT_TRUE(ribbon->IsContextCategoryVisible(ID_CONTEXT_SHAPE_TOOLS));
    EXPECT_FALSE(ribbon->IsContextCategoryVisible(ID_CONTEXT_NET_OBJECT_TOOLS));

    // P1 is of normal size and shows its labels, P2 is large and shows only its property label:
    // the shared controls show no one value.
    CKDrawObject* p1 = net.m_objects[2];
    CKDrawObject* p2 = net.m_objects[8];
    PropertyList first{CKPropertyValue(ID_PROP_SIZE), CKPropertyValue(ID_PROP_NAME_LABEL),
                       CKPropertyValue(ID_PROP_VALUE_LABEL)};
    first[0].SetIntUnchecked(25);
    first[1].SetBool(true);
    first[2].SetBool(true);
    p1->SetProperties(first);
    PropertyList second = first;
    second[0].SetIntUnchecked(35);
    second[1].SetBool(false);
    p2->SetProperties(second);
    select->SelectList(DrawObjectList{p1, p2});
    EXPECT_FALSE(ribbon->IsContextCategoryVisible(ID_CONTEXT_SHAPE_TOOLS));
    EXPECT_TRUE(ribbon->IsContextCategoryVisible(ID_CONTEXT_NET_OBJECT_TOOLS));
    ShowCategoryOf(*m_frame, ID_PROP_INITIAL_TOKENS);
    EXPECT_EQ(RibbonElement<QComboBox>(*m_frame, ID_PROP_SIZE)->currentIndex(), -1);
    EXPECT_EQ(RibbonElement<QCheckBox>(*m_frame, ID_PROP_NAME_LABEL)->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(RibbonElement<QCheckBox>(*m_frame, ID_PROP_VALUE_LABEL)->checkState(), Qt::Checked);
    // Passing through a field without typing changes nothing.
    const int tokens = PropertyOf(p2, ID_PROP_INITIAL_TOKENS).AsInt();
    RibbonElement<CKRibbonEdit>(*m_frame, ID_PROP_INITIAL_TOKENS)->SetTextQuietly(QStringLiteral("9"));
    QWidget* field = RibbonElement<CKRibbonEdit>(*m_frame, ID_PROP_INITIAL_TOKENS)->GetField();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    m_view->setFocus();
    EXPECT_EQ(PropertyOf(p2, ID_PROP_INITIAL_TOKENS).AsInt(), tokens);

    select->SelectList(DrawObjectList{p1, shape});
    EXPECT_TRUE(ribbon->IsContextCategoryVisible(ID_CONTEXT_SHAPE_TOOLS));
    EXPECT_TRUE(ribbon->IsContextCategoryVisible(ID_CONTEXT_NET_OBJECT_TOOLS));
    select->ClearSelection(true);
    EXPECT_FALSE(ribbon->IsContextCategoryVisible(ID_CONTEXT_SHAPE_TOOLS));
    EXPECT_FALSE(ribbon->IsContextCategoryVisible(ID_CONTEXT_NET_OBJECT_TOOLS));
}

// Resting on palette colours previews them; leaving the palette puts the objects back exactly.
TEST_F(RibbonTest, PalettePreviewRestoresTheObjects)
{
    auto* a = new CKRect(Point(100, 100), CKRect::Rectangle);
    a->SetPlacement(Rect{100, 100, 80, 40});
    auto* b = new CKRect(Point(300, 100), CKRect::Ellipse);
    b->SetPlacement(Rect{300, 100, 80, 40});
    m_doc->AddObjects(DrawObjectList{a, b});
    PropertyList own{CKPropertyValue(ID_PROP_FILL_COLOR)};
    own.front().SetColor(0x80112233u);
    b->SetProperties(own);
    const uint32_t aBefore = PropertyOf(a, ID_PROP_FILL_COLOR).m_color;
    m_doc->SetModifiedFlag(false);
    m_view->GetSelectTool()->SelectList(DrawObjectList{a, b});
    ShowCategoryOf(*m_frame, ID_PROP_FILL_COLOR);

    auto* fore = RibbonElement<CKRibbonColorButton>(*m_frame, ID_PROP_FILL_COLOR);
    fore->GetPaletteMenu()->popup(fore->mapToGlobal(QPoint(0, fore->height())));
    QListWidget* standard = fore->GetList(2);
    Q_EMIT standard->itemEntered(standard->item(3)); // "Yellow"
    EXPECT_EQ(PropertyOf(a, ID_PROP_FILL_COLOR).m_color, 0xFFFFFF31u);
    EXPECT_EQ(PropertyOf(b, ID_PROP_FILL_COLOR).m_color, 0xFFFFFF31u);
    fore->GetPaletteMenu()->close();
    EXPECT_EQ(PropertyOf(a, ID_PROP_FILL_COLOR).m_color, aBefore);
    EXPECT_EQ(PropertyOf(b, ID_PROP_FILL_COLOR).m_color, 0x80112233u);
    EXPECT_FALSE(m_doc->IsModified());
}

// The font sizes of the open list are previewed on a text; closing the list puts it back, and a
// size typed that the list does not have (12) is taken.
TEST_F(RibbonTest, FontSizePreviewAndTypedSize)
{
    auto* text = new CKText(Point(100, 100));
    text->SetPlacement(Rect{100, 100, 120, 40});
    m_doc->AddObjects(DrawObjectList{text});
    m_view->GetSelectTool()->Select(text);
    const int before = PropertyOf(text, ID_PROP_FONT_SIZE).AsInt();
    ShowCategoryOf(*m_frame, ID_PROP_FONT_SIZE);
    auto* sizes = RibbonElement<QComboBox>(*m_frame, ID_PROP_FONT_SIZE);
    sizes->showPopup();
    Q_EMIT sizes->highlighted(sizes->findText(QStringLiteral("36")));
    EXPECT_EQ(PropertyOf(text, ID_PROP_FONT_SIZE).AsInt(), 36);
    sizes->hidePopup();
    EXPECT_EQ(PropertyOf(text, ID_PROP_FONT_SIZE).AsInt(), before);

    sizes->lineEdit()->selectAll();
    QTest::keyClicks(sizes->lineEdit(), QStringLiteral("12"));
    QTest::keyClick(sizes->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(PropertyOf(text, ID_PROP_FONT_SIZE).AsInt(), 12);
}

// A narrow window collapses the widest panels first; widening brings them back.
TEST_F(RibbonTest, NarrowWindowsCollapseTheWidestPanelsFirst)
{
    CKRibbonCategory* home = Ribbon()->GetCategories().front();
    std::vector<CKRibbonPanel*> panels = home->GetPanels();
    CKRibbonPanel* widest = *std::max_element(panels.begin(), panels.end(), [](auto* x, auto* y) {
        return x->ExpandedWidth() < y->ExpandedWidth();
    });
    int total = 0;
    for (CKRibbonPanel* panel : panels)
        total += panel->ExpandedWidth();
    home->FitPanels(total - 10);
    EXPECT_TRUE(widest->IsCollapsed());
    EXPECT_EQ(std::count_if(panels.begin(), panels.end(), [](auto* p) { return p->IsCollapsed(); }), 1);
    home->FitPanels(200);
    EXPECT_GE(std::count_if(panels.begin(), panels.end(), [](auto* p) { return p->IsCollapsed(); }), 3);
    // A collapsed panel still works: its drop-down shows the controls.
    widest->ShowPopup();
    EXPECT_TRUE(widest->GetCollapsedButton()->isVisible());
    widest->ClosePopup();
    home->FitPanels(4000);
    EXPECT_EQ(std::count_if(panels.begin(), panels.end(), [](auto* p) { return p->IsCollapsed(); }), 0);
}

// Alt shows the key tips; letters choose a category, then a control.
TEST_F(RibbonTest, KeyTipsReachCategoriesAndControls)
{
    CKKeyTips* tips = Ribbon()->GetKeyTips();
    QWidget* focus = m_view;
    focus->setFocus();
    QTest::keyPress(focus, Qt::Key_Alt);
    QTest::keyRelease(focus, Qt::Key_Alt);
    ASSERT_TRUE(tips->IsActive());
    QStringList keys;
    for (const CKKeyTips::Tip& tip : tips->GetTips())
        keys << tip.keys;
    EXPECT_TRUE(keys.contains("f"));
    EXPECT_TRUE(keys.contains("h"));
    EXPECT_TRUE(keys.contains("a"));
    EXPECT_TRUE(keys.contains("1"));
    QTest::keyClick(focus, Qt::Key_W);
    EXPECT_EQ(Ribbon()->GetActiveCategory()->GetName(), "View");
    // "n" opens a new window on the document.
    const size_t windows = m_frame->GetChildFrames().size();
    QTest::keyClick(focus, Qt::Key_N);
    EXPECT_FALSE(tips->IsActive());
    EXPECT_EQ(m_frame->GetChildFrames().size(), windows + 1);

    // Tips that clash are numbered so that none begins another.
    std::vector<CKKeyTips::Tip> clash(4);
    clash[0].keys = "t";
    clash[1].keys = "t";
    clash[2].keys = "c";
    clash[3].keys = "cm";
    CKKeyTips::MakeDistinct(clash);
    EXPECT_EQ(clash[0].keys, "t1");
    EXPECT_EQ(clash[1].keys, "t2");
    EXPECT_EQ(clash[2].keys, "c1");
    EXPECT_EQ(clash[3].keys, "cm");
}

} // namespace

namespace {

class ChosenColorButton : public CKRibbonColorButton {
public:
    using CKRibbonColorButton::CKRibbonColorButton;
    QColor m_answer;

protected:
    QColor AskColor(const QColor&) override { return m_answer; }
};

// The colour dialog's colour is taken even when the palette does not have it; cancelling keeps
// the button as it was and sends nothing.
TEST(RibbonColorButton, OtherColorsComeFromTheDialog)
{
    ChosenColorButton button(ID_PROP_FILL_COLOR, QStringLiteral("Fore"), QIcon());
    int sent = 0;
    QObject::connect(&button, &CKRibbonColorButton::commandRequested, [&sent](int id) { sent += id == ID_PROP_FILL_COLOR; });
    EXPECT_FALSE(button.GetColor().isValid());
    button.m_answer = QColor(1, 2, 3, 128);
    button.ChooseOtherColor();
    EXPECT_EQ(button.GetColor(), QColor(1, 2, 3, 128));
    EXPECT_EQ(sent, 1);
    for (int group = 0; group < 3; ++group)
        EXPECT_TRUE(button.GetList(group)->selectedItems().isEmpty());
    button.m_answer = QColor();
    button.ChooseOtherColor();
    EXPECT_EQ(button.GetColor(), QColor(1, 2, 3, 128));
    EXPECT_EQ(sent, 1);
}

// Every control can be found and used by screen readers and desktop test tools: it has a name and
// the role of what it is, and the keyboard reaches it.
TEST_F(RibbonTest, EveryControlHasANameARoleAndAKey)
{
    for (const CKRibbonBar::Element& element : Ribbon()->GetElements()) {
        QWidget* widget = element.widget;
        QAccessible::Role expected = QAccessible::Button;
        if (auto* edit = qobject_cast<CKRibbonEdit*>(widget)) {
            widget = edit->GetField();
            expected = edit->GetSpinEdit() ? QAccessible::SpinBox : QAccessible::EditableText;
        } else if (qobject_cast<QComboBox*>(widget)) {
            expected = QAccessible::ComboBox;
        } else if (qobject_cast<QCheckBox*>(widget)) {
            expected = QAccessible::CheckBox;
        } else if (qobject_cast<QSlider*>(widget)) {
            expected = QAccessible::Slider;
        } else if (auto* menuButton = qobject_cast<QToolButton*>(widget); menuButton && menuButton->menu()) {
            expected = QAccessible::ButtonMenu;
        } else if (auto* toggle = qobject_cast<QToolButton*>(widget); toggle && toggle->isCheckable()) {
            expected = QAccessible::CheckBox; // tools and toggles say whether they are on
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr) << element.id;
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << element.id;
        EXPECT_EQ(accessible->role(), expected) << element.id;
        EXPECT_TRUE(widget->focusPolicy() & Qt::TabFocus) << element.id;
    }
    // The categories are page tabs; the palettes and galleries are lists of named items.
    Ribbon()->ShowContextCategory(ViewIds::ID_CONTEXT_SHAPE_TOOLS);
    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(Ribbon()->GetTabBar());
    EXPECT_EQ(tabs->role(), QAccessible::PageTabList);
    EXPECT_EQ(tabs->child(0)->role(), QAccessible::PageTab);
    EXPECT_EQ(tabs->child(3)->text(QAccessible::Name), "Format (Shape tools)");
    QListWidget* palette = RibbonElement<CKRibbonColorButton>(*m_frame, ID_PROP_LINE_COLOR)->GetList(0);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(palette);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_GT(list->childCount(), 0);
    EXPECT_EQ(list->child(0)->role(), QAccessible::ListItem);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), "White, Background 1");
    QListWidget* weights = RibbonElement<CKRibbonGallery>(*m_frame, ID_PROP_LINE_WIDTH)->GetList();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(weights)->child(6)->text(QAccessible::Name), "7 pt");
}

} // namespace

namespace {

// A double click on a tab minimises the ribbon; a tab clicked then shows its page for one command.
TEST_F(RibbonTest, MinimisedRibbonShowsAPageForOneCommand)
{
    CKRibbonTabBar* tabs = Ribbon()->GetTabBar();
    QWidget* pages = Ribbon()->findChild<QWidget*>(QStringLiteral("ribbonPages"));
    ASSERT_NE(pages, nullptr);
    QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_TRUE(Ribbon()->IsMinimized());
    EXPECT_FALSE(pages->isVisible());
    QCoreApplication::processEvents();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_TRUE(pages->isVisible());
    const size_t windows = m_frame->GetChildFrames().size();
    ShowCategoryOf(*m_frame, AppId::ID_WINDOW_NEW);
    RibbonButton(*m_frame, AppId::ID_WINDOW_NEW)->click();
    EXPECT_EQ(m_frame->GetChildFrames().size(), windows + 1);
    EXPECT_FALSE(pages->isVisible());
    QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_FALSE(Ribbon()->IsMinimized());
    EXPECT_TRUE(pages->isVisible());
}

} // namespace

namespace {

// Buttons and galleries put on the quick access toolbar work like their originals, show the same
// pictures and labels, follow the values shown, and stay there in the next session.
TEST(RibbonQuickAccess, CopiesWorkFollowValuesAndAreKept)
{
    SettingsSandbox settings;
    {
        TestApp app;
        ASSERT_TRUE(app.InitInstance({}));
        TestFrame& frame = *app.Frame();
        CKRibbonBar* ribbon = frame.GetRibbonBar();
        const QList<int> defaults = ribbon->GetQuickAccessIds();
        EXPECT_EQ(defaults, QList<int>({AppId::ID_FILE_NEW, AppId::ID_FILE_OPEN, AppId::ID_FILE_SAVE, ID_EDIT_UNDO, ID_EDIT_REDO,
                                        AppId::ID_FILE_PRINT_DIRECT}));
        ASSERT_TRUE(ribbon->AddToQuickAccess(ID_PROP_LINE_WIDTH));
        ASSERT_TRUE(ribbon->AddToQuickAccess(ID_TOOL_POSITION));
        EXPECT_FALSE(ribbon->AddToQuickAccess(ID_TOOL_POSITION));
        const std::vector<QWidget*> weights = ribbon->GetElementsByID(ID_PROP_LINE_WIDTH);
        ASSERT_EQ(weights.size(), 2u);
        auto* copy = qobject_cast<CKRibbonGallery*>(weights[1]);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetCount(), 7);
        EXPECT_EQ(copy->GetItemText(6), "7 pt");
        CKPropertyValue four(ID_PROP_LINE_WIDTH);
        four.SetIntUnchecked(4);
        ribbon->SetRibbonValues({four});
        EXPECT_EQ(copy->GetSelectedItem(), 3);

        // The copy of a tool button chooses the tool.
        qobject_cast<CKRibbonButton*>(ribbon->GetElementsByID(ID_TOOL_POSITION).back())->click();
        EXPECT_EQ(frame.GetActiveView()->GetCurrentTool(), ID_TOOL_POSITION);
        ribbon->RemoveFromQuickAccess(ribbon->GetElementsByID(AppId::ID_FILE_OPEN).front());
        ASSERT_TRUE(frame.close());
    }
    TestApp app;
    ASSERT_TRUE(app.InitInstance({}));
    EXPECT_EQ(app.Frame()->GetRibbonBar()->GetQuickAccessIds(),
              QList<int>({AppId::ID_FILE_NEW, AppId::ID_FILE_SAVE, ID_EDIT_UNDO, ID_EDIT_REDO, AppId::ID_FILE_PRINT_DIRECT,
                          ID_PROP_LINE_WIDTH, ID_TOOL_POSITION}));
}

} // namespace
