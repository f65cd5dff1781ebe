// The floor of a fast step, shared by the floor benchmark and the engine's benchmark (which
// reports its speed as a share of this one): the same maximal step as the engine's (enabling
// tests on input and output arcs, consumption, production) on flat arrays, with no log, no
// objects and no conflict handling, on the same generated ring nets. The arcs are judged by the
// engine's own firing rule, so the floor measures the same rule.
#pragma once

#include "model/CKConnector.h"
#include "simulation/CKFiringRule.h"

#include <vector>

namespace StepFloor {

struct FlatNet {
    struct Arc {
        int place;
        int weight;
        int kind; // CKConnector::Kind
    };
    std::vector<int> tokens;
    std::vector<int> capacity;
    std::vector<int> inputBegin{0};
    std::vector<int> outputBegin{0};
    std::vector<Arc> inputs;
    std::vector<Arc> outputs;
    std::vector<unsigned char> enabled;

    // The ring of the simulation benchmark: transition i moves the token of place i to place
    // i + 1; every tenth one also reads place i + 5 through a test arc.
    explicit FlatNet(int size) : tokens(size, 1), capacity(size, 2), enabled(size, 0)
    {
        for (int i = 0; i < size; ++i) {
            inputs.push_back({i, 1, CKConnector::Normal});
            if (i % 10 == 0)
                inputs.push_back({(i + 5) % size, 1, CKConnector::Test});
            outputs.push_back({(i + 1) % size, 1, CKConnector::Normal});
            inputBegin.push_back(int(inputs.size()));
            outputBegin.push_back(int(outputs.size()));
        }
    }

    int Step()
    {
        const int count = int(enabled.size());
        for (int t = 0; t < count; ++t) {
            bool blocked = false;
            for (int i = inputBegin[t]; i < inputBegin[t + 1] && !blocked; ++i) {
                const Arc& a = inputs[i];
                blocked = CKFiringRule::InputBlocks(a.kind, tokens[a.place], a.weight);
            }
            for (int i = outputBegin[t]; i < outputBegin[t + 1] && !blocked; ++i) {
                const Arc& a = outputs[i];
                blocked = CKFiringRule::OutputBlocks(a.kind, tokens[a.place], capacity[a.place], a.weight);
            }
            enabled[t] = !blocked;
        }
        int fired = 0;
        for (int t = 0; t < count; ++t) {
            if (!enabled[t])
                continue;
            ++fired;
            for (int i = inputBegin[t]; i < inputBegin[t + 1]; ++i)
                if (CKFiringRule::MovesTokens(inputs[i].kind))
                    tokens[inputs[i].place] -= inputs[i].weight;
            for (int i = outputBegin[t]; i < outputBegin[t + 1]; ++i)
                if (CKFiringRule::MovesTokens(outputs[i].kind))
                    tokens[outputs[i].place] += outputs[i].weight;
        }
        return fired;
    }
};

} // namespace StepFloor
