// What one run of the token game did, measured step by step: per place the final, lowest,
// highest and mean token count, per transition its firings and throughput, the number of steps
// and the simulated time that passed.
//
// The recorder sits beside the firing step and is fed once after every step with the snapshot the
// step worked on: the transitions whose enabled flag a step leaves set are the ones that fired,
// tokens move only through them, and time passes only in steps that move no token. A step costs
// the recorder one pass over the enabled flags, eight at a time, and a look at the places around
// the transitions that fired (or, when many fired, one comparison of all token counts with its
// own copy); the sums of a place are brought up to date only when its count changes.
//
// A place's mean tokens are weighted by simulated time: each count weighs as long as it was held.
// In a run where no time passed, each marking after a step weighs the same (the initial marking
// when there was no step). The lowest and highest counts include the initial marking.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CKNetSnapshot;

class CKRunMeasures {
public:
    // The measures of a run so far, indexed like the snapshot's places and transitions.
    struct Values {
        uint64_t generation = 0; // changes whenever recording starts anew
        int64_t steps = 0;
        int64_t time = 0;        // simulated milliseconds since recording started
        std::vector<int> finalTokens;
        std::vector<int> minTokens;
        std::vector<int> maxTokens;
        std::vector<double> meanTokens;
        std::vector<int64_t> firings;

        // Firings of transition t per simulated millisecond; NaN when no time passed.
        double Throughput(size_t t) const;
    };

    // Starts recording on the marking the snapshot holds now, at the given simulated time.
    void Begin(const CKNetSnapshot& net, int64_t time);
    // Takes in one step just performed on the net; time is the simulated time after it.
    void Record(const CKNetSnapshot& net, int64_t time);
    int64_t Steps() const { return m_steps; }

    Values Result() const;

private:
    // Adds the firings of the step; false when so many transitions fired that every place is
    // compared rather than those around them.
    bool CountFirings(const CKNetSnapshot& net);
    void FlushFirings();
    void ComparePlacesAroundFired(const CKNetSnapshot& net);
    void CompareAllPlaces(const CKNetSnapshot& net);
    void Change(size_t place, int tokens);

    uint64_t m_generation = 0;
    int64_t m_startTime = 0;
    int64_t m_time = 0;
    int64_t m_steps = 0;

    // Places: the count now, its extremes, and when it was last changed (time and step), with
    // the time- and step-weighted sums up to that change.
    std::vector<int> m_tokens;
    std::vector<int> m_min;
    std::vector<int> m_max;
    std::vector<int64_t> m_changeTime;
    std::vector<int64_t> m_changeStep;
    std::vector<double> m_timeSum;
    std::vector<double> m_stepSum;

    // Firings: one byte per transition that a step adds eight at a time, moved into the 64-bit
    // totals before it could overflow.
    std::vector<uint8_t> m_recentFirings;
    std::vector<int64_t> m_firings;
    int m_recentSteps = 0;
    // Words of eight enabled flags with a transition that fired in the last step, while few.
    std::vector<uint32_t> m_firedWords;
    size_t m_firedWordLimit = 0;
};
