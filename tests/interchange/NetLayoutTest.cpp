// Automatic layout: nodes on the grid and apart, arcs routed, the sheet holding the net.
#include "document/CTessellorDoc.h"
#include "interchange/CKNetLayout.h"
#include "interchange/CKPnmlImport.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKNetMember.h"
#include "support/GeneratedNets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

QString DataPath(const char* name) { return QStringLiteral(TESSELLOR_PNML_DATA "/") + QLatin1String(name); }

// Two centres this close on both axes would let the nodes touch.
bool Overlap(Point a, Point b)
{
    return std::abs(a.x() - b.x()) < 30 && std::abs(a.y() - b.y()) < 30;
}

void ExpectApartOnGrid(const std::vector<Point>& centres, int grid)
{
    for (size_t i = 0; i < centres.size(); ++i) {
        EXPECT_EQ(centres[i].x() % grid, 0) << i;
        EXPECT_EQ(centres[i].y() % grid, 0) << i;
        for (size_t j = i + 1; j < centres.size(); ++j)
            EXPECT_FALSE(Overlap(centres[i], centres[j])) << i << " and " << j;
    }
}

} // namespace

TEST(NetLayout, ImportWithoutPositionsPlacesNodesOnTheGridApartAndOnTheSheet)
{
    CTessellorDoc doc;
    QStringList warnings;
    QString error;
    ASSERT_TRUE(CKPnmlImport::FromFile(DataPath("nopositions.pnml"), doc, warnings, error)) << error.toStdString();
    EXPECT_TRUE(warnings.join(QLatin1Char(' ')).contains(QLatin1String("laid out"))) << warnings.join('|').toStdString();

    std::vector<Point> centres;
    for (CKDrawObject* object : doc.GetObjectList())
        if (auto* member = dynamic_cast<CKNetMember*>(object)) {
            centres.push_back(member->m_center);
            EXPECT_GT(member->m_center.x(), 0);
            EXPECT_GT(member->m_center.y(), 0);
            EXPECT_LT(member->m_center.x(), doc.Settings().sheetWidth);
            EXPECT_LT(member->m_center.y(), doc.Settings().sheetHeight);
        }
    ASSERT_EQ(centres.size(), 8u);
    ExpectApartOnGrid(centres, doc.Settings().gridSpacing);

    for (CKDrawObject* object : doc.GetObjectList())
        if (auto* arc = dynamic_cast<CKConnector*>(object)) {
            ASSERT_TRUE(arc->m_source && arc->m_target);
            ASSERT_GE(arc->m_points.size(), 2u);
            // The ends lie on the members' outlines (each end is aimed at its neighbour vertex,
            // which for a straight arc is the other end, hence a unit of rounding).
            Point border;
            arc->m_source->GetBorderPoint(arc->m_points[1], border);
            EXPECT_LE((arc->m_points.front() - border).manhattanLength(), 2);
            arc->m_target->GetBorderPoint(arc->m_points[arc->m_points.size() - 2], border);
            EXPECT_LE((arc->m_points.back() - border).manhattanLength(), 2);
        }
}

TEST(NetLayout, LongArcsBendAroundTheLayers)
{
    // a -> b -> c -> d and a -> d: the long arc passes the middle layers through bend points.
    std::vector<CKNetLayout::Edge> edges{{0, 1, {}}, {1, 2, {}}, {2, 3, {}}, {0, 3, {}}};
    std::vector<Point> centres;
    QString error, note;
    ASSERT_TRUE(CKNetLayout::Run(4, edges, 10, centres, error, note)) << error.toStdString();
    ExpectApartOnGrid(centres, 10);
    EXPECT_TRUE(edges[0].bends.empty());
    EXPECT_FALSE(edges[3].bends.empty());
}

TEST(NetLayout, TheEngineFollowsSizeAndDensity)
{
    const struct {
        int nodes;
        size_t arcs;
        const char* engine;
    } cases[] = {
        {10, 20, "dot"},
        {CKNetLayout::DotLimit, 2 * CKNetLayout::DotLimit, "dot"},
        {150, 1200, "neato"},                     // dense: crossing reduction would dominate
        {CKNetLayout::DotLimit + 1, 2000, "sfdp"},
        {1500, 15000, "sfdp"},
        {CKNetLayout::SfdpLimit + 1, 0, "rows"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(CKNetLayout::EngineFor(c.nodes, c.arcs), c.engine) << c.nodes << " nodes, " << c.arcs << " arcs";
}

namespace {

std::vector<CKNetLayout::Edge> EdgesOf(const GeneratedNets::Net& net)
{
    std::vector<CKNetLayout::Edge> edges;
    for (const auto& [from, to] : net.arcs)
        edges.push_back({from, to, {}});
    return edges;
}

// Apart, on the grid, at least the margin from the top and left edges (bend points too), and no
// more than three times as long as wide either way.
void ExpectReadable(const std::vector<Point>& centres, const std::vector<CKNetLayout::Edge>& edges, const char* what)
{
    SCOPED_TRACE(what);
    ExpectApartOnGrid(centres, 10);
    for (const Point& c : centres)
        ASSERT_TRUE(c.x() >= CKNetLayout::Margin && c.y() >= CKNetLayout::Margin) << c.x() << ", " << c.y();
    for (const CKNetLayout::Edge& e : edges)
        for (const Point& b : e.bends)
            ASSERT_TRUE(b.x() >= CKNetLayout::Margin && b.y() >= CKNetLayout::Margin) << b.x() << ", " << b.y();
    const double aspect = CKNetLayout::Aspect(centres);
    EXPECT_LE(aspect, CKNetLayout::MaxAspect);
    EXPECT_GE(aspect, 1.0 / CKNetLayout::MaxAspect);
}

GeneratedNets::Net Chain(int n)
{
    GeneratedNets::Net net{(n + 1) / 2, n / 2, {}};
    for (int i = 0; i + 1 < n; ++i) {
        // Alternate place, transition, place ... along the chain.
        const auto node = [&net](int k) { return k % 2 == 0 ? net.Place(k / 2) : net.Transition(k / 2); };
        net.arcs.emplace_back(node(i), node(i + 1));
    }
    return net;
}

} // namespace

TEST(NetLayout, NetsOfEveryShapeComeOutApartOnTheSheetAndNoLongerThanThreeToOne)
{
    const struct {
        const char* what;
        GeneratedNets::Net net;
    } cases[] = {
        {"philosophers 5", GeneratedNets::Philosophers(5)},
        {"philosophers 23", GeneratedNets::Philosophers(23)},
        {"token ring 32", GeneratedNets::TokenRing(32)},
        {"bus 24", GeneratedNets::Bus(24)},
        {"chain 120", Chain(120)},
        {"random 1500 x 15000", GeneratedNets::Random(1500, 15000, 7)},
    };
    for (const auto& c : cases) {
        std::vector<CKNetLayout::Edge> edges = EdgesOf(c.net);
        std::vector<Point> centres;
        QString error, note;
        ASSERT_TRUE(CKNetLayout::Run(c.net.Nodes(), edges, 10, centres, error, note)) << c.what;
        ASSERT_EQ(centres.size(), size_t(c.net.Nodes()));
        ExpectReadable(centres, edges, c.what);
    }
}

TEST(NetLayout, ALayoutOutOfTimeGivesWayToACheaperOneAndSaysSo)
{
    // No time at all: dot and then sfdp are given up, the rows remain.
    const GeneratedNets::Net net = GeneratedNets::TokenRing(10);
    std::vector<CKNetLayout::Edge> edges = EdgesOf(net);
    std::vector<Point> centres;
    QString error, note;
    ASSERT_TRUE(CKNetLayout::Run(net.Nodes(), edges, 10, centres, error, note, 0));
    EXPECT_EQ(note, QStringLiteral("the Graphviz dot and sfdp layouts took longer than 0 ms: the net was laid out in "
                                   "rows instead"));
    EXPECT_TRUE(error.isEmpty());
    ExpectReadable(centres, edges, "rows");
    for (const CKNetLayout::Edge& e : edges)
        EXPECT_TRUE(e.bends.empty());

    // With time to spare nothing is said.
    edges = EdgesOf(net);
    ASSERT_TRUE(CKNetLayout::Run(net.Nodes(), edges, 10, centres, error, note, 60000));
    EXPECT_TRUE(note.isEmpty()) << note.toStdString();
}

TEST(NetLayout, LongStripsFoldIntoSideBySideStripsWithTheirBendPoints)
{
    // 100 nodes in one row, 60 apart, each joined to the next; one arc bends below its ends.
    std::vector<Point> centres;
    std::vector<CKNetLayout::Edge> edges;
    for (int i = 0; i < 100; ++i)
        centres.emplace_back(60 * i, 0);
    for (int i = 0; i + 1 < 100; ++i)
        edges.push_back({i, i + 1, {}});
    edges[10].bends = {Point(630, 40)};
    CKNetLayout::FoldLongStrip(centres, edges);
    const double aspect = CKNetLayout::Aspect(centres);
    EXPECT_LE(aspect, CKNetLayout::MaxAspect);
    EXPECT_GE(aspect, 1.0 / CKNetLayout::MaxAspect);
    // Neighbours stay neighbours: mirrored strips meet where they were cut.
    for (const CKNetLayout::Edge& e : edges)
        EXPECT_LE((centres[size_t(e.from)] - centres[size_t(e.to)]).manhattanLength(), 400) << e.from;
    // The bend moved with its strip: still 40 below and between its arc's ends.
    const Point bend = edges[10].bends.front();
    EXPECT_EQ(bend.y(), centres[10].y() + 40);
    EXPECT_GT(bend.x(), std::min(centres[10].x(), centres[11].x()));
    EXPECT_LT(bend.x(), std::max(centres[10].x(), centres[11].x()));
}

// A ladder four times as long as it is wide is widened to 3:1 rather than cut: every node keeps
// its place along the ladder, and its rails stay apart in their order.
TEST(NetLayout, ALongPictureWithBreadthIsWidenedNotFolded)
{
    std::vector<Point> centres;
    std::vector<CKNetLayout::Edge> edges;
    for (int i = 0; i < 41; ++i) {
        centres.emplace_back(0, 60 * i);
        centres.emplace_back(600, 60 * i);
        edges.push_back({2 * i, 2 * i + 1, {Point(300, 60 * i + 20)}});
    }
    const std::vector<Point> before = centres;
    CKNetLayout::FoldLongStrip(centres, edges);
    EXPECT_LE(1.0 / CKNetLayout::Aspect(centres), CKNetLayout::MaxAspect);
    EXPECT_GT(1.0 / CKNetLayout::Aspect(centres), 2.0);
    for (size_t i = 0; i < centres.size(); ++i) {
        EXPECT_EQ(centres[i].y(), before[i].y());
        EXPECT_EQ(centres[i].x(), centres[i % 2].x());
    }
    EXPECT_GT(centres[1].x() - centres[0].x(), 600);
    const Point bend = edges[5].bends.front();
    EXPECT_EQ(bend.y(), 320);
    EXPECT_GT(bend.x(), centres[0].x());
    EXPECT_LT(bend.x(), centres[1].x());
}

TEST(NetLayout, ImportedNetsLieWhollyOnTheSheetAndNodesDoNotOverlap)
{
    for (const GeneratedNets::Net& net : {GeneratedNets::TokenRing(32), GeneratedNets::Bus(24), Chain(60)}) {
        CTessellorDoc doc;
        QStringList warnings;
        QString error;
        ASSERT_TRUE(CKPnmlImport::FromBytes(GeneratedNets::Pnml(net), doc, warnings, error)) << error.toStdString();
        std::vector<Point> centres;
        const Rect sheet(0, 0, doc.Settings().sheetWidth, doc.Settings().sheetHeight);
        for (CKDrawObject* object : doc.GetObjectList()) {
            Rect bounds;
            object->GetBounds(bounds, true);
            if (!bounds.IsEmpty()) {
                EXPECT_GE(bounds.x, 0);
                EXPECT_GE(bounds.y, 0);
                EXPECT_LE(bounds.Right(), sheet.Right());
                EXPECT_LE(bounds.Bottom(), sheet.Bottom());
            }
            if (auto* arc = dynamic_cast<CKConnector*>(object)) {
                for (const Point& p : arc->m_points)
                    EXPECT_TRUE(sheet.Contains(p)) << p.x() << ", " << p.y();
            }
            if (auto* member = dynamic_cast<CKNetMember*>(object))
                centres.push_back(member->m_center);
        }
        ASSERT_EQ(centres.size(), size_t(net.Nodes()));
        ExpectApartOnGrid(centres, doc.Settings().gridSpacing);
        EXPECT_LE(CKNetLayout::Aspect(centres), CKNetLayout::MaxAspect);
        EXPECT_GE(CKNetLayout::Aspect(centres), 1.0 / CKNetLayout::MaxAspect);
    }
}

TEST(NetLayout, SeparatingMovesCrowdedNodesToTheNearestFreeGridPoints)
{
    std::vector<Point> centres(30, Point(103, 98));
    centres.push_back(Point(1000, 1000));
    CKNetLayout::SeparateOnGrid(centres, 10);
    ExpectApartOnGrid(centres, 10);
    // The first keeps its (snapped) place, and so does a node far from the crowd.
    EXPECT_EQ(centres.front(), Point(100, 100));
    EXPECT_EQ(centres.back(), Point(1000, 1000));
}
