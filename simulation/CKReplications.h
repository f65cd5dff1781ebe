// Many independent runs of the token game on one net, and what they say together: for every
// measure of CKRunMeasures its mean, standard deviation, extremes and 95 % confidence interval.
//
// Run i starts from the net's initial marking (as after a reset) at step 0 and time 0, with the
// random generator seeded with seed + i, and makes fast steps until it has made the given number,
// or a deadlock or the time limit ends it. The runs are spread over a few threads of their own;
// each run depends only on its seed, and the results are taken in run order, so the summary is
// the same to the last bit whatever the number of threads.
//
// Prepare copies the net on the thread that owns it; Run then needs no net object and may be
// called on any thread. Cancel may be called from any thread while Run works: the runs under way
// stop within a few thousand steps and the result holds the runs finished in order before them.
#pragma once

#include "simulation/CKNetSnapshot.h"
#include "simulation/CKRunMeasures.h"
#include "simulation/CKSampleStatistics.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <optional>
#include <vector>

class CKDrawObject;
class CKFiringStep;
class CKRandom;

class CKReplications {
public:
    struct Settings {
        int runs = 1;
        int64_t steps = 1000;
        int64_t timeLimit = std::numeric_limits<int64_t>::max(); // ms; a run ends once past it
        int64_t sampleTime = 1;                                   // ms added by a waiting step
        uint64_t seed = 0;
        int threads = 0; // 0: one per processor core
    };
    struct PlaceSummary {
        QString name;
        CKSampleStatistics finalTokens;
        CKSampleStatistics minTokens;
        CKSampleStatistics maxTokens;
        CKSampleStatistics meanTokens;
    };
    struct TransitionSummary {
        QString name;
        CKSampleStatistics firings;
        CKSampleStatistics throughput; // only runs in which time passed
    };
    struct Result {
        int runs = 0;         // runs asked for
        int completed = 0;    // runs finished and summarised, in order from the first
        bool cancelled = false;
        CKSampleStatistics steps;
        CKSampleStatistics time;
        std::vector<PlaceSummary> places;
        std::vector<TransitionSummary> transitions;
    };
    // Called in run order on the thread that called Run, with the run's index; returning false
    // ends the replication there (as Cancel does).
    using RunCallback = std::function<bool(int run, const CKRunMeasures::Values& values)>;
    // Called after each run taken in, with the runs done so far and the runs asked for.
    using ProgressCallback = std::function<void(int done, int total)>;

    // Checks the net as the token game does and copies it; false, with the one error line the
    // token game shows for that net, when it is refused.
    bool Prepare(const std::list<CKDrawObject*>& objects, QString* error = nullptr);
    const std::vector<QString>& PlaceNames() const { return m_net.m_placeNames; }
    const std::vector<QString>& TransitionNames() const { return m_net.m_transitionNames; }

    Result Run(const Settings& settings, const RunCallback& onRun = {}, const ProgressCallback& onProgress = {});
    void Cancel() { m_cancelled = true; }

    static int DefaultThreads();

private:
    std::optional<CKRunMeasures::Values> RunOne(CKFiringStep& step, CKRandom& random, CKRunMeasures& measures,
                                                const Settings& settings, int index,
                                                const std::atomic<bool>& abandon) const;

    CKNetSnapshot m_net;
    CKNetSnapshot::Marking m_initial;
    std::atomic<bool> m_cancelled{false};
};
