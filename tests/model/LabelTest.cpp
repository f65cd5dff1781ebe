// Labels: owners and slots, measuring (the same with and without a main window), visibility,
// drawing and storage in both layouts.
#include "model/CKLabel.h"
#include "model/CKPosition.h"
#include "model/DrawResources.h"
#include "model/ModelClasses.h"
#include "model/SelectionStyle.h"
#include "platform/CArchive.h"
#include "support/ArchiveBytes.h"
#include "platform/MainWindowState.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <memory>
#include <unordered_map>

namespace {

constexpr QRgb kBackground = 0xFFFFFFFF;

// Labels are given a plain pointer to the place returned here, so each test declares the owner
// before its labels and the labels are destroyed first.
std::unique_ptr<CKPosition> MakeOwner(int id, const QString& name)
{
    auto place = std::make_unique<CKPosition>();
    place->m_id = id;
    place->m_name = name;
    place->m_center = Point(60, 60);
    return place;
}

bool PaintsAnything(const std::function<void(QPainter&)>& paint)
{
    QImage image(120, 120, QImage::Format_ARGB32);
    image.fill(kBackground);
    {
        // The inner scope ends the painter before the pixels are read, so the scan sees the
        // finished picture.
        QPainter g(&image);
        paint(g);
    }
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kBackground)
                return true;
    return false;
}

// Turns the main window on for one test and off again afterwards.
class MainWindowOn {
public:
    MainWindowOn() { MainWindowState::SetExists(true); }
    // Sets false rather than the earlier state, so the class only suits tests that begin without a
    // main window.
    ~MainWindowOn() { MainWindowState::SetExists(false); }
};

} // namespace

TEST(LabelOwnerTest, AttachingAndDetachingKeepSlotsInStep)
{
    auto owner = MakeOwner(5, "P1");
    CKLabel name(owner.get(), 0, true);
    CKLabel property(owner.get(), 1, false);
    EXPECT_EQ(owner->m_labels[0], &name);
    EXPECT_EQ(owner->m_labels[1], &property);
    EXPECT_EQ(name.m_ownerId, 5);
    EXPECT_EQ(name.m_rect, Rect(0, 0, 10, 10));

    // The label took over 5 when it was attached. Changing the identifier now shows that detaching
    // reads it from the owner once more: m_ownerId ends as 6, not 5.
    owner->m_id = 6;
    name.SetOwner(nullptr);
    EXPECT_EQ(name.m_owner, nullptr);
    EXPECT_EQ(owner->m_labels[0], nullptr);
    EXPECT_EQ(owner->m_labels[1], &property);
    EXPECT_EQ(name.m_ownerId, 6) << "detaching keeps the identifier of the owner just left";

    // Indexes other than 0 and 1 never touch the slots.
    CKLabel stray(owner.get(), 2, true);
    EXPECT_EQ(stray.m_owner, owner.get());
    EXPECT_EQ(owner->m_labels[0], nullptr);
    stray.SetOwner(nullptr);
    EXPECT_EQ(owner->m_labels[1], &property);
}

TEST(LabelMeasureTest, SameSizeWithOrWithoutMainWindowAndZeroWithoutText)
{
    // The command-line tool has no main window; its labels must be as large as the window's.
    ASSERT_FALSE(MainWindowState::Exists());
    auto owner = MakeOwner(1, "Buffer");
    CKLabel name(owner.get(), 0, true);
    // A corner away from the origin shows that measuring replaces the size and leaves x and y
    // alone.
    name.m_rect = Rect(7, 8, 10, 10);
    name.UpdateSize();
    const Rect headless = name.m_rect;
    EXPECT_EQ(headless.x, 7);
    EXPECT_EQ(headless.y, 8);
    EXPECT_GT(headless.width, 10);
    EXPECT_GT(headless.height, 0);
    {
        MainWindowOn window;
        name.UpdateSize();
        EXPECT_EQ(name.m_rect, headless);
    }

    auto unnamed = MakeOwner(2, "");
    CKLabel empty(unnamed.get(), 0, true);
    // This label starts as 10 x 10, so the zero size is the result of measuring an empty name.
    empty.UpdateSize();
    EXPECT_EQ(empty.m_rect, Rect(0, 0, 0, 0)) << "empty text";
    CKLabel orphan;
    orphan.UpdateSize();
    EXPECT_EQ(orphan.m_rect, Rect(0, 0, 0, 0)) << "no owner";
}

TEST(LabelMeasureTest, MeasuresTheOwnersText)
{
    auto owner = MakeOwner(1, "P1");
    CKLabel name(owner.get(), 0, true);
    CKLabel property(owner.get(), 1, true);
    owner->m_name = "A much longer name";
    owner->UpdateLabelSizes();
    property.UpdateSize();
    const Rect longName = name.m_rect;
    EXPECT_GT(longName.height, 0);
    EXPECT_GT(longName.width, property.m_rect.width);

    // A capacity edit does not re-measure: the label keeps the size of the old text.
    const Rect before = property.m_rect;
    CKPropertyValue capacity(502);
    capacity.SetIntUnchecked(1000);
    owner->SetProperties({capacity});
    EXPECT_EQ(property.m_rect, before);
}

TEST(LabelVisibilityTest, HiddenLabelsAreNotHitOrCollected)
{
    auto owner = MakeOwner(1, "P1");
    CKLabel label(owner.get(), 0, true);
    // Covers x 10 to 39 and y 20 to 31. The left and top edges count as inside, the right edge
    // does not: (10, 20) hits, while x = 40 = 10 + 30 misses.
    label.m_rect = Rect(10, 20, 30, 12);
    EXPECT_TRUE(label.HitTest({10, 20}));
    EXPECT_FALSE(label.HitTest({40, 25}));
    // This RECT, given as left, top, right and bottom, shares just the one unit at (10, 20) with
    // the label.
    EXPECT_TRUE(label.IntersectsRect(RECT{0, 0, 11, 21}));
    Rect out;
    // The bounds are the rectangle widened by 5 on each side: 10 - 5 = 5, 20 - 5 = 15, 30 + 10 =
    // 40 and 12 + 10 = 22.
    EXPECT_EQ(label.GetBounds(out, true), Rect(5, 15, 40, 22));

    // Both the point and the RECT below lie over the rectangle, so only the cleared flag can make
    // them miss.
    label.m_visible = false;
    EXPECT_FALSE(label.HitTest({15, 25}));
    EXPECT_FALSE(label.IntersectsRect(RECT{0, 0, 100, 100}));
}

TEST(LabelDrawTest, DrawsOnlyShownOwnedLabelsWithText)
{
    auto owner = MakeOwner(1, "P1");
    CKLabel shown(owner.get(), 0, true);
    CKLabel hidden(owner.get(), 1, false);
    CKLabel noText(owner.get(), 2, true);
    CKLabel orphan;
    for (CKLabel* label : {&shown, &hidden, &noText, &orphan})
        label->m_rect = Rect(20, 20, 0, 0); // unmeasured: the text is drawn unclipped anyway
    DrawResources res;
    EXPECT_TRUE(PaintsAnything([&](QPainter& g) { shown.Draw(g, res); }));
    EXPECT_FALSE(PaintsAnything([&](QPainter& g) { hidden.Draw(g, res); }));
    EXPECT_FALSE(PaintsAnything([&](QPainter& g) { noText.Draw(g, res); }));
    EXPECT_FALSE(PaintsAnything([&](QPainter& g) { orphan.Draw(g, res); }));

    SelectionStyle style;
    // The same label is tried twice with an unchanged rectangle, so m_visible alone decides
    // whether its selection is painted.
    hidden.m_rect = Rect(20, 20, 30, 10);
    EXPECT_FALSE(PaintsAnything([&](QPainter& g) { hidden.DrawSelection(g, style); }));
    hidden.m_visible = true;
    EXPECT_TRUE(PaintsAnything([&](QPainter& g) { hidden.DrawSelection(g, style); }));
}

TEST(LabelMoveTest, PlacementAndTransformKeepTheSize)
{
    CKLabel label;
    label.m_rect = Rect(1, 2, 30, 12);
    // Only the corner of the new rectangle is taken; its 5 x 5 size is dropped because a label's
    // size comes from its text.
    label.SetPlacement(Rect(50, 60, 5, 5));
    EXPECT_EQ(label.m_rect, Rect(50, 60, 30, 12));
    PointList points;
    label.GetTransformPoints(points);
    // The corner is the only point handed out, so a transform can move the label but not stretch
    // it: (50, 60) moved by (-10, 4) becomes (40, 64).
    ASSERT_EQ(points.size(), 1u);
    label.SetTransformPoints(points, QTransform::fromTranslate(-10, 4));
    EXPECT_EQ(label.m_rect, Rect(40, 64, 30, 12));
}

class LabelStorageTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, so the classes are registered when ReadObject meets
    // a record naming CKLabel.
    static void SetUpTestSuite() { RegisterModelClasses(); }

    static QByteArray LegacyRecord(const QString& text, int index, uint8_t shown)
    {
        CArchive body(CArchive::store);
        // With these numbers the label is read as x = b = 20, y = a = 10, width 70 - 20 + 4 = 54
        // and height 25 - 10 + 1 = 16. Owner 42, the index, the shown byte and a closing 16-bit
        // zero follow.
        body << text << int32_t(10) << int32_t(20) << int32_t(25) << int32_t(70) // a, b, c, d
             << int32_t(42) << int32_t(index) << shown << uint16_t(0);
        return ClassRecord("CKLabel", 1) + body.Data();
    }
};

TEST_F(LabelStorageTest, CurrentLayoutIs25BytesAndRoundTrips)
{
    auto owner = MakeOwner(9, "P");
    CKLabel label(owner.get(), 1, false);
    label.m_rect = Rect(-3, 4, 30, 12);

    CArchive body(CArchive::store);
    // Serialize alone writes the bare fields with no class header: six little-endian 32-bit
    // integers and one byte make 25. The first, fdffffff, is -3.
    label.Serialize(body);
    EXPECT_EQ(body.Data().toHex(),
              QByteArray("fdffffff" "04000000" "1e000000" "0c000000" "09000000" "01000000" "00"));

    CArchive out(CArchive::store);
    out.WriteObject(&label);
    CArchive in(CArchive::load, out.Data());
    std::unique_ptr<CObject> object(in.ReadObject(RUNTIME_CLASS(CKDrawObject)));
    auto* copy = dynamic_cast<CKLabel*>(object.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_rect, label.m_rect);
    EXPECT_EQ(copy->m_ownerId, 9);
    EXPECT_EQ(copy->m_index, 1);
    EXPECT_FALSE(copy->m_visible);
    EXPECT_EQ(copy->m_owner, nullptr) << "owners are relinked by the document";
}

TEST_F(LabelStorageTest, LegacyLayoutRecordsNamesOfNameLabels)
{
    // One table serves both passes, so an entry made by the property label would show up in the
    // size check after the loop.
    std::unordered_map<int, QString> names;
    for (int index : {0, 1}) {
        CArchive in(CArchive::load, LegacyRecord(index == 0 ? "Input" : "3", index, 2));
        in.m_oldNames = &names;
        std::unique_ptr<CObject> object(in.ReadObject(RUNTIME_CLASS(CKDrawObject)));
        auto* label = dynamic_cast<CKLabel*>(object.get());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(in.Remaining(), 0);
        EXPECT_EQ(label->m_rect, Rect(20, 10, 54, 16)) << "(b, a, d - b + 4, c - a + 1)";
        EXPECT_EQ(label->m_ownerId, 42);
        EXPECT_EQ(label->m_index, index);
        EXPECT_TRUE(label->m_visible) << "any non-zero byte is shown";
    }
    ASSERT_EQ(names.size(), 1u) << "only the name label gives a name";
    EXPECT_EQ(names[42], "Input");

    // Without a names table (clipboard, current files) nothing is recorded and nothing fails.
    CArchive in(CArchive::load, LegacyRecord("Input", 0, 0));
    std::unique_ptr<CObject> object(in.ReadObject(RUNTIME_CLASS(CKDrawObject)));
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(static_cast<CKLabel*>(object.get())->m_visible);
}
