// The analysis pane: answers questions about every reachable marking of the active document's
// net. The analysis runs on a worker thread with its progress (states, states per second) shown
// and a cancel button; the answers fill a table; a deadlock chosen from the list can be shown on
// the net, or reached step by step along its firing sequence.
//
// Showing a marking writes the token counts of the document's places and redraws every view;
// the simulation's reset puts the initial marking back. Nothing is written while the document's
// simulation is switched on.
//
// Each run is a job of its own: it holds the document it was started for, its run number, its
// copy of the net (names included) and its cancel flag, and its worker keeps the job alive. The
// pane shows progress and answers only from the job it currently follows; a job that was let go
// (the document changed, or the pane is closing) is cancelled and finishes in the background,
// and whatever it reports afterwards is dropped. Nothing on the interface thread waits for a
// worker that is still working, except the pane's own destruction.
#pragma once

#include "analysis/CKAnalysis.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class CKDrawObject;
class CTessellorDoc;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableWidget;

class CAnalysisPane : public QWidget {
    Q_OBJECT
public:
    explicit CAnalysisPane(QWidget* parent = nullptr);
    ~CAnalysisPane() override;

    // The document whose net the next analysis reads; null for none. A running analysis is
    // cancelled, and the answers of the previous document are dropped.
    void SetDocument(CTessellorDoc* document);

    // A run for the current document is under way.
    bool IsRunning() const { return m_job != nullptr; }
    // Runs let go of that have not ended yet (they end soon after their cancellation).
    int BackgroundRuns() const { return int(m_retired.size()); }
    // Runs before the analysis on every worker, with the run's number and cancel flag; tests
    // hold a worker with it. Set before starting a run.
    using WorkerHook = std::function<void(uint64_t run, const std::atomic<bool>& cancel)>;
    void SetWorkerHook(WorkerHook hook) { m_workerHook = std::move(hook); }
    // The number of the latest run started (1 for the first).
    uint64_t LastRun() const { return m_lastRun; }
    const CKAnalysis::Result* LastResult() const { return m_result.get(); }

    // Starts an analysis of the document's net; false (with the reason in the status line) when
    // there is no document or its net cannot be analysed.
    bool Start();
    void Cancel();
    // Shows the chosen deadlock's marking on the net.
    bool ShowSelectedDeadlock();
    // Replays the chosen deadlock's firing sequence from the initial marking, one firing per
    // interval.
    bool ReplaySelectedDeadlock(int intervalMs = 600);

    QString StatusText() const;

private:
    struct Job;

    void OnProgress(uint64_t run, uint64_t states, uint64_t edges);
    void OnFinished(uint64_t run, std::shared_ptr<CKAnalysis::Result> result);
    void OnReplayStep();
    void FillTable();
    bool ShowMarking(const std::vector<int64_t>& marking);
    // Cancels the current run and lets it finish in the background.
    void Retire();
    void UpdateButtons();

    CTessellorDoc* m_document = nullptr;
    // The run whose progress and answers are shown; null when none runs.
    std::shared_ptr<Job> m_job;
    // Runs that were let go and have not ended yet.
    std::vector<std::shared_ptr<Job>> m_retired;
    uint64_t m_lastRun = 0;
    WorkerHook m_workerHook;
    QElapsedTimer m_clock;
    // The net of the answers shown: the copy the run that gave them was started on.
    CKAnalysisNet m_net;
    std::shared_ptr<CKAnalysis::Result> m_result;

    QPushButton* m_runButton;
    QPushButton* m_cancelButton;
    QLabel* m_status;
    QProgressBar* m_busy;
    QTableWidget* m_table;
    QListWidget* m_deadlocks;
    QPushButton* m_showButton;
    QPushButton* m_replayButton;

    QTimer m_replayTimer;
    std::vector<int> m_replayTrace;
    std::vector<int64_t> m_replayMarking;
    size_t m_replayStep = 0;
    // What the last marking shown marks on the sheet, and the transition a replay step fired.
    std::vector<CKDrawObject*> m_highlight;
    CKDrawObject* m_firedObject = nullptr;
};
