#include "interchange/CKNetLayout.h"

#include <QPointF>
#include <QStringList>

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

namespace {

// Graphviz keeps global state (its error handler, the attribute symbols, the loaded plugins), so
// layouts run one at a time, and a layout process is only started while no other thread is
// inside Graphviz.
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

// One context for the whole run: creating it reads Graphviz's plugin configuration, and
// Graphviz 2.43 keeps part of that allocation for good each time.
GVC_t* Context()
{
    static GVC_t* const gvc = gvContext();
    return gvc;
}

// Loads the engine's plugin in this process (under the Graphviz lock), so that layout processes
// start with it loaded instead of each reading the plugin configuration again.
void PrepareEngine(const char* engine)
{
    static std::set<std::string> prepared;
    if (!prepared.insert(engine).second)
        return;
    Agraph_t* g = agopen(Text("warm"), Agdirected, nullptr);
    // Without text, so that no font machinery is started for it.
    agattr(g, AGNODE, Text("label"), Text(""));
    agnode(g, Text("a"), 1);
    if (gvLayout(Context(), g, engine) == 0)
        gvFreeLayout(Context(), g);
    agclose(g);
}

// The layout process's answer: int32 values in this machine's byte order.
void Put(std::string& out, int32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

bool Take(const std::string& in, size_t& at, int32_t& v)
{
    if (in.size() - at < sizeof v)
        return false;
    std::memcpy(&v, in.data() + at, sizeof v);
    at += sizeof v;
    return true;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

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

// The box the nodes fill, each NodeReach units around its centre.
struct Box {
    int64_t left = 0;
    int64_t top = 0;
    int64_t width = 1;
    int64_t height = 1;
};

Box BoxOf(const std::vector<Point>& centres)
{
    if (centres.empty())
        return {};
    int64_t minX = centres[0].x(), maxX = minX, minY = centres[0].y(), maxY = minY;
    for (const Point& c : centres) {
        minX = std::min<int64_t>(minX, c.x());
        maxX = std::max<int64_t>(maxX, c.x());
        minY = std::min<int64_t>(minY, c.y());
        maxY = std::max<int64_t>(maxY, c.y());
    }
    const int64_t r = CKNetLayout::NodeReach;
    return {minX - r, minY - r, maxX - minX + 2 * r, maxY - minY + 2 * r};
}

// Moves everything so that the net, bend points included, starts Margin units from the sheet's
// top and left edges.
void MoveToMargin(std::vector<Point>& centres, std::vector<CKNetLayout::Edge>& edges, int grid)
{
    if (centres.empty())
        return;
    int minX = std::numeric_limits<int>::max();
    int minY = std::numeric_limits<int>::max();
    const auto take = [&](Point p) {
        minX = std::min(minX, p.x());
        minY = std::min(minY, p.y());
    };
    for (const Point& c : centres)
        take(c);
    for (const CKNetLayout::Edge& e : edges)
        for (const Point& b : e.bends)
            take(b);
    // A whole number of grid steps keeps the centres on the grid; rounding up keeps the margin.
    const auto shift = [grid](int from) {
        return ClampToInt(std::ceil(double(CKNetLayout::Margin - int64_t(from)) / grid) * grid);
    };
    const int dx = shift(minX);
    const int dy = shift(minY);
    for (Point& c : centres)
        c += Point(dx, dy);
    for (CKNetLayout::Edge& e : edges)
        for (Point& b : e.bends)
            b += Point(dx, dy);
}

} // namespace

const char* CKNetLayout::EngineFor(int nodeCount, size_t edgeCount)
{
    const bool dense = double(edgeCount) > DotDensity * std::max(1, nodeCount);
    if (nodeCount <= DotLimit && !dense)
        return "dot";
    if (nodeCount <= NeatoLimit)
        return "neato";
    if (nodeCount <= SfdpLimit)
        return "sfdp";
    return "rows";
}

bool CKNetLayout::Run(int nodeCount, std::vector<Edge>& edges, int gridSpacing, std::vector<Point>& centres,
                      QString& error, QString& note, int budgetMs)
{
    const int grid = std::max(1, gridSpacing);
    centres.assign(size_t(std::max(0, nodeCount)), Point());
    note.clear();
    for (Edge& e : edges)
        e.bends.clear();
    if (nodeCount <= 0)
        return true;
    const int budget = budgetMs >= 0 ? budgetMs : nodeCount <= BigNet ? SmallBudgetMs : LargeBudgetMs;
    std::string engine = EngineFor(nodeCount, edges.size());
    QStringList timedOut;
    QStringList failed;
    while (engine != "rows") {
        QString reason;
        const Outcome outcome = RunGraphvizBounded(engine.c_str(), nodeCount, edges, centres, budget, reason);
        if (outcome == Outcome::Done)
            break;
        (outcome == Outcome::TimedOut ? timedOut : failed) << QString::fromStdString(engine);
        if (outcome == Outcome::Failed && error.isEmpty())
            error = reason;
        for (Edge& e : edges)
            e.bends.clear();
        // The force-directed sfdp is the cheaper stand-in for the others; rows cost nothing.
        engine = engine != "sfdp" && nodeCount <= SfdpLimit ? "sfdp" : "rows";
    }
    if (engine == "rows")
        RunRows(nodeCount, edges, centres);
    else if (engine != "dot")
        SpreadToSpacing(centres);
    if (!timedOut.isEmpty() || !failed.isEmpty()) {
        QStringList causes;
        if (!timedOut.isEmpty())
            causes << QStringLiteral("the Graphviz %1 layout%2 took longer than %3 ms")
                          .arg(timedOut.join(QStringLiteral(" and ")), timedOut.size() > 1 ? QStringLiteral("s") : QString())
                          .arg(budget);
        if (!failed.isEmpty())
            causes << QStringLiteral("the Graphviz %1 layout failed (%2)")
                          .arg(failed.join(QStringLiteral(" and ")), error.left(200));
        note = QStringLiteral("%1: the net was laid out %2 instead")
                   .arg(causes.join(QStringLiteral(" and ")),
                        engine == "rows" ? QStringLiteral("in rows") : QStringLiteral("by Graphviz %1").arg(QString::fromStdString(engine)));
        error.clear();
    }
    FoldLongStrip(centres, edges);
    SeparateOnGrid(centres, grid);
    MoveToMargin(centres, edges, grid);
    return true;
}

CKNetLayout::Outcome CKNetLayout::RunGraphvizBounded(const char* engine, int nodeCount, std::vector<Edge>& edges,
                                                     std::vector<Point>& centres, int budgetMs, QString& error)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(budgetMs);
    int fds[2] = {-1, -1};
    pid_t child = -1;
    {
        // The child gets a copy of Graphviz's global state: no other thread may be changing it
        // while the process is copied.
        const std::lock_guard<std::mutex> lock(g_graphvizMutex);
        PrepareEngine(engine);
        if (pipe2(fds, O_CLOEXEC) != 0) {
            error = QStringLiteral("no pipe for the layout process: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return Outcome::Failed;
        }
        child = fork();
        if (child == 0) {
            // The child only lays out, writes the answer and ends without running the parent's
            // exit handlers; it ends with the parent too.
            ::close(fds[0]);
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            std::vector<Point> laid(static_cast<size_t>(nodeCount));
            QString failure;
            std::string answer;
            if (RunGraphvizUnlocked(engine, nodeCount, edges, laid, failure)) {
                Put(answer, 1);
                Put(answer, nodeCount);
                for (const Point& p : laid) {
                    Put(answer, p.x());
                    Put(answer, p.y());
                }
                for (const Edge& e : edges) {
                    Put(answer, int32_t(e.bends.size()));
                    for (const Point& p : e.bends) {
                        Put(answer, p.x());
                        Put(answer, p.y());
                    }
                }
            } else {
                const QByteArray text = failure.toUtf8();
                Put(answer, 0);
                Put(answer, int32_t(text.size()));
                answer.append(text.constData(), size_t(text.size()));
            }
            const bool written = WriteAll(fds[1], answer);
            _exit(written ? 0 : 1);
        }
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        error = QStringLiteral("no layout process: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return Outcome::Failed;
    }
    std::string answer;
    bool ended = false;
    char buffer[65536];
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, int(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got > 0)
            answer.append(buffer, size_t(got));
        else if (got == 0)
            ended = true;
        else if (errno != EINTR && errno != EAGAIN)
            break;
    }
    ::close(fds[0]);
    if (!ended)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended)
        return Outcome::TimedOut;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = WIFSIGNALED(status) ? QStringLiteral("the layout process ended with signal %1").arg(WTERMSIG(status))
                                    : QStringLiteral("the layout process could not hand back its answer");
        return Outcome::Failed;
    }
    // The answer is checked as strictly as a file would be.
    size_t at = 0;
    int32_t ok = 0;
    if (!Take(answer, at, ok)) {
        error = QStringLiteral("the layout process gave no answer");
        return Outcome::Failed;
    }
    if (ok == 0) {
        int32_t length = 0;
        if (Take(answer, at, length) && length >= 0 && size_t(length) <= answer.size() - at)
            error = QString::fromUtf8(answer.data() + at, qsizetype(length)).simplified();
        else
            error = QStringLiteral("Graphviz gave no reason");
        return Outcome::Failed;
    }
    int32_t count = 0;
    bool good = Take(answer, at, count) && count == nodeCount;
    for (int i = 0; good && i < nodeCount; ++i) {
        int32_t x = 0, y = 0;
        good = Take(answer, at, x) && Take(answer, at, y);
        centres[size_t(i)] = Point(x, y);
    }
    for (size_t i = 0; good && i < edges.size(); ++i) {
        int32_t bends = 0;
        good = Take(answer, at, bends) && bends >= 0 && size_t(bends) <= (answer.size() - at) / 8;
        for (int32_t k = 0; good && k < bends; ++k) {
            int32_t x = 0, y = 0;
            good = Take(answer, at, x) && Take(answer, at, y);
            edges[i].bends.emplace_back(x, y);
        }
    }
    if (!good || at != answer.size()) {
        error = QStringLiteral("the layout process gave a damaged answer");
        return Outcome::Failed;
    }
    return Outcome::Done;
}

bool CKNetLayout::RunGraphvizUnlocked(const char* engine, int nodeCount, std::vector<Edge>& edges,
                                      std::vector<Point>& centres, QString& error)
{
    QString messages;
    g_graphvizErrors = &messages;
    const agusererrf previousHandler = agseterrf(CollectGraphvizError);
    agseterr(AGERR);

    GVC_t* const gvc = Context();
    Agraph_t* g = agopen(Text("net"), Agdirected, nullptr);
    const std::string name(engine);
    const bool dot = name == "dot";
    // Sizes are in points (1/72 inch); one point becomes one sheet unit. Nodes are given the
    // room the grid needs between them, and no text, so no fonts are measured.
    agattr(g, AGRAPH, Text("splines"), Text(dot ? "polyline" : "false"));
    agattr(g, AGRAPH, Text("nodesep"), Text("0.4"));
    agattr(g, AGRAPH, Text("ranksep"), Text("0.5"));
    if (dot) {
        // Network simplex (ranking and x coordinates) and crossing reduction are what grow
        // steeply; bounding their iterations keeps dense nets of a few hundred nodes well
        // within the budget at little cost to the picture.
        const bool small = nodeCount <= 200;
        agattr(g, AGRAPH, Text("mclimit"), Text(small ? "0.5" : "0.2"));
        agattr(g, AGRAPH, Text("nslimit"), Text(small ? "2" : "1"));
        agattr(g, AGRAPH, Text("nslimit1"), Text(small ? "2" : "1"));
        agattr(g, AGRAPH, Text("searchsize"), Text("20"));
    } else {
        // Graphviz's own overlap removal costs several times the layout itself; the grid pass
        // separates the nodes instead.
        agattr(g, AGRAPH, Text("overlap"), Text("true"));
        agattr(g, AGRAPH, Text("maxiter"), Text(name == "neato" ? "200" : "300"));
        if (name == "sfdp") {
            // The fast quadtree and fewer iterations keep 10 000 nodes within a few seconds.
            agattr(g, AGRAPH, Text("quadtree"), Text("fast"));
        }
    }
    agattr(g, AGNODE, Text("shape"), Text("box"));
    agattr(g, AGNODE, Text("fixedsize"), Text("true"));
    agattr(g, AGNODE, Text("width"), Text("0.5"));
    agattr(g, AGNODE, Text("height"), Text("0.5"));
    agattr(g, AGNODE, Text("label"), Text(""));
    agattr(g, AGEDGE, Text("arrowhead"), Text("none"));

    std::vector<Agnode_t*> nodes(size_t(nodeCount), nullptr);
    for (int i = 0; i < nodeCount; ++i) {
        std::string id = std::to_string(i);
        nodes[size_t(i)] = agnode(g, id.data(), 1);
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
        error = messages.trimmed().isEmpty() ? QStringLiteral("Graphviz gave no reason") : messages.trimmed();
    }
    agclose(g);
    agseterrf(previousHandler);
    g_graphvizErrors = nullptr;
    return ok;
}

double CKNetLayout::Aspect(const std::vector<Point>& centres)
{
    if (centres.empty())
        return 1.0;
    const Box extent = BoxOf(centres);
    return double(extent.width) / double(extent.height);
}

void CKNetLayout::FoldLongStrip(std::vector<Point>& centres, std::vector<Edge>& edges)
{
    if (centres.size() < 3)
        return;
    const Box extent = BoxOf(centres);
    const bool wide = extent.width >= extent.height;
    const double along = double(wide ? extent.width : extent.height);
    const double across = double(wide ? extent.height : extent.width);
    if (along <= MaxAspect * across)
        return;
    // A picture with some breadth is first widened across its long side, which keeps the
    // engine's picture as it was; only one that would have to be stretched far (a chain) is cut.
    // A little short of the ratio, as placing the nodes on the grid afterwards moves them a bit.
    const double stretch = along / (0.95 * MaxAspect * across);
    if (across > 0 && stretch <= MostStretch) {
        const double from = double(wide ? extent.top : extent.left);
        const auto widened = [&](Point p) {
            const double b = from + ((wide ? p.y() : p.x()) - from) * stretch;
            return wide ? Point(p.x(), ClampToInt(b)) : Point(ClampToInt(b), p.y());
        };
        for (Point& c : centres)
            c = widened(c);
        for (Edge& e : edges)
            for (Point& b : e.bends)
                b = widened(b);
        return;
    }
    const double start = double(wide ? extent.left : extent.top);
    const double gap = 2.0 * WantedSpacing;
    // Where a point goes when the strip is cut into `strips` pieces; nodes decide by their
    // centres, bend points by their own position.
    const auto folded = [&](Point p, int strips) {
        const double length = along / strips;
        const double t = (wide ? p.x() : p.y()) - start;
        const int s = std::clamp(int(std::floor(t / length)), 0, strips - 1);
        double within = t - s * length;
        if (s % 2 == 1)
            within = length - within;
        const double a = start + within;
        const double b = (wide ? p.y() : p.x()) + s * (across + gap);
        return wide ? Point(ClampToInt(a), ClampToInt(b)) : Point(ClampToInt(b), ClampToInt(a));
    };
    // The number of strips whose folded box comes nearest to a square; each count is tried on
    // the nodes themselves, since the cuts fall between them unevenly.
    const int most = std::min<int>(int(centres.size()), int(std::ceil(std::sqrt(along / across))) + 2);
    int best = 1;
    double bestRatio = along / across;
    std::vector<Point> trial(centres.size());
    for (int strips = 2; strips <= most; ++strips) {
        for (size_t i = 0; i < centres.size(); ++i)
            trial[i] = folded(centres[i], strips);
        const Box b = BoxOf(trial);
        const double ratio = std::max(double(b.width) / b.height, double(b.height) / b.width);
        if (ratio < bestRatio) {
            bestRatio = ratio;
            best = strips;
        }
    }
    if (best == 1)
        return;
    for (Point& c : centres)
        c = folded(c, best);
    for (Edge& e : edges)
        for (Point& b : e.bends)
            b = folded(b, best);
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
    // For a grid point that nodes crowded onto, the ring where the last of them found room: the
    // rings inside it are full and stay full, so the next one starts there.
    std::unordered_map<int64_t, int> fullUpTo;
    for (Point& c : centres) {
        Point p(RoundToGrid(c.x(), grid), RoundToGrid(c.y(), grid));
        if (conflicts(p)) {
            // The nearest free grid point, ring by ring (a ring of radius r holds 8r points).
            int& start = fullUpTo[CellKey(p.x(), p.y())];
            bool found = false;
            for (int r = std::max(1, start); !found; ++r) {
                double best = std::numeric_limits<double>::max();
                Point bestPoint;
                const auto consider = [&](int i, int j) {
                    const Point q(p.x() + i * grid, p.y() + j * grid);
                    const double d = double(i) * i + double(j) * j;
                    if (d < best && !conflicts(q)) {
                        best = d;
                        bestPoint = q;
                    }
                };
                for (int i = -r; i <= r; ++i) {
                    consider(i, -r);
                    consider(i, r);
                }
                for (int j = -r + 1; j < r; ++j) {
                    consider(-r, j);
                    consider(r, j);
                }
                if (best < std::numeric_limits<double>::max()) {
                    p = bestPoint;
                    start = r;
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
