/*
 * Keeps two bounded deques that grow at the back and drop their front when full: the log of steps
 * and the states to return to. PopBackStep ties them together by step number, and readers poll the
 * revision counter to see that the log may have changed.
 */
#include "simulation/CKStepHistory.h"

#include "platform/CsvField.h"

#include <utility>

void CKStepHistory::Clear()
{
    m_entries.clear();
    m_backSteps.clear();
    ++m_revision;
}

void CKStepHistory::Record(int64_t step, int64_t time, QStringList fired)
{
    if (m_entries.size() >= MaxEntries)
        m_entries.pop_front();
    m_entries.push_back(Entry{step, time, std::move(fired)});
    ++m_revision;
}

QString CKStepHistory::ToCsv() const
{
    QString csv = QStringLiteral("step,time_ms,fired\r\n");
    for (const Entry& entry : m_entries)
        csv += QStringLiteral("%1,%2,%3\r\n").arg(entry.step).arg(entry.time).arg(CsvField(entry.fired.join(QLatin1Char(' '))));
    return csv;
}

void CKStepHistory::PushBackStep(Saved saved)
{
    if (m_backSteps.size() >= MaxBackSteps)
        m_backSteps.pop_front();
    m_backSteps.push_back(std::move(saved));
}

CKStepHistory::Saved CKStepHistory::PopBackStep()
{
    // CanStepBack() must be true here, because back() on an empty deque is undefined.
    Saved saved = std::move(m_backSteps.back());
    m_backSteps.pop_back();
    // The entry of the step undone goes with it (a step that was not recorded left none).
    if (!m_entries.empty() && m_entries.back().step > saved.step)
        m_entries.pop_back();
    ++m_revision;
    return saved;
}

void CKStepHistory::ForgetBackSteps()
{
    m_backSteps.clear();
    ++m_revision;
}
