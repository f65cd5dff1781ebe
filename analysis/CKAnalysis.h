// One analysis of a net: the state space with its deadlocks, bounds and liveness, the
// coverability check when the state space could not be explored completely, and the invariants.
// The result is also written as the JSON object the headless tool prints.
#pragma once

#include "analysis/CKAnalysisNet.h"
#include "analysis/CKCoverability.h"
#include "analysis/CKInvariants.h"
#include "analysis/CKStateSpace.h"

#include <QJsonObject>

#include <functional>
#include <optional>

class CKAnalysis {
public:
    struct Options {
        CKStateSpace::Options stateSpace;
        CKInvariants::Limits invariants;
        uint64_t maxCoverabilityNodes = 200000;
        int64_t maxCoverabilityMilliseconds = 5000;
        // Bytes the coverability search may take; the state space's own limit when that is lower.
        uint64_t maxCoverabilityMemory = uint64_t(512) << 20;
        // A short coverability search runs before the state space; a net it already proves
        // unbounded can never be explored completely, so its search stops at this many states
        // (or at stateSpace.maxStates when that is lower).
        uint64_t probeCoverabilityNodes = 256;
        uint64_t maxStatesWhenUnbounded = 1'000'000;
    };

    struct Result {
        CKStateSpace::Result space;
        std::optional<bool> bounded;
        int unboundedPlace = -1;
        CKInvariants::Result placeInvariants;
        CKInvariants::Result transitionInvariants;
        std::vector<bool> coveredByPlaceInvariants; // per place
        double seconds = 0;

        std::optional<bool> Deadlock() const;
        std::optional<bool> OneSafe() const;
        std::optional<bool> QuasiLive() const;
    };

    // Runs every part on the net; the cancel flag in the options stops each part early.
    static Result Run(const CKAnalysisNet& net, const Options& options);

    // The tool's JSON object: from (the marking the search started from, "initial" or
    // "current"), states, edges, complete, deadlock, deadlockTrace, bounded, oneSafe,
    // maxTokensInPlace, maxTokensPerMarking, quasiLive, live, reversible, pInvariants,
    // tInvariants, invariantsComplete, timingIgnored, and a few details beside them. An answer
    // the explored part cannot give is null.
    static QJsonObject ToJson(const CKAnalysisNet& net, const Result& result);
    // Writes the text of ToJson's object, indented, in pieces to `write`: the invariant lists,
    // which can run to tens of thousands, are written one invariant at a time as text rather
    // than built as JSON values first. The bytes are those of the indented JSON document.
    static void WriteJson(const CKAnalysisNet& net, const Result& result,
                          const std::function<void(const QByteArray&)>& write);

private:
    static QJsonObject JsonOf(const CKAnalysisNet& net, const Result& result, bool lists);
};
