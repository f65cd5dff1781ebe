// Independent runs on a small pool of threads, summarised in run order.
#include "simulation/CKReplications.h"

#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "simulation/CKFiringStep.h"
#include "simulation/CKNetCheck.h"
#include "simulation/CKRandom.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// How often a run looks whether it was cancelled, in steps.
constexpr int64_t kCancelCheckSteps = 4096;
// Finished runs that may wait for an earlier one still under way, per thread.
constexpr int kWindowPerThread = 4;

} // namespace

int CKReplications::DefaultThreads()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

bool CKReplications::Prepare(const std::list<CKDrawObject*>& objects, QString* error)
{
    const QString refusal = CKNetCheck::ArcWeightError(objects);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    std::vector<CKPosition*> positions;
    std::vector<CKTransition*> transitions;
    std::vector<CKTransition*> candidates;
    m_net.Build(objects, positions, transitions, candidates);
    // Every run starts where a reset would put the net, whatever the objects hold now.
    m_net.ReadMarking(m_initial);
    for (size_t p = 0; p < positions.size(); ++p) {
        m_initial.tokens[p] = positions[p]->m_initialTokens;
        m_initial.placeCounter[p] = 0;
    }
    for (size_t t = 0; t < transitions.size(); ++t) {
        const CKTransition* transition = transitions[t];
        if (transition->m_timingKind == CKFiringStep::Immediate)
            m_initial.remaining[t] = transition->m_firstParam;
        m_initial.counter[t] = 0;
        m_initial.enabled[t] = 0;
        m_initial.timing[t] = 0;
    }
    m_net.TakeMarking(m_initial);
    return true;
}

std::optional<CKRunMeasures::Values> CKReplications::RunOne(CKFiringStep& step, CKRandom& random,
                                                            CKRunMeasures& measures, const Settings& settings,
                                                            int index, const std::atomic<bool>& abandon) const
{
    random.Seed(settings.seed + uint64_t(index));
    step.Net().TakeMarking(m_initial);
    step.SetClock(0, 0);
    measures.Begin(step.Net(), 0);
    // The run's own count of steps ends it, never the step limit.
    const CKFiringStep::Settings limits{settings.sampleTime, settings.timeLimit, std::numeric_limits<int64_t>::max()};
    for (int64_t k = 0; k < settings.steps; ++k) {
        if (k % kCancelCheckSteps == 0 &&
            (m_cancelled.load(std::memory_order_relaxed) || abandon.load(std::memory_order_relaxed)))
            return std::nullopt;
        step.Run(true, limits);
        measures.Record(step.Net(), step.Time());
        if (step.Done())
            break;
    }
    return measures.Result();
}

CKReplications::Result CKReplications::Run(const Settings& settings, const RunCallback& onRun,
                                           const ProgressCallback& onProgress)
{
    Result result;
    result.runs = std::max(0, settings.runs);
    for (const QString& name : m_net.m_placeNames)
        result.places.push_back({name, {}, {}, {}, {}});
    for (const QString& name : m_net.m_transitionNames)
        result.transitions.push_back({name, {}, {}});
    if (result.runs == 0)
        return result;

    const int threads = std::clamp(settings.threads > 0 ? settings.threads : DefaultThreads(), 1, result.runs);
    const int window = threads * kWindowPerThread;

    // Runs are handed out in order; a finished run waits in its slot until every earlier one has
    // been taken in, and no run starts more than `window` runs ahead of the next one taken in, so
    // memory stays bounded however many runs are asked for.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<CKRunMeasures::Values>> slots(static_cast<size_t>(window));
    int next = 0;
    int taken = 0;
    bool stop = false;
    std::atomic<bool> abandon{false};

    auto worker = [&]() {
        CKRandom random(0);
        CKFiringStep step(random);
        step.Net() = m_net;
        CKRunMeasures measures;
        for (;;) {
            int index = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || next >= result.runs || next < taken + window; });
                if (stop || next >= result.runs)
                    return;
                index = next++;
            }
            std::optional<CKRunMeasures::Values> values = RunOne(step, random, measures, settings, index, abandon);
            {
                std::lock_guard lock(mutex);
                if (values)
                    slots[size_t(index % window)] = std::move(values);
                else
                    stop = true;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> pool;
    pool.reserve(size_t(threads));
    for (int i = 0; i < threads; ++i)
        pool.emplace_back(worker);

    while (taken < result.runs) {
        CKRunMeasures::Values values;
        {
            std::unique_lock lock(mutex);
            auto& slot = slots[size_t(taken % window)];
            changed.wait(lock, [&] { return slot.has_value() || stop; });
            if (!slot.has_value())
                break;
            values = std::move(*slot);
            slot.reset();
            ++taken;
        }
        changed.notify_all();

        result.steps.Add(double(values.steps));
        result.time.Add(double(values.time));
        for (size_t p = 0; p < result.places.size(); ++p) {
            PlaceSummary& place = result.places[p];
            place.finalTokens.Add(values.finalTokens[p]);
            place.minTokens.Add(values.minTokens[p]);
            place.maxTokens.Add(values.maxTokens[p]);
            place.meanTokens.Add(values.meanTokens[p]);
        }
        for (size_t t = 0; t < result.transitions.size(); ++t) {
            result.transitions[t].firings.Add(double(values.firings[t]));
            result.transitions[t].throughput.Add(values.Throughput(t));
        }
        result.completed = taken;
        const bool keepGoing = !onRun || onRun(taken - 1, values);
        if (onProgress)
            onProgress(taken, result.runs);
        if (!keepGoing || m_cancelled.load(std::memory_order_relaxed)) {
            std::lock_guard lock(mutex);
            stop = true;
            break;
        }
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    changed.notify_all();
    abandon = true; // runs still under way after an early end stop at their next look
    for (std::thread& thread : pool)
        thread.join();
    result.cancelled = result.completed < result.runs;
    return result;
}
