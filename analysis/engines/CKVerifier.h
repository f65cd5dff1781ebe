// Runs one examination on a net within limits of time, memory and threads: the formulas of a
// property file (reachability, upper bounds, CTL, LTL) one answer each, a one-answer question
// about the whole net (deadlock, one-safe, quasi-liveness, stable marking, liveness), or the size
// of the state space. Every answer with a firing sequence has had it replayed on the net; an
// answer that is not sure, or whose sequence does not replay, is unknown.
#pragma once

#include "analysis/CKAnalysisNet.h"
#include "analysis/engines/CKBudget.h"
#include "analysis/engines/CKVerdict.h"
#include "analysis/formula/CKFormula.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CKVerifier {
public:
    enum class Examination {
        ReachabilityCardinality,
        ReachabilityFireability,
        UpperBounds,
        CTLCardinality,
        CTLFireability,
        LTLCardinality,
        LTLFireability,
        ReachabilityDeadlock,
        OneSafe,
        QuasiLiveness,
        StableMarking,
        Liveness,
        StateSpace,
    };
    static std::optional<Examination> ExaminationNamed(const std::string& name);
    static std::string NameOf(Examination examination);
    // Whether the examination reads formulas from a property file.
    static bool HasFormulas(Examination examination);

    struct Options {
        double seconds = 3600;
        // Bytes the searches may take together; 0 takes half of the machine's memory.
        uint64_t maxBytes = 0;
        int threads = 1;
        // Called once for each answer as soon as it is known (from any of the run's threads, one
        // call at a time): index of the formula, and its verdict.
        std::function<void(int, const CKVerdict&)> answered;
    };

    // One verdict per property, in order.
    static std::vector<CKVerdict> CheckProperties(const CKAnalysisNet& net, const std::vector<CKProperty>& properties,
                                                  const Options& options);
    // ReachabilityDeadlock, OneSafe, QuasiLiveness, StableMarking or Liveness.
    static CKVerdict CheckNet(const CKAnalysisNet& net, Examination examination, const Options& options);

    struct StateSpace {
        bool known = false;
        uint64_t states = 0;
        uint64_t transitions = 0; // edges of the reachability graph
        int64_t maxTokensInPlace = 0;
        int64_t maxTokensPerMarking = 0;
        std::vector<std::string> techniques;
    };
    static StateSpace CountStates(const CKAnalysisNet& net, const Options& options);

    // Bytes the searches may take under the options.
    static uint64_t BytesFor(const Options& options);
};
