// The floor of the state-space search: a plain single-core explorer, breadth first, markings
// packed one byte per place in one growing array, found again through an open-addressing table
// of state numbers. It counts states, edges and deadlocks and nothing else. The benchmarks run
// it beside the whole analysis (`CKAnalysis::Run`) and the search alone on the same generated
// nets, and the program ends with a table of the CPU time and memory ratios against the floor
// (analysis on one thread, and the search's wall time on two threads against one).
//
// A second table gives the peak resident memory of each run in a fresh process of its own (the
// program starts itself again for each), against the floor's.
//
// Pass --no-ratios to skip the ratio table and --no-rss to skip the memory table, and
// --net FILE (a net file or a PNML file; repeatable) to add a net of your own to both tables.
#include "AnalysisNets.h"
#include "analysis/CKAnalysis.h"
#include "analysis/CKCoverability.h"
#include "analysis/CKInvariants.h"
#include "document/CTessellorDoc.h"
#include "interchange/CKPnmlImport.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class PlainExplorer {
public:
    struct Counts {
        uint64_t states = 0;
        uint64_t edges = 0;
        uint64_t deadlocks = 0;
        uint64_t bytes = 0; // markings and table at their largest
        bool overflow = false; // a place went past 255 tokens: the counts are wrong
    };

    explicit PlainExplorer(const CKAnalysisNet& net) : m_net(net), m_places(size_t(net.PlaceCount())) {}

    Counts Run()
    {
        Counts counts;
        m_markings.clear();
        m_table.assign(1024, 0);
        m_count = 0;
        std::vector<uint8_t> next(m_places);
        for (size_t p = 0; p < m_places; ++p)
            next[p] = uint8_t(m_net.m_initial[p]);
        Insert(next.data());
        for (uint64_t s = 0; s < m_count; ++s) {
            bool any = false;
            for (int t = 0; t < m_net.TransitionCount(); ++t) {
                const uint8_t* marking = m_markings.data() + s * m_places;
                if (!m_net.Enabled(t, marking))
                    continue;
                any = true;
                std::memcpy(next.data(), marking, m_places);
                for (int i = m_net.m_deltaBegin[t]; i < m_net.m_deltaBegin[t + 1]; ++i) {
                    const CKAnalysisNet::Arc& delta = m_net.m_deltas[i];
                    const int64_t value = int64_t(next[size_t(delta.place)]) + delta.weight;
                    counts.overflow = counts.overflow || value > 255;
                    next[size_t(delta.place)] = uint8_t(value);
                }
                Insert(next.data());
                ++counts.edges;
            }
            counts.deadlocks += !any;
        }
        counts.states = m_count;
        counts.bytes = m_markings.capacity() + m_table.capacity() * sizeof(uint32_t);
        return counts;
    }

private:
    uint64_t Hash(const uint8_t* cells) const
    {
        uint64_t h = 0x9e3779b97f4a7c15ull;
        size_t i = 0;
        for (; i + 8 <= m_places; i += 8) {
            uint64_t word;
            std::memcpy(&word, cells + i, 8);
            h = (h ^ word) * 0xff51afd7ed558ccdull;
            h ^= h >> 32;
        }
        for (; i < m_places; ++i)
            h = (h ^ cells[i]) * 0x100000001b3ull;
        return h ^ (h >> 29);
    }
    // Slots hold state number + 1; at most half of them are in use.
    void Insert(const uint8_t* cells)
    {
        size_t mask = m_table.size() - 1;
        for (size_t i = Hash(cells) & mask;; i = (i + 1) & mask) {
            const uint32_t slot = m_table[i];
            if (slot == 0) {
                m_table[i] = uint32_t(++m_count);
                m_markings.insert(m_markings.end(), cells, cells + m_places);
                break;
            }
            if (std::memcmp(m_markings.data() + (slot - 1) * m_places, cells, m_places) == 0)
                return;
        }
        if (m_count * 2 > m_table.size()) {
            std::vector<uint32_t> old(m_table.size() * 2, 0);
            old.swap(m_table);
            mask = m_table.size() - 1;
            for (uint32_t slot : old) {
                if (slot == 0)
                    continue;
                size_t i = Hash(m_markings.data() + (slot - 1) * m_places) & mask;
                while (m_table[i] != 0)
                    i = (i + 1) & mask;
                m_table[i] = slot;
            }
        }
    }

    const CKAnalysisNet& m_net;
    const size_t m_places;
    std::vector<uint8_t> m_markings;
    std::vector<uint32_t> m_table;
    uint64_t m_count = 0;
};

struct NamedNet {
    std::string name;
    std::function<void(GeneratedNet&)> build;
    std::string file = {}; // a net read from this file instead
};

std::vector<NamedNet> g_nets = {
    {"Kanban-3", [](GeneratedNet& g) { g.Kanban(3); }},
    {"Kanban-4", [](GeneratedNet& g) { g.Kanban(4); }},
    {"Kanban-5", [](GeneratedNet& g) { g.Kanban(5); }},
    {"Philosophers-10", [](GeneratedNet& g) { g.Philosophers(10); }},
    {"Cycles-18", [](GeneratedNet& g) {
         for (int i = 0; i < 18; ++i)
             g.Cycle(2, 1);
     }},
    {"Ring-9-19", [](GeneratedNet& g) { g.Cycle(9, 19); }},
};

// The nets read from files, kept with their documents (an analysis net points at its objects).
CKAnalysisNet NetFromFile(const std::string& file)
{
    static std::vector<std::unique_ptr<CTessellorDoc>> documents;
    documents.push_back(std::make_unique<CTessellorDoc>());
    CTessellorDoc& document = *documents.back();
    const QString path = QString::fromStdString(file);
    QStringList warnings;
    QString error;
    const bool read = path.endsWith(QLatin1String(".pnml"), Qt::CaseInsensitive)
                          ? CKPnmlImport::FromFile(path, document, warnings, error)
                          : document.OnOpenDocument(path);
    CKAnalysisNet net;
    if (!read || !net.Build(document.GetObjectList())) {
        std::fprintf(stderr, "cannot read a net from %s\n", file.c_str());
        std::exit(2);
    }
    return net;
}

CKAnalysisNet NetOf(int index)
{
    const NamedNet& named = g_nets[size_t(index)];
    if (!named.file.empty())
        return NetFromFile(named.file);
    GeneratedNet g;
    named.build(g);
    return g.Net();
}

double CpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_Floor(benchmark::State& state)
{
    const CKAnalysisNet net = NetOf(int(state.range(0)));
    state.SetLabel(g_nets[size_t(state.range(0))].name);
    PlainExplorer explorer(net);
    PlainExplorer::Counts counts;
    for (auto _ : state)
        counts = explorer.Run();
    state.counters["states"] = double(counts.states);
    state.counters["edges"] = double(counts.edges);
    state.counters["bytes/state"] = double(counts.bytes) / double(counts.states);
}

// The whole analysis as `analyse` runs it: search, graph, coverability when needed, invariants.
void BM_Analyse(benchmark::State& state)
{
    const CKAnalysisNet net = NetOf(int(state.range(0)));
    state.SetLabel(g_nets[size_t(state.range(0))].name);
    CKAnalysis::Options options;
    options.stateSpace.threads = int(state.range(1));
    CKAnalysis::Result result;
    for (auto _ : state)
        result = CKAnalysis::Run(net, options);
    state.counters["states"] = double(result.space.states);
    state.counters["bytes/state"] = double(result.space.memoryBytes) / double(result.space.states);
    state.counters["bits/place"] = result.space.placeBits;
}

int NetCount()
{
    return int(g_nets.size());
}

void NetArgs(benchmark::internal::Benchmark* b)
{
    for (int i = 0; i < NetCount(); ++i)
        b->Args({i});
}

void NetThreadArgs(benchmark::internal::Benchmark* b)
{
    for (int i = 0; i < NetCount(); ++i)
        for (int threads : {1, 2})
            b->Args({i, threads});
}

// The coverability search through the whole of a bounded Kanban net with an idle counter, which
// no invariant holds: every distinct marking passes through its set of seen markings.
void BM_Coverability(benchmark::State& state)
{
    GeneratedNet g;
    g.Kanban(int(state.range(0)));
    g.IdleCounter();
    const CKAnalysisNet net = g.Net();
    const std::vector<bool> covered =
        CKInvariants::Covered(CKInvariants::PlaceInvariants(net, {}), net.PlaceCount());
    CKCoverability::Limits limits;
    limits.maxNodes = 1'000'000;
    limits.maxMilliseconds = 600'000;
    CKCoverability::Result result;
    for (auto _ : state)
        result = CKCoverability::Check(net, limits, covered);
    state.counters["nodes"] = double(result.nodes);
    state.counters["bounded"] = result.bounded.value_or(false);
}

// Registered once the nets given on the command line are known.
void RegisterBenchmarks()
{
    benchmark::RegisterBenchmark("BM_Floor", BM_Floor)
        ->Apply(NetArgs)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_Analyse", BM_Analyse)
        ->Apply(NetThreadArgs)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_Coverability", BM_Coverability)
        ->Arg(3)
        ->Arg(4)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime();
}

// One run of each on every net, CPU time and memory against the floor's.
// The least CPU and wall time of runs of `run`, repeated while they took less than a fifth of a
// second in all (at least once, at most 50 times), so that a small net's figures are not one
// noisy millisecond.
struct Timing {
    double cpu = 1e300;
    double wall = 1e300;
};
template <class Run> Timing Least(const Run& run)
{
    Timing least;
    double spent = 0;
    for (int i = 0; i < 50 && spent < 0.2; ++i) {
        const double cpu = CpuSeconds();
        const double wall = WallSeconds();
        run();
        least.cpu = std::min(least.cpu, CpuSeconds() - cpu);
        least.wall = std::min(least.wall, WallSeconds() - wall);
        spent += WallSeconds() - wall;
    }
    return least;
}

void PrintRatios()
{
    std::printf("\n%-16s %10s %9s %9s %9s %9s %9s %9s\n", "net", "states", "floor s", "cpu x1", "search x1",
                "memory", "wall x2/x1", "cpu x2");
    for (int i = 0; i < NetCount(); ++i) {
        const CKAnalysisNet net = NetOf(i);
        PlainExplorer explorer(net);
        PlainExplorer::Counts floor;
        const Timing floorTime = Least([&] { floor = explorer.Run(); });

        CKAnalysis::Options options;
        options.stateSpace.threads = 1;
        CKAnalysis::Result one;
        const Timing oneTime = Least([&] { one = CKAnalysis::Run(net, options); });
        CKStateSpace::Result search;
        const Timing searchTime = Least([&] { search = CKStateSpace::Explore(net, options.stateSpace); });
        options.stateSpace.threads = 2;
        const Timing twoTime = Least([&] { CKAnalysis::Run(net, options); });

        std::printf("%-16s %10llu %9.3f %9.2f %9.2f %9.2f %9.2f %9.2f%s\n", g_nets[size_t(i)].name.c_str(),
                    static_cast<unsigned long long>(one.space.states), floorTime.cpu, oneTime.cpu / floorTime.cpu,
                    searchTime.cpu / floorTime.cpu, double(one.space.memoryBytes) / double(floor.bytes),
                    twoTime.wall / oneTime.wall, twoTime.cpu / floorTime.cpu,
                    floor.states != one.space.states || floor.edges != search.edges || floor.overflow
                        ? "  (counts differ)"
                        : "");
    }
    std::printf("cpu x1: whole analysis on one thread / floor; search x1: the search alone; memory: the\n"
                "search's peak estimate / the floor's markings and table; wall x2/x1: whole analysis on two\n"
                "threads against one; cpu x2: two threads' CPU / floor. Small nets: the least of repeated runs.\n");
}

// The peak resident memory of this process in kB, as the kernel keeps it for its address space.
long PeakOfSelf()
{
    long peak = -1;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmHWM: %ld", &peak) == 1)
                break;
        std::fclose(status);
    }
    return peak;
}

// What a fresh process started with --peak-child runs on one net once it is built: nothing, the
// floor or the whole analysis on one thread; it prints its peak resident memory.
int RunChild(const char* what, int net)
{
    const CKAnalysisNet analysisNet = NetOf(net);
    if (std::strcmp(what, "floor") == 0) {
        PlainExplorer explorer(analysisNet);
        benchmark::DoNotOptimize(explorer.Run());
    } else if (std::strcmp(what, "analyse") == 0) {
        CKAnalysis::Options options;
        options.stateSpace.threads = 1;
        benchmark::DoNotOptimize(CKAnalysis::Run(analysisNet, options).space.states);
    }
    std::printf("%ld\n", PeakOfSelf());
    return 0;
}

// The peak resident memory in kB of this program started again to run one child task. (A forked
// child's own count would start from its parent's.)
long PeakOfChild(const char* what, int net)
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return -1;
    std::string command = std::string("'") + self + "' --peak-child " + what + " " + std::to_string(net);
    for (const NamedNet& named : g_nets)
        if (!named.file.empty())
            command += " --net '" + named.file + "'";
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        return -1;
    long peak = -1;
    if (std::fscanf(child, "%ld", &peak) != 1)
        peak = -1;
    return pclose(child) == 0 ? peak : -1;
}

void PrintPeaks()
{
    std::printf("\n%-16s %12s %12s %9s\n", "net", "floor MB", "analyse MB", "ratio");
    for (int i = 0; i < NetCount(); ++i) {
        const long idle = PeakOfChild("none", i);
        const long floor = PeakOfChild("floor", i);
        const long analyse = PeakOfChild("analyse", i);
        std::printf("%-16s %12.1f %12.1f %9.2f\n", g_nets[size_t(i)].name.c_str(), double(floor - idle) / 1024,
                    double(analyse - idle) / 1024,
                    double(analyse - idle) / double(std::max(floor - idle, 1L)));
    }
    std::printf("Peak resident memory of a fresh process running the floor or the whole analysis on one\n"
                "thread, less that of one that only builds the net; ratio: analysis / floor.\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Nets read from files need the application object the document layer expects.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int appArgc = 1;
    QGuiApplication app(appArgc, argv);
    bool ratios = true;
    bool peaks = true;
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-ratios") == 0) {
            ratios = false;
        } else if (std::strcmp(argv[i], "--no-rss") == 0) {
            peaks = false;
        } else if (std::strcmp(argv[i], "--net") == 0 && i + 1 < argc) {
            const std::string file = argv[++i];
            g_nets.push_back({QFileInfo(QString::fromStdString(file)).completeBaseName().toStdString(), {}, file});
        } else {
            args.push_back(argv[i]);
        }
    }
    if (args.size() >= 4 && std::strcmp(args[1], "--peak-child") == 0)
        return RunChild(args[2], std::atoi(args[3]));
    RegisterBenchmarks();
    int count = int(args.size());
    ::benchmark::Initialize(&count, args.data());
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    if (ratios)
        PrintRatios();
    if (peaks)
        PrintPeaks();
    return 0;
}
