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
// The one-byte firing counts go into the totals after this many steps.
constexpr int kFlushSteps = 255;
constexpr size_t kWord = sizeof(uint64_t);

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
    // Beyond this many words of fired transitions, comparing all places costs less than visiting
    // the arcs of those that fired.
    m_firedWordLimit = places / 64 + 4;
    m_firedWords.clear();
    m_firedWords.reserve(m_firedWordLimit + 1);
}

void CKRunMeasures::Record(const CKNetSnapshot& net, int64_t time)
{
    ++m_steps;
    const bool timePassed = time != m_time;
    m_time = time;
    const bool few = CountFirings(net);
    if (++m_recentSteps == kFlushSteps)
        FlushFirings();
    // A step that let time pass moved no token, and only firing moves tokens.
    if (timePassed)
        return;
    if (few)
        ComparePlacesAroundFired(net);
    else
        CompareAllPlaces(net);
}

bool CKRunMeasures::CountFirings(const CKNetSnapshot& net)
{
    const size_t transitions = std::min(m_recentFirings.size(), net.m_enabled.size());
    const uint8_t* enabled = net.m_enabled.data();
    uint8_t* recent = m_recentFirings.data();
    m_firedWords.clear();
    bool few = true;
    const size_t words = transitions / kWord;
    for (size_t w = 0; w < words; ++w) {
        // Where few transitions fire, most flags are clear: 32 of them are skipped at a time.
        if (w % 4 == 0 && w + 4 <= words) {
            uint64_t group[4];
            std::memcpy(group, enabled + w * kWord, sizeof group);
            if ((group[0] | group[1] | group[2] | group[3]) == 0) {
                w += 3;
                continue;
            }
        }
        uint64_t flags = 0;
        std::memcpy(&flags, enabled + w * kWord, kWord);
        if (flags == 0)
            continue;
        // Each flag byte is 0 or 1 and each count byte stays below 255, so no carry crosses
        // from one transition's byte into the next.
        uint64_t counts = 0;
        std::memcpy(&counts, recent + w * kWord, kWord);
        counts += flags;
        std::memcpy(recent + w * kWord, &counts, kWord);
        if (few && m_firedWords.size() < m_firedWordLimit)
            m_firedWords.push_back(uint32_t(w));
        else
            few = false;
    }
    bool tailFired = false;
    for (size_t t = words * kWord; t < transitions; ++t) {
        recent[t] = uint8_t(recent[t] + enabled[t]);
        tailFired = tailFired || enabled[t];
    }
    if (tailFired && few)
        m_firedWords.push_back(uint32_t(words));
    return few;
}

void CKRunMeasures::FlushFirings()
{
    for (size_t t = 0; t < m_firings.size(); ++t) {
        m_firings[t] += m_recentFirings[t];
        m_recentFirings[t] = 0;
    }
    m_recentSteps = 0;
}

void CKRunMeasures::ComparePlacesAroundFired(const CKNetSnapshot& net)
{
    const size_t transitions = std::min(m_recentFirings.size(), net.m_enabled.size());
    const int* tokens = net.m_tokens.data();
    const size_t places = std::min(m_tokens.size(), net.m_tokens.size());
    auto look = [&](const CKNetSnapshot::Arc& arc) {
        const size_t p = size_t(arc.place);
        if (p < places && tokens[p] != m_tokens[p])
            Change(p, tokens[p]);
    };
    for (uint32_t w : m_firedWords) {
        const size_t end = std::min(transitions, size_t(w + 1) * kWord);
        for (size_t t = size_t(w) * kWord; t < end; ++t) {
            if (!net.m_enabled[t])
                continue;
            for (int i = net.m_inputBegin[t]; i < net.m_inputBegin[t + 1]; ++i)
                look(net.m_inputs[size_t(i)]);
            for (int i = net.m_outputBegin[t]; i < net.m_outputBegin[t + 1]; ++i)
                look(net.m_outputs[size_t(i)]);
        }
    }
}

void CKRunMeasures::CompareAllPlaces(const CKNetSnapshot& net)
{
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
