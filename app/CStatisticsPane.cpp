// Charts and tables of a run's measures and of replications.
#include "app/CStatisticsPane.h"

#include "document/CTessellorDoc.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "platform/CSafeFileWriter.h"
#include "platform/CsvField.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBoxPlotSeries>
#include <QBoxSet>
#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSvgGenerator>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Formats to six significant digits, so 1234567 reads 1.23457e+06. NaN and infinity become an
// empty string, which leaves a blank table cell and a blank CSV field instead of a word among the
// numbers.
QString Figure(double value)
{
    return std::isfinite(value) ? QString::number(value, 'g', 6) : QString();
}

QTableWidgetItem* Cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// The row and its columns must exist already, so callers set the row count first. The table owns
// the cells: setItem deletes the item it replaces, which lets a refresh write over old rows
// without clearing them.
void FillRow(QTableWidget* table, int row, const QStringList& cells)
{
    for (int column = 0; column < cells.size(); ++column)
        table->setItem(row, column, Cell(cells[column]));
}


// A chart with nothing to show draws no axes: an axis of made-up numbers or of another net's
// names would read as a result. It says instead what would fill it.
void ShowAxes(QChart* chart, bool shown, const QString& whenEmpty)
{
    for (QAbstractAxis* axis : chart->axes())
        axis->setVisible(shown);
    chart->setTitle(shown ? QString() : whenEmpty);
}

// An axis from 0 to a little above the highest value, so that a flat line stays visible.
void FitAxis(QValueAxis* axis, double highest)
{
    // A highest value of 100 gives 0 to 105 before the rounding to nice numbers. A highest value
    // of 0 gives 0 to 1, because an axis from 0 to 0 would have no length.
    axis->setRange(0, highest > 0 ? highest * 1.05 : 1);
    axis->applyNiceNumbers();
}

} // namespace

CStatisticsPane::CStatisticsPane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_pages = new QTabWidget(this);
    m_pages->setAccessibleName(tr("Statistics charts"));
    layout->addWidget(m_pages, 1);
    // The order of these three calls sets the tab indexes, and ExportWithDialog uses the current
    // tab index directly as the index into the charts and tables. A page added or moved here has
    // to keep the tabs and the page constants in step.
    BuildTokensPage();
    BuildFiringsPage();
    BuildReplicationsPage();

    auto* bottom = new QHBoxLayout;
    m_tableButton = new QPushButton(tr("Table"), this);
    m_tableButton->setCheckable(true);
    m_tableButton->setAccessibleName(tr("Show the numbers as a table"));
    m_tableButton->setToolTip(tr("Show the numbers of the charts as tables"));
    connect(m_tableButton, &QPushButton::toggled, this, &CStatisticsPane::ShowTables);
    bottom->addWidget(m_tableButton);
    const struct {
        const char* text;
        const char* name;
    } exports[] = {{"PNG…", "Save the chart as a PNG picture"},
                   {"SVG…", "Save the chart as an SVG picture"},
                   {"CSV…", "Save the chart's numbers as CSV"}};
    // The number kind is also the index into the filters and suffixes of ExportWithDialog, where 2
    // stands for CSV, so the three lists must keep the same order.
    for (int kind = 0; kind < 3; ++kind) {
        auto* button = new QPushButton(tr(exports[kind].text), this);
        button->setAccessibleName(tr(exports[kind].name));
        button->setToolTip(tr(exports[kind].name));
        connect(button, &QPushButton::clicked, this, [this, kind] { ExportWithDialog(kind); });
        bottom->addWidget(button);
    }
    bottom->addStretch(1);
    layout->addLayout(bottom);
    m_statusLabel = new QLabel(this);
    m_statusLabel->setAccessibleName(tr("Statistics status"));
    m_statusLabel->setWordWrap(true);
    layout->addWidget(m_statusLabel);

    m_pollTimer.setInterval(PollInterval);
    // A hidden pane takes no samples, so the curve has a gap for that time and continues with the
    // first poll after the pane is shown. The result of a replication does not depend on this
    // timer; it arrives through a queued call.
    connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            Poll();
    });
    m_pollTimer.start();
    UpdateControls();
}

CStatisticsPane::~CStatisticsPane()
{
    // The worker thread uses this pane to post its result, so it has to end before the members go.
    // Destroying a std::thread that is still joinable would also terminate the program. Cancelling
    // first keeps the wait in Join short.
    CancelReplications();
    Join();
}

// ---- Building --------------------------------------------------------------------------------

QWidget* CStatisticsPane::ChartPage(int page, const QString& name)
{
    // Builds the chart and its table for one page and returns the stack that holds both. The chart
    // view takes ownership of the chart; the stack takes the view and the table.
    m_charts[page] = new QChart;
    m_charts[page]->setMargins(QMargins(4, 4, 4, 4));
    m_charts[page]->legend()->setAlignment(Qt::AlignBottom);
    m_views[page] = new QChartView(m_charts[page]);
    m_views[page]->setRenderHint(QPainter::Antialiasing);
    m_views[page]->setAccessibleName(name + tr(" chart"));
    m_views[page]->setMinimumHeight(160);
    m_tables[page] = new QTableWidget;
    m_tables[page]->setAccessibleName(name + tr(" table"));
    m_tables[page]->verticalHeader()->hide();
    m_tables[page]->horizontalHeader()->setStretchLastSection(true);
    m_stacks[page] = new QStackedWidget;
    // The chart must be added first and the table second: ShowTables switches by these positions,
    // 0 for the chart and 1 for the table.
    m_stacks[page]->addWidget(m_views[page]);
    m_stacks[page]->addWidget(m_tables[page]);
    return m_stacks[page];
}

void CStatisticsPane::BuildTokensPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    auto* axisLabel = new QLabel(tr("Over:"), page);
    m_axisBox = new QComboBox(page);
    m_axisBox->addItems({tr("Steps"), tr("Time (ms)")});
    m_axisBox->setAccessibleName(tr("Tokens over steps or time"));
    axisLabel->setBuddy(m_axisBox);
    // Connected after the entries are added, because adding the first entry already changes the
    // current index. The slot would then reach RefreshTokens before the chart and its axes exist.
    connect(m_axisBox, &QComboBox::currentIndexChanged, this, [this](int index) { SetTimeAxis(index == 1); });
    row->addWidget(axisLabel);
    row->addWidget(m_axisBox);
    row->addStretch(1);
    layout->addLayout(row);
    m_placeList = new QListWidget(page);
    m_placeList->setAccessibleName(tr("Places shown in the token chart"));
    m_placeList->setFlow(QListView::LeftToRight);
    m_placeList->setWrapping(true);
    m_placeList->setMaximumHeight(56);
    // A tick changed by the user rebuilds the whole choice from the list. The row number is the
    // place's index in the samples, so the list must stay in place order and must not be sorted.
    connect(m_placeList, &QListWidget::itemChanged, this, [this] {
        m_chosen.clear();
        for (int i = 0; i < m_placeList->count(); ++i)
            if (m_placeList->item(i)->checkState() == Qt::Checked)
                m_chosen.push_back(i);
        RefreshTokens();
    });
    layout->addWidget(m_placeList);
    layout->addWidget(ChartPage(TokensPage, tr("Tokens")), 1);
    m_pages->addTab(page, tr("Tokens"));

    // The axes are made once and stay while the series come and go. RefreshTokens fetches them by
    // orientation and casts them to QValueAxis without a check, so another axis type here needs a
    // change there too.
    auto* x = new QValueAxis;
    x->setLabelFormat(QStringLiteral("%d"));
    x->setTitleText(tr("Step"));
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%d"));
    y->setTitleText(tr("Tokens"));
    m_charts[TokensPage]->addAxis(x, Qt::AlignBottom);
    m_charts[TokensPage]->addAxis(y, Qt::AlignLeft);
    // These are the two fixed columns; RefreshTokens adds one column for each chosen place behind
    // them.
    m_tables[TokensPage]->setColumnCount(2);
    m_tables[TokensPage]->setHorizontalHeaderLabels({tr("Step"), tr("Time (ms)")});
}

void CStatisticsPane::BuildFiringsPage()
{
    m_pages->addTab(ChartPage(FiringsPage, tr("Firings")), tr("Firings"));
    m_charts[FiringsPage]->legend()->hide();
    m_charts[FiringsPage]->addAxis(new QBarCategoryAxis, Qt::AlignBottom);
    auto* y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%d"));
    y->setTitleText(tr("Firings"));
    m_charts[FiringsPage]->addAxis(y, Qt::AlignLeft);
    m_tables[FiringsPage]->setColumnCount(3);
    m_tables[FiringsPage]->setHorizontalHeaderLabels({tr("Transition"), tr("Firings"), tr("Throughput (1/ms)")});
}

void CStatisticsPane::BuildReplicationsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    auto spin = [&](const QString& label, const QString& name, int minimum, int maximum, int value) {
        auto* text = new QLabel(label, page);
        auto* box = new QSpinBox(page);
        box->setRange(minimum, maximum);
        box->setValue(value);
        box->setAccessibleName(name);
        box->setToolTip(name);
        text->setBuddy(box);
        row->addWidget(text);
        row->addWidget(box);
        return box;
    };
    m_runsBox = spin(tr("N"), tr("Number of runs"), 1, 1000000, 30);
    m_stepsBox = spin(tr("K"), tr("Steps per run"), 1, 100000000, 1000);
    // The minimum of 0 matters because the seed is converted to an unsigned 64-bit number when the
    // runs start; a negative value would wrap round to a huge one.
    m_seedBox = spin(tr("Seed"), tr("Seed of the first run"), 0, std::numeric_limits<int>::max(), 1);
    row->addStretch(1);
    layout->addLayout(row);

    auto* actions = new QHBoxLayout;
    m_runButton = new QPushButton(tr("Replications"), page);
    m_runButton->setAccessibleName(tr("Run the replications"));
    m_runButton->setToolTip(tr("Make N independent runs of K steps, run i seeded with seed + i"));
    // The lambda selects the overload without arguments, which reads N, K and the seed from the
    // boxes.
    connect(m_runButton, &QPushButton::clicked, this, [this] { StartReplications(); });
    m_cancelButton = new QPushButton(tr("Cancel"), page);
    m_cancelButton->setAccessibleName(tr("Cancel the replications"));
    connect(m_cancelButton, &QPushButton::clicked, this, &CStatisticsPane::CancelReplications);
    m_progressBar = new QProgressBar(page);
    m_progressBar->setAccessibleName(tr("Runs done"));
    // With the range 0 to 1 and the value 0 the bar stands empty. A range of 0 to 0 would make Qt
    // show the moving busy indicator instead.
    m_progressBar->setRange(0, 1);
    m_progressBar->setValue(0);
    auto* measureLabel = new QLabel(tr("Show:"), page);
    m_measureBox = new QComboBox(page);
    // The index of an entry is the measure itself: SetMeasure stores it and RefreshReplications
    // compares it with the kind of each row. The order must therefore match FinalTokens,
    // MeanTokens and Firings.
    m_measureBox->addItems({tr("Final tokens"), tr("Mean tokens"), tr("Firings")});
    m_measureBox->setAccessibleName(tr("Measure shown in the replication chart"));
    measureLabel->setBuddy(m_measureBox);
    connect(m_measureBox, &QComboBox::currentIndexChanged, this, &CStatisticsPane::SetMeasure);
    actions->addWidget(m_runButton);
    actions->addWidget(m_cancelButton);
    actions->addWidget(m_progressBar, 1);
    actions->addWidget(measureLabel);
    actions->addWidget(m_measureBox);
    layout->addLayout(actions);
    layout->addWidget(ChartPage(ReplicationsPage, tr("Replications")), 1);
    m_pages->addTab(page, tr("Replications"));

    m_charts[ReplicationsPage]->legend()->hide();
    m_charts[ReplicationsPage]->addAxis(new QBarCategoryAxis, Qt::AlignBottom);
    m_charts[ReplicationsPage]->addAxis(new QValueAxis, Qt::AlignLeft);
    // The nine columns match, in order, the nine cells that RefreshReplications writes for each
    // row.
    m_tables[ReplicationsPage]->setColumnCount(9);
    m_tables[ReplicationsPage]->setHorizontalHeaderLabels({tr("Name"), tr("Measure"), tr("Mean"), tr("Std dev"),
                                                           tr("95 % low"), tr("95 % high"), tr("Min"), tr("Max"),
                                                           tr("Runs")});
}

// ---- Following the document's run --------------------------------------------------------------

void CStatisticsPane::SetDocument(CTessellorDoc* document)
{
    if (document == m_document)
        return;
    // The old replication is stopped and waited for before the document changes hands, so no
    // worker started for the old document is still running afterwards. The caller is blocked until
    // the worker returns.
    CancelReplications();
    Join();
    m_document = document;
    // Poll treats generation 0 as "no measures yet", so the first real generation of the new
    // document differs from this value and leads to Restart.
    m_generation = 0;
    m_samples.clear();
    m_firings.clear();
    m_throughput.clear();
    m_placeNames.clear();
    m_transitionNames.clear();
    m_result.reset();
    m_placeList->clear();
    m_status.clear();
    RefreshTokens();
    RefreshFirings();
    RefreshReplications();
    UpdateControls();
}

void CStatisticsPane::Poll()
{
    // The worker writes the counter and this thread reads it, which is why it is atomic. With a
    // range of 30 runs and a counter of 12 the bar stands at 40 %. Once Join has dropped the job,
    // the bar is left alone.
    if (m_progress && m_job)
        m_progressBar->setValue(m_progress->load());
    // When the simulation is not running the charts keep what they last showed; they are not
    // emptied.
    if (!m_document || !m_document->Simulation().IsRunning())
        return;
    const CKSimulation& simulation = m_document->Simulation();
    CKRunMeasures::Values values = simulation.GetMeasures();
    if (values.generation == 0)
        return;
    // A new generation means a new run. The number of places is compared as well, because the
    // tokens of a sample are looked up by place index and samples of different lengths must not be
    // mixed.
    if (values.generation != m_generation || int(values.finalTokens.size()) != m_placeNames.size())
        Restart(values);
    // One sample is taken per poll, not per step, so a fast run skips steps: polls at steps 10 and
    // 250 give two neighbouring points. While the step number stands still nothing is added or
    // redrawn.
    if (m_samples.empty() || m_samples.back().step != values.steps) {
        if (int(m_samples.size()) >= MaxSamples) {
            // Every other sample goes; the chart keeps the run's shape over its whole length.
            size_t kept = 0;
            for (size_t i = 0; i < m_samples.size(); i += 2)
                m_samples[kept++] = std::move(m_samples[i]);
            m_samples.resize(kept);
        }
        m_samples.push_back({values.steps, values.time, values.finalTokens});
        // The counts replace the previous ones and are not added to them. The throughput gets the
        // same length, because RefreshFirings reads both lists with one index.
        m_firings = values.firings;
        m_throughput.resize(m_firings.size());
        for (size_t t = 0; t < m_firings.size(); ++t)
            m_throughput[t] = values.Throughput(t);
        RefreshTokens();
        RefreshFirings();
    }
}

// Prepares names, choice and list for a new run but draws nothing. Poll goes on with an empty
// sample list, so it adds the first sample straight away and refreshes the charts then.
void CStatisticsPane::Restart(const CKRunMeasures::Values& values)
{
    m_generation = values.generation;
    m_samples.clear();
    const QStringList previous = m_placeNames;
    const std::vector<int> previousChosen = m_chosen;
    m_placeNames.clear();
    m_transitionNames.clear();
    const CKSimulation& simulation = m_document->Simulation();
    // The names are taken from the simulation only when their number agrees with the measures.
    // With three token counts and two places the names become "Place 1" to "Place 3". Either way
    // there is one name per token count, which Poll's size check relies on; otherwise it would
    // restart at each poll.
    if (simulation.Positions().size() == values.finalTokens.size())
        for (const CKPosition* place : simulation.Positions())
            m_placeNames << place->m_name;
    else
        for (size_t p = 0; p < values.finalTokens.size(); ++p)
            m_placeNames << tr("Place %1").arg(p + 1);
    if (simulation.Transitions().size() == values.firings.size())
        for (const CKTransition* transition : simulation.Transitions())
            m_transitionNames << transition->m_name;
    else
        for (size_t t = 0; t < values.firings.size(); ++t)
            m_transitionNames << tr("Transition %1").arg(t + 1);

    // The places chosen before stay chosen; a new net starts with its first few.
    m_chosen.clear();
    for (int i = 0; i < m_placeNames.size(); ++i) {
        // Places are matched by name, not by index. If A, B and C were listed with B chosen and
        // the new list is B, C, then index 0 is chosen. Places that share a chosen name are chosen
        // together.
        const bool before = std::any_of(previousChosen.begin(), previousChosen.end(), [&](int j) {
            return j < previous.size() && previous[j] == m_placeNames[i];
        });
        if (previousChosen.empty() ? i < 4 : before)
            m_chosen.push_back(i);
    }
    // Filling the list changes its items, and each change would run the itemChanged handler, which
    // would rebuild the choice from a half-filled list.
    const QSignalBlocker block(m_placeList);
    m_placeList->clear();
    for (int i = 0; i < m_placeNames.size(); ++i) {
        auto* item = new QListWidgetItem(m_placeNames[i], m_placeList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(std::count(m_chosen.begin(), m_chosen.end(), i) ? Qt::Checked : Qt::Unchecked);
    }
}

void CStatisticsPane::SetTimeAxis(bool time)
{
    m_timeAxis = time;
    // Moving the box calls this method again through its signal. The nested call finds the box
    // already in place, so it goes no deeper.
    if (m_axisBox->currentIndex() != (time ? 1 : 0))
        m_axisBox->setCurrentIndex(time ? 1 : 0);
    RefreshTokens();
}

void CStatisticsPane::ChoosePlaces(const std::vector<int>& places)
{
    // The ticks are set without signals, so the chart is redrawn once at the end and not once per
    // item.
    const QSignalBlocker block(m_placeList);
    m_chosen.clear();
    for (int i = 0; i < m_placeList->count(); ++i) {
        // Walking the list and not the argument drops duplicates and indexes out of range and
        // gives ascending order: {3, 1, 1, 99} with five places becomes {1, 3}. Before the first
        // run the list is empty, so nothing is chosen.
        const bool chosen = std::count(places.begin(), places.end(), i) > 0;
        m_placeList->item(i)->setCheckState(chosen ? Qt::Checked : Qt::Unchecked);
        if (chosen)
            m_chosen.push_back(i);
    }
    RefreshTokens();
}

void CStatisticsPane::ShowTables(bool tables)
{
    // The button's toggled signal leads back here; the comparison ends that round. A call from
    // code thereby also moves the button.
    if (m_tableButton->isChecked() != tables)
        m_tableButton->setChecked(tables);
    for (QStackedWidget* stack : m_stacks)
        stack->setCurrentIndex(tables ? 1 : 0);
}

void CStatisticsPane::RefreshTokens()
{
    QChart* chart = m_charts[TokensPage];
    // Removes and deletes the old series but leaves the axes, which are used again below.
    chart->removeAllSeries();
    auto* x = static_cast<QValueAxis*>(chart->axes(Qt::Horizontal).value(0));
    auto* y = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    x->setTitleText(m_timeAxis ? tr("Time (ms)") : tr("Step"));
    double highestX = 0;
    double highestY = 0;
    for (int p : m_chosen) {
        // The choice can outlast the names: SetDocument empties the names and then refreshes. The
        // same test guards the header and the cells below, so that a skipped place is missing from
        // all three and the columns stay aligned.
        if (p >= m_placeNames.size())
            continue;
        QList<QPointF> points;
        points.reserve(qsizetype(m_samples.size()));
        for (const Sample& sample : m_samples) {
            const double at = double(m_timeAxis ? sample.time : sample.step);
            const double tokens = sample.tokens[size_t(p)];
            points.append({at, tokens});
            highestX = std::max(highestX, at);
            highestY = std::max(highestY, tokens);
        }
        auto* series = new QLineSeries;
        series->setName(m_placeNames[p]);
        series->replace(points);
        // The series must belong to the chart before axes can be attached to it. Without attached
        // axes the line would not follow the ranges set below.
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    FitAxis(x, highestX);
    FitAxis(y, highestY);
    ShowAxes(chart, !m_samples.empty() && !chart->series().isEmpty(),
             tr("Switch the token game on to follow the tokens of the chosen places"));

    // The table is filled even while the chart is in front of it, because ExportCsv reads its
    // numbers from here.
    QTableWidget* table = m_tables[TokensPage];
    QStringList header{tr("Step"), tr("Time (ms)")};
    for (int p : m_chosen)
        if (p < m_placeNames.size())
            header << m_placeNames[p];
    // The columns must exist before the labels are set, as labels beyond the last column are
    // ignored.
    table->setColumnCount(int(header.size()));
    table->setHorizontalHeaderLabels(header);
    table->setRowCount(int(m_samples.size()));
    for (int row = 0; row < int(m_samples.size()); ++row) {
        const Sample& sample = m_samples[size_t(row)];
        QStringList cells{QString::number(sample.step), QString::number(sample.time)};
        for (int p : m_chosen)
            if (p < m_placeNames.size())
                cells << QString::number(sample.tokens[size_t(p)]);
        FillRow(table, row, cells);
    }
}

void CStatisticsPane::RefreshFirings()
{
    QChart* chart = m_charts[FiringsPage];
    chart->removeAllSeries();
    auto* x = static_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    auto* y = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    auto* set = new QBarSet(tr("Firings"));
    QStringList categories;
    double highest = 0;
    // Only the chart is limited to MaxChartItems bars; the table below lists the full set of
    // transitions, and so does the CSV.
    const int shown = std::min<int>(MaxChartItems, int(m_firings.size()));
    for (int t = 0; t < shown; ++t) {
        *set << double(m_firings[size_t(t)]);
        categories << m_transitionNames.value(t);
        highest = std::max(highest, double(m_firings[size_t(t)]));
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    x->setCategories(categories);
    series->attachAxis(x);
    series->attachAxis(y);
    FitAxis(y, highest);
    ShowAxes(chart, shown > 0, tr("Switch the token game on to count the firings"));

    QTableWidget* table = m_tables[FiringsPage];
    table->setRowCount(int(m_firings.size()));
    for (int t = 0; t < int(m_firings.size()); ++t)
        FillRow(table, t,
                {m_transitionNames.value(t), QString::number(m_firings[size_t(t)]), Figure(m_throughput[size_t(t)])});
}

// ---- Replications ------------------------------------------------------------------------------

bool CStatisticsPane::StartReplications()
{
    return StartReplications(m_runsBox->value(), m_stepsBox->value(), m_seedBox->value());
}

bool CStatisticsPane::StartReplications(int runs, int steps, int seed)
{
    if (!m_document) {
        m_status = tr("No net to replicate.");
        UpdateControls();
        return false;
    }
    // A second start is refused without touching the status text, which still describes the
    // replication under way.
    if (IsReplicating())
        return false;
    // Shared between the pane, which may cancel it, and the worker, which runs it; the job lives
    // until both have let go.
    auto job = std::make_shared<CKReplications>();
    QString refusal;
    // Prepared before anything else changes, so a refused net leaves the earlier result, the boxes
    // and the progress bar as they were.
    if (!job->Prepare(m_document->GetObjectList(), &refusal)) {
        m_status = refusal.trimmed();
        UpdateControls();
        return false;
    }
    m_runsBox->setValue(runs);
    m_stepsBox->setValue(steps);
    m_seedBox->setValue(seed);
    CKReplications::Settings settings;
    settings.runs = runs;
    settings.steps = steps;
    settings.seed = uint64_t(seed);
    // Read here, before the thread starts; the thread receives the settings as its own copy.
    settings.sampleTime = m_document->Simulation().Settings().sampleTime;
    m_job = job;
    m_progress = std::make_shared<std::atomic<int>>(0);
    m_progressBar->setRange(0, runs);
    m_progressBar->setValue(0);
    const uint64_t id = ++m_jobId;
    m_status = tr("Replicating: %1 runs of %2 steps from seed %3…").arg(runs).arg(steps).arg(seed);
    // The worker keeps its own reference to the counter and never reads m_progress, a member that
    // belongs to the interface thread.
    std::shared_ptr<std::atomic<int>> progress = m_progress;
    // m_worker must not be joinable at this point, since assigning over a joinable thread
    // terminates the program. Join leaves it in that state.
    m_worker = std::thread([this, job, settings, id, progress] {
        auto result = std::make_shared<CKReplications::Result>(
            job->Run(settings, {}, [progress](int done, int) { progress->store(done); }));
        // Delivered on the interface thread; dropped with the pane if it is gone by then.
        QMetaObject::invokeMethod(this, [this, id, result] { OnReplicationsFinished(id, result); }, Qt::QueuedConnection);
    });
    UpdateControls();
    return true;
}

// Only asks the job to stop and returns at once. After a click on Cancel the result still arrives
// in OnReplicationsFinished, with its cancelled flag and the number of completed runs. Without a
// job nothing happens.
void CStatisticsPane::CancelReplications()
{
    if (m_job)
        m_job->Cancel();
}

// Blocks until the worker has returned, so a caller that may meet a long replication cancels
// first. It may be called with no thread started.
void CStatisticsPane::Join()
{
    if (m_worker.joinable())
        m_worker.join();
    m_job.reset();
}

void CStatisticsPane::OnReplicationsFinished(uint64_t job, std::shared_ptr<CKReplications::Result> result)
{
    if (job != m_jobId)
        return; // a replication of a document no longer followed
    Join();
    m_result = std::move(result);
    // Set from the result, because Poll may have missed the last steps of the counter and no
    // longer reads it once the job is gone.
    m_progressBar->setValue(m_result->completed);
    m_status = m_result->cancelled
                   ? tr("Replications cancelled after %1 of %2 runs.").arg(m_result->completed).arg(m_result->runs)
                   : tr("%1 runs of %2 steps from seed %3.").arg(m_result->runs).arg(m_stepsBox->value()).arg(m_seedBox->value());
    RefreshReplications();
    UpdateControls();
}

void CStatisticsPane::SetMeasure(int measure)
{
    // Out-of-range values go to the nearest measure: 7 becomes 2 and -1 becomes 0. Since the
    // measure stays within 0 to 2, it can never equal the -1 that marks rows shown in the table
    // alone.
    m_measure = std::clamp(measure, 0, 2);
    if (m_measureBox->currentIndex() != m_measure)
        m_measureBox->setCurrentIndex(m_measure);
    RefreshReplications();
}

void CStatisticsPane::RefreshReplications()
{
    QChart* chart = m_charts[ReplicationsPage];
    chart->removeAllSeries();
    auto* x = static_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    auto* y = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    QTableWidget* table = m_tables[ReplicationsPage];
    table->setRowCount(0);
    if (!m_result) {
        x->clear();
        ShowAxes(chart, false, tr("No replications of this net yet"));
        return;
    }

    struct Row {
        QString name;
        QString measure;
        // Points into m_result, so a row is valid only while that result is held; the rows are not
        // kept beyond this call.
        const CKSampleStatistics* statistics;
        int kind;
    };
    std::vector<Row> rows;
    for (const CKReplications::PlaceSummary& place : m_result->places) {
        rows.push_back({place.name, tr("Final tokens"), &place.finalTokens, FinalTokens});
        rows.push_back({place.name, tr("Mean tokens"), &place.meanTokens, MeanTokens});
    }
    for (const CKReplications::TransitionSummary& transition : m_result->transitions) {
        rows.push_back({transition.name, tr("Firings"), &transition.firings, Firings});
        // The kind -1 matches no entry of the measure box: throughput appears in the table but not
        // in the chart.
        rows.push_back({transition.name, tr("Throughput (1/ms)"), &transition.throughput, -1});
    }
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const CKSampleStatistics& s = *rows[size_t(r)].statistics;
        const auto [low, high] = s.Ci95();
        FillRow(table, r,
                {rows[size_t(r)].name, rows[size_t(r)].measure, Figure(s.Mean()), Figure(s.StdDev()), Figure(low),
                 Figure(high), Figure(s.Min()), Figure(s.Max()), QString::number(s.Count())});
    }

    // Each box spans the 95 % interval around the mean (the middle line); the whiskers reach the
    // lowest and the highest run.
    auto* series = new QBoxPlotSeries;
    QStringList categories;
    double lowest = 0;
    double highest = 0;
    for (const Row& row : rows) {
        // The limit counts the boxes drawn so far, not the rows passed. A place or transition
        // without a counted run is left out, as it has no values to draw.
        if (row.kind != m_measure || categories.size() >= MaxChartItems || row.statistics->Count() == 0)
            continue;
        const CKSampleStatistics& s = *row.statistics;
        auto [low, high] = s.Ci95();
        // Without a finite interval the box shrinks to the mean: a mean of 12 gives a box from 12
        // to 12, with the whiskers still at the lowest and highest run.
        if (!std::isfinite(low)) {
            low = s.Mean();
            high = s.Mean();
        }
        // QBoxSet expects lower extreme, lower quartile, median, upper quartile and upper extreme.
        // The interval bounds are passed as the quartiles and the mean as the median.
        auto* box = new QBoxSet(s.Min(), low, s.Mean(), high, s.Max(), row.name);
        series->append(box);
        categories << row.name;
        lowest = std::min(lowest, s.Min());
        highest = std::max(highest, s.Max());
    }
    chart->addSeries(series);
    x->setCategories(categories);
    series->attachAxis(x);
    series->attachAxis(y);
    // Both limits start from 0, so the axis includes zero. Values up to 40 give 0 to 42 before
    // rounding, and values that are all 0 give 0 to 1.
    y->setRange(lowest, highest > lowest ? highest * 1.05 : lowest + 1);
    y->applyNiceNumbers();
    y->setTitleText(m_measureBox->currentText());
    ShowAxes(chart, !categories.isEmpty(), tr("No runs to show for this measure"));
}

// ---- Export --------------------------------------------------------------------------------------

bool CStatisticsPane::ExportPicture(int page, const QString& path)
{
    if (page < 0 || page >= PageCount)
        return false;
    QChartView* view = m_views[page];
    // A chart hidden behind its table or another page is laid out at the pane's size first.
    QSize size = view->size();
    if (!view->isVisible() || size.width() < 100 || size.height() < 100) {
        // A pane 300 wide and 500 high gives a picture of 480 by 320, as both sides fall below
        // their minimum.
        size = QSize(std::max(480, width()), std::max(320, height() / 2));
        view->resize(size);
        // A hidden widget gets its resize event only when it is shown, so the chart is sized
        // directly as well.
        m_charts[page]->resize(size);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The ending of the path alone chooses the format; any ending other than .svg produces PNG
    // data.
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(m_pages->tabText(page));
        QPainter painter(&generator);
        view->render(&painter);
    } else {
        const qreal ratio = devicePixelRatioF();
        // The image has device pixels but is drawn in logical ones: 480 by 320 at a ratio of 2
        // becomes 960 by 640 pixels with the same layout.
        QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved.
            QPainter painter(&image);
            view->render(&painter);
        }
        image.save(&buffer, "PNG");
    }
    CSafeFileWriter writer(path);
    if (!writer.Write(bytes)) {
        m_error = writer.ErrorString();
        return false;
    }
    return true;
}

bool CStatisticsPane::ExportCsv(int page, const QString& path)
{
    if (page < 0 || page >= PageCount)
        return false;
    // The export takes the texts of the table, so it carries the rounding and the blanks of
    // Figure.
    const QTableWidget* table = m_tables[page];
    QStringList lines;
    QStringList header;
    for (int column = 0; column < table->columnCount(); ++column)
        header << CsvField(table->horizontalHeaderItem(column) ? table->horizontalHeaderItem(column)->text() : QString());
    lines << header.join(QLatin1Char(','));
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        // A missing cell still yields an empty field, which keeps the number of fields equal in
        // each line.
        for (int column = 0; column < table->columnCount(); ++column)
            cells << CsvField(table->item(row, column) ? table->item(row, column)->text() : QString());
        lines << cells.join(QLatin1Char(','));
    }
    CSafeFileWriter writer(path);
    if (!writer.Write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8())) {
        m_error = writer.ErrorString();
        return false;
    }
    return true;
}

void CStatisticsPane::ExportWithDialog(int kind)
{
    const int page = m_pages->currentIndex();
    static const char* const filters[] = {"PNG pictures (*.png)", "SVG pictures (*.svg)", "CSV tables (*.csv)"};
    static const char* const suffixes[] = {".png", ".svg", ".csv"};
    QString path = QFileDialog::getSaveFileName(this, tr("Save"), m_pages->tabText(page) + QLatin1String(suffixes[kind]),
                                                tr(filters[kind]));
    if (path.isEmpty())
        return;
    // The ending is added when the name lacks it, because ExportPicture picks the format from it:
    // "run" saved as SVG becomes "run.svg", and "run.png" becomes "run.png.svg".
    if (!path.endsWith(QLatin1String(suffixes[kind]), Qt::CaseInsensitive))
        path += QLatin1String(suffixes[kind]);
    const bool saved = kind == 2 ? ExportCsv(page, path) : ExportPicture(page, path);
    // Passing both texts to one arg call keeps a path that itself contains "%2" from being filled
    // in.
    m_status = saved ? tr("Saved %1.").arg(path) : tr("Could not save %1: %2").arg(path, m_error);
    UpdateControls();
}

// ---- State ---------------------------------------------------------------------------------------

QString CStatisticsPane::StatusText() const
{
    return m_status;
}

// Shows the current state and does not compute it, so callers change the document, the job or
// m_status first and call this last.
void CStatisticsPane::UpdateControls()
{
    const bool busy = IsReplicating();
    m_runButton->setEnabled(m_document && !busy);
    m_cancelButton->setEnabled(busy);
    m_statusLabel->setText(m_status);
}
