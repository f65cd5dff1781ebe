// Repaints of the net view's window (1600 x 1000 at 100 %) on nets whose arcs are long and many:
// a small net of 200 places and transitions with short arcs as the yardstick, a generated fan
// (one place in the sheet's middle joined to 20 000 transitions spread over a 20 000-unit
// sheet, so that every window sees thousands of arcs that only pass through it) and the contest
// net ServersAndClients-PT-100020 when its model.pnml is found (beside the sources, or the net
// or PNML file named by TESSELLOR_DENSE_NET).
//
// BM_Repaint paints the whole window through the view, as the window system asks for it after a
// scroll, at 25 scroll positions spread over the sheet, and counts the processor time of the
// painting thread. "worst ms" is the slowest repaint and "x small" its multiple of the small
// net's slowest; of that window, "ink" is the share the arcs in it would cover, "nodes" the
// places and transitions in it and "at" its position (column * 5 + row). BM_TokenGame switches
// the token game on and repaints, then fires one step and repaints, with the window on the
// slowest of those views (run BM_Repaint first).
#include "document/CTessellorDoc.h"
#include "interchange/CKPnmlImport.h"
#include "model/CKConnector.h"
#include "model/CKLabel.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "platform/MainWindowState.h"
#include "render/CKSheetPainter.h"
#include "simulation/CKSimulation.h"
#include "view/CTessellorView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

const QSize Window(1600, 1000);
constexpr int Positions = 5; // scroll positions along each axis
enum Net { Small = 0, Fan = 1, Contest = 2 };

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

CKConnector* Arc(CKNetMember* from, CKNetMember* to)
{
    auto* arc = new CKConnector(from->m_center);
    arc->m_points = {from->m_center, to->m_center};
    arc->SetSource(from, true);
    arc->SetTarget(to, true);
    arc->UpdateEnds();
    return arc;
}

void Labelled(std::vector<CKDrawObject*>& objects, CKLabelMember* member, CKDrawObject* object, bool nameShown)
{
    objects.push_back(new CKLabel(member, 0, nameShown));
    objects.push_back(new CKLabel(member, 1, false));
    objects.push_back(object);
}

// Places and transitions on a grid, each transition between two places.
std::unique_ptr<CTessellorDoc> SmallNet()
{
    constexpr int Pairs = 100;
    constexpr int Columns = 10;
    constexpr int Spacing = 80;
    auto document = std::make_unique<CTessellorDoc>();
    document->OnNewDocument();
    std::vector<CKDrawObject*> objects;
    std::vector<CKPosition*> places;
    for (int i = 0; i < Pairs; ++i) {
        auto* place = new CKPosition;
        place->m_name = QStringLiteral("P%1").arg(i);
        place->m_center = Point(Spacing + 2 * Spacing * (i % Columns), Spacing + Spacing * (i / Columns));
        place->m_tokens = place->m_initialTokens = 1;
        Labelled(objects, place, place, true);
        places.push_back(place);
    }
    for (int i = 0; i < Pairs; ++i) {
        auto* transition = new CKTransition;
        transition->m_name = QStringLiteral("T%1").arg(i);
        transition->m_center = places[size_t(i)]->m_center + Point(Spacing, 0);
        Labelled(objects, transition, transition, true);
        for (CKConnector* arc : {Arc(places[size_t(i)], transition), Arc(transition, places[size_t((i + 1) % Pairs)])})
            Labelled(objects, arc, arc, false);
    }
    for (CKDrawObject* object : objects)
        if (auto* member = dynamic_cast<CKLabelMember*>(object)) {
            member->UpdateLabelSizes();
            member->UpdateLabelPositions();
        }
    document->AddObjects(objects);
    return document;
}

// One place in the middle of the sheet, given to and taken back by transitions on a wide grid.
std::unique_ptr<CTessellorDoc> FanNet()
{
    constexpr int Transitions = 20000;
    constexpr int Side = 20000;
    constexpr int Columns = 160;
    constexpr int Spacing = Side / Columns;
    auto document = std::make_unique<CTessellorDoc>();
    document->OnNewDocument();
    CKDocumentSettings settings = document->Settings();
    settings.sheetWidth = settings.sheetHeight = Side;
    document->SetSettings(settings);
    std::vector<CKDrawObject*> objects;
    auto* place = new CKPosition;
    place->m_name = QStringLiteral("P");
    place->m_center = Point(Side / 2 + Spacing / 2, Side / 2 + Spacing / 2);
    place->m_tokens = place->m_initialTokens = 1;
    Labelled(objects, place, place, true);
    for (int i = 0; i < Transitions; ++i) {
        auto* transition = new CKTransition;
        transition->m_name = QStringLiteral("T%1").arg(i);
        transition->m_center = Point(Spacing / 2 + Spacing * (i % Columns), Spacing / 2 + Spacing * (i / Columns));
        Labelled(objects, transition, transition, true);
        for (CKConnector* arc : {Arc(place, transition), Arc(transition, place)})
            Labelled(objects, arc, arc, false);
    }
    for (CKDrawObject* object : objects)
        if (auto* member = dynamic_cast<CKLabelMember*>(object)) {
            member->UpdateLabelSizes();
            member->UpdateLabelPositions();
        }
    document->AddObjects(objects);
    return document;
}

QString ContestNetPath()
{
    const QString named = qEnvironmentVariable("TESSELLOR_DENSE_NET");
    if (!named.isEmpty())
        return named;
    return QStringLiteral(TESSELLOR_MCC_DATA "/ServersAndClients-PT-100020/model.pnml");
}

std::unique_ptr<CTessellorDoc> ContestNet()
{
    const QString path = ContestNetPath();
    if (!QFileInfo::exists(path))
        return nullptr;
    auto document = std::make_unique<CTessellorDoc>();
    QStringList warnings;
    QString error;
    const bool read = path.endsWith(QLatin1String(".pnml"), Qt::CaseInsensitive)
                          ? CKPnmlImport::FromFile(path, *document, warnings, error)
                          : document->OnOpenDocument(path);
    return read ? std::move(document) : nullptr;
}

struct Fixture {
    explicit Fixture(Net net)
    {
        MainWindowState::SetExists(true);
        document = net == Small ? SmallNet() : net == Fan ? FanNet() : ContestNet();
        if (!document)
            return;
        view = std::make_unique<CTessellorView>(document.get());
        view->resize(Window);
        view->OnInitialUpdate();
        view->SetZoomPercent(100);
        image = QImage(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        // The first paint indexes the net; that belongs to opening it, not to repainting.
        Repaint();
    }
    ~Fixture()
    {
        if (document)
            document->Simulation().Stop();
        view.reset();
        MainWindowState::SetExists(false);
    }

    void ScrollTo(int column, int row)
    {
        QScrollBar* across = view->horizontalScrollBar();
        QScrollBar* down = view->verticalScrollBar();
        across->setValue(across->maximum() * column / (Positions - 1));
        down->setValue(down->maximum() * row / (Positions - 1));
    }

    // Processor seconds of one repaint of the whole window (the machine's load left out).
    double Repaint()
    {
        const double start = ThreadSeconds();
        view->viewport()->render(&image);
        return ThreadSeconds() - start;
    }

    // The share of the window the arcs in it would ink (what decides plain lines).
    double Ink() const
    {
        const QTransform transform = view->GetDeviceTransform();
        return CKSheetPainter::ArcInk(*document, transform.inverted().mapRect(QRectF(view->viewport()->rect())),
                                      transform.m11());
    }

    // Places and transitions whose centres the window shows.
    size_t NodesInSight() const
    {
        const QRectF window = view->GetDeviceTransform().inverted().mapRect(QRectF(view->viewport()->rect()));
        size_t count = 0;
        for (CKDrawObject* object : document->GetObjectList())
            if (auto* member = dynamic_cast<CKNetMember*>(object))
                count += window.contains(QPointF(member->m_center)) ? 1 : 0;
        return count;
    }

    std::unique_ptr<CTessellorDoc> document;
    std::unique_ptr<CTessellorView> view;
    QImage image;
    int busiest = 0; // the scroll position (column * Positions + row) of the slowest repaint
};

Fixture& NetOf(Net net)
{
    static std::map<Net, std::unique_ptr<Fixture>> nets;
    std::unique_ptr<Fixture>& fixture = nets[net];
    if (!fixture)
        fixture = std::make_unique<Fixture>(net);
    return *fixture;
}

double g_smallWorst = 0;

void BM_Repaint(benchmark::State& state)
{
    const Net net = Net(state.range(0));
    Fixture& fixture = NetOf(net);
    if (!fixture.view) {
        state.SkipWithError("the contest net was not found (set TESSELLOR_DENSE_NET)");
        return;
    }
    double worst = 0;
    double ink = 0;
    size_t nodes = 0;
    for (auto _ : state) {
        for (int column = 0; column < Positions; ++column)
            for (int row = 0; row < Positions; ++row) {
                fixture.ScrollTo(column, row);
                const double seconds = fixture.Repaint();
                if (seconds > worst) {
                    worst = seconds;
                    fixture.busiest = column * Positions + row;
                    ink = fixture.Ink();
                    nodes = fixture.NodesInSight();
                }
            }
    }
    if (net == Small)
        g_smallWorst = worst;
    state.counters["worst ms"] = worst * 1000;
    state.counters["ink"] = ink;
    state.counters["nodes"] = double(nodes);
    state.counters["at"] = fixture.busiest; // column * Positions + row
    if (g_smallWorst > 0)
        state.counters["x small"] = worst / g_smallWorst;
    state.counters["objects"] = double(fixture.document->GetObjectList().size());
}

void BM_TokenGame(benchmark::State& state)
{
    Fixture& fixture = NetOf(Net(state.range(0)));
    if (!fixture.view) {
        state.SkipWithError("the contest net was not found (set TESSELLOR_DENSE_NET)");
        return;
    }
    CTessellorDoc& document = *fixture.document;
    fixture.ScrollTo(fixture.busiest / Positions, fixture.busiest % Positions);
    fixture.Repaint();
    double on = 0;
    double step = 0;
    for (auto _ : state) {
        double start = ThreadSeconds();
        document.OnCommand(CKSimulation::ID_SIM_ONOFF);
        fixture.Repaint();
        on = std::max(on, ThreadSeconds() - start);
        start = ThreadSeconds();
        bool done = false;
        document.Simulation().Step(true, done);
        fixture.Repaint();
        step = std::max(step, ThreadSeconds() - start);
        state.PauseTiming();
        document.OnCommand(CKSimulation::ID_SIM_ONOFF);
        fixture.Repaint();
        state.ResumeTiming();
    }
    state.counters["on ms"] = on * 1000;
    state.counters["step ms"] = step * 1000;
}

} // namespace

BENCHMARK(BM_Repaint)->Arg(Small)->Arg(Fan)->Arg(Contest)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_TokenGame)->Arg(Small)->Arg(Fan)->Arg(Contest)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
