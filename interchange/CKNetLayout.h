// Automatic layout of a net through Graphviz: places and transitions get centres on the sheet's
// grid, arcs get the bend points of the layout's polylines.
//
// Graphviz's layered `dot` gives the most readable pictures of sparse nets but grows steeply with
// their size and density, so dense small nets go to the force-directed `neato`, larger nets to
// `sfdp` with straight arcs, and nets too large for either get rows. Graphviz cannot be
// interrupted, so every Graphviz layout runs in a child process that is ended when it outlasts
// its time budget; the net is then laid out by the next cheaper method and the change is
// reported in one line. A picture longer than MaxAspect times its width (or the other way
// round) is widened, or if it is a thin chain folded into side-by-side strips. Whatever the engine answers, the centres are
// snapped to the grid, pushed apart on the grid until no two nodes overlap, and the whole net
// (bend points included) is moved Margin units from the sheet's top and left edges.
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
    static constexpr int DotLimit = 1000;
    // Largest dense net laid out by neato, whose cost grows with the square of the nodes.
    static constexpr int NeatoLimit = 400;
    // Most arcs per node that dot still lays out quickly; denser nets go to neato or sfdp.
    static constexpr double DotDensity = 3.0;
    // Largest net laid out by sfdp; above it rows.
    static constexpr int SfdpLimit = 60000;
    // Distance of the net from the sheet's top and left edges.
    static constexpr int Margin = 60;
    // Two centres closer than this on both axes would let the nodes (25 units wide) touch.
    static constexpr int MinSeparation = 40;
    // The distance between neighbouring nodes a layout aims at, room for a node and its name.
    static constexpr double WantedSpacing = 60.0;
    // Longest side of the nodes' bounding box over its shortest side that a layout may keep.
    static constexpr double MaxAspect = 3.0;
    // How far a picture with some breadth may be widened to come within MaxAspect before it is
    // folded instead.
    static constexpr double MostStretch = 3.0;
    // Half the side of the box a node is taken to fill when the bounding box is measured.
    static constexpr int NodeReach = 13;
    // Time given to one Graphviz layout of a net up to BigNet nodes, and of a larger one.
    static constexpr int SmallBudgetMs = 600;
    static constexpr int LargeBudgetMs = 3500;
    static constexpr int BigNet = 2000;

    // Budget for each Graphviz attempt; Automatic picks it by the net's size.
    static constexpr int Automatic = -1;

    // Lays out nodeCount nodes joined by the edges; centres receives one centre per node. False
    // with the reason in error when no layout can be made. note receives one line when the
    // engine for the net ran out of time or failed and a cheaper one was used; empty otherwise.
    static bool Run(int nodeCount, std::vector<Edge>& edges, int gridSpacing, std::vector<Point>& centres,
                    QString& error, QString& note, int budgetMs = Automatic);

    // The engine Run tries first for a net of that many nodes and arcs: "dot", "neato", "sfdp"
    // or "rows".
    static const char* EngineFor(int nodeCount, size_t edgeCount);

    // Snaps every centre to the grid and moves centres that would overlap an earlier one to the
    // nearest free grid point. Nodes keep the order of precedence of the list.
    static void SeparateOnGrid(std::vector<Point>& centres, int gridSpacing);

    // Width over height of the box holding every node (each NodeReach units around its centre);
    // 1 for no nodes.
    static double Aspect(const std::vector<Point>& centres);

    // Brings a picture whose box is longer than MaxAspect times its width within that ratio: by
    // widening it across its long side when that takes no more than MostStretch times its
    // width, or else by cutting it into strips across its long side and laying the strips side
    // by side, every second one mirrored so that the arcs between neighbouring strips stay
    // short. Bend points go with the picture.
    static void FoldLongStrip(std::vector<Point>& centres, std::vector<Edge>& edges);

    // The median over all points of the distance to the nearest other point; 0 when most points
    // share their place with another, infinity for fewer than two points. Each point looks at the
    // grid cells around its own, ring by ring, and at a bounded number of points per cell, so a
    // crowd at one place costs no more than a spread net.
    static double MedianNearestDistance(const std::vector<QPointF>& points);

private:
    enum class Outcome { Done, TimedOut, Failed };

    // Scales the picture up until neighbouring nodes are about WantedSpacing apart.
    static void SpreadToSpacing(std::vector<Point>& centres);
    // Runs one Graphviz engine in a child process, ending it after budgetMs.
    static Outcome RunGraphvizBounded(const char* engine, int nodeCount, std::vector<Edge>& edges,
                                      std::vector<Point>& centres, int budgetMs, QString& error);
    // Lays out in this process; only the layout process calls it, with Graphviz to itself.
    static bool RunGraphvizUnlocked(const char* engine, int nodeCount, std::vector<Edge>& edges,
                                    std::vector<Point>& centres, QString& error);
    static void RunRows(int nodeCount, std::vector<Edge>& edges, std::vector<Point>& centres);
};
