// The run settings of a document's token game: the pause of an animated run, the sample time,
// and the limits at which a run stops by itself. They travel with the document (its file, PNML,
// the JSON dump), the ribbon shows them, and a change by the user is one undo step; clearing a
// document leaves them as they are.
//
// The worker reads each field while the interface thread may set it (the speed slider moves
// during a run), so every field is a relaxed atomic; a copy is a snapshot of the four values.
#pragma once

#include "platform/FieldList.h"
#include "platform/RelaxedAtomic.h"

struct CKSimulationSettings {
    RelaxedAtomic<int> period = 1000;    // ms an animated run waits between steps
    RelaxedAtomic<int> sampleTime = 1;   // ms, kept for the file layout
    RelaxedAtomic<int> timeLimit = 1000; // ms of simulated time after which a run stops
    RelaxedAtomic<int> stepLimit = 1000; // steps after which a run stops

    bool operator==(const CKSimulationSettings&) const = default;

    using Self = CKSimulationSettings;
    static constexpr auto Fields()
    {
        return std::make_tuple(NamedField<Self, RelaxedAtomic<int>>{"period", &Self::period},
                               NamedField<Self, RelaxedAtomic<int>>{"sampleTime", &Self::sampleTime},
                               NamedField<Self, RelaxedAtomic<int>>{"timeLimit", &Self::timeLimit},
                               NamedField<Self, RelaxedAtomic<int>>{"stepLimit", &Self::stepLimit});
    }
};
