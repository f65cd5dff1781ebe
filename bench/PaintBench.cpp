// Painting, hit testing and band selection over large nets of a given number of objects: places
// and transitions alternating along rows of up to 100 pairs, two arcs per transition, each object
// with its two labels (12 objects a pair; 30 000 objects are 2 500 places and 2 500 transitions),
// painted into an offscreen image the size of a 1600 x 1000 window, at 100 % and fitted to the
// window; and frames of the token animation with thousands of transitions firing at once. Then
// whole-sheet pictures whose cost used to follow the vertices or the grid lines rather than the
// pixels: a 5000 x 5000 sheet empty, with one closed polygon of 100 000 vertices (a dense circle,
// or a scribble in a 300-pixel square), a 20000 x 20000 sheet with grid spacing 1, and a
// 10000 x 10000 sheet empty and with one filled polygon of 100 000 vertices whose every edge
// crosses the sheet; the latter reports its time as a multiple of the empty sheet's.
#include "document/CTessellorDoc.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPoly.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "simulation/CKSimulation.h"
#include "platform/MainWindowState.h"
#include "view/CSelectTool.h"
#include "render/CKSheetPainter.h"
#include "view/CTessellorView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QMouseEvent>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int MaxColumns = 100; // pairs of a place and a transition in a row
constexpr int ObjectsPerPair = 12;
constexpr int Spacing = 60;
const QSize Window(1600, 1000);

std::vector<CKDrawObject*> WithLabels(CKDrawObject* object, CKLabelMember* member, bool nameShown)
{
    auto* name = new CKLabel(member, 0, nameShown);
    auto* property = new CKLabel(member, 1, true);
    member->UpdateLabelSizes();
    member->UpdateLabelPositions();
    return {name, property, object};
}

CKConnector* Connect(CKNetMember* from, CKNetMember* to, int index)
{
    auto* arc = new CKConnector(from->m_center);
    arc->m_name = QStringLiteral("A%1").arg(index);
    arc->SetSource(from, true);
    arc->SetTarget(to, true);
    arc->UpdateEnds();
    return arc;
}

// Places and transitions alternate along rows; each transition takes one arc from the place to
// its left and gives one to the place to its right (wrapping), so there are two arcs per
// transition.
std::unique_ptr<CTessellorDoc> MakeNet(int objectCount)
{
    const int pairs = std::max(1, objectCount / ObjectsPerPair);
    const int columns = std::min(pairs, MaxColumns);
    const int rows = (pairs + columns - 1) / columns;
    auto document = std::make_unique<CTessellorDoc>();
    document->OnNewDocument();
    CKDocumentSettings settings = document->Settings();
    settings.sheetWidth = 2 * columns * Spacing + Spacing;
    settings.sheetHeight = rows * Spacing + Spacing;
    document->SetSettings(settings);
    std::vector<CKDrawObject*> objects;
    std::vector<CKNetMember*> places;
    std::vector<CKNetMember*> transitions;
    for (int i = 0; i < pairs; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        auto* place = new CKPosition;
        place->m_name = QStringLiteral("P%1").arg(i + 1);
        place->m_center = Point(Spacing + 2 * column * Spacing, Spacing + row * Spacing);
        place->m_tokens = i % 4;
        auto* transition = new CKTransition;
        transition->m_name = QStringLiteral("T%1").arg(i + 1);
        transition->m_center = Point(2 * Spacing + 2 * column * Spacing, Spacing + row * Spacing);
        for (CKDrawObject* o : WithLabels(place, place, true))
            objects.push_back(o);
        for (CKDrawObject* o : WithLabels(transition, transition, true))
            objects.push_back(o);
        places.push_back(place);
        transitions.push_back(transition);
    }
    for (int i = 0; i < pairs; ++i) {
        const int row = i / columns;
        const int next = std::min(pairs - 1, row * columns + (i % columns + 1) % columns);
        CKConnector* in = Connect(places[i], transitions[i], 2 * i + 1);
        CKConnector* out = Connect(transitions[i], places[next], 2 * i + 2);
        for (CKConnector* arc : {in, out})
            for (CKDrawObject* o : WithLabels(arc, arc, false))
                objects.push_back(o);
    }
    document->AddObjects(objects);
    return document;
}

struct Fixture {
    explicit Fixture(int objectCount)
    {
        MainWindowState::SetExists(true);
        document = MakeNet(objectCount);
        view = std::make_unique<CTessellorView>(document.get());
        view->resize(Window);
        view->OnInitialUpdate();
    }
    ~Fixture()
    {
        view.reset();
        MainWindowState::SetExists(false);
    }
    std::unique_ptr<CTessellorDoc> document;
    std::unique_ptr<CTessellorView> view;
};

// One net of each size, made when first asked for.
Fixture& Net(int objectCount)
{
    static std::map<int, std::unique_ptr<Fixture>> nets;
    std::unique_ptr<Fixture>& net = nets[objectCount];
    if (!net)
        net = std::make_unique<Fixture>(objectCount);
    return *net;
}

void PaintWindow(benchmark::State& state, bool fit)
{
    Fixture& net = Net(int(state.range(0)));
    net.view->SetZoomPercent(100);
    if (fit)
        net.view->ZoomToFit();
    QImage image(Window, QImage::Format_ARGB32_Premultiplied);
    const QTransform transform = net.view->GetDeviceTransform();
    CKSheetPainter::Options options;
    options.zoom = net.view->GetZoomPercent();
    CSelectTool* selectTool = net.view->GetSelectTool();
    options.feedback = [selectTool](QPainter& g) { selectTool->DrawFeedback(g); };
    const CKSheetPainter painter(*net.document);
    for (auto _ : state) {
        QPainter g(&image);
        g.setTransform(transform);
        painter.Paint(g, transform.inverted().mapRect(QRectF(QPointF(), QSizeF(Window))), options);
    }
    state.counters["zoom"] = options.zoom;
}

void BM_PaintAt100(benchmark::State& state) { PaintWindow(state, false); }
void BM_PaintFitted(benchmark::State& state) { PaintWindow(state, true); }

// The top-most object under a point, as a click finds it: one point an iteration, going round
// 100 points spread over the sheet.
void BM_HitTest(benchmark::State& state)
{
    Fixture& net = Net(int(state.range(0)));
    CTessellorDoc& document = *net.document;
    std::vector<Point> points;
    for (int i = 0; i < 100; ++i)
        points.emplace_back((i * 977) % document.Settings().sheetWidth, (i * 613) % document.Settings().sheetHeight);
    size_t next = 0;
    int hits = 0;
    for (auto _ : state) {
        if (document.ObjectAt(points[next]))
            ++hits;
        next = (next + 1) % points.size();
    }
    state.counters["hit"] = double(hits) / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// A band over a quarter of the window at 100 %, dragged with mouse events through the select
// tool; reports how many objects it selected.
void BM_BandSelect(benchmark::State& state)
{
    Fixture& net = Net(int(state.range(0)));
    net.view->SetZoomPercent(100);
    net.view->show();
    QWidget* viewport = net.view->viewport();
    size_t selected = 0;
    for (auto _ : state) {
        SendMouse(viewport, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseMove, QPoint(400, 250), Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseMove, QPoint(800, 500), Qt::LeftButton);
        SendMouse(viewport, QEvent::MouseButtonRelease, QPoint(800, 500), Qt::NoButton);
        selected = net.view->GetSelectTool()->GetSelection().size();
        net.view->GetSelectTool()->ClearSelection(false);
    }
    state.counters["selected"] = double(selected);
}

// One frame of the token animation while N transitions fire at once on a net of 100 000
// objects (8 333 transitions), spread over the net, the window showing the net fitted or at
// 100 %: every token moves one step along its input arc, the views are told the area the tokens
// cover, as the animation's timer tick does, and the view paints its window, from its kept
// picture of the net (cached = 1) or painting everything (cached = 0).
constexpr int AnimationNetObjects = 100000;

void BM_AnimationFrame(benchmark::State& state)
{
    Fixture& net = Net(AnimationNetObjects);
    CTessellorDoc& document = *net.document;
    const int firing = int(state.range(0));
    net.view->SetZoomPercent(100);
    if (state.range(1) != 0)
        net.view->ZoomToFit();
    net.view->SetPaintCacheEnabled(state.range(2) != 0);
    CKSimulation& simulation = document.Simulation();
    simulation.Start();
    std::vector<CKConnector*> arcs;
    for (CKDrawObject* object : document.GetObjectList()) {
        auto* transition = dynamic_cast<CKTransition*>(object);
        if (!transition || transition->m_inputArcs.empty())
            continue;
        arcs.push_back(transition->m_inputArcs.front());
    }
    const size_t stride = std::max<size_t>(1, arcs.size() / size_t(std::max(1, firing)));
    std::vector<CKConnector*> moving;
    for (size_t i = 0; i < arcs.size() && moving.size() < size_t(firing); i += stride)
        moving.push_back(arcs[i]);
    constexpr int Steps = 10;
    for (CKConnector* arc : moving)
        arc->StartTokenAnimation();
    simulation.SetAnimationForTests(1, moving);
    QImage image(Window, QImage::Format_ARGB32_Premultiplied);
    QWidget* viewport = net.view->viewport();
    int step = 0;
    for (auto _ : state) {
        Rect area;
        const auto add = [&area](const Rect& rect) { area = area.IsEmpty() ? rect : area.Union(rect); };
        if (++step > Steps) {
            step = 0;
            for (CKConnector* arc : moving) {
                add(arc->GetTokenRect());
                arc->StartTokenAnimation();
                add(arc->GetTokenRect());
            }
        } else {
            for (CKConnector* arc : moving) {
                add(arc->GetTokenRect());
                arc->AdvanceTokenAnimation(Steps);
                add(arc->GetTokenRect());
            }
        }
        CKUpdateObject update(area);
        document.UpdateAllViews(nullptr, CTessellorDoc::HintRedrawObject, &update);
        viewport->render(&image);
    }
    simulation.SetAnimationForTests(0, {});
    simulation.Stop();
    net.view->SetPaintCacheEnabled(true);
    state.counters["moving"] = double(moving.size());
    state.counters["zoom"] = net.view->GetZoomPercent();
}

std::unique_ptr<CTessellorDoc> MakeSheet(int width, int height, int gridSpacing)
{
    auto document = std::make_unique<CTessellorDoc>();
    document->OnNewDocument();
    CKDocumentSettings settings = document->Settings();
    settings.sheetWidth = width;
    settings.sheetHeight = height;
    settings.gridSpacing = gridSpacing;
    document->SetSettings(settings);
    return document;
}

enum class Outline { None, Circle, Scribble };

// One closed polygon of 100 000 vertices: around a circle of radius 2000 (about 16 vertices per
// pixel of its outline), or jumping about a 300 x 300 square (more vertices than the square
// has pixels).
void AddPolygon(CTessellorDoc& document, Outline outline)
{
    constexpr int Count = 100000;
    auto* poly = new CKPoly(Point(0, 0), true);
    poly->m_points.clear();
    for (int i = 0; i < Count; ++i) {
        if (outline == Outline::Circle) {
            const double a = 2 * M_PI * i / Count;
            poly->m_points.emplace_back(2500 + int(std::lround(2000 * std::cos(a))),
                                        2500 + int(std::lround(2000 * std::sin(a))));
        } else {
            poly->m_points.emplace_back(2500 + int((qint64(i) * 7919 + i / 7 * 104729) % 300),
                                        2500 + int((qint64(i) * 6151 + i / 3 * 7907) % 300));
        }
    }
    poly->RecalcBounds();
    document.AddObjects({poly});
}

void RenderWholeSheet(benchmark::State& state, CTessellorDoc& document)
{
    const CKSheetPainter painter(document);
    for (auto _ : state) {
        QImage image;
        QString error;
        if (!painter.RenderImage(100, image, error))
            state.SkipWithError(qPrintable(error));
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_RenderSheet(benchmark::State& state)
{
    const auto outline = Outline(state.range(0));
    auto document = MakeSheet(5000, 5000, 10);
    if (outline != Outline::None)
        AddPolygon(*document, outline);
    RenderWholeSheet(state, *document);
    state.SetLabel(outline == Outline::None ? "empty" : outline == Outline::Circle ? "circle" : "scribble");
}

void BM_RenderFineGrid(benchmark::State& state)
{
    auto document = MakeSheet(20000, 20000, 1);
    RenderWholeSheet(state, *document);
}

// The polygon of 100 000 vertices that zigzags between the left and the right side of the sheet,
// at heights spread over it, so that every edge crosses the sheet: each edge costs thousands of
// pixels to rasterise, although the whole shape covers no more pixels than the sheet has.
void AddCrossingPolygon(CTessellorDoc& document, int side)
{
    constexpr int Count = 100000;
    auto* poly = new CKPoly(Point(0, 0), true);
    poly->m_points.clear();
    uint32_t random = 12345;
    for (int i = 0; i < Count; ++i) {
        random = random * 1103515245u + 12345u;
        const int y = int((random >> 8) % uint32_t(side));
        poly->m_points.emplace_back(i % 2 ? side - 1 - i % 7 : i % 5, y);
    }
    poly->RecalcBounds();
    document.AddObjects({poly});
}

double g_emptySheetSeconds = 0;

// Arg 0: the empty sheet; arg 1: with the crossing polygon. Run the empty sheet first for the
// ratio.
void BM_RenderCrossingPolygon(benchmark::State& state)
{
    constexpr int Side = 10000;
    auto document = MakeSheet(Side, Side, 10);
    const bool polygon = state.range(0) != 0;
    if (polygon)
        AddCrossingPolygon(*document, Side);
    const clock_t before = std::clock();
    RenderWholeSheet(state, *document);
    const double seconds = double(std::clock() - before) / CLOCKS_PER_SEC / double(state.iterations());
    if (!polygon)
        g_emptySheetSeconds = seconds;
    else if (g_emptySheetSeconds > 0)
        state.counters["x empty"] = seconds / g_emptySheetSeconds;
    state.SetLabel(polygon ? "crossing polygon" : "empty");
}

BENCHMARK(BM_RenderSheet)->Arg(int(Outline::None))->Arg(int(Outline::Circle))->Arg(int(Outline::Scribble))
    ->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_RenderFineGrid)->Unit(benchmark::kMillisecond)->Iterations(1)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_RenderCrossingPolygon)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)
    ->MeasureProcessCPUTime()->UseRealTime();

BENCHMARK(BM_PaintAt100)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintFitted)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTest)->Arg(1000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationFrame)->ArgsProduct({{1000, 5000}, {0, 1}, {0, 1}})
    ->ArgNames({"firing", "fitted", "cached"})
    ->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_BandSelect)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

// With --picture-net=FILE and --save-pictures=DIR the program paints the net in FILE into a
// window-sized image fitted and at 100 % (its top-left corner), saves them as fitted.png and
// at100.png in DIR and exits, so that what large nets look like can be seen.
int SavePicturesIfAsked(int argc, char** argv)
{
    QString net;
    QString folder;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1String("--picture-net=")))
            net = argument.mid(14);
        else if (argument.startsWith(QLatin1String("--save-pictures=")))
            folder = argument.mid(16);
    }
    if (net.isEmpty() || folder.isEmpty())
        return -1;
    MainWindowState::SetExists(true);
    CTessellorDoc document;
    if (!document.OnOpenDocument(net)) {
        std::fprintf(stderr, "%s: cannot be opened\n", qPrintable(net));
        return 1;
    }
    CTessellorView view(&document);
    view.resize(Window);
    view.OnInitialUpdate();
    const CKSheetPainter painter(document);
    for (const bool fit : {true, false}) {
        view.SetZoomPercent(100);
        if (fit)
            view.ZoomToFit();
        QImage image(Window, QImage::Format_ARGB32_Premultiplied);
        const QTransform transform = view.GetDeviceTransform();
        CKSheetPainter::Options options;
        options.zoom = view.GetZoomPercent();
        {
            QPainter g(&image);
            g.setTransform(transform);
            painter.Paint(g, transform.inverted().mapRect(QRectF(QPointF(), QSizeF(Window))), options);
        }
        const QString path = folder + (fit ? QStringLiteral("/fitted.png") : QStringLiteral("/at100.png"));
        if (!image.save(path)) {
            std::fprintf(stderr, "%s: cannot be written\n", qPrintable(path));
            return 1;
        }
    }
    MainWindowState::SetExists(false);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The offscreen platform cannot grab the pointer and would say so at every band.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtDebugMsg && type != QtWarningMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    if (const int status = SavePicturesIfAsked(argc, argv); status >= 0)
        return status;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
