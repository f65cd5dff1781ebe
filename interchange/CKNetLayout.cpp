#include "interchange/CKNetLayout.h"

#include <QPointF>

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Graphviz keeps global state (its error handler, the attribute symbols), so layouts run one at
// a time.
std::mutex g_graphvizMutex;
QString* g_graphvizErrors = nullptr;

int CollectGraphvizError(char* message)
{
    if (g_graphvizErrors && g_graphvizErrors->size() < 400)
        *g_graphvizErrors += QString::fromLocal8Bit(message).trimmed() + QLatin1Char(' ');
    return 0;
}

// Graphviz's C interface takes non-const strings that it does not change.
char* Text(const char* text) { return const_cast<char*>(text); }

int ClampToInt(double v)
{
    if (!std::isfinite(v))
        return 0;
    return int(std::clamp(std::lround(v), long(std::numeric_limits<int>::min() / 2), long(std::numeric_limits<int>::max() / 2)));
}

int RoundToGrid(int v, int grid)
{
    const double q = std::round(double(v) / grid);
    return ClampToInt(q * grid);
}

int64_t CellKey(int x, int y)
{
    return (int64_t(x) << 32) ^ int64_t(uint32_t(y));
}

int FloorDiv(int a, int b)
{
    return int(std::floor(double(a) / b));
}

// Moves everything so that the net starts Margin units from the sheet's top and left edges.
void MoveToMargin(std::vector<Point>& centres, std::vector<CKNetLayout::Edge>& edges, int grid)
{
    if (centres.empty())
        return;
    int minX = std::numeric_limits<int>::max();
    int minY = std::numeric_limits<int>::max();
    for (const Point& c : centres) {
        minX = std::min(minX, c.x());
        minY = std::min(minY, c.y());
    }
    // A whole number of grid steps keeps the centres on the grid.
    const int dx = RoundToGrid(CKNetLayout::Margin - minX, grid);
    const int dy = RoundToGrid(CKNetLayout::Margin - minY, grid);
    for (Point& c : centres)
        c += Point(dx, dy);
    for (CKNetLayout::Edge& e : edges)
        for (Point& b : e.bends)
            b += Point(dx, dy);
}

} // namespace

const char* CKNetLayout::EngineFor(int nodeCount)
{
    if (nodeCount <= DotLimit)
        return "dot";
    if (nodeCount <= SfdpLimit)
        return "sfdp";
    return "rows";
}

bool CKNetLayout::Run(int nodeCount, std::vector<Edge>& edges, int gridSpacing, std::vector<Point>& centres,
                      QString& error)
{
    const int grid = std::max(1, gridSpacing);
    centres.assign(size_t(std::max(0, nodeCount)), Point());
    for (Edge& e : edges)
        e.bends.clear();
    if (nodeCount <= 0)
        return true;
    const char* engine = EngineFor(nodeCount);
    if (std::string(engine) == "rows")
        RunRows(nodeCount, edges, centres);
    else if (!RunGraphviz(engine, nodeCount, edges, centres, error))
        return false;
    SeparateOnGrid(centres, grid);
    MoveToMargin(centres, edges, grid);
    return true;
}

bool CKNetLayout::RunGraphviz(const char* engine, int nodeCount, std::vector<Edge>& edges,
                              std::vector<Point>& centres, QString& error)
{
    const std::lock_guard<std::mutex> lock(g_graphvizMutex);
    QString messages;
    g_graphvizErrors = &messages;
    const agusererrf previousHandler = agseterrf(CollectGraphvizError);
    agseterr(AGERR);

    // One context for the whole run: creating it reads Graphviz's plugin configuration, and
    // Graphviz 2.43 keeps part of that allocation for good each time.
    static GVC_t* const gvc = gvContext();
    Agraph_t* g = agopen(Text("net"), Agdirected, nullptr);
    const bool dot = std::string(engine) == "dot";
    // Sizes are in points (1/72 inch); one point becomes one sheet unit. Nodes are given the
    // room the grid needs between them, and no text, so no fonts are measured.
    agattr(g, AGRAPH, Text("splines"), Text(dot ? "polyline" : "false"));
    agattr(g, AGRAPH, Text("nodesep"), Text("0.4"));
    agattr(g, AGRAPH, Text("ranksep"), Text("0.5"));
    if (dot) {
        // Bounded crossing reduction keeps large nets in reasonable time.
        agattr(g, AGRAPH, Text("mclimit"), Text(nodeCount > 300 ? "0.3" : "1.0"));
        agattr(g, AGRAPH, Text("nslimit"), Text(nodeCount > 300 ? "2" : "100"));
        agattr(g, AGRAPH, Text("nslimit1"), Text(nodeCount > 300 ? "2" : "100"));
    } else {
        // Graphviz's own overlap removal costs several times the layout itself; the grid pass
        // below separates the nodes instead. The fast quadtree and fewer iterations keep 10 000
        // nodes within a few seconds.
        agattr(g, AGRAPH, Text("overlap"), Text("true"));
        agattr(g, AGRAPH, Text("quadtree"), Text("fast"));
        agattr(g, AGRAPH, Text("maxiter"), Text("300"));
    }
    agattr(g, AGNODE, Text("shape"), Text("box"));
    agattr(g, AGNODE, Text("fixedsize"), Text("true"));
    agattr(g, AGNODE, Text("width"), Text("0.5"));
    agattr(g, AGNODE, Text("height"), Text("0.5"));
    agattr(g, AGNODE, Text("label"), Text(""));
    agattr(g, AGEDGE, Text("arrowhead"), Text("none"));

    std::vector<Agnode_t*> nodes(size_t(nodeCount), nullptr);
    for (int i = 0; i < nodeCount; ++i) {
        std::string name = std::to_string(i);
        nodes[size_t(i)] = agnode(g, name.data(), 1);
    }
    std::vector<Agedge_t*> graphEdges(edges.size(), nullptr);
    for (size_t i = 0; i < edges.size(); ++i) {
        const Edge& e = edges[i];
        if (e.from < 0 || e.to < 0 || e.from >= nodeCount || e.to >= nodeCount || e.from == e.to)
            continue;
        graphEdges[i] = agedge(g, nodes[size_t(e.from)], nodes[size_t(e.to)], nullptr, 1);
    }

    const bool ok = gvLayout(gvc, g, engine) == 0;
    if (ok) {
        const boxf bb = GD_bb(g);
        // Graphviz's y axis points up, the sheet's down.
        const auto toSheet = [&bb](pointf p) { return Point(ClampToInt(p.x - bb.LL.x), ClampToInt(bb.UR.y - p.y)); };
        for (int i = 0; i < nodeCount; ++i)
            centres[size_t(i)] = toSheet(ND_coord(nodes[size_t(i)]));
        if (!dot)
            SpreadToSpacing(centres);
        for (size_t i = 0; dot && i < edges.size(); ++i) {
            Agedge_t* e = graphEdges[i];
            if (!e || !ED_spl(e) || ED_spl(e)->size < 1)
                continue;
            const bezier& bz = ED_spl(e)->list[0];
            // A polyline comes as a chain of cubic pieces whose every third point lies on it;
            // the first and last of those are the ends at the nodes.
            for (int k = 3; k + 3 < bz.size; k += 3) {
                const Point p = toSheet(bz.list[k]);
                if (edges[i].bends.empty() || edges[i].bends.back() != p)
                    edges[i].bends.push_back(p);
            }
        }
        gvFreeLayout(gvc, g);
    } else {
        error = QStringLiteral("the automatic layout failed: %1").arg(messages.trimmed().isEmpty()
                                                                          ? QStringLiteral("Graphviz gave no reason")
                                                                          : messages.trimmed());
    }
    agclose(g);
    agseterrf(previousHandler);
    g_graphvizErrors = nullptr;
    return ok;
}

void CKNetLayout::SpreadToSpacing(std::vector<Point>& centres)
{
    // The force-directed layout packs nodes closer than the grid needs; spreading the whole
    // picture keeps its shape, where pushing single nodes apart would tear it.
    std::vector<QPointF> points(centres.begin(), centres.end());
    const double median = MedianNearestDistance(points);
    if (!std::isfinite(median) || median <= 0.0 || median >= WantedSpacing)
        return;
    const double scale = std::min(WantedSpacing / median, 100.0);
    for (Point& c : centres)
        c = Point(ClampToInt(c.x() * scale), ClampToInt(c.y() * scale));
}

void CKNetLayout::RunRows(int nodeCount, std::vector<Edge>& edges, std::vector<Point>& centres)
{
    const int columns = std::max(1, int(std::ceil(std::sqrt(double(nodeCount)))));
    const int step = 2 * MinSeparation;
    for (int i = 0; i < nodeCount; ++i)
        centres[size_t(i)] = Point((i % columns) * step, (i / columns) * step);
    for (Edge& e : edges)
        e.bends.clear();
}

void CKNetLayout::SeparateOnGrid(std::vector<Point>& centres, int gridSpacing)
{
    const int grid = std::max(1, gridSpacing);
    // Cells as large as the separation: a conflicting centre lies in one of the 3 x 3 cells
    // around a centre's own.
    const int cell = MinSeparation;
    std::unordered_map<int64_t, std::vector<Point>> occupied;
    occupied.reserve(centres.size() * 2);
    const auto conflicts = [&](Point p) {
        const int cx = FloorDiv(p.x(), cell);
        const int cy = FloorDiv(p.y(), cell);
        for (int i = -1; i <= 1; ++i)
            for (int j = -1; j <= 1; ++j) {
                const auto it = occupied.find(CellKey(cx + i, cy + j));
                if (it == occupied.end())
                    continue;
                for (const Point& q : it->second)
                    if (std::abs(int64_t(q.x()) - p.x()) < MinSeparation && std::abs(int64_t(q.y()) - p.y()) < MinSeparation)
                        return true;
            }
        return false;
    };
    for (Point& c : centres) {
        Point p(RoundToGrid(c.x(), grid), RoundToGrid(c.y(), grid));
        if (conflicts(p)) {
            // The nearest free grid point, ring by ring; the rings stay small because a ring of
            // radius r holds 8r points and the nodes already placed keep their distance.
            bool found = false;
            for (int r = 1; !found; ++r) {
                double best = std::numeric_limits<double>::max();
                Point bestPoint;
                for (int i = -r; i <= r; ++i)
                    for (int j = -r; j <= r; ++j) {
                        if (std::max(std::abs(i), std::abs(j)) != r)
                            continue;
                        const Point q(p.x() + i * grid, p.y() + j * grid);
                        const double d = double(i) * i + double(j) * j;
                        if (d < best && !conflicts(q)) {
                            best = d;
                            bestPoint = q;
                        }
                    }
                if (best < std::numeric_limits<double>::max()) {
                    p = bestPoint;
                    found = true;
                }
            }
        }
        c = p;
        occupied[CellKey(FloorDiv(p.x(), cell), FloorDiv(p.y(), cell))].push_back(p);
    }
}

double CKNetLayout::MedianNearestDistance(const std::vector<QPointF>& points)
{
    const size_t n = points.size();
    if (n < 2)
        return std::numeric_limits<double>::infinity();
    double minX = points[0].x(), maxX = minX, minY = points[0].y(), maxY = minY;
    for (const QPointF& p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    const double extent = std::max(maxX - minX, maxY - minY);
    if (extent <= 0.0)
        return 0.0;
    const int side = int(std::ceil(std::sqrt(double(n))));
    const double cell = extent / side;
    const auto key = [](int x, int y) { return (int64_t(x) << 32) ^ int64_t(uint32_t(y)); };
    const auto cellOf = [&](const QPointF& p) {
        return std::pair<int, int>(std::min(side, int((p.x() - minX) / cell)), std::min(side, int((p.y() - minY) / cell)));
    };
    std::unordered_map<int64_t, std::vector<size_t>> cells;
    cells.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const auto [cx, cy] = cellOf(points[i]);
        cells[key(cx, cy)].push_back(i);
    }
    constexpr size_t PerCell = 64;
    std::vector<double> nearest(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        const auto [cx, cy] = cellOf(points[i]);
        double best = std::numeric_limits<double>::infinity();
        for (int r = 0; r <= side + 1; ++r) {
            for (int dx = -r; dx <= r; ++dx)
                for (int dy = -r; dy <= r; ++dy) {
                    if (std::max(std::abs(dx), std::abs(dy)) != r)
                        continue;
                    const auto it = cells.find(key(cx + dx, cy + dy));
                    if (it == cells.end())
                        continue;
                    size_t seen = 0;
                    for (size_t j : it->second) {
                        if (j == i)
                            continue;
                        const double d = std::hypot(points[j].x() - points[i].x(), points[j].y() - points[i].y());
                        best = std::min(best, d);
                        if (++seen == PerCell || best == 0.0)
                            break;
                    }
                }
            if (best <= r * cell)
                break;
        }
        nearest[i] = best;
    }
    std::nth_element(nearest.begin(), nearest.begin() + std::ptrdiff_t(n / 2), nearest.end());
    return nearest[n / 2];
}
