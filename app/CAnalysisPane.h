// The analysis pane: answers questions about every reachable marking of the active document's
// net. The analysis runs on a worker thread with its progress (states, states per second) shown
// and a cancel button; the answers fill a table; a deadlock chosen from the list can be shown on
// the net, or reached step by step along its firing sequence.
//
// Showing a marking writes the token counts of the document's places and redraws every view;
// the simulation's reset puts the initial marking back. Nothing is written while the document's
// simulation is switched on.
#pragma once

#include "analysis/CKAnalysis.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>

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

    bool IsRunning() const { return m_worker.joinable(); }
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
    void OnProgress(uint64_t states, uint64_t edges);
    void OnFinished(std::shared_ptr<CKAnalysis::Result> result);
    void OnReplayStep();
    void FillTable();
    bool ShowMarking(const std::vector<int64_t>& marking);
    void Join();
    void UpdateButtons();

    CTessellorDoc* m_document = nullptr;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    QElapsedTimer m_clock;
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
};
