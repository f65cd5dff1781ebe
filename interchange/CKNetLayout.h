// Automatic layout of a net through Graphviz: places and transitions get centres on the sheet's
// grid, arcs get the bend points of the layout's polylines.
//
// Graphviz's layered `dot` gives the most readable pictures but grows steeply with the size of
// the net, so larger nets go to the force-directed `sfdp` with straight arcs, and nets too large
// for either get rows. Whatever the engine answers, the centres are snapped to the grid and then
// pushed apart on the grid until no two nodes overlap.
#pragma once

#include "platform/Geometry.h"

#include <QPointF>
#include <QString>

#include <vector>

class CKNetLayout {
public:
    struct Edge {
        int from = 0;
        int to = 0;
        // Filled by Run: the inner vertices of the arc's polyline, without its two ends.
        std::vector<Point> bends;
    };

    // Largest net laid out by dot; above it sfdp.
    static constexpr int DotLimit = 1500;
    // Largest net laid out by sfdp; above it rows.
    static constexpr int SfdpLimit = 60000;
    // Distance of the net from the sheet's top and left edges.
    static constexpr int Margin = 60;
    // Two centres closer than this on both axes would let the nodes (25 units wide) touch.
    static constexpr int MinSeparation = 40;
    // The distance between neighbouring nodes a layout aims at, room for a node and its name.
    static constexpr double WantedSpacing = 60.0;

    // Lays out nodeCount nodes joined by the edges; centres receives one centre per node. False
    // with the reason in error when Graphviz fails.
    static bool Run(int nodeCount, std::vector<Edge>& edges, int gridSpacing, std::vector<Point>& centres,
                    QString& error);

    // The engine Run uses for a net of that many nodes: "dot", "sfdp" or "rows".
    static const char* EngineFor(int nodeCount);

    // Snaps every centre to the grid and moves centres that would overlap an earlier one to the
    // nearest free grid point. Nodes keep the order of precedence of the list.
    static void SeparateOnGrid(std::vector<Point>& centres, int gridSpacing);

    // The median over all points of the distance to the nearest other point; 0 when most points
    // share their place with another, infinity for fewer than two points. Each point looks at the
    // grid cells around its own, ring by ring, and at a bounded number of points per cell, so a
    // crowd at one place costs no more than a spread net.
    static double MedianNearestDistance(const std::vector<QPointF>& points);

private:
    // Scales the picture up until neighbouring nodes are about WantedSpacing apart.
    static void SpreadToSpacing(std::vector<Point>& centres);
    static bool RunGraphviz(const char* engine, int nodeCount, std::vector<Edge>& edges, std::vector<Point>& centres,
                            QString& error);
    static void RunRows(int nodeCount, std::vector<Edge>& edges, std::vector<Point>& centres);
};
