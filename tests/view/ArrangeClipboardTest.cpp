// Arranging the drawing order of the selection, and copy and paste through the clipboard:
// cascades within and across documents, fresh names, relinking, the block's layout, and damaged
// blocks that must add nothing.
#include "ToolTestSupport.h"

#include "view/CKArrangeTool.h"
#include "view/CKClipboardTool.h"
#include "model/CKPoly.h"
#include "platform/CArchive.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>

#include <limits>

namespace {

// Drives the view's arrange and clipboard tools on the fixture's document and compares the object
// list with orders and positions worked out by hand. The clipboard tests select objects, copy them
// to the application's clipboard and look at what a paste appended. A paste therefore depends on
// what the last copy, or a test that sets its own bytes, left on the clipboard. The cascade is
// counted from one paste to the next, so the number and order of pastes in a test are part of its
// expected positions.
class ArrangeClipboardTest : public ToolTest {
protected:
    CKClipboardTool& Clipboard() { return *m_view->GetClipboardTool(); }

    void Copy(const DrawObjectList& objects)
    {
        // The tool takes no objects and copies the current selection, so this call replaces
        // whatever the test had selected before.
        Select().SelectList(objects);
        Clipboard().Copy();
    }

    // The objects a paste added, in the order it added them.
    DrawObjectList Paste(CTessellorView& view)
    {
        // Pasted objects go to the end of the drawing order, so everything past the old size came
        // from this paste. A paste that adds nothing gives an empty list.
        const size_t before = view.GetDocument()->GetObjectList().size();
        view.GetClipboardTool()->Paste();
        const auto& objects = view.GetDocument()->GetObjectList();
        return DrawObjectList(std::next(objects.begin(), long(before)), objects.end());
    }
    DrawObjectList Paste() { return Paste(*m_view); }

    // Labels are skipped because a cast to a base class could match them too. With several matches
    // the last one is returned, with none a null pointer.
    template <typename T>
    static T* Only(const DrawObjectList& objects)
    {
        T* found = nullptr;
        for (CKDrawObject* object : objects)
            if (auto* match = dynamic_cast<T*>(object); match && !dynamic_cast<CKLabel*>(object))
                found = match;
        return found;
    }
};

TEST_F(ArrangeClipboardTest, ArrangeOrders)
{
    struct Case {
        int id;
        std::vector<int> selection; // indices into A B C D
        std::vector<int> order;
    };
    // Orders run from bottom to top. For 823 with C and D, the result C D A B needs D to go down
    // before C; the other way round would give D C A B. For 821 with B before A, B passes C to
    // give A C B D, then A passes C to give C A B D.
    const std::vector<Case> cases = {
        {820, {1}, {0, 2, 3, 1}},
        {820, {2, 0}, {1, 3, 2, 0}},    // selection order kept from bottom to top
        {821, {1}, {0, 2, 1, 3}},
        {821, {3}, {0, 1, 2, 3}},       // already on top
        {821, {0, 1}, {0, 1, 2, 3}},    // live moves: A passes B, then B passes A again
        {821, {1, 0}, {2, 0, 1, 3}},
        {822, {2}, {0, 2, 1, 3}},
        {822, {0}, {0, 1, 2, 3}},
        {823, {2, 3}, {2, 3, 0, 1}},
    };
    for (const Case& c : cases) {
        // The case index comes from the address of c within the vector, so c has to stay a
        // reference.
        SCOPED_TRACE(::testing::Message() << c.id << " case " << (&c - cases.data()));
        // The whole object list is compared below, so shapes of an earlier case must not remain in
        // it.
        m_doc.OnNewDocument();
        std::vector<CKDrawObject*> shapes;
        for (int i = 0; i < 4; ++i)
            shapes.push_back(AddRect(Rect(100 + 50 * i, 100, 40, 40)));
        DrawObjectList selection;
        for (int i : c.selection)
            selection.push_back(shapes[size_t(i)]);
        Select().SelectList(selection);
        // Clears what the preparation left in the flag, so that the check below sees the
        // arrangement alone.
        m_doc.SetModifiedFlag(false);
        m_view->GetArrangeTool()->Arrange(c.id);
        DrawObjectList expected;
        for (int i : c.order)
            expected.push_back(shapes[size_t(i)]);
        EXPECT_EQ(DrawObjectList(m_doc.GetObjectList().begin(), m_doc.GetObjectList().end()), expected);
        // An arrangement that moved nothing is no step and leaves the document unmodified.
        EXPECT_EQ(m_doc.IsModified(), expected != shapes);
        for (CKDrawObject* shape : shapes) // the position map follows the list
            EXPECT_EQ(*m_doc.PositionOf(shape), shape);
    }
}

// The first call turns A B into B A; the second finds A on top already and has to leave the order
// as it is.
TEST_F(ArrangeClipboardTest, BringToFrontTwiceChangesNothingMore)
{
    CKRect* a = AddRect(Rect(100, 100, 40, 40));
    CKRect* b = AddRect(Rect(200, 100, 40, 40));
    Select().Select(a);
    m_view->GetArrangeTool()->Arrange(ViewIds::ID_ARRANGE_TO_FRONT);
    m_view->GetArrangeTool()->Arrange(ViewIds::ID_ARRANGE_TO_FRONT);
    EXPECT_EQ(DrawObjectList(m_doc.GetObjectList().begin(), m_doc.GetObjectList().end()), (DrawObjectList{b, a}));
}

// The block starts with a four-byte string header whose last byte, 0x26, is the length of 38
// characters. These take 76 bytes as UTF-16, which puts the two-byte object count at offset 4 + 76
// = 80, with the objects after it.
TEST_F(ArrangeClipboardTest, ClipboardBlockLayout)
{
    Copy({AddRect(Rect(100, 100, 40, 40))});
    ASSERT_TRUE(CKClipboardTool::CanPaste());
    const QByteArray bytes = QGuiApplication::clipboard()->mimeData()->data(CKClipboardTool::ClipboardFormat());
    // Strictly greater, since object data has to follow the count. It also keeps the reads below
    // inside the array.
    ASSERT_GT(bytes.size(), 4 + 76 + 2);
    EXPECT_EQ(bytes.left(4), QByteArray::fromHex("FFFEFF26"));
    // The characters are read in the host's byte order, which matches the block on a little-endian
    // machine. The 38 are 32 hex digits, four dashes and two braces.
    const QString guid = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 4), 38);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                    .match(guid)
                    .hasMatch())
        << guid.toStdString();
    EXPECT_EQ(bytes.mid(80, 2), QByteArray::fromHex("0100")); // one object
    EXPECT_EQ(CKClipboardTool::CopySource(), &m_doc);
}

TEST_F(ArrangeClipboardTest, PastesCascadeInTheSourceDocument)
{
    CKRect* shape = AddRect(Rect(100, 100, 40, 30));
    Copy({shape});
    for (int step = 1; step <= 3; ++step) {
        const DrawObjectList pasted = Paste();
        ASSERT_EQ(pasted.size(), 1u);
        // The offset counts from the copied original, giving 120, 140 and 160 in both directions,
        // while the size stays the same.
        EXPECT_EQ(Bounds(pasted.front()), Rect(100 + 20 * step, 100 + 20 * step, 40, 30));
        EXPECT_EQ(Selection(), pasted);
    }
    // Past the sheet's edge the copy goes to (20, 20) and the cascade starts over.
    CKRect* edge = AddRect(Rect(950, 100, 40, 40));
    // One step of 20 would put this copy at x from 970 to 1010, across the edge, so it goes to the
    // fallback corner and the count returns to 0.
    Copy({edge});
    EXPECT_EQ(Bounds(Paste().front()), Rect(20, 20, 40, 40));
    EXPECT_EQ(m_doc.PasteCount(), 0);
}

TEST_F(ArrangeClipboardTest, PastedPlaceStaysInPlaceWithFreshNameAndCascadedLabels)
{
    CKPosition* place = AddPlace(Point(200, 200), QStringLiteral("P1"));
    CKDocumentSettings settings = m_doc.Settings();
    // With the counter at 4 the copy must be called P5. A name derived from the copied P1 would
    // not give that.
    settings.placeCounter = 4;
    m_doc.SetSettings(settings);
    Copy({place});
    const DrawObjectList pasted = Paste();
    // Only the place was selected, yet its two labels travel with it.
    ASSERT_EQ(pasted.size(), 3u);
    auto* copy = Only<CKPosition>(pasted);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, place);
    // The place keeps its centre, unlike a plain shape; just its labels take the cascade offset of
    // 20.
    EXPECT_EQ(copy->m_center, place->m_center);
    EXPECT_EQ(copy->m_name, QStringLiteral("P5"));
    ASSERT_NE(copy->m_labels[0], nullptr); // relinked to the pasted place
    EXPECT_EQ(copy->m_labels[0]->m_owner, copy);
    EXPECT_EQ(Bounds(copy->m_labels[0]), Bounds(place->m_labels[0]).Offset(20, 20));
    EXPECT_NE(copy->GetID(), place->GetID());
}

TEST_F(ArrangeClipboardTest, PasteIntoAnotherDocumentKeepsTheCoordinatesThenCascades)
{
    CKRect* shape = AddRect(Rect(100, 100, 40, 30));
    Copy({shape});
    CTessellorDoc other;
    other.OnNewDocument();
    {
        // The view is declared after its document and in a scope of its own, so it is gone before
        // the document is.
        auto otherView = MakeView(other);
        // Nothing lies at these coordinates in the other document yet, so the first paste has no
        // offset and the second is the first to move.
        EXPECT_EQ(Bounds(Paste(*otherView).front()), Rect(100, 100, 40, 30));
        EXPECT_EQ(Bounds(Paste(*otherView).front()), Rect(120, 120, 40, 30));
    }
    // A new copy is new content: the cascade starts again.
    Copy({shape});
    EXPECT_EQ(Bounds(Paste().front()), Rect(120, 120, 40, 30));
}

TEST_F(ArrangeClipboardTest, ArcsWithoutTheirPlacesAndLabelsAlone)
{
    CKPosition* place = AddPlace(Point(100, 100));
    CKTransition* transition = AddTransition(Point(300, 100));
    CKConnector* arc = AddArc(place, transition);
    // The arc's ends are not in the block, so the copy must come back loose rather than attached
    // to the originals still in the document.
    Copy({arc});
    auto* copy = Only<CKConnector>(Paste());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_source, nullptr);
    EXPECT_EQ(copy->m_target, nullptr);
    EXPECT_EQ(copy->m_name, QStringLiteral("A1"));

    // The arc with both ends copied comes back attached to the copies.
    Copy({place, transition, arc});
    const DrawObjectList all = Paste();
    auto* linked = Only<CKConnector>(all);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->m_source, Only<CKPosition>(all));
    EXPECT_EQ(linked->m_target, Only<CKTransition>(all));

    // A label comes along with its owner and is not pasted by itself.
    Copy({place->m_labels[0]});
    EXPECT_TRUE(Paste().empty());
}

TEST_F(ArrangeClipboardTest, DamagedBlocksAddNothing)
{
    CKRect* shape = AddRect(Rect(100, 100, 40, 30));
    Copy({shape});
    const QByteArray good = QGuiApplication::clipboard()->mimeData()->data(CKClipboardTool::ClipboardFormat());
    QByteArray hugeCount = good.left(80) + QByteArray::fromHex("FFFFFFFFFFFF");
    QByteArray badClass = good;
    badClass[good.indexOf("CKRect")] = 'X';
    // A place with counts the window never sets: pasted, it would make a file no one can open.
    CKPosition* place = AddPlace(Point(200, 200), QStringLiteral("P1"));
    place->m_tokens = -5;
    Copy({place});
    const QByteArray negative = QGuiApplication::clipboard()->mimeData()->data(CKClipboardTool::ClipboardFormat());
    const std::vector<QByteArray> blocks = {
        QByteArray(), good.left(10), good.left(good.size() - 3), hugeCount, badClass,
        QByteArray(300, '\xFF'), negative,
    };
    m_doc.SetModifiedFlag(false);
    const size_t count = m_doc.GetObjectList().size();
    for (const QByteArray& block : blocks) {
        auto* data = new QMimeData;
        data->setData(CKClipboardTool::ClipboardFormat(), block);
        QGuiApplication::clipboard()->setMimeData(data);
        EXPECT_FALSE(Clipboard().Paste());
        EXPECT_EQ(m_doc.GetObjectList().size(), count);
    }
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(ArrangeClipboardTest, NoCopyOrPasteWhileTheSimulationRuns)
{
    CKRect* shape = AddRect(Rect(100, 100, 40, 30));
    Copy({shape});
    m_doc.Simulation().SetRunningForTests(true);
    EXPECT_FALSE(Clipboard().Paste());
    // Without this the block from the first copy would still be there, and CanPaste could not show
    // that the second copy was refused.
    QGuiApplication::clipboard()->clear();
    Select().SelectList({shape});
    Clipboard().Copy();
    EXPECT_FALSE(CKClipboardTool::CanPaste());
}

TEST_F(ArrangeClipboardTest, PolygonWhoseBoundsDisagreeWithItsVerticesPastesClamped)
{
    // A damaged block: the polygon's stored bounds lie far from its vertices, so placing it moves
    // a vertex past the int range. The vertex stops at the range's edge.
    CKPoly polygon(Point(0, 0), true);
    // The vertices span 40 by 40, the same size as the stored bounds; the two disagree in x alone.
    polygon.m_points = {Point(2147483600, 10), Point(2147483640, 50)};
    polygon.m_rect = Rect(-2147483000, 10, 40, 40);
    CArchive out(CArchive::store);
    out << QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662DA}");
    out.WriteCount(1);
    out.WriteObject(&polygon);

    CArchive in(CArchive::load, out.Data());
    // Naming the document as its own source selects the cascade of a paste into the same document.
    const DrawObjectList pasted = CKClipboardTool::PasteInto(in, m_doc, &m_doc); // cascade 1: +20
    ASSERT_EQ(pasted.size(), 1u);
    const auto* copy = static_cast<CKPoly*>(pasted.front());
    // 2147483600 + 20 still fits, but 2147483640 + 20 exceeds 2147483647 and stops there. Each
    // vertex is limited separately, so their distance in x shrinks from 40 to 27.
    EXPECT_EQ(copy->m_points, (PointList{Point(2147483620, 30), Point(std::numeric_limits<int>::max(), 70)}));
    EXPECT_EQ(m_doc.GetObjectList().back(), copy);
}

} // namespace
