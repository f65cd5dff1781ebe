// Automatic layout: nodes on the grid and apart, arcs routed, the sheet holding the net.
#include "document/CTessellorDoc.h"
#include "interchange/CKNetLayout.h"
#include "interchange/CKPnmlImport.h"
#include "model/CKConnector.h"
#include "model/CKNetMember.h"

#include <gtest/gtest.h>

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
    for (CKDrawObject* object : doc.m_objects)
        if (auto* member = dynamic_cast<CKNetMember*>(object)) {
            centres.push_back(member->m_center);
            EXPECT_GT(member->m_center.x(), 0);
            EXPECT_GT(member->m_center.y(), 0);
            EXPECT_LT(member->m_center.x(), doc.m_sheetWidth);
            EXPECT_LT(member->m_center.y(), doc.m_sheetHeight);
        }
    ASSERT_EQ(centres.size(), 8u);
    ExpectApartOnGrid(centres, doc.m_gridSpacing);

    for (CKDrawObject* object : doc.m_objects)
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
    QString error;
    ASSERT_TRUE(CKNetLayout::Run(4, edges, 10, centres, error)) << error.toStdString();
    ExpectApartOnGrid(centres, 10);
    EXPECT_TRUE(edges[0].bends.empty());
    EXPECT_FALSE(edges[3].bends.empty());
}

TEST(NetLayout, LargeNetsUseTheForceDirectedEngineAndStayApart)
{
    EXPECT_STREQ(CKNetLayout::EngineFor(10), "dot");
    EXPECT_STREQ(CKNetLayout::EngineFor(CKNetLayout::DotLimit + 1), "sfdp");
    EXPECT_STREQ(CKNetLayout::EngineFor(CKNetLayout::SfdpLimit + 1), "rows");

    const int n = CKNetLayout::DotLimit + 100;
    std::vector<CKNetLayout::Edge> edges;
    for (int i = 0; i + 1 < n; i += 2)
        edges.push_back({i, i + 1, {}});
    for (int i = 1; i + 2 < n; i += 2)
        edges.push_back({i, i + 2, {}});
    std::vector<Point> centres;
    QString error;
    ASSERT_TRUE(CKNetLayout::Run(n, edges, 10, centres, error)) << error.toStdString();
    ASSERT_EQ(centres.size(), size_t(n));
    ExpectApartOnGrid(centres, 10);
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
