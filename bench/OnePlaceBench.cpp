// One place shared by N transitions (5 000, 20 000, 100 000): place P holds a token, every
// transition takes it through an arc from P and gives it back through an arc with one bend, so
// every transition is a conflict candidate with every other at P, on both sides. The net is laid
// out as PNML import lays out large nets: P in the top-left corner, the transitions in rows, name
// labels shown, arc labels hidden.
//
// BM_SwitchOn switches the token game on through the document's command, as the ribbon button
// does (snapshot, conflict analysis, start report, worker, listeners), with a view open on the
// net. It reports the memory the switched-on game holds beyond the net ("onMB", resident set
// growth) and the process's peak resident set ("peakMB"); both grow with N, not with N squared.
// BM_PaintSwitchedOn paints the view's window at 100 % with the game on, P and the fan of its
// arcs in view.
#include "document/CTessellorDoc.h"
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
#include <QImage>
#include <QPainter>

#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int Spacing = 80;
const QSize Window(1600, 1000);

// Resident set now and at its peak, in megabytes.
double ResidentMB()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void Label(std::vector<CKDrawObject*>& objects, CKLabelMember* member, bool nameShown)
{
    objects.push_back(new CKLabel(member, 0, nameShown));
    objects.push_back(new CKLabel(member, 1, false));
}

CKConnector* Arc(CKNetMember* from, CKNetMember* to, std::vector<Point> bends)
{
    auto* arc = new CKConnector(from->m_center);
    arc->m_points = {from->m_center};
    arc->m_points.insert(arc->m_points.end(), bends.begin(), bends.end());
    arc->m_points.push_back(to->m_center);
    arc->SetSource(from, true);
    arc->SetTarget(to, true);
    arc->UpdateEnds();
    return arc;
}

std::unique_ptr<CTessellorDoc> OnePlaceNet(int transitions)
{
    const int columns = int(std::ceil(std::sqrt(double(transitions))));
    auto document = std::make_unique<CTessellorDoc>();
    document->OnNewDocument();
    CKDocumentSettings settings = document->Settings();
    settings.sheetWidth = (columns + 2) * Spacing;
    settings.sheetHeight = (transitions / columns + 3) * Spacing;
    document->SetSettings(settings);

    std::vector<CKDrawObject*> objects;
    auto* place = new CKPosition;
    place->m_name = QStringLiteral("P");
    place->m_center = Point(Spacing, Spacing);
    place->m_tokens = place->m_initialTokens = 1;
    Label(objects, place, true);
    objects.push_back(place);
    for (int i = 0; i < transitions; ++i) {
        auto* transition = new CKTransition;
        transition->m_name = QStringLiteral("T%1").arg(i);
        transition->m_center = Point(Spacing * (2 + i % columns), Spacing * (2 + i / columns));
        Label(objects, transition, true);
        objects.push_back(transition);
        for (CKConnector* arc : {Arc(place, transition, {}),
                                 Arc(transition, place, {transition->m_center + Point(Spacing / 2, -Spacing / 4)})}) {
            Label(objects, arc, false);
            objects.push_back(arc);
        }
    }
    for (CKDrawObject* object : objects)
        if (auto* member = dynamic_cast<CKLabelMember*>(object)) {
            member->UpdateLabelSizes();
            member->UpdateLabelPositions();
        }
    document->AddObjects(objects);
    return document;
}

struct Fixture {
    explicit Fixture(int transitions)
    {
        MainWindowState::SetExists(true);
        document = OnePlaceNet(transitions);
        view = std::make_unique<CTessellorView>(document.get());
        view->resize(Window);
        view->OnInitialUpdate();
        view->SetZoomPercent(100);
    }
    ~Fixture()
    {
        document->Simulation().Stop();
        view.reset();
        MainWindowState::SetExists(false);
    }
    std::unique_ptr<CTessellorDoc> document;
    std::unique_ptr<CTessellorView> view;
};

Fixture& Net(int transitions)
{
    static std::map<int, std::unique_ptr<Fixture>> nets;
    std::unique_ptr<Fixture>& net = nets[transitions];
    if (!net)
        net = std::make_unique<Fixture>(transitions);
    return *net;
}

void BM_SwitchOn(benchmark::State& state)
{
    const int transitions = int(state.range(0));
    Fixture& net = Net(transitions);
    CTessellorDoc& document = *net.document;
    // Later switch-ons reuse what the first one left to the allocator; only the first shows
    // what the game takes.
    static std::map<int, double> firstGrowth;
    for (auto _ : state) {
        const double before = ResidentMB();
        document.OnCommand(CKSimulation::ID_SIM_ONOFF);
        state.PauseTiming();
        firstGrowth.try_emplace(transitions, ResidentMB() - before);
        if (!document.Simulation().IsRunning())
            state.SkipWithError("the token game did not switch on");
        document.OnCommand(CKSimulation::ID_SIM_ONOFF);
        state.ResumeTiming();
    }
    state.counters["onMB"] = firstGrowth[transitions];
    state.counters["peakMB"] = PeakMB();
    state.counters["objects"] = double(document.GetObjectList().size());
}

void BM_PaintSwitchedOn(benchmark::State& state)
{
    Fixture& net = Net(int(state.range(0)));
    CTessellorDoc& document = *net.document;
    document.OnCommand(CKSimulation::ID_SIM_ONOFF);
    QImage image(Window, QImage::Format_ARGB32_Premultiplied);
    const QTransform transform = net.view->GetDeviceTransform();
    CKSheetPainter::Options options;
    options.zoom = net.view->GetZoomPercent();
    const CKSheetPainter painter(document);
    for (auto _ : state) {
        QPainter g(&image);
        g.setTransform(transform);
        painter.Paint(g, transform.inverted().mapRect(QRectF(QPointF(), QSizeF(Window))), options);
    }
    document.OnCommand(CKSimulation::ID_SIM_ONOFF);
    state.counters["zoom"] = options.zoom;
}

} // namespace

BENCHMARK(BM_SwitchOn)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PaintSwitchedOn)->Arg(5000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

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
