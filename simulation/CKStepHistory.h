// What the token game did, step by step, while it is on: each interactive step's number, time
// and the transitions that fired, kept for the history pane and its CSV export; and the
// markings from before the last single steps, so that the user can step back.
//
// Interface thread only: steps are recorded when their log reaches the interface thread. Fast
// runs report no single steps and leave no entries. Both lists are bounded; the oldest entries
// go first.
#pragma once

#include "simulation/CKNetSnapshot.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>

class CKStepHistory {
public:
    struct Entry {
        int64_t step = 0;
        int64_t time = 0;
        QStringList fired;
    };
    // The state before a single step, to go back to.
    struct Saved {
        CKNetSnapshot::Marking marking;
        int64_t step = 0;
        int64_t time = 0;
    };

    static constexpr size_t MaxEntries = 10000;
    static constexpr size_t MaxBackSteps = 1000;

    void Clear();
    void Record(int64_t step, int64_t time, QStringList fired);
    const std::deque<Entry>& Entries() const { return m_entries; }
    // Counts every change, so that a pane can tell whether to show the entries again.
    uint64_t Revision() const { return m_revision; }

    // The entries as comma-separated values with a header line: step, time in ms, and the
    // fired transitions separated by spaces (names quoted where they need it).
    QString ToCsv() const;

    void PushBackStep(Saved saved);
    bool CanStepBack() const { return !m_backSteps.empty(); }
    // Takes the last saved state and drops the entry its step left.
    Saved PopBackStep();
    // Runs and resets leave nothing to step back into.
    void ForgetBackSteps();

private:
    std::deque<Entry> m_entries;
    std::deque<Saved> m_backSteps;
    uint64_t m_revision = 0;
};
