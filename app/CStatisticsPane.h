// The statistics pane: what the token game of the active document does, as charts and tables.
//
// While the document's simulation is on, the pane reads the measures the engine hands over a few
// times a second: the tokens of the chosen places over steps or simulated time as a line chart,
// and the firings of every transition as bars. On request it runs replications of the net (N
// runs of K steps, run i seeded with seed + i) on threads of its own and shows each measure's
// mean with its 95 % interval (a box from the interval's ends around the mean, whiskers to the
// lowest and highest run). Every chart is also a table, can be saved as a PNG or SVG picture,
// and its numbers as CSV.
//
// A replication belongs to the document it was started for: choosing another document cancels
// it, and a result that arrives late is dropped.
#pragma once

#include "simulation/CKReplications.h"
#include "simulation/CKRunMeasures.h"

#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class CTessellorDoc;
class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTabWidget;

class CStatisticsPane : public QWidget {
    Q_OBJECT
public:
    // The pages, each a chart with its table.
    enum Page { TokensPage = 0, FiringsPage = 1, ReplicationsPage = 2, PageCount = 3 };
    // What the replication chart shows.
    enum Measure { FinalTokens = 0, MeanTokens = 1, Firings = 2 };
    // Samples of the token chart kept per run; older ones are thinned out beyond it.
    static constexpr int MaxSamples = 2000;
    // Bars and boxes drawn per chart; the tables hold every place and transition.
    static constexpr int MaxChartItems = 40;
    static constexpr int PollInterval = 100; // ms

    explicit CStatisticsPane(QWidget* parent = nullptr);
    ~CStatisticsPane() override;

    // The document whose simulation the pane follows; null for none. A replication under way is
    // cancelled and the charts start empty.
    void SetDocument(CTessellorDoc* document);

    // Reads the simulation's measures now; the pane's timer does so while it is visible.
    void Poll();
    // Tokens over simulated time (true) or over steps.
    void SetTimeAxis(bool time);
    // Chooses the places shown in the token chart, by their index in the net.
    void ChoosePlaces(const std::vector<int>& places);
    void SetMeasure(int measure);
    // Shows the tables in place of the charts.
    void ShowTables(bool tables);

    // Starts replications with the settings in the fields; false (with the reason in the status
    // line) when there is no document, one is under way, or the net is refused.
    bool StartReplications(int runs, int steps, int seed);
    bool StartReplications();
    void CancelReplications();
    bool IsReplicating() const { return m_worker.joinable(); }
    const CKReplications::Result* LastReplications() const { return m_result.get(); }

    // Saves the page's chart as a picture (PNG or SVG, by the extension) or its table as CSV.
    bool ExportPicture(int page, const QString& path);
    bool ExportCsv(int page, const QString& path);
    QString LastError() const { return m_error; }

    QString StatusText() const;
    QTableWidget* Table(int page) const { return m_tables[page]; }
    QChartView* ChartView(int page) const { return m_views[page]; }
    QTabWidget* Pages() const { return m_pages; }

private:
    struct Sample {
        int64_t step;
        int64_t time;
        std::vector<int> tokens;
    };

    void BuildTokensPage();
    void BuildFiringsPage();
    void BuildReplicationsPage();
    QWidget* ChartPage(int page, const QString& name);
    void Restart(const CKRunMeasures::Values& values);
    void RefreshTokens();
    void RefreshFirings();
    void RefreshReplications();
    void OnReplicationsFinished(uint64_t job, std::shared_ptr<CKReplications::Result> result);
    void ExportWithDialog(int kind);
    void Join();
    void UpdateControls();

    CTessellorDoc* m_document = nullptr;
    QTimer m_pollTimer;

    // The run followed.
    uint64_t m_generation = 0;
    QStringList m_placeNames;
    QStringList m_transitionNames;
    std::vector<Sample> m_samples;
    std::vector<int64_t> m_firings;
    std::vector<double> m_throughput;
    std::vector<int> m_chosen;
    bool m_timeAxis = false;

    // Replications.
    std::thread m_worker;
    std::shared_ptr<CKReplications> m_job;
    uint64_t m_jobId = 0;
    std::shared_ptr<std::atomic<int>> m_progress;
    std::shared_ptr<CKReplications::Result> m_result;
    int m_measure = FinalTokens;

    QString m_error;
    QString m_status;

    QTabWidget* m_pages;
    QStackedWidget* m_stacks[PageCount];
    QChartView* m_views[PageCount];
    QChart* m_charts[PageCount];
    QTableWidget* m_tables[PageCount];
    QListWidget* m_placeList;
    QComboBox* m_axisBox;
    QComboBox* m_measureBox;
    QSpinBox* m_runsBox;
    QSpinBox* m_stepsBox;
    QSpinBox* m_seedBox;
    QPushButton* m_runButton;
    QPushButton* m_cancelButton;
    QProgressBar* m_progressBar;
    QPushButton* m_tableButton;
    QLabel* m_statusLabel;
};
