// Running the parts of an analysis and writing its result.
#include "analysis/CKAnalysis.h"

#include <QElapsedTimer>
#include <QJsonArray>

#include <algorithm>

std::optional<bool> CKAnalysis::Result::Deadlock() const
{
    if (space.deadlockCount > 0)
        return true;
    if (space.complete)
        return false;
    return std::nullopt;
}

std::optional<bool> CKAnalysis::Result::OneSafe() const
{
    for (int64_t max : space.maxTokensInPlace)
        if (max > 1)
            return false;
    if (space.complete)
        return true;
    return std::nullopt;
}

std::optional<bool> CKAnalysis::Result::QuasiLive() const
{
    bool all = true;
    for (bool fires : space.fires)
        all = all && fires;
    if (all)
        return true;
    if (space.complete)
        return false;
    return std::nullopt;
}

CKAnalysis::Result CKAnalysis::Run(const CKAnalysisNet& net, const Options& options)
{
    QElapsedTimer timer;
    timer.start();
    Result result;
    CKStateSpace::Options space = options.stateSpace;
    if (options.probeCoverabilityNodes > 0) {
        CKCoverability::Limits probe;
        probe.maxNodes = options.probeCoverabilityNodes;
        probe.maxMilliseconds = options.maxCoverabilityMilliseconds;
        probe.cancel = options.stateSpace.cancel;
        const CKCoverability::Result early = CKCoverability::Check(net, probe, {});
        if (early.bounded == false) {
            result.bounded = false;
            result.unboundedPlace = early.unboundedPlace;
            space.maxStates = std::min(space.maxStates, options.maxStatesWhenUnbounded);
        }
    }
    result.space = CKStateSpace::Explore(net, space);
    CKInvariants::Limits limits = options.invariants;
    if (!limits.cancel)
        limits.cancel = options.stateSpace.cancel;
    result.placeInvariants = CKInvariants::PlaceInvariants(net, limits);
    result.transitionInvariants = CKInvariants::TransitionInvariants(net, limits);
    result.coveredByPlaceInvariants = CKInvariants::Covered(result.placeInvariants, net.PlaceCount());
    if (result.space.complete) {
        // Every reachable marking was stored, so there are finitely many.
        result.bounded = true;
    } else if (!result.bounded.has_value() && !(options.stateSpace.cancel && options.stateSpace.cancel->load())) {
        // The invariants found so far tell the coverability search which places cannot grow.
        CKCoverability::Limits coverability;
        coverability.maxNodes = options.maxCoverabilityNodes;
        coverability.maxMilliseconds = options.maxCoverabilityMilliseconds;
        coverability.maxMemory = options.maxCoverabilityMemory;
        if (options.stateSpace.maxMemory > 0)
            coverability.maxMemory = std::min(coverability.maxMemory, options.stateSpace.maxMemory);
        coverability.cancel = options.stateSpace.cancel;
        const CKCoverability::Result answer =
            CKCoverability::Check(net, coverability, result.coveredByPlaceInvariants);
        result.bounded = answer.bounded;
        result.unboundedPlace = answer.unboundedPlace;
    }
    result.seconds = double(timer.nsecsElapsed()) / 1e9;
    return result;
}

namespace {

QJsonValue Maybe(const std::optional<bool>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonArray Invariants(const std::vector<CKInvariants::Invariant>& invariants, const QStringList& names)
{
    QJsonArray list;
    for (const CKInvariants::Invariant& invariant : invariants) {
        QJsonArray entries;
        for (const auto& [index, weight] : invariant)
            entries.append(QJsonObject{{QStringLiteral("name"), names[index]}, {QStringLiteral("weight"), qint64(weight)}});
        list.append(entries);
    }
    return list;
}

QJsonArray Names(const std::vector<bool>& flags, bool wanted, const QStringList& names)
{
    QJsonArray list;
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i] == wanted)
            list.append(names[int(i)]);
    return list;
}

} // namespace

QJsonObject CKAnalysis::ToJson(const CKAnalysisNet& net, const Result& result)
{
    const CKStateSpace::Result& space = result.space;
    QJsonObject json;
    json[QStringLiteral("states")] = qint64(space.states);
    json[QStringLiteral("edges")] = qint64(space.edges);
    json[QStringLiteral("complete")] = space.complete;
    json[QStringLiteral("deadlock")] = Maybe(result.Deadlock());
    QJsonArray trace;
    if (!space.deadlocks.empty())
        for (int t : space.deadlocks.front().trace)
            trace.append(net.m_transitionNames[t]);
    json[QStringLiteral("deadlockTrace")] = space.deadlocks.empty() ? QJsonValue(QJsonValue::Null) : QJsonValue(trace);
    json[QStringLiteral("deadlockCount")] = qint64(space.deadlockCount);
    json[QStringLiteral("bounded")] = Maybe(result.bounded);
    json[QStringLiteral("unboundedPlace")] =
        result.unboundedPlace >= 0 ? QJsonValue(net.m_placeNames[result.unboundedPlace]) : QJsonValue(QJsonValue::Null);
    json[QStringLiteral("oneSafe")] = Maybe(result.OneSafe());
    // A list in place order rather than an object keyed by name: names need not be unique.
    QJsonArray maxima;
    for (int p = 0; p < net.PlaceCount() && size_t(p) < space.maxTokensInPlace.size(); ++p)
        maxima.append(QJsonObject{{QStringLiteral("name"), net.m_placeNames[p]},
                                  {QStringLiteral("tokens"), qint64(space.maxTokensInPlace[size_t(p)])}});
    json[QStringLiteral("maxTokensInPlace")] = maxima;
    json[QStringLiteral("maxTokensPerMarking")] = qint64(space.maxTokensPerMarking);
    json[QStringLiteral("quasiLive")] = Maybe(result.QuasiLive());
    json[QStringLiteral("live")] = Maybe(space.live);
    json[QStringLiteral("reversible")] = Maybe(space.reversible);
    if (space.complete) {
        json[QStringLiteral("deadTransitions")] = Names(space.fires, false, net.m_transitionNames);
        json[QStringLiteral("notLiveTransitions")] = Names(space.liveTransitions, false, net.m_transitionNames);
    }
    json[QStringLiteral("pInvariants")] = Invariants(result.placeInvariants.invariants, net.m_placeNames);
    json[QStringLiteral("tInvariants")] = Invariants(result.transitionInvariants.invariants, net.m_transitionNames);
    json[QStringLiteral("invariantsComplete")] = result.placeInvariants.complete && result.transitionInvariants.complete;
    json[QStringLiteral("placesCoveredByPInvariants")] = Names(result.coveredByPlaceInvariants, true, net.m_placeNames);
    json[QStringLiteral("timingIgnored")] = net.m_hasTimedTransitions;
    return json;
}
