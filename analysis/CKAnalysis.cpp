// Running the parts of an analysis and writing its result.
#include "analysis/CKAnalysis.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

// Runs the parts of a net analysis in turn and puts their combined result into JSON. Run starts
// with an optional short coverability probe, explores the state space, computes the invariants and
// falls back on a longer coverability search if boundedness is still open. Deadlock, OneSafe and
// QuasiLive read the explored space and answer yes, no or open: a witness settles the question
// even in a partial search, its absence only in a complete one. ToJson builds the whole object,
// while WriteJson builds it with empty invariant lists and splices their text in.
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
    // One place seen with 2 tokens refutes the answer, however little was explored.
    for (int64_t max : space.maxTokensInPlace)
        if (max > 1)
            return false;
    if (space.complete)
        return true;
    return std::nullopt;
}

std::optional<bool> CKAnalysis::Result::QuasiLive() const
{
    // Stays true for an empty list, so a net without transitions counts as quasi-live.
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
        // Unbounded only past what the search may store (and never below the usual limit, so
        // that a low --max-states does not make a net held by its capacities unbounded): a net
        // whose capacities hold it within the search's limit is explored in full.
        probe.markingsBeyond = std::max(probe.markingsBeyond, space.maxStates);
        const CKCoverability::Result early = CKCoverability::Check(net, probe, {});
        if (early.bounded == false) {
            result.bounded = false;
            result.unboundedPlace = early.unboundedPlace;
            space.maxStates = std::min(space.maxStates, options.maxStatesWhenUnbounded);
        }
    }
    result.space = CKStateSpace::Explore(net, space);
    // The invariants run after the search has let go of its markings. Each kind keeps to its
    // own cap; under a memory limit for the analysis, both kinds together keep to that limit
    // as well (the P-invariants are held while the T-invariants are sought).
    CKInvariants::Limits limits = options.invariants;
    if (!limits.cancel)
        limits.cancel = options.stateSpace.cancel;
    const uint64_t memory = options.stateSpace.maxMemory;
    if (memory > 0)
        limits.maxBytes = size_t(std::min<uint64_t>(limits.maxBytes, memory));
    result.placeInvariants = CKInvariants::PlaceInvariants(net, limits);
    if (memory > 0)
        limits.maxBytes -= std::min(limits.maxBytes, CKInvariants::Bytes(result.placeInvariants));
    result.transitionInvariants = CKInvariants::TransitionInvariants(net, limits);
    result.coveredByPlaceInvariants = CKInvariants::Covered(result.placeInvariants, net.PlaceCount());
    if (result.space.complete) {
        // Every reachable marking was stored, so there are finitely many, whatever an earlier
        // probe said.
        result.bounded = true;
        result.unboundedPlace = -1;
    } else if (!result.bounded.has_value() && !(options.stateSpace.cancel && options.stateSpace.cancel->load())) {
        // The invariants found so far tell the coverability search which places cannot grow.
        CKCoverability::Limits coverability;
        coverability.maxNodes = options.maxCoverabilityNodes;
        coverability.maxMilliseconds = options.maxCoverabilityMilliseconds;
        coverability.maxMemory = options.maxCoverabilityMemory;
        if (options.stateSpace.maxMemory > 0)
            coverability.maxMemory = std::min(coverability.maxMemory, options.stateSpace.maxMemory);
        coverability.cancel = options.stateSpace.cancel;
        coverability.markingsBeyond = std::max(coverability.markingsBeyond, options.stateSpace.maxStates);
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
        // The cast selects QJsonValue's 64-bit integer constructor; int64_t may be a different
        // type of the same width, for which the overloads are ambiguous.
        for (const auto& [index, weight] : invariant)
            entries.append(QJsonObject{{QStringLiteral("name"), names[index]}, {QStringLiteral("weight"), qint64(weight)}});
        list.append(entries);
    }
    return list;
}

QJsonArray Names(const std::vector<bool>& flags, bool wanted, const QStringList& names)
{
    QJsonArray list;
    // Flags and names share one index order, and names must be at least as long as flags. Flags
    // {true, false, true} with wanted false give just the second name.
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i] == wanted)
            list.append(names[int(i)]);
    return list;
}

} // namespace

namespace {

// The JSON text of a string as QJsonDocument writes it.
QByteArray Quoted(const QString& text)
{
    // Wrapping the text in a one-element array leaves the escaping to Qt. For p1 the compact form
    // is ["p1"], and cutting the first and last byte leaves "p1" with its quotes.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// One invariant list as the indented document writes it at the top level's depth, from its
// opening bracket to its closing one.
void WriteInvariants(const std::vector<CKInvariants::Invariant>& invariants, const QStringList& names,
                     const std::function<void(const QByteArray&)>& write)
{
    // Quoted names by index, filled on first use, since a name can recur in many invariants. An
    // empty entry means not made yet: even an empty name is quoted as two characters.
    std::vector<QByteArray> quoted(size_t(names.size()));
    QByteArray text = "[\n";
    for (size_t i = 0; i < invariants.size(); ++i) {
        text += "        [\n";
        const CKInvariants::Invariant& invariant = invariants[i];
        for (size_t j = 0; j < invariant.size(); ++j) {
            const auto& [index, weight] = invariant[j];
            QByteArray& name = quoted[size_t(index)];
            if (name.isEmpty())
                name = Quoted(names[index]);
            // The bytes must match Qt's indented form: four spaces per level, keys in sorted
            // order, and a comma after each entry but the last.
            text += "            {\n                \"name\": " + name + ",\n                \"weight\": " +
                    QByteArray::number(qint64(weight)) + "\n            }" + (j + 1 < invariant.size() ? ",\n" : "\n");
        }
        text += i + 1 < invariants.size() ? "        ],\n" : "        ]\n";
        // Checked only between invariants, so a piece may exceed 64 KB by the length of one
        // invariant.
        if (text.size() > (1 << 16)) {
            write(text);
            text.clear();
        }
    }
    // No line break follows the bracket, because the caller's next piece begins with whatever came
    // after the empty list.
    write(text + "    ]");
}

} // namespace

void CKAnalysis::WriteJson(const CKAnalysisNet& net, const Result& result,
                           const std::function<void(const QByteArray&)>& write)
{
    const QByteArray text = QJsonDocument(JsonOf(net, result, false)).toJson(QJsonDocument::Indented);
    // The empty lists stand where the written ones go; keys are in order, places before
    // transitions.
    const QByteArray empty = "[\n    ]";
    // The line break and exactly four spaces match only a top-level key. A name cannot imitate it,
    // since JSON strings hold line breaks in escaped form. JsonOf must keep writing both keys, as
    // the searches below rely on finding them.
    const QByteArray placeKey = "\n    \"pInvariants\": ";
    const QByteArray transitionKey = "\n    \"tInvariants\": ";
    const qsizetype place = text.indexOf(placeKey) + placeKey.size();
    const qsizetype transition = text.indexOf(transitionKey) + transitionKey.size();
    write(text.left(place));
    WriteInvariants(result.placeInvariants.invariants, net.m_placeNames, write);
    // Resumes behind the first empty list and runs up to the start of the second.
    write(text.mid(place + empty.size(), transition - place - empty.size()));
    WriteInvariants(result.transitionInvariants.invariants, net.m_transitionNames, write);
    write(text.mid(transition + empty.size()));
}

QJsonObject CKAnalysis::ToJson(const CKAnalysisNet& net, const Result& result)
{
    return JsonOf(net, result, true);
}

// The JSON object, with the invariant lists themselves or left empty.
QJsonObject CKAnalysis::JsonOf(const CKAnalysisNet& net, const Result& result, bool lists)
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
    // A deadlock with an empty trace gives an empty list, which stays distinct from null for no
    // stored deadlock.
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
    // In a partial search a transition that has not fired yet may still do so, so these keys are
    // left out.
    if (space.complete) {
        json[QStringLiteral("deadTransitions")] = Names(space.fires, false, net.m_transitionNames);
        json[QStringLiteral("notLiveTransitions")] = Names(space.liveTransitions, false, net.m_transitionNames);
    }
    json[QStringLiteral("pInvariants")] = lists ? Invariants(result.placeInvariants.invariants, net.m_placeNames) : QJsonArray();
    json[QStringLiteral("tInvariants")] =
        lists ? Invariants(result.transitionInvariants.invariants, net.m_transitionNames) : QJsonArray();
    json[QStringLiteral("invariantsComplete")] = result.placeInvariants.complete && result.transitionInvariants.complete;
    json[QStringLiteral("placesCoveredByPInvariants")] = Names(result.coveredByPlaceInvariants, true, net.m_placeNames);
    json[QStringLiteral("timingIgnored")] = net.m_hasTimedTransitions;
    return json;
}
