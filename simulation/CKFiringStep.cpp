// The firing step and its timing rules.
#include "simulation/CKFiringStep.h"

#include "simulation/CKFiringRule.h"
#include "simulation/CKRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int64_t kIntMin = std::numeric_limits<int>::min();
constexpr int64_t kIntMax = std::numeric_limits<int>::max();

int SaturateToInt(int64_t value)
{
    return static_cast<int>(std::clamp(value, kIntMin, kIntMax));
}

// Counters and remaining times live in the objects as 32-bit values; a sum that leaves that range
// stays at its end instead of wrapping to the other sign.
int SaturatingAdd(int a, int64_t b)
{
    return SaturateToInt(int64_t(a) + b);
}

// The same for two ints, as the firing loops do it: one add and a branch that is never taken
// unless a count runs into the end of the range.
inline int SaturatingAddInt(int a, int b)
{
    int sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) [[unlikely]]
        return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return sum;
}

inline int SaturatingSubInt(int a, int b)
{
    int difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) [[unlikely]]
        return b > 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    return difference;
}

// The time is 64-bit, but sample times from a file may be anything; it saturates too.
int64_t SaturatingAdd64(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

QString NamedLine(const char* prefix, const QString& name)
{
    return QLatin1String(prefix) + name + QStringLiteral("\r\n");
}

} // namespace

void CKFiringStep::SetClock(int64_t stepCount, int64_t time)
{
    m_stepCount = stepCount;
    m_time = time;
}

void CKFiringStep::ClearFiringArcs()
{
    m_firingInputArcs.clear();
    m_firingOutputArcs.clear();
}

void CKFiringStep::ReserveFiringArcs(size_t arcs)
{
    m_firingInputArcs.reserve(arcs);
    m_firingOutputArcs.reserve(arcs);
}

void CKFiringStep::Begin(bool fast)
{
    if (m_stepCount < std::numeric_limits<int64_t>::max())
        ++m_stepCount;
    m_moved = false;
    m_dead = true;
    m_done = false;
    if (!m_errorLines.empty())
        m_errorLines.clear();
    ClearFiringArcs();
    if (!fast)
        m_log = QStringLiteral("Step: %1 / Time: %2 =====>\r\n").arg(m_stepCount).arg(m_time);

    Enable(fast);
    // Only interactive steps fire a transition chosen by the user; fast steps never look.
    if (!fast && m_keepOnly.load(std::memory_order_relaxed) >= 0)
        DropAllBut(m_keepOnly.exchange(-1, std::memory_order_relaxed));
    ResolveConflicts(fast);
    DropOverclaimed(fast);
    if (!fast)
        Consume(fast);
}

void CKFiringStep::Finish(bool fast, const Settings& settings)
{
    if (fast)
        ConsumeAndProduce();
    else
        Produce(fast);
    WaitStep(settings.sampleTime);
    Check(fast, settings);
}

void CKFiringStep::Enable(bool fast)
{
    if (fast)
        EnableAll<false>();
    else
        EnableAll<true>();
}

template <bool Logging>
void CKFiringStep::EnableAll()
{
    // Raw pointers: stores through the byte arrays could otherwise alias the vectors' own
    // pointers and make the compiler reload them at every access. The fast step's copy of this
    // loop has no log to write, which leaves the pointers in registers.
    CKNetSnapshot& net = m_net;
    const int count = net.TransitionCount();
    const int* inputBegin = net.m_inputBegin.data();
    const int* outputBegin = net.m_outputBegin.data();
    const CKNetSnapshot::Arc* inputs = net.m_inputs.data();
    const CKNetSnapshot::Arc* outputs = net.m_outputs.data();
    const int* tokens = net.m_tokens.data();
    const int* capacity = net.m_capacity.data();
    int* remaining = net.m_remaining.data();
    uint8_t* enabled = net.m_enabled.data();
    uint8_t* timing = net.m_timing.data();
    uint8_t* mark = net.m_mark.data();

    for (int t = 0; t < count; ++t) {
        const bool wasTiming = timing[t];
        const bool wasActive = enabled[t] | wasTiming;

        bool blocked = false;
        for (int i = inputBegin[t], end = inputBegin[t + 1]; i < end && !blocked; ++i) {
            const CKNetSnapshot::Arc arc = inputs[i];
            blocked = CKFiringRule::InputBlocks(arc.kind, tokens[arc.place], arc.weight);
        }
        for (int i = outputBegin[t], end = outputBegin[t + 1]; i < end && !blocked; ++i) {
            const CKNetSnapshot::Arc arc = outputs[i];
            blocked = CKFiringRule::OutputBlocks(arc.kind, tokens[arc.place], capacity[arc.place], arc.weight);
        }

        const bool timer = !blocked && remaining[t] > 0;
        enabled[t] = !blocked && !timer;
        timing[t] = timer;
        if (!blocked || wasActive)
            mark[t] = CKNetSnapshot::MarkSet;
        // Rare: only a delay transition whose timer stopped starts again from its full delay.
        if (wasTiming && !timer) [[unlikely]]
            RestartDelay(t);
        if constexpr (Logging) {
            if (!blocked)
                m_log += NamedLine(timer ? "Start Timer: " : "Enable: ", net.m_transitionNames[t]);
        }
    }
}

void CKFiringStep::DropAllBut(int transition)
{
    uint8_t* enabled = m_net.m_enabled.data();
    const int count = m_net.TransitionCount();
    for (int t = 0; t < count; ++t)
        if (t != transition)
            enabled[t] = 0;
}

void CKFiringStep::RestartDelay(int t)
{
    if (m_net.m_timingKind[t] == Delay)
        m_net.m_remaining[t] = m_net.m_firstParam[t];
}

int CKFiringStep::DrawSurvivor(int n)
{
    const int r = m_random.Next();
    const double product = static_cast<double>(r) / CKRandom::MaxValue * n;
    const int k = static_cast<int>(product);
    return k >= n ? n - 1 : k;
}

void CKFiringStep::NextRound()
{
    if (m_siteRound.size() != m_net.m_sites.size())
        m_siteRound.assign(m_net.m_sites.size(), 0);
    if (++m_round == 0) {
        std::fill(m_siteRound.begin(), m_siteRound.end(), 0u);
        m_round = 1;
    }
}

void CKFiringStep::ResolveConflicts(bool fast)
{
    // Resolving only ever disables transitions, so a site left with fewer than two enabled
    // competing arcs stays so for the rest of the step, and looking at it again would change
    // nothing. Such a site is walked once a step, however many candidates share its place; this
    // keeps a step linear in the arcs when thousands of transitions meet at one place. A site
    // whose survivor holds two or more of its arcs is looked at again as before: the survivor
    // then meets itself, which logs a conflict and draws a number.
    NextRound();
    CKNetSnapshot& net = m_net;
    for (size_t c = 0; c < net.m_candidates.size(); ++c) {
        const int t = net.m_candidates[c];
        // A candidate resolved as the competitor of an earlier one has lost its changed mark and
        // is not examined again.
        if (!net.m_enabled[t] || net.m_mark[t] != CKNetSnapshot::MarkSet)
            continue;
        for (int i = net.m_siteBegin[c]; i < net.m_siteBegin[c + 1]; ++i) {
            const int site = net.m_candidateSites[i];
            if (m_siteRound[site] == m_round)
                continue;
            if (ResolveSite(net.m_sites[site], fast) < 2)
                m_siteRound[site] = m_round;
        }
    }
}

int CKFiringStep::ResolveSite(const CKNetSnapshot::Site& site, bool fast)
{
    CKNetSnapshot& net = m_net;
    const CKNetSnapshot::SiteArc* begin = net.m_siteArcs.data() + site.arcBegin;
    const CKNetSnapshot::SiteArc* end = net.m_siteArcs.data() + site.arcEnd;
    auto competes = [&net](const CKNetSnapshot::SiteArc& arc) { return arc.competitor && net.m_enabled[arc.transition]; };
    int competitors = 0;
    for (auto* arc = begin; arc != end; ++arc)
        competitors += competes(*arc) ? 1 : 0;
    if (competitors < 2)
        return competitors;

    if (!fast) {
        m_log += site.meet ? QStringLiteral("Warning: meet conflict !\r\n") : QStringLiteral("Warning: branch conflict !\r\n");
        for (auto* arc = begin; arc != end; ++arc)
            if (competes(*arc))
                m_log += NamedLine("Transition: ", net.m_transitionNames[arc->transition]);
    }
    const int k = DrawSurvivor(competitors);
    int survivor = -1;
    int seen = 0;
    for (auto* arc = begin; arc != end && survivor < 0; ++arc)
        if (competes(*arc) && seen++ == k)
            survivor = arc->transition;
    int left = 0;
    for (auto* arc = begin; arc != end; ++arc) {
        const int t = arc->transition;
        if (t < 0)
            continue;
        net.m_mark[t] = CKNetSnapshot::MarkCleared;
        if (t == survivor) {
            left += arc->competitor ? 1 : 0;
        } else if (net.m_enabled[t]) {
            net.m_enabled[t] = 0;
            if (!fast)
                m_log += NamedLine("Disable Transition: ", net.m_transitionNames[t]);
        }
    }
    return left;
}

void CKFiringStep::DropOverclaimed(bool fast)
{
    // Conflicts are resolved place by place, and a transition resolved at one place is not looked
    // at again elsewhere, so two survivors may still share the last token of a third place, or
    // the last room in it. Taking the enabled transitions in order, one that needs tokens or room
    // already claimed before it does not fire in this step. Only conflict candidates touch places
    // that other arcs share.
    CKNetSnapshot& net = m_net;
    const size_t candidates = net.m_candidates.size();
    for (size_t c = 0; c < candidates; ++c) {
        const int t = net.m_candidates[c];
        if (!net.m_enabled[t])
            continue;
        const int begin = net.m_claimBegin[c];
        const int end = net.m_claimBegin[c + 1];
        bool fits = true;
        int i = begin;
        for (; i < end && fits; ++i) {
            const CKNetSnapshot::Claim& claim = net.m_claims[i];
            if (claim.input) {
                net.m_claimedTokens[claim.place] += claim.weight;
                fits = net.m_claimedTokens[claim.place] <= net.m_tokens[claim.place];
            } else {
                net.m_claimedRoom[claim.place] += claim.weight;
                fits = net.m_claimedRoom[claim.place] <=
                       int64_t(net.m_capacity[claim.place]) - net.m_tokens[claim.place];
            }
        }
        if (fits)
            continue;
        // Hand back what this transition claimed before it failed.
        for (int j = begin; j < i; ++j) {
            const CKNetSnapshot::Claim& claim = net.m_claims[j];
            (claim.input ? net.m_claimedTokens : net.m_claimedRoom)[claim.place] -= claim.weight;
        }
        net.m_enabled[t] = 0;
        if (!fast)
            m_log += NamedLine("Disable Transition: ", net.m_transitionNames[t]);
    }
    for (size_t c = 0; c < candidates; ++c) {
        for (int i = net.m_claimBegin[c]; i < net.m_claimBegin[c + 1]; ++i) {
            net.m_claimedTokens[net.m_claims[i].place] = 0;
            net.m_claimedRoom[net.m_claims[i].place] = 0;
        }
    }
}

void CKFiringStep::Consume(bool fast)
{
    CKNetSnapshot& net = m_net;
    const int count = net.TransitionCount();
    for (int t = 0; t < count; ++t) {
        if (!net.m_enabled[t])
            continue;
        m_dead = false;
        int64_t consumed = 0;
        for (int i = net.m_inputBegin[t], end = net.m_inputBegin[t + 1]; i < end; ++i) {
            const CKNetSnapshot::Arc& arc = net.m_inputs[i];
            if (!fast)
                m_firingInputArcs.push_back(net.m_inputArcs[i]);
            if (!CKFiringRule::MovesTokens(arc.kind))
                continue;
            if (!fast)
                m_log += QStringLiteral("Position: %1 decrement %2 token(s)\r\n").arg(net.m_placeNames[arc.place]).arg(arc.weight);
            m_moved = true;
            net.m_tokens[arc.place] = SaturatingAdd(net.m_tokens[arc.place], -int64_t(arc.weight));
            net.m_placeChanged[arc.place] = 1;
            consumed += arc.weight;
        }
        net.m_counter[t] = SaturatingAdd(net.m_counter[t], consumed);
        if (!fast)
            m_firingOutputArcs.insert(m_firingOutputArcs.end(), net.m_outputArcObjects.begin() + net.m_outputArcBegin[t],
                                      net.m_outputArcObjects.begin() + net.m_outputArcBegin[t + 1]);
    }
}

void CKFiringStep::NewRemainingTime(int t)
{
    CKNetSnapshot& net = m_net;
    const double first = net.m_firstParam[t];
    switch (net.m_timingKind[t]) {
    case Delay:
        net.m_remaining[t] = net.m_firstParam[t];
        break;
    case Exponential: {
        const double x = static_cast<double>(CKRandom::MaxValue - m_random.Next()) / CKRandom::MaxValue + 0.5;
        const double value = (1.0 - std::log(x)) * first;
        // A huge delay would not fit an int; the remaining time saturates instead.
        net.m_remaining[t] = static_cast<int>(std::clamp(value, double(kIntMin), double(kIntMax)));
        break;
    }
    case EqualDistribution: {
        const double second = net.m_secondParam[t];
        const double v = first + static_cast<double>(m_random.Next()) / CKRandom::MaxValue * (second - first);
        const int remaining = static_cast<int>(v);
        net.m_remaining[t] = v == second ? SaturatingAdd(remaining, -1) : remaining;
        break;
    }
    default:
        break;
    }
}

void CKFiringStep::Produce(bool fast)
{
    CKNetSnapshot& net = m_net;
    const int count = net.TransitionCount();
    for (int t = 0; t < count; ++t) {
        if (!net.m_enabled[t])
            continue;
        m_dead = false;
        NewRemainingTime(t);
        for (int i = net.m_outputBegin[t], end = net.m_outputBegin[t + 1]; i < end; ++i) {
            const CKNetSnapshot::Arc& arc = net.m_outputs[i];
            if (!CKFiringRule::MovesTokens(arc.kind))
                continue;
            if (!fast)
                m_log += QStringLiteral("Position: %1 increment %2 token(s)\r\n").arg(net.m_placeNames[arc.place]).arg(arc.weight);
            m_moved = true;
            net.m_tokens[arc.place] = SaturatingAdd(net.m_tokens[arc.place], arc.weight);
            net.m_placeCounter[arc.place] = SaturatingAdd(net.m_placeCounter[arc.place], arc.weight);
            net.m_placeChanged[arc.place] = 1;
        }
    }
}

void CKFiringStep::ConsumeAndProduce()
{
    // A fast step writes no log and animates nothing, so each transition's consumption and
    // production can be done together: the tokens end up the same, since the enabling was
    // decided before either.
    CKNetSnapshot& net = m_net;
    const int count = net.TransitionCount();
    const int* inputBegin = net.m_inputBegin.data();
    const int* outputBegin = net.m_outputBegin.data();
    const CKNetSnapshot::Arc* inputs = net.m_inputs.data();
    const CKNetSnapshot::Arc* outputs = net.m_outputs.data();
    const int* timingKind = net.m_timingKind.data();
    const uint8_t* enabled = net.m_enabled.data();
    int* tokens = net.m_tokens.data();
    int* placeCounter = net.m_placeCounter.data();
    uint8_t* placeChanged = net.m_placeChanged.data();
    int* counter = net.m_counter.data();
    bool anyMoved = false;
    bool anyFired = false;

    for (int t = 0; t < count; ++t) {
        if (!enabled[t])
            continue;
        anyFired = true;
        // The sum of the weights taken stays exact in 64 bits; the counter saturates once.
        int64_t consumed = 0;
        for (int i = inputBegin[t], end = inputBegin[t + 1]; i < end; ++i) {
            // A copy, so that the stores below need not be assumed to change the arc.
            const CKNetSnapshot::Arc arc = inputs[i];
            if (!CKFiringRule::MovesTokens(arc.kind))
                continue;
            anyMoved = true;
            tokens[arc.place] = SaturatingSubInt(tokens[arc.place], arc.weight);
            placeChanged[arc.place] = 1;
            consumed += arc.weight;
        }
        int sum = 0;
        if (consumed <= kIntMax && !__builtin_add_overflow(counter[t], int(consumed), &sum)) [[likely]]
            counter[t] = sum;
        else
            counter[t] = SaturatingAdd(counter[t], consumed);
        if (timingKind[t] != Immediate) [[unlikely]]
            NewRemainingTime(t);
        for (int i = outputBegin[t], end = outputBegin[t + 1]; i < end; ++i) {
            const CKNetSnapshot::Arc arc = outputs[i];
            if (!CKFiringRule::MovesTokens(arc.kind))
                continue;
            anyMoved = true;
            tokens[arc.place] = SaturatingAddInt(tokens[arc.place], arc.weight);
            placeCounter[arc.place] = SaturatingAddInt(placeCounter[arc.place], arc.weight);
            placeChanged[arc.place] = 1;
        }
    }
    m_moved = m_moved || anyMoved;
    m_dead = m_dead && !anyFired;
}

void CKFiringStep::WaitStep(int64_t sampleTime)
{
    // A step that moved tokens takes no time.
    if (m_moved)
        return;
    for (int t : m_net.m_timed) {
        if (!m_net.m_timing[t])
            continue;
        m_dead = false;
        m_net.m_remaining[t] = SaturatingAdd(m_net.m_remaining[t], -sampleTime);
    }
    if (!m_dead)
        m_time = SaturatingAdd64(m_time, sampleTime);
}

void CKFiringStep::Check(bool fast, const Settings& settings)
{
    if (m_time > settings.timeLimit)
        ReportError(QStringLiteral("Error: Time limit reached: %1 ms, Step: %2\r\n").arg(m_time).arg(m_stepCount), fast);
    if (m_stepCount > settings.stepLimit)
        ReportError(QStringLiteral("Error: Step limit reached: %1 ms, Step: %2\r\n").arg(m_time).arg(m_stepCount), fast);
    if (m_dead)
        ReportError(QStringLiteral("Error: Deadlock at Time: %1 ms, Step: %2\r\n").arg(m_time).arg(m_stepCount), fast);
}

void CKFiringStep::ReportError(const QString& line, bool fast)
{
    m_done = true;
    m_errorLines.push_back(line);
    if (!fast)
        m_log += line;
}
