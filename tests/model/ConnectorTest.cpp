// Arcs: the connection rule, attaching and detaching ends, handles and vertex editing, drawing,
// properties, storage and the token animation.
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "model/DrawResources.h"
#include "model/ModelClasses.h"
#include "model/SelectionStyle.h"
#include "platform/CArchive.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <limits>
#include <memory>

namespace {

// The fields are set directly, without SetID or a document. The default size of 20 puts the
// outline of a place 10 from its centre; a transition of size 24 is a bar of 24 by 8.
template <typename Member>
std::unique_ptr<Member> MakeMember(int id, Point center, int size = 20)
{
    auto member = std::make_unique<Member>();
    member->m_id = id;
    member->m_center = center;
    member->m_size = size;
    return member;
}

// Replaces the whole vertex list, so an arc can have any number of vertices, even none. The
// constructor that takes a point starts with two vertices on that point instead.
std::unique_ptr<CKConnector> MakeArc(const PointList& points)
{
    auto arc = std::make_unique<CKConnector>();
    arc->m_points = points;
    return arc;
}

// Fixed size, format and background, so that two drawings can be compared pixel by pixel with ==.
QImage BlankImage()
{
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Connection rule

class ConnectorRuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An existing arc P2 -> T2 that later cases must not duplicate.
        m_existing = MakeArc({{0, 0}, {10, 0}});
        m_existing->SetSource(m_p2.get(), false);
        m_existing->SetTarget(m_t2.get(), false);
    }

    // Letters stand for members to keep the rule table short. Any other letter, '-' in the table,
    // gives null, and setting a null end on a new arc leaves it loose.
    CKNetMember* Member(char name)
    {
        switch (name) {
        case 'p': return m_p1.get();
        case 'P': return m_p2.get();
        case 't': return m_t1.get();
        case 'T': return m_t2.get();
        default: return nullptr;
        }
    }

    std::unique_ptr<CKPosition> m_p1 = MakeMember<CKPosition>(1, {0, 0});
    std::unique_ptr<CKPosition> m_p2 = MakeMember<CKPosition>(2, {100, 0});
    std::unique_ptr<CKTransition> m_t1 = MakeMember<CKTransition>(3, {0, 100});
    std::unique_ptr<CKTransition> m_t2 = MakeMember<CKTransition>(4, {100, 100});
    // Declared after the members and therefore destroyed before them, so the pointers it holds to
    // its two ends stay valid for as long as it exists.
    std::unique_ptr<CKConnector> m_existing;
};

TEST_F(ConnectorRuleTest, CanConnectFollowsTheRuleTable)
{
    // Members: p, P places; t, T transitions; '-' none. The arc has three vertices, so its
    // handles are 1 (source end), 3 (middle vertex) and 5 (target end). P -> T already exists.
    struct Case {
        const char* what;
        char source, target, member;
        int handle;
        bool expected;
    };
    // The rows on a current source or target use two places, a pair the rule refuses elsewhere, so
    // staying on the same member is accepted whatever its class. The P -> T duplicate is tried
    // from both ends, since either end may be the one that completes the pair. The opposite
    // direction, T -> P, is another arc and allowed.
    const Case cases[] = {
        {"no member", 'p', '-', '-', 5, false},
        {"target end, place to transition", 'p', '-', 't', 5, true},
        {"target end, place to place", 'p', '-', 'P', 5, false},
        {"target end, transition to transition", 't', '-', 'T', 5, false},
        {"target end, transition to place", 't', '-', 'p', 5, true},
        {"target end without source takes anything", '-', '-', 'P', 5, true},
        {"target end on its current target", 'p', 'P', 'P', 5, true},
        {"second arc P -> T refused", 'P', '-', 'T', 5, false},
        {"reverse arc T -> P accepted", 'T', '-', 'P', 5, true},
        {"source end, place to transition", '-', 't', 'p', 1, true},
        {"source end, transition to transition", '-', 't', 'T', 1, false},
        {"source end, place to place", '-', 'p', 'P', 1, false},
        {"source end without target takes anything", '-', '-', 't', 1, true},
        {"source end on its current source", 'p', 'P', 'p', 1, true},
        {"second arc P -> T refused at the source", '-', 'T', 'P', 1, false},
        {"middle vertex accepts anything", 'p', 't', 'P', 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto arc = MakeArc({{0, 0}, {5, 5}, {10, 10}});
        arc->SetSource(Member(c.source), false);
        arc->SetTarget(Member(c.target), false);
        EXPECT_EQ(CKConnector::CanConnect(arc.get(), Member(c.member), c.handle), c.expected);
        // The members outlive the arc of this row. Detaching both ends takes it out of their arc
        // lists before it is destroyed, so the next row starts with the existing arc alone.
        arc->SetSource(nullptr, true);
        arc->SetTarget(nullptr, true);
    }
    // Without an arc nothing can be connected; the null is answered with false.
    EXPECT_FALSE(CKConnector::CanConnect(nullptr, m_p1.get(), 1));
}

// ---------------------------------------------------------------------------------------------
// Attaching and detaching ends

TEST(ConnectorEnds, ReattachingMovesTheArcBetweenTheMembersLists)
{
    auto place = MakeMember<CKPosition>(7, {0, 0});
    auto first = MakeMember<CKTransition>(8, {100, 0});
    auto second = MakeMember<CKTransition>(9, {200, 0});
    auto other = MakeArc({{0, 0}, {1, 1}});
    auto arc = MakeArc({{0, 0}, {100, 0}});
    // A second arc in the same input list: moving the tested arc away later must remove that one
    // entry and leave this one.
    other->SetTarget(first.get(), false);

    arc->SetSource(place.get(), false);
    arc->SetTarget(first.get(), false);
    arc->SetTarget(first.get(), false); // attaching to the same member again changes nothing
    // The list keeps the order of attaching, and the repeated call has added no second entry.
    EXPECT_EQ(first->m_inputArcs, (std::vector<CKConnector*>{other.get(), arc.get()}));
    EXPECT_EQ(place->m_outputArcs, std::vector<CKConnector*>{arc.get()});
    EXPECT_EQ(arc->m_sourceId, 7);
    EXPECT_EQ(arc->m_targetId, 8);

    // No detaching is needed first. Setting a new target takes the arc out of the old member's
    // list, adds it to the new one's and takes over the new identifier, 9.
    arc->SetTarget(second.get(), false);
    EXPECT_EQ(first->m_inputArcs, std::vector<CKConnector*>{other.get()});
    EXPECT_EQ(second->m_inputArcs, std::vector<CKConnector*>{arc.get()});
    EXPECT_EQ(arc->m_target, second.get());
    EXPECT_EQ(arc->m_targetId, 9);
}

TEST(ConnectorEnds, DetachingKeepsOrForgetsTheIdentifier)
{
    auto place = MakeMember<CKPosition>(7, {0, 0});
    auto transition = MakeMember<CKTransition>(8, {100, 0});
    auto arc = MakeArc({{0, 0}, {100, 0}});
    arc->SetSource(place.get(), false);
    arc->SetTarget(transition.get(), false);

    // The second argument decides about the identifier when an end is detached: false keeps it, so
    // the source stays 7, and true clears it, so the target becomes 0. Either way the member's
    // list loses the arc.
    arc->SetSource(nullptr, false);
    arc->SetTarget(nullptr, true);
    EXPECT_EQ(arc->m_source, nullptr);
    EXPECT_EQ(arc->m_target, nullptr);
    EXPECT_EQ(arc->m_sourceId, 7);
    EXPECT_EQ(arc->m_targetId, 0);
    EXPECT_TRUE(place->m_outputArcs.empty());
    EXPECT_TRUE(transition->m_inputArcs.empty());

    // Detaching a loose end changes nothing, not even the kept identifier.
    arc->SetSource(nullptr, true);
    EXPECT_EQ(arc->m_sourceId, 7);
}

TEST(ConnectorEnds, UpdateEndsPutsTheEndsOnTheOutlinesAndMovesTheLabels)
{
    auto place = MakeMember<CKPosition>(1, {0, 0}, 20);
    auto transition = MakeMember<CKTransition>(2, {100, 60}, 24);
    // The bend sits right of the place and straight above the transition, so the first segment
    // leaves horizontally and the last one arrives vertically.
    auto arc = MakeArc({{0, 0}, {100, 0}, {100, 60}});
    CKLabel name(arc.get(), 0, false);
    CKLabel weight(arc.get(), 1, false);
    arc->SetSource(place.get(), false);
    arc->SetTarget(transition.get(), false);

    arc->UpdateEnds();
    // Each end is routed towards its neighbouring vertex. From (0, 0) towards (100, 0) the outline
    // of the place is crossed at half its size, 10. The bar is 8 high, so coming from above its
    // edge lies at 60 - 4 = 56.
    EXPECT_EQ(arc->m_points.front(), Point(10, 0));  // right of the place, half its size
    EXPECT_EQ(arc->m_points.back(), Point(100, 56)); // top edge of the 24 x 8 bar
    // Labels follow the middle of the last segment, from (100, 0) to (100, 56), which is (100,
    // 28). The name goes 15 above it and the weight 5 below, so the labels can be placed only
    // after the ends are.
    EXPECT_EQ((Point{name.m_rect.x, name.m_rect.y}), Point(100, 28 - 15));
    EXPECT_EQ((Point{weight.m_rect.x, weight.m_rect.y}), Point(100, 28 + 5));

    // An attached target end dragged by its handle stays where it was put; a free middle vertex
    // re-routes both ends.
    arc->MoveHandle({130, 90}, 5);
    EXPECT_EQ(arc->m_points.back(), Point(130, 90));
    // The middle vertex moves to (0, 60), straight below the place and level with the bar. The
    // start turns to (0, 10), and the end goes to the left edge at 100 - 12 = 88, which also
    // undoes the drag to (130, 90).
    arc->MoveHandle({0, 60}, 3);
    EXPECT_EQ(arc->m_points.front(), Point(0, 10));
    EXPECT_EQ(arc->m_points.back(), Point(88, 60)); // left edge of the bar
}

TEST(ConnectorEnds, DraggingANewArcKeepsItsStartOnTheSourceOutline)
{
    auto place = MakeMember<CKPosition>(1, {0, 0}, 20);
    CKConnector arc({0, 0});
    arc.SetSource(place.get(), false);
    // Both vertices lie on the centre of the place, so there is no direction in which to look for
    // the outline, and the vertices must stay unchanged.
    arc.UpdateEnds();
    EXPECT_EQ(arc.m_points, (PointList{{0, 0}, {0, 0}})); // no direction yet: left as it was

    // As the second vertex moves, the start is routed again: towards (50, 0) it lands on (10, 0).
    arc.MoveHandle({50, 0}, 0); // the creation handle drags the second vertex
    EXPECT_EQ(arc.m_points, (PointList{{10, 0}, {50, 0}}));
    arc.MoveHandle({-30, 0}, 1); // the attached start follows the pointer until released
    EXPECT_EQ(arc.m_points, (PointList{{-30, 0}, {50, 0}}));
    arc.SetSource(nullptr, true);
}

TEST(ConnectorEnds, SetIdReachesTheLabels)
{
    CKConnector arc({0, 0});
    CKLabel name(&arc, 0, false);
    // A label stores the identifier of its owner as well, so the two must change together or the
    // label would name another object.
    arc.SetID(42);
    EXPECT_EQ(arc.GetID(), 42);
    EXPECT_EQ(name.m_ownerId, 42);
}

// ---------------------------------------------------------------------------------------------
// Handles and vertex editing

TEST(ConnectorHandles, OddHandlesAreVerticesAndEvenOnesMidpoints)
{
    auto arc = MakeArc({{0, 0}, {21, 0}, {21, 40}});
    struct Case {
        int handle;
        bool exists;
        Rect square;
    };
    // Counting vertices from 0, vertex n has handle 2n + 1, and handle 2n + 2 is the middle of the
    // segment that follows it. Vertex squares are 8 wide and start 4 before the point, midpoint
    // squares are 6 wide and start 3 before it. Handle 4 lies in the middle of (21, 0) and (21,
    // 40), at (21, 20), and so begins at (18, 17).
    const Case cases[] = {
        {-1, false, {}},
        {0, false, {}},
        {1, true, {-4, -4, 8, 8}},
        {2, true, {7, -3, 6, 6}}, // midpoint x = 0 + 21 / 2 = 10
        {3, true, {17, -4, 8, 8}},
        {4, true, {18, 17, 6, 6}},
        {5, true, {17, 36, 8, 8}},
        {6, false, {}}, // an open arc has no closing segment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handle);
        // Starts out non-empty, so the rows without a handle also prove that the rectangle is
        // cleared.
        Rect square{1, 1, 1, 1};
        EXPECT_EQ(arc->GetHandleRect(square, c.handle), c.exists);
        EXPECT_EQ(square, c.square);
    }
    // The point (10, 1) lies in the midpoint square from (7, -3) to (13, 3). Where there is no
    // handle the result is 0, the number that also stands for the creation handle when dragging.
    EXPECT_EQ(arc->HitTestHandle({10, 1}), 2);
    EXPECT_EQ(arc->HitTestHandle({50, 50}), 0);
    EXPECT_EQ(arc->GetHandleCursor({21, 40}), CursorShape(Qt::SizeAllCursor));
    EXPECT_EQ(arc->GetHandleCursor({50, 50}), CursorShape());
}

TEST(ConnectorHandles, InsertPointOnlyAtSegmentMidpoints)
{
    // With two vertices the one segment has handle 2. Odd numbers are vertices, 4 and 6 lie past
    // the last segment, and 0 and below name no segment.
    for (int handle : {-2, 0, 1, 3, 4, 6}) {
        SCOPED_TRACE(handle);
        auto arc = MakeArc({{0, 0}, {40, 0}});
        // InsertPoint takes the handle by reference and may change it, so a copy is passed and
        // compared with the original after the refusal.
        int h = handle;
        EXPECT_FALSE(arc->InsertPoint(h, {20, 20}));
        EXPECT_EQ(h, handle);
        EXPECT_EQ(arc->m_points.size(), 2u);
    }
    auto arc = MakeArc({{0, 0}, {40, 0}});
    int handle = 2;
    ASSERT_TRUE(arc->InsertPoint(handle, {20, 20}));
    // The handle now names the new vertex, index 1, so a drag that began on the midpoint can go on
    // with the vertex it created.
    EXPECT_EQ(handle, 3);
    EXPECT_EQ(arc->m_points, (PointList{{0, 0}, {20, 20}, {40, 0}}));
}

TEST(ConnectorHandles, RemovePointKeepsTwoVertices)
{
    auto arc = MakeArc({{0, 0}, {20, 20}, {40, 0}});
    // Three vertices have the handles 1, 3 and 5. The numbers tried here are a midpoint or lie
    // outside that range.
    for (int handle : {-1, 0, 2, 7}) {
        SCOPED_TRACE(handle);
        EXPECT_FALSE(arc->RemovePoint(handle));
    }
    EXPECT_TRUE(arc->RemovePoint(3));
    EXPECT_EQ(arc->m_points, (PointList{{0, 0}, {40, 0}}));
    // Two vertices are left, the least an arc may have, so even a valid vertex handle is refused.
    EXPECT_FALSE(arc->RemovePoint(1));
}

TEST(ConnectorHandles, RemovingAnAttachedEndReroutesTheNewEnd)
{
    auto transition = MakeMember<CKTransition>(2, {100, 0}, 24);
    auto arc = MakeArc({{100, -100}, {130, -50}, {100, -4}});
    arc->SetTarget(transition.get(), false);
    // Taking away (100, -4) makes (130, -50) the last vertex, and thus the end attached to the
    // transition. Routing then replaces it: seen from (100, -100) the bar at (100, 0) is entered
    // at its top edge, 4 above the centre, which gives (100, -4) again.
    ASSERT_TRUE(arc->RemovePoint(5));
    // The former middle vertex is the end now, seen straight from above: the top edge's middle.
    EXPECT_EQ(arc->m_points, (PointList{{100, -100}, {100, -4}}));
}

TEST(ConnectorHandles, TransformPointsLeaveTheAttachedEndsOut)
{
    auto place = MakeMember<CKPosition>(1, {0, 0});
    auto transition = MakeMember<CKTransition>(2, {100, 0});
    auto arc = MakeArc({{10, 0}, {50, 30}, {60, 30}, {88, 0}});
    // Only the source is attached so far, so the first vertex is left out and the loose last one
    // still takes part.
    arc->SetSource(place.get(), false);

    PointList points;
    arc->GetTransformPoints(points);
    EXPECT_EQ(points, (PointList{{50, 30}, {60, 30}, {88, 0}}));
    arc->SetTarget(transition.get(), false);
    // The list still holds three points from the call before. It is refilled and not extended,
    // which leaves the two middle vertices.
    arc->GetTransformPoints(points);
    EXPECT_EQ(points, (PointList{{50, 30}, {60, 30}}));

    // The points go back to the vertices they were taken from, so the attachments must be the same
    // as when they were collected. Each is moved by (5, -5), as in (50, 30) to (55, 25), while
    // both ends stay.
    arc->SetTransformPoints(points, QTransform::fromTranslate(5, -5));
    EXPECT_EQ(arc->m_points, (PointList{{10, 0}, {55, 25}, {65, 25}, {88, 0}}));

    // A two-vertex arc attached at both ends has nothing to move.
    auto straight = MakeArc({{10, 0}, {88, 0}});
    straight->SetSource(place.get(), false);
    straight->SetTarget(transition.get(), false);
    // Two points remain in the list from above, so the empty result also shows that it is cleared.
    straight->GetTransformPoints(points);
    EXPECT_TRUE(points.empty());
}

TEST(ConnectorHandles, ArcsWithFewerThanTwoVerticesAreLeftAlone)
{
    auto place = MakeMember<CKPosition>(1, {0, 0});
    // No vertex and a single vertex: there is no segment to draw, route, split or animate. Each
    // call below must cope with that without reading past the list, and the vertices must equal
    // the input at the end.
    for (const PointList& points : {PointList{}, PointList{{5, 5}}}) {
        SCOPED_TRACE(points.size());
        auto arc = MakeArc(points);
        CKLabel name(arc.get(), 0, true);
        arc->SetSource(place.get(), false);
        QImage image = BlankImage();
        QPainter g(&image);
        const DrawResources res;
        arc->Draw(g, res);
        arc->DrawSelection(g, SelectionStyle());
        arc->MoveHandle({9, 9}, 0);
        arc->MoveHandle({9, 9}, 1);
        arc->UpdateEnds();
        int handle = 2;
        EXPECT_FALSE(arc->InsertPoint(handle, {9, 9}));
        EXPECT_FALSE(arc->RemovePoint(1));
        // A single vertex is not hit, not even exactly on its point.
        EXPECT_FALSE(arc->HitTest({5, 5}));
        arc->StartTokenAnimation();
        arc->AdvanceTokenAnimation(5);
        EXPECT_EQ(arc->m_points, points);
        arc->SetSource(nullptr, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Hit testing and bounds

TEST(ConnectorGeometry, HorizontalArcIsHitNearItsLineButNotCaughtByARubberBand)
{
    auto arc = MakeArc({{10, 50}, {90, 50}});
    EXPECT_TRUE(arc->HitTest({50, 51}));
    EXPECT_TRUE(arc->HitTest({50, 49}));
    EXPECT_FALSE(arc->HitTest({50, 53}));
    // The rectangle encloses the arc and still does not catch it: the bounding box of a horizontal
    // arc is 80 wide but has no height.
    EXPECT_FALSE(arc->IntersectsRect(RECT{0, 0, 100, 100}));

    auto bent = MakeArc({{10, 50}, {90, 50}, {90, 90}});
    EXPECT_TRUE(bent->IntersectsRect(RECT{85, 85, 100, 100}));
    Rect bounds;
    EXPECT_EQ(bent->GetBounds(bounds, false), Rect(10, 50, 80, 40));
    // The flag adds a margin of 8 on each side: 10 - 8 = 2, 50 - 8 = 42, 80 + 16 = 96 and 40 + 16
    // = 56. The same box comes back through the parameter as the return value.
    EXPECT_EQ(bent->GetBounds(bounds, true), Rect(2, 42, 96, 56));
}

TEST(ConnectorGeometry, DefaultGeometryIsOneHundredUnitsToTheRight)
{
    auto arc = MakeArc({{7, 8}, {7, 8}, {30, 30}});
    // The first vertex stays and the others are replaced by one 100 to its right: 7 + 100 = 107.
    // Extra vertices are dropped.
    arc->SetDefaultGeometry();
    EXPECT_EQ(arc->m_points, (PointList{{7, 8}, {107, 8}}));
}

// ---------------------------------------------------------------------------------------------
// Drawing

class ConnectorDrawTest : public ::testing::Test {
protected:
    // An arc attached at both ends (so no icon), its ends left where they were put.
    QImage DrawArc(int kind, Point lastFrom, Point lastTo)
    {
        // UpdateEnds is not called, so the last segment has exactly the length a test asks for,
        // wherever the members are.
        auto arc = MakeArc({{10, 10}, lastFrom, lastTo});
        arc->m_kind = kind;
        arc->SetSource(m_place.get(), false);
        arc->SetTarget(m_transition.get(), false);
        QImage image = BlankImage();
        QPainter g(&image);
        arc->Draw(g, m_res);
        // The members belong to the fixture and outlive this arc, so it leaves their lists before
        // it is destroyed.
        arc->SetSource(nullptr, true);
        arc->SetTarget(nullptr, true);
        return image;
    }

    QImage Reference(const CapPen& pen, const PointList& points)
    {
        // Draws the vertices with one given pen and nothing else, which is what an attached arc
        // should look like when that pen was chosen.
        QImage image = BlankImage();
        QPainter g(&image);
        DrawCappedPolyline(g, pen, points);
        return image;
    }

    const DrawResources m_res;
    std::unique_ptr<CKPosition> m_place = MakeMember<CKPosition>(1, {0, 0});
    std::unique_ptr<CKTransition> m_transition = MakeMember<CKTransition>(2, {100, 100});
};

TEST_F(ConnectorDrawTest, TheLastSegmentsLengthAndTheKindPickThePen)
{
    // If the plain and the arrow pen drew the same picture, the table below could not tell a right
    // choice from a wrong one.
    ASSERT_NE(Reference(m_res.arrowPen, {{50, 50}, {60, 50}}), Reference(m_res.plainPen, {{50, 50}, {60, 50}}));
    struct Case {
        int kind;
        Point to; // the last segment runs from (50, 50) to here
        // A pointer to a member names the pen in the table; it is resolved against the fixture's
        // resources when a row runs.
        const CapPen DrawResources::*pen;
    };
    // The end mark needs a last segment of at least 10 along one axis. From (50, 50) to (59, 59)
    // it is 9 each way, so it stays plain although its diagonal is about 12.7. To (59, 40) the
    // vertical distance is 10, and direction does not matter. Too short a segment drops the mark
    // but keeps the dashes of a test arc.
    const Case cases[] = {
        {CKConnector::Normal, {60, 50}, &DrawResources::arrowPen},
        {CKConnector::Normal, {59, 59}, &DrawResources::plainPen},
        {CKConnector::Normal, {59, 40}, &DrawResources::arrowPen}, // 10 upwards
        {CKConnector::Inhibitor, {50, 60}, &DrawResources::circlePen},
        {CKConnector::Inhibitor, {41, 50}, &DrawResources::plainPen},
        {CKConnector::Test, {60, 50}, &DrawResources::dashedArrowPen},
        {CKConnector::Test, {59, 50}, &DrawResources::dashedPen},
        {7, {60, 50}, &DrawResources::arrowPen}, // unknown kinds draw as normal arcs
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " to " << c.to.x() << "," << c.to.y());
        EXPECT_EQ(DrawArc(c.kind, {50, 50}, c.to), Reference(m_res.*c.pen, {{10, 10}, {50, 50}, c.to}));
    }
}

TEST_F(ConnectorDrawTest, AnArcWithAMissingEndShowsTheIconOnItsLastSegment)
{
    // Drawing a null image does nothing, so without the icon both pictures would match and prove
    // nothing.
    ASSERT_FALSE(m_res.unconnectedIcon.isNull());
    const PointList points{{10, 10}, {20, 20}, {60, 40}};
    auto arc = MakeArc(points);
    // One attached end is not enough: the target is still missing, so the icon must appear.
    arc->SetSource(m_place.get(), false);
    QImage drawn = BlankImage();
    {
        QPainter g(&drawn);
        arc->Draw(g, m_res);
    }
    // The last segment runs 40 to the right, enough for the arrow, and the icon goes on top of the
    // finished line. The order counts, as the icon covers part of it.
    QImage expected = Reference(m_res.arrowPen, points);
    {
        QPainter g(&expected);
        g.drawImage(QRectF(32, 22, 16, 16), m_res.unconnectedIcon); // middle (40, 30) less 8
    }
    EXPECT_EQ(drawn, expected);
    arc->SetSource(nullptr, true);
}

TEST_F(ConnectorDrawTest, TheTokenIsADotOfDiameterTenOnItsPosition)
{
    auto arc = MakeArc({{20, 30}, {80, 30}});
    arc->StartTokenAnimation();
    // The token starts on the first vertex, (20, 30), and its square begins half the diameter
    // before it.
    EXPECT_EQ(arc->GetTokenRect(), Rect(15, 25, 10, 10));
    QImage image = BlankImage();
    {
        QPainter g(&image);
        arc->DrawToken(g, m_res);
    }
    // The centre and a point 4 above it lie inside the radius of 5. The points 7 above and 6 away
    // on both axes lie outside and keep the background.
    EXPECT_EQ(image.pixel(20, 30), 0xFFA9A9A9u);
    EXPECT_EQ(image.pixel(20, 26), 0xFFA9A9A9u);
    EXPECT_EQ(image.pixel(20, 23), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(26, 36), 0xFFFFFFFFu);
}

TEST_F(ConnectorDrawTest, SelectionShowsHandlesOrOnlyADottedOutline)
{
    auto arc = MakeArc({{20, 60}, {100, 60}});
    SelectionStyle style;
    QImage handles = BlankImage();
    {
        QPainter g(&handles);
        arc->DrawSelection(g, style);
    }
    // Handle pen corners of the squares of handles 1 (vertex), 2 (midpoint) and 3 (vertex).
    EXPECT_EQ(handles.pixel(16, 56), 0xFF0000FFu);
    EXPECT_EQ(handles.pixel(57, 57), 0xFF0000FFu);
    EXPECT_EQ(handles.pixel(96, 56), 0xFF0000FFu);
    EXPECT_EQ(handles.pixel(40, 60), 0xFFFFFFFFu); // no line between the handles

    // With this flag the handles disappear, so the corner checked above must be white again.
    style.flags = SelectionStyle::OutlineOnly;
    QImage outline = BlankImage();
    {
        QPainter g(&outline);
        arc->DrawSelection(g, style);
    }
    EXPECT_EQ(outline.pixel(16, 56), 0xFFFFFFFFu);
    int violet = 0;
    // Counts coloured pixels along the 80 columns of the line. The wide limits accept any dot
    // pattern but reject both a solid line and an almost empty one.
    for (int x = 20; x < 100; ++x)
        violet += outline.pixel(x, 60) == 0xFFEE82EEu ? 1 : 0;
    EXPECT_GT(violet, 20);
    EXPECT_LT(violet, 70); // dotted, not solid
}

// ---------------------------------------------------------------------------------------------
// Properties

TEST(ConnectorProperties, ReadsAndWritesWeightAndKindButNoName)
{
    CKConnector arc({0, 0});
    arc.m_weight = 3;
    arc.m_kind = CKConnector::Inhibitor;
    arc.m_name = QStringLiteral("A1");
    // An entry the arc does not answer keeps the type None, so the result shows which of the six
    // identifiers it knows. The weight is 522 and the kind 523.
    PropertyList values{CKPropertyValue(522), CKPropertyValue(523), CKPropertyValue(525), CKPropertyValue(616),
                        CKPropertyValue(617), CKPropertyValue(500)};
    ASSERT_TRUE(arc.GetProperties(values));
    EXPECT_EQ(values[0].AsInt(), 3);
    EXPECT_EQ(values[1].AsInt(), 1);
    // Files keep no arc name, so none is offered for editing.
    EXPECT_EQ(values[2].m_type, CKPropertyValue::None);
    EXPECT_EQ(values[3].m_type, CKPropertyValue::None); // no labels yet
    EXPECT_EQ(values[4].m_type, CKPropertyValue::None);
    EXPECT_EQ(values[5].m_type, CKPropertyValue::None);

    // A second arc of another kind marks the kind mixed.
    CKConnector other({0, 0});
    // The same list is passed on from arc to arc, which is how a selection is collected. The kinds
    // 1 and 0 differ, so the entry is marked mixed and no longer reads as 1.
    ASSERT_TRUE(other.GetProperties(values));
    EXPECT_TRUE(values[1].m_mixed);
    EXPECT_EQ(values[1].AsInt(), 0);

    PropertyList changes(3);
    changes[0].m_id = 522;
    // Text is read up to the first character that is not a digit, so this gives 12.
    changes[0].SetText(QStringLiteral("12abc"));
    changes[1].m_id = 523;
    changes[1].SetFloat(3e9f); // out of the int range: the lowest int
    changes[2].m_id = 525;
    changes[2].SetText(QStringLiteral("feed"));
    ASSERT_TRUE(arc.SetProperties(changes));
    EXPECT_EQ(arc.m_weight, 12);
    // The kind is stored as it comes, without a range check. Drawing copes with this by treating
    // unknown kinds as normal.
    EXPECT_EQ(arc.m_kind, std::numeric_limits<int>::min());
    EXPECT_EQ(arc.m_name, QStringLiteral("A1"));
    // In the list above the name was passed over while the other two entries made the call
    // succeed. Alone it changes nothing, and the result is false.
    PropertyList nameOnly{changes[2]};
    EXPECT_FALSE(arc.SetProperties(nameOnly));
}

TEST(ConnectorProperties, LabelFlagsApplyOnlyToExistingLabels)
{
    CKConnector arc({0, 0});
    PropertyList shown(2);
    shown[0].m_id = 616;
    shown[0].SetBool(true);
    shown[1].m_id = 617;
    shown[1].SetBool(true);
    // Both entries ask to show labels the arc does not have, so nothing can be applied.
    EXPECT_FALSE(arc.SetProperties(shown));

    CKLabel weight(&arc, 1, false);
    // The weight label exists now, but the call is refused as a whole and leaves that label hidden
    // as well: the entries are checked before one is applied.
    EXPECT_FALSE(arc.SetProperties(shown)); // 617 needs the name label too
    EXPECT_FALSE(weight.m_visible);

    CKLabel name(&arc, 0, false);
    EXPECT_TRUE(arc.SetProperties(shown));
    EXPECT_TRUE(name.m_visible);
    EXPECT_TRUE(weight.m_visible);

    QString text;
    arc.m_weight = -4;
    // Index 1 is the weight, given as text with its sign even when negative. Index 2 is no label
    // of an arc.
    EXPECT_TRUE(arc.GetLabelText(text, 1));
    EXPECT_EQ(text, QStringLiteral("-4"));
    EXPECT_FALSE(arc.GetLabelText(text, 2));
}

// ---------------------------------------------------------------------------------------------
// Storage

class ConnectorStorageTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the model classes are registered before a
    // record is read.
    static void SetUpTestSuite() { RegisterModelClasses(); }

    static QByteArray ClassRecord(uint16_t schema) { return ::ClassRecord("CKConnector", schema); }

    // Lets the archive encode the numbers, so expected records can be put together from readable
    // values.
    static QByteArray Ints(std::initializer_list<int32_t> values)
    {
        CArchive ar(CArchive::store);
        for (int32_t v : values)
            ar << v;
        return ar.Data();
    }
};

TEST_F(ConnectorStorageTest, StoresTheCurrentLayoutAndReadsItBack)
{
    auto place = MakeMember<CKPosition>(4, {0, 0});
    CKConnector arc({0, 0});
    arc.m_id = 9;
    arc.m_points = {{1, 2}, {-3, 4}};
    arc.m_kind = CKConnector::Test;
    arc.m_weight = 5;
    arc.m_name = QStringLiteral("A7");
    arc.m_targetId = 6; // detached, identifier kept
    arc.SetSource(place.get(), false);

    // The loose end is stored as no member: the kept identifier might name another object of
    // the file once it is read back and renumbered.
    CArchive out(CArchive::store);
    out.WriteObject(&arc);
    // After the class record come the identifier, the vertex count as a 16-bit number with its low
    // byte first, the vertices, the target, the source, the kind and the weight. The target stands
    // before the source, so 4 follows the loose end. The name is not written.
    const QByteArray expected = ClassRecord(2) + Ints({9}) + QByteArray::fromHex("0200") +
                                Ints({1, 2, -3, 4, CKConnector::LooseEndId, 4, 2, 5});
    EXPECT_EQ(out.Data().toHex(), expected.toHex());

    CArchive in(CArchive::load, out.Data());
    // ReadObject hands over a raw pointer that the caller has to delete, so the unique_ptr takes
    // it at once.
    std::unique_ptr<CObject> object(in.ReadObject(RUNTIME_CLASS(CKConnector)));
    auto* loaded = dynamic_cast<CKConnector*>(object.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_id, 9);
    EXPECT_EQ(loaded->m_points, arc.m_points);
    EXPECT_EQ(loaded->m_kind, CKConnector::Test);
    EXPECT_EQ(loaded->m_weight, 5);
    EXPECT_EQ(loaded->m_sourceId, 4);
    EXPECT_EQ(loaded->m_targetId, CKConnector::LooseEndId);
    EXPECT_TRUE(loaded->m_name.isEmpty());
    // Reading restores identifiers, not pointers. An arc that has just been read hangs in no
    // member's list until its ends are set.
    EXPECT_EQ(loaded->m_source, nullptr);
    // Nothing may be left over: a reader that stopped early would make the next object in a file
    // start in the wrong place.
    EXPECT_EQ(in.Remaining(), 0);
    arc.SetSource(nullptr, true);
}

TEST_F(ConnectorStorageTest, ReadsTheLegacyLayout)
{
    // Here the source, 3, comes before the target, 8, the reverse of the current layout, and the
    // vertices come last. The 19 bytes of 0x7f stand where the reader has to skip: if it took a
    // field from them, the value would differ widely from those expected below.
    const QByteArray body = Ints({0, 0, 0, 0, 0, 0, 0, 0}) + Ints({21, 3, 8, 2}) + Ints({0}) +
                            QByteArray(2, '\0') + QByteArray::fromHex("0100") + QByteArray(6 + 5 + 8, '\x7f') +
                            QByteArray::fromHex("0300") + Ints({10, 20, 30, 40, 50, 60});
    CArchive in(CArchive::load, ClassRecord(1) + body);
    std::unique_ptr<CObject> object(in.ReadObject(RUNTIME_CLASS(CKConnector)));
    auto* arc = dynamic_cast<CKConnector*>(object.get());
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->m_id, 21);
    EXPECT_EQ(arc->m_sourceId, 3);
    EXPECT_EQ(arc->m_targetId, 8);
    EXPECT_EQ(arc->m_weight, 2);
    EXPECT_EQ(arc->m_kind, CKConnector::Inhibitor);
    EXPECT_EQ(arc->m_points, (PointList{{10, 20}, {30, 40}, {50, 60}}));
    EXPECT_EQ(in.Remaining(), 0);

    // A record cut short ends loading with the archive error.
    CArchive cut(CArchive::load, ClassRecord(1) + body.left(body.size() - 5));
    // Five bytes less leave 3 of the 8 bytes of the last vertex, so the archive runs out inside a
    // number. The delete frees the object should the read succeed against expectation.
    EXPECT_THROW(delete cut.ReadObject(RUNTIME_CLASS(CKConnector)), CArchiveException);
}

// ---------------------------------------------------------------------------------------------
// Token animation

TEST(ConnectorAnimation, TheTokenCarriesLeftoverDistanceIntoTheNextSegment)
{
    // The two segments are 30 and 10 long, 40 in all.
    auto arc = MakeArc({{0, 0}, {30, 0}, {30, 10}});
    arc->StartTokenAnimation();
    EXPECT_EQ(arc->GetTokenPosition(), Point(0, 0));
    PointList visited;
    for (int tick = 0; tick < 4; ++tick) {
        // The argument is the number of ticks for the whole arc, not a distance: 40 over 4 ticks
        // gives 10 per tick. The token therefore reaches the corner on the third tick and the end
        // on the fourth.
        arc->AdvanceTokenAnimation(4);
        visited.push_back(arc->GetTokenPosition());
    }
    EXPECT_EQ(visited, (PointList{{10, 0}, {20, 0}, {30, 0}, {30, 10}}));

    // Steps that do not divide the length evenly truncate toward zero and overshoot nothing.
    auto diagonal = MakeArc({{0, 0}, {-10, -10}});
    diagonal->StartTokenAnimation();
    diagonal->AdvanceTokenAnimation(3);
    // The length is about 14.14, so a tick covers about 4.71, or -3.33 on each axis. Truncating
    // gives -3, where rounding down would give -4.
    EXPECT_EQ(diagonal->GetTokenPosition(), Point(-3, -3));
    // Six ticks in all, twice as many as needed: once at the end the token stays there.
    for (int tick = 0; tick < 5; ++tick)
        diagonal->AdvanceTokenAnimation(3);
    EXPECT_EQ(diagonal->GetTokenPosition(), Point(-10, -10));
}

TEST(ConnectorAnimation, ZeroLengthSegmentsAndBadStepCountsAreHarmless)
{
    auto arc = MakeArc({{0, 0}, {0, 0}, {20, 0}});
    arc->StartTokenAnimation();
    PointList visited;
    for (int tick = 0; tick < 3; ++tick) {
        // The length of 20 over 2 ticks gives 10 per tick. The first tick finds no length to use
        // on the empty segment, and its 10 carry over, so the second covers 20 and reaches the
        // end.
        arc->AdvanceTokenAnimation(2);
        visited.push_back(arc->GetTokenPosition());
    }
    // The empty first segment takes one tick with the token resting on its point.
    EXPECT_EQ(visited, (PointList{{0, 0}, {20, 0}, {20, 0}}));

    // Starting again puts the token back on the first vertex, from where the two calls with no
    // usable step count must not move it. A count of 0 would otherwise mean a division by zero.
    arc->StartTokenAnimation();
    arc->AdvanceTokenAnimation(0);
    arc->AdvanceTokenAnimation(-3);
    EXPECT_EQ(arc->GetTokenPosition(), Point(0, 0));
}
