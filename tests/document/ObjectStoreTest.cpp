// The document's object store: identifiers, removal without destruction, labels travelling with
// their owners, default names, hit lookup and clearing.
#include "DocumentTestSupport.h"

#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPosition.h"
#include "model/CKRect.h"
#include "model/CKTransition.h"
#include "simulation/CKOutputTab.h"

namespace {

// A small net: a place joined to a transition by an arc, plus a visible label on the place and a
// hidden one on the arc. Added in that order, they get the identifiers 1 to 5. The document takes
// the objects over, so the tests use the raw pointers without deleting them.
class ObjectStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.OnNewDocument();
        place->m_center = Point(100, 100);
        transition->m_center = Point(300, 100);
        arc->m_points = {Point(100, 100), Point(300, 100)};
        // The ends are linked before the objects have identifiers; adding them to the document
        // later fills in the arc's m_sourceId.
        arc->SetSource(place, false);
        arc->SetTarget(transition, false);
        doc.AddObjects({place, transition, arc, new CKLabel(place, 0, true), new CKLabel(arc, 1, false)});
        doc.AddView(&view);
    }

    CTessellorDoc doc;
    SpyView view;
    CKPosition* place = new CKPosition;
    CKTransition* transition = new CKTransition;
    CKConnector* arc = new CKConnector(Point(0, 0));
};

class RecordingTab : public CKOutputTab {
public:
    void ShowText(const QString&) override {}
    void Activate() override {}
    void SetLabel(const QString& label) override { m_label = label; }
    QString m_label;
};

} // namespace

TEST_F(ObjectStore, AddingGivesFreshIdentifiersThatAreNeverReused)
{
    EXPECT_EQ(place->GetID(), 1);
    EXPECT_EQ(arc->GetID(), 3);
    EXPECT_EQ(arc->m_sourceId, 1); // the member's identifier reaches its arcs
    EXPECT_TRUE(doc.IsModified());

    doc.DeleteObjects({transition});
    auto* rect = new CKRect(Point(0, 0), CKRect::Rectangle);
    SpyView sender;
    doc.AddView(&sender);
    view.m_hints.clear();
    doc.AddObjects({rect}, &sender);
    // The fixture used 1 to 5. Deleting number 2 leaves a gap, and the new object gets 6 instead
    // of filling it.
    EXPECT_EQ(rect->GetID(), 6);
    EXPECT_EQ(doc.Settings().nextId, 6);
    EXPECT_EQ(doc.GetObjectList().back(), rect);
    EXPECT_EQ(view.m_hints, std::vector<int>{0});
    EXPECT_TRUE(sender.m_hints.empty()); // the sending view already knows

    view.m_hints.clear();
    // An empty list is no change, so the view is not told.
    doc.AddObjects({});
    EXPECT_TRUE(view.m_hints.empty());
}

TEST_F(ObjectStore, DeletingAMemberLeavesItsArcsWithALooseEnd)
{
    view.m_hints.clear();
    doc.DeleteObjects({place});
    EXPECT_FALSE(doc.Contains(place));
    EXPECT_TRUE(doc.IsRemoved(place));
    // DeleteObjects takes just what it is given: of five objects four remain, the place's own
    // label among them. Callers that want the labels to go along run CollectWithLabels first.
    EXPECT_EQ(doc.GetObjectList().size(), 4u);
    EXPECT_EQ(doc.PositionCount(), 4u);
    EXPECT_TRUE(doc.Contains(arc));
    EXPECT_EQ(arc->m_source, nullptr);
    EXPECT_EQ(arc->m_sourceId, 1); // kept, so the link could be restored
    EXPECT_TRUE(place->m_outputArcs.empty());
    ASSERT_EQ(view.m_hints, std::vector<int>{2});
    ASSERT_EQ(view.m_updateRects.size(), 1u);
    EXPECT_TRUE(view.m_updateRects[0].Contains(Point(100, 100)));

    // Deleting an arc detaches both its ends.
    doc.DeleteObjects({arc});
    EXPECT_EQ(arc->m_target, nullptr);
    EXPECT_TRUE(transition->m_inputArcs.empty());
    // Removed objects stay alive: reading them is still valid.
    EXPECT_EQ(place->m_center, Point(100, 100));
}

TEST_F(ObjectStore, ReAddingARemovedObjectTakesItBackIntoTheNet)
{
    doc.DeleteObjects({transition});
    doc.AddObjects({transition});
    EXPECT_TRUE(doc.Contains(transition));
    EXPECT_FALSE(doc.IsRemoved(transition));
    // It had 2 before; coming back through AddObjects counts as a new addition and takes the next
    // number.
    EXPECT_EQ(transition->GetID(), 6);
}

TEST_F(ObjectStore, CollectWithLabelsBringsOwnersLabels)
{
    CKLabel* placeName = place->m_labels[0];
    CKLabel* arcWeight = arc->m_labels[1];
    DrawObjectList onlyLabel{placeName};
    doc.CollectWithLabels(onlyLabel);
    // A label whose owner is not in the list is dropped.
    EXPECT_TRUE(onlyLabel.empty());

    DrawObjectList selection{arcWeight, place, transition, arc};
    doc.CollectWithLabels(selection);
    // Labels move behind the other objects, in the order of their owners. arcWeight, picked by
    // hand at the front, is taken out and comes back through its arc, so it appears once.
    EXPECT_EQ(selection, (DrawObjectList{place, transition, arc, placeName, arcWeight}));
}

TEST_F(ObjectStore, RenameGivesFreshDefaultNames)
{
    CKDocumentSettings settings = doc.Settings();
    settings.placeCounter = 4;
    doc.SetSettings(settings);
    place->m_name = QStringLiteral("Old");
    // Renaming does not take the objects in: those outside the net stay the caller's.
    CKPosition second;
    CKRect shape(Point(0, 0), CKRect::Rectangle);
    // Numbers follow the list order from the counter: with 4 already given, place gets P5 and
    // second gets P6, which leaves the counter at 6. Transitions and arcs count on their own,
    // hence T1 and A1.
    doc.RenameNetObjects({place, arc, &second, transition, &shape});
    EXPECT_EQ(place->m_name, "P5");
    EXPECT_EQ(second.m_name, "P6");
    EXPECT_EQ(transition->m_name, "T1");
    EXPECT_EQ(arc->m_name, "A1");
    EXPECT_EQ(doc.Settings().placeCounter, 6);
}

TEST_F(ObjectStore, NetMemberAtFindsTheTopMostMember)
{
    auto* upper = new CKPosition;
    upper->m_center = Point(100, 100);
    auto* cover = new CKRect(Point(0, 0), CKRect::Rectangle);
    cover->m_rect = Rect(0, 0, 500, 500);
    // List order is drawing order, so upper lies over place at the same centre and cover lies over
    // both.
    doc.AddObjects({upper, cover});
    EXPECT_EQ(doc.NetMemberAt(Point(100, 100)), upper); // the rectangle does not stop the search
    EXPECT_EQ(doc.NetMemberAt(Point(300, 100)), transition);
    EXPECT_EQ(doc.NetMemberAt(Point(-400, -400)), nullptr);
}

TEST_F(ObjectStore, CanConnectJoinsPlacesAndTransitionsOnce)
{
    auto* loose = new CKConnector(Point(0, 0));
    auto* otherPlace = new CKPosition;
    auto* otherTransition = new CKTransition;
    // CanConnect judges the new member against the arc's other end, so the source has to be set
    // first.
    loose->SetSource(place, false);
    doc.AddObjects({loose, otherPlace, otherTransition});
    // Vertex v, counted from 0, has the handle 2 * v + 1, so vertex 1 gives 3.
    const int targetHandle = 3; // the last vertex of a two-vertex arc
    EXPECT_FALSE(doc.CanConnect(loose, otherPlace, targetHandle));
    EXPECT_FALSE(doc.CanConnect(loose, transition, targetHandle)); // that pair is joined already
    EXPECT_TRUE(doc.CanConnect(loose, otherTransition, targetHandle));
    EXPECT_FALSE(doc.CanConnect(nullptr, place, 1));
}

TEST_F(ObjectStore, ClearingResetsEverything)
{
    RecordingTab tab;
    doc.SetOutputTab(&tab);
    doc.SetTitle(QStringLiteral("net.tlr"));
    EXPECT_EQ(tab.m_label, "net.tlr");

    // Leaves an object in the removed store, so that the zero RemovedCount below shows the store
    // was emptied.
    doc.DeleteObjects({transition});
    CKDocumentSettings settings = doc.Settings();
    // These three values differ from the defaults; otherwise their checks after clearing would
    // pass even without a reset.
    settings.placeCounter = 3;
    settings.gridSpacing = 0;
    settings.paperColor = 0;
    doc.SetSettings(settings);
    view.m_hints.clear();
    doc.DeleteContents();
    EXPECT_EQ(view.m_hints, (std::vector<int>{1, 0}));
    EXPECT_TRUE(doc.GetObjectList().empty());
    EXPECT_TRUE(doc.PositionCount() == 0);
    EXPECT_TRUE(doc.RemovedCount() == 0);
    // The next object added would get 1 again.
    EXPECT_EQ(doc.Settings().nextId, 0);
    EXPECT_EQ(doc.Settings().placeCounter, 0);
    EXPECT_EQ(doc.Settings().gridSpacing, 10);
    EXPECT_EQ(doc.Settings().sheetWidth, 1000);
    EXPECT_EQ(doc.Settings().sheetHeight, 1500);
    EXPECT_EQ(doc.Settings().paperColor, 0xFFFFFFFFu);
    EXPECT_TRUE(doc.Settings().showGrid && doc.Settings().showLabels && doc.Settings().alignToGrid);
}
