// Fast steps of the token game on generated nets of 1 000, 5 000, 10 000 and 100 000
// transitions: Step called in a plain loop, and the worker's run-fast mode. Reports steps and
// transition firings per second, the heap allocations per step once the run is under way, and
// "x floor": the firings per processor second as a share of the floor's (StepFloorNet.h) on the
// same net, measured right after, so that both see the same load.
//
// The net is a ring: transition i takes the token of place i and puts it into place i + 1, so
// every transition fires in every step (a maximal step), and every tenth transition also reads
// a place through a test arc, which is shared with its neighbour to make conflict candidates.
#include "BenchRing.h"
#include "StepFloorNet.h"
#include "simulation/CKSimulation.h"
#include "simulation/CKSimulationNotifier.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <ctime>
#include <pthread.h>
#include <cstdlib>
#include <list>
#include <new>

namespace {

std::atomic<long> g_allocations{0};

} // namespace

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

// Receives the status notifications as the main window would, doing nothing with them.
class QuietNotifier : public CKSimulationNotifier {
public:
    void SetSimulationStatus(const QString& text) override { benchmark::DoNotOptimize(text); }
};

double Seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The floor's firings per processor second on the ring of `size` transitions, over about a
// fifth of a second.
double FloorRate(int size)
{
    StepFloor::FlatNet net(size);
    long firings = 0;
    const double before = Seconds(CLOCK_THREAD_CPUTIME_ID);
    double elapsed = 0;
    do {
        for (int i = 0; i < 10; ++i)
            firings += net.Step();
        benchmark::DoNotOptimize(net.tokens.data());
        elapsed = Seconds(CLOCK_THREAD_CPUTIME_ID) - before;
    } while (elapsed < 0.2);
    return double(firings) / elapsed;
}

void SetCounters(benchmark::State& state, long steps, int transitions, long allocations)
{
    state.counters["steps/s"] = benchmark::Counter(double(steps), benchmark::Counter::kIsRate);
    state.counters["firings/s"] = benchmark::Counter(double(steps) * transitions, benchmark::Counter::kIsRate);
    state.counters["allocs/step"] = double(allocations) / double(std::max(1L, steps));
}

void BM_StepLoop(benchmark::State& state)
{
    const int size = int(state.range(0));
    BenchRing net(size, true, 10);
    CKSimulation simulation(&net);
    simulation.SetStepLimit(std::numeric_limits<int>::max());
    simulation.Start();
    bool done = false;
    simulation.Step(true, done); // the run is under way
    const long before = g_allocations.load();
    const double cpuBefore = Seconds(CLOCK_THREAD_CPUTIME_ID);
    long steps = 0;
    for (auto _ : state) {
        simulation.Step(true, done);
        ++steps;
    }
    const double cpu = Seconds(CLOCK_THREAD_CPUTIME_ID) - cpuBefore;
    SetCounters(state, steps, size, g_allocations.load() - before);
    simulation.Stop();
    state.counters["x floor"] = double(steps) * size / cpu / FloorRate(size);
}

void BM_RunFastThreaded(benchmark::State& state)
{
    const int size = int(state.range(0));
    BenchRing net(size, true, 10);
    QuietNotifier notifier;
    CKSimulation simulation(&net);
    simulation.SetNotifier(&notifier);
    simulation.Start();
    // Each iteration is one fast run of `batch` steps, ended by the step limit; the interface
    // thread meanwhile handles the notifications.
    // The iteration time is the worker's processor time, comparable with the plain loop's on a
    // busy machine; the wall-clock rate is reported beside it.
    clockid_t workerClock;
    pthread_getcpuclockid(simulation.RunControl().m_worker.native_handle(), &workerClock);
    const int batch = std::max(20, 100000000 / size); // runs of about a second
    long steps = 0;
    double wall = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double cpuBefore = Seconds(workerClock);
        const double wallBefore = Seconds(CLOCK_MONOTONIC);
        simulation.SetStepLimit(simulation.StepCount() + batch - 1);
        simulation.OnCommand(CKSimulation::ID_SIM_RUNFAST);
        while (simulation.Mode() != CKSimulation::ModeIdle || simulation.StepCount() < simulation.Settings().stepLimit + 1) {
            QCoreApplication::processEvents();
            QThread::msleep(1);
        }
        state.SetIterationTime(Seconds(workerClock) - cpuBefore);
        cpu += Seconds(workerClock) - cpuBefore;
        wall += Seconds(CLOCK_MONOTONIC) - wallBefore;
        steps += batch;
    }
    SetCounters(state, steps, size, 0);
    state.counters.erase("allocs/step");
    state.counters["wall firings/s"] = double(steps) * size / wall;
    simulation.Stop();
    state.counters["x floor"] = double(steps) * size / cpu / FloorRate(size);
}

BENCHMARK(BM_StepLoop)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RunFastThreaded)->Arg(1000)->Arg(5000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
