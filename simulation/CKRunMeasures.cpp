// Recording the measures of a run, one step at a time.
#include "simulation/CKRunMeasures.h"

#include "simulation/CKNetSnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Token counts are compared in blocks of this many places; a block that did not change costs one
// memory comparison.
constexpr size_t kBlock = 64;
// The 32-bit firing counts go into the totals after at most this many steps.
constexpr uint32_t kFlushSteps = std::numeric_limits<uint32_t>::max();

} // namespace

double CKRunMeasures::Values::Throughput(size_t t) const
{
    if (time <= 0 || t >= firings.size())
        return std::nan("");
    return double(firings[t]) / double(time);
}

void CKRunMeasures::Begin(const CKNetSnapshot& net, int64_t time)
{
    ++m_generation;
    m_startTime = time;
    m_time = time;
    m_steps = 0;
    m_tokens = net.m_tokens;
    m_min = m_tokens;
    m_max = m_tokens;
    const size_t places = m_tokens.size();
    m_changeTime.assign(places, time);
    m_changeStep.assign(places, 1);
    m_timeSum.assign(places, 0.0);
    m_stepSum.assign(places, 0.0);
    const size_t transitions = net.m_enabled.size();
    m_recentFirings.assign(transitions, 0);
    m_firings.assign(transitions, 0);
    m_recentSteps = 0;
}

void CKRunMeasures::Record(const CKNetSnapshot& net, int64_t time)
{
    ++m_steps;
    m_time = time;

    // The enabled flags are 0 or 1; adding them all is cheaper than testing each.
    const uint8_t* enabled = net.m_enabled.data();
    uint32_t* recent = m_recentFirings.data();
    const size_t transitions = std::min(m_recentFirings.size(), net.m_enabled.size());
    for (size_t t = 0; t < transitions; ++t)
        recent[t] += enabled[t];
    if (++m_recentSteps == kFlushSteps) {
        for (size_t t = 0; t < transitions; ++t) {
            m_firings[t] += recent[t];
            recent[t] = 0;
        }
        m_recentSteps = 0;
    }

    const size_t places = std::min(m_tokens.size(), net.m_tokens.size());
    const int* now = net.m_tokens.data();
    const int* seen = m_tokens.data();
    if (places == 0 || std::memcmp(now, seen, places * sizeof(int)) == 0)
        return;
    for (size_t begin = 0; begin < places; begin += kBlock) {
        const size_t end = std::min(places, begin + kBlock);
        if (std::memcmp(now + begin, seen + begin, (end - begin) * sizeof(int)) == 0)
            continue;
        for (size_t p = begin; p < end; ++p)
            if (now[p] != seen[p])
                Change(p, now[p]);
    }
}

void CKRunMeasures::Change(size_t p, int tokens)
{
    // Tokens move only in steps that take no time, so the old count was held up to now.
    const double held = m_tokens[p];
    m_timeSum[p] += held * double(m_time - m_changeTime[p]);
    m_stepSum[p] += held * double(m_steps - m_changeStep[p]);
    m_changeTime[p] = m_time;
    m_changeStep[p] = m_steps;
    m_tokens[p] = tokens;
    m_min[p] = std::min(m_min[p], tokens);
    m_max[p] = std::max(m_max[p], tokens);
}

CKRunMeasures::Values CKRunMeasures::Result() const
{
    Values values;
    values.generation = m_generation;
    values.steps = m_steps;
    values.time = m_time - m_startTime;
    values.finalTokens = m_tokens;
    values.minTokens = m_min;
    values.maxTokens = m_max;
    const size_t places = m_tokens.size();
    values.meanTokens.resize(places);
    for (size_t p = 0; p < places; ++p) {
        const double held = m_tokens[p];
        if (values.time > 0)
            values.meanTokens[p] = (m_timeSum[p] + held * double(m_time - m_changeTime[p])) / double(values.time);
        else if (m_steps > 0)
            values.meanTokens[p] = (m_stepSum[p] + held * double(m_steps + 1 - m_changeStep[p])) / double(m_steps);
        else
            values.meanTokens[p] = held;
    }
    values.firings.resize(m_firings.size());
    for (size_t t = 0; t < m_firings.size(); ++t)
        values.firings[t] = m_firings[t] + m_recentFirings[t];
    return values;
}
