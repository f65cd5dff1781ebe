// The analysis pane's widgets, its runs on worker threads and the display of markings on the net.
#include "app/CAnalysisPane.h"

#include "document/CTessellorDoc.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "view/CTessellorView.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

// One run: what it was started for and on, and its worker. The pane owns it until the worker has
// ended; the worker reads only the job's own copy of the net and its cancel flag.
struct CAnalysisPane::Job {
    CTessellorDoc* document = nullptr; // whom the run answers; only compared, never followed
    uint64_t run = 0;
    // Built on the pane's thread before the worker starts, and moved into the pane only after the
    // worker has been joined, so the two never use it at once.
    CKAnalysisNet net;
    std::atomic<bool> cancel{false};
    std::thread worker;
};

namespace {

QString Intro()
{
    return CAnalysisPane::tr("Analyses every marking reachable from the initial marking (as after Reset); timing "
                             "is ignored.");
}

// An empty value means the analysis could not decide the question, which must not be shown as a
// no.
QString Answer(const std::optional<bool>& value)
{
    if (!value)
        return CAnalysisPane::tr("unknown");
    return *value ? CAnalysisPane::tr("yes") : CAnalysisPane::tr("no");
}

// Counts with the user's digit grouping: millions of states are hard to read as bare digits.
QString Count(uint64_t value)
{
    return QLocale().toString(qulonglong(value));
}

// The indexes must be valid positions in names; they are not checked.
QString Names(const std::vector<int>& indexes, const QStringList& names)
{
    QStringList list;
    for (int index : indexes)
        list.push_back(names[index]);
    return list.join(QStringLiteral(", "));
}

// Writes one invariant per line as a weighted sum and leaves out weights of 1: the entries (0, 1)
// and (2, 3) over the names p1, p2, p3 become "p1 + 3·p3".
QString Invariants(const CKInvariants::Result& result, const QStringList& names)
{
    QStringList list;
    for (const CKInvariants::Invariant& invariant : result.invariants) {
        QStringList terms;
        for (const auto& [index, weight] : invariant)
            terms.push_back(weight == 1 ? names[index] : QStringLiteral("%1·%2").arg(weight).arg(names[index]));
        list.push_back(terms.join(QStringLiteral(" + ")));
    }
    if (list.isEmpty())
        list.push_back(CAnalysisPane::tr("none"));
    return list.join(QStringLiteral("\n"));
}

// The places whose most tokens found equal their capacity.
std::vector<int> AtCapacity(const CKAnalysisNet& net, const CKStateSpace::Result& space)
{
    std::vector<int> places;
    for (int p = 0; p < net.PlaceCount() && size_t(p) < space.maxTokensInPlace.size(); ++p)
        if (space.maxTokensInPlace[size_t(p)] >= net.m_capacity[size_t(p)])
            places.push_back(p);
    return places;
}

// Whether the net is bounded, and why: a bounded net names the places that reach their capacity, an
// unbounded one the place that rises, and an open answer says that the search ended first. Only
// a place of the largest capacity (the one that stands for no limit) is ever found unbounded.
QString BoundText(const CKAnalysisNet& net, const CKAnalysis::Result& result)
{
    if (!result.bounded)
        return CAnalysisPane::tr("unknown (the search ended before a bound was proved)");
    if (!*result.bounded) {
        const int p = result.unboundedPlace;
        if (p < 0 || p >= net.PlaceCount())
            return CAnalysisPane::tr("no");
        return CAnalysisPane::tr("no (%1 grows without limit)").arg(net.m_placeNames[p]);
    }
    const std::vector<int> stopped = AtCapacity(net, result.space);
    if (stopped.empty())
        return CAnalysisPane::tr("yes");
    if (stopped.size() == 1)
        return CAnalysisPane::tr("yes (%1 reaches its capacity %2)")
            .arg(net.m_placeNames[stopped.front()])
            .arg(net.m_capacity[size_t(stopped.front())]);
    // A few names are enough to tell which; the row of the most tokens has every count.
    constexpr size_t kNamed = 3;
    QStringList names;
    for (size_t i = 0; i < stopped.size() && i < kNamed; ++i)
        names.push_back(net.m_placeNames[stopped[i]]);
    if (stopped.size() > kNamed)
        names.push_back(CAnalysisPane::tr("%n more", nullptr, int(stopped.size() - kNamed)));
    return CAnalysisPane::tr("yes (%1 reach their capacities)").arg(names.join(QStringLiteral(", ")));
}

// The most tokens of each place; while the search is incomplete only the most seen so far.
QString MostTokens(const CKAnalysisNet& net, const CKStateSpace::Result& space)
{
    QStringList maxima;
    for (int p = 0; p < net.PlaceCount() && size_t(p) < space.maxTokensInPlace.size(); ++p)
        maxima.push_back(QStringLiteral("%1: %2").arg(net.m_placeNames[p]).arg(space.maxTokensInPlace[size_t(p)]));
    QString text = maxima.join(QStringLiteral(", "));
    if (!space.complete)
        text += CAnalysisPane::tr(" (so far)");
    return text;
}

} // namespace

CAnalysisPane::CAnalysisPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AnalysisPane"));
    setAccessibleName(tr("State space analysis"));

    m_runButton = new QPushButton(tr("Analyse"), this);
    m_runButton->setAccessibleName(tr("Analyse the net"));
    m_cancelButton = new QPushButton(tr("Cancel"), this);
    m_cancelButton->setAccessibleName(tr("Cancel the analysis"));
    m_status = new QLabel(Intro(), this);
    m_status->setAccessibleName(tr("Analysis progress"));
    m_status->setWordWrap(true);
    // Two lines always, so that the table below does not jump as the progress text changes.
    m_status->setMinimumHeight(2 * m_status->fontMetrics().lineSpacing());
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The number of markings is unknown until the end, so the bar only shows that work goes on.
    m_busy = new QProgressBar(this);
    m_busy->setAccessibleName(tr("Analysis running"));
    // An empty range makes Qt show a moving busy indicator instead of a percentage.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->hide();

    m_table = new QTableWidget(0, 2, this);
    m_table->setAccessibleName(tr("Analysis results"));
    m_table->setHorizontalHeaderLabels({tr("Property"), tr("Value")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->setVisible(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(true);

    m_deadlocks = new QListWidget(this);
    m_deadlocks->setAccessibleName(tr("Deadlocks"));
    // An entry names its marking in as many lines as it needs; the firing sequence, which may
    // be long, is in its tool tip.
    m_deadlocks->setWordWrap(true);
    m_deadlocks->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_deadlocks->setResizeMode(QListView::Adjust);
    m_showButton = new QPushButton(tr("Show marking"), this);
    m_showButton->setAccessibleName(tr("Show the deadlock's marking on the net"));
    m_replayButton = new QPushButton(tr("Replay"), this);
    m_replayButton->setAccessibleName(tr("Replay the firing sequence to the deadlock"));

    auto* top = new QHBoxLayout;
    top->addWidget(m_runButton);
    top->addWidget(m_cancelButton);
    top->addWidget(m_busy, 1);
    // Takes the room only while the bar is hidden, so the buttons keep their natural width.
    top->addStretch(0);
    auto* deadlockButtons = new QHBoxLayout;
    deadlockButtons->addWidget(m_showButton);
    deadlockButtons->addWidget(m_replayButton);
    deadlockButtons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_status);
    layout->addWidget(m_table, 3);
    layout->addWidget(new QLabel(tr("Deadlocks (nearest first):"), this));
    layout->addWidget(m_deadlocks, 1);
    layout->addLayout(deadlockButtons);

    connect(m_runButton, &QPushButton::clicked, this, [this] { Start(); });
    connect(m_cancelButton, &QPushButton::clicked, this, &CAnalysisPane::Cancel);
    connect(m_showButton, &QPushButton::clicked, this, [this] { ShowSelectedDeadlock(); });
    // The lambda drops the checked flag that clicked carries; connected directly, that flag would
    // be taken as the replay interval.
    connect(m_replayButton, &QPushButton::clicked, this, [this] { ReplaySelectedDeadlock(); });
    // Clearing or filling the list also changes the current row, so the two deadlock buttons
    // follow without a call of their own.
    connect(m_deadlocks, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(&m_replayTimer, &QTimer::timeout, this, &CAnalysisPane::OnReplayStep);
    UpdateButtons();
}

// Joining blocks until each worker has seen its cancel flag. Reports still queued for the pane are
// discarded by Qt when the pane is destroyed.
CAnalysisPane::~CAnalysisPane()
{
    // The workers report to this pane, so every one ends before it goes; cancelled, they end
    // at their next check.
    Retire();
    for (const std::shared_ptr<Job>& job : m_retired) {
        job->cancel = true;
        job->worker.join();
    }
}

// Cancels the current run without waiting for it, so the user interface does not stall. The job
// must stay alive in m_retired, because its worker still reads the net and the cancel flag, and
// destroying a joinable thread would end the program. OnFinished joins and removes it later.
void CAnalysisPane::Retire()
{
    if (!m_job)
        return;
    m_job->cancel = true;
    m_retired.push_back(std::move(m_job));
    m_job.reset();
}

// Drops everything that belongs to the former document: its run, replay, result and lists. Setting
// the same document again keeps them. Null is allowed and leaves the pane with nothing to analyse.
void CAnalysisPane::SetDocument(CTessellorDoc* document)
{
    if (document == m_document)
        return;
    Retire();
    m_replayTimer.stop();
    m_document = document;
    m_result.reset();
    m_net = CKAnalysisNet();
    m_table->setRowCount(0);
    m_deadlocks->clear();
    m_status->setText(Intro());
    UpdateButtons();
}

bool CAnalysisPane::Start()
{
    if (IsRunning())
        return false;
    m_replayTimer.stop();
    if (!m_document) {
        m_status->setText(tr("No net to analyse."));
        return false;
    }
    auto job = std::make_shared<Job>();
    QString error;
    if (!job->net.Build(m_document->GetObjectList(), &error, CKAnalysisNet::Marking::Initial)) {
        m_status->setText(error);
        return false;
    }
    job->document = m_document;
    job->run = ++m_lastRun;
    m_result.reset();
    m_net = CKAnalysisNet();
    m_table->setRowCount(0);
    m_deadlocks->clear();
    m_clock.start();
    m_status->setText(tr("Exploring..."));

    // The worker reports through queued calls naming its run; the pane outlives every worker
    // (its destructor waits for them), so the calls always have a receiver.
    CKAnalysis::Options options;
    options.stateSpace.cancel = &job->cancel;
    const uint64_t run = job->run;
    options.stateSpace.progress = [this, run](uint64_t states, uint64_t edges) {
        QMetaObject::invokeMethod(this, [this, run, states, edges] { OnProgress(run, states, edges); },
                                  Qt::QueuedConnection);
    };
    job->worker = std::thread([this, job = job.get(), options, hook = m_workerHook] {
        if (hook)
            hook(job->run, job->cancel);
        auto result = std::make_shared<CKAnalysis::Result>(CKAnalysis::Run(job->net, options));
        const uint64_t finished = job->run;
        QMetaObject::invokeMethod(this, [this, finished, result] { OnFinished(finished, result); },
                                  Qt::QueuedConnection);
    });
    m_job = std::move(job);
    UpdateButtons();
    return true;
}

// Only raises the flag. The job stays current until OnFinished arrives, so what was explored up to
// then is still shown, marked as cancelled.
void CAnalysisPane::Cancel()
{
    if (m_job)
        m_job->cancel = true;
    m_replayTimer.stop();
}

// Reports can arrive after their run was retired, so those that do not belong to the current job
// and document are ignored.
void CAnalysisPane::OnProgress(uint64_t run, uint64_t states, uint64_t edges)
{
    if (!m_job || m_job->run != run || m_job->document != m_document)
        return;
    // At least one millisecond, so that a very early report does not divide by zero. Later,
    // 500,000 states after 2 seconds show as 250,000 states per second.
    const double seconds = std::max(1e-3, double(m_clock.nsecsElapsed()) / 1e9);
    m_status->setText(tr("%1 states, %2 edges\n%3 states per second, %4 s")
                          .arg(Count(states), Count(edges), Count(uint64_t(double(states) / seconds)))
                          .arg(seconds, 0, 'f', 1));
}

// Runs on the pane's thread for every run that ends, cancelled ones included. A retired run is
// only joined and removed; the current one hands over its net and result, which then fill the
// table and the deadlock list.
void CAnalysisPane::OnFinished(uint64_t run, std::shared_ptr<CKAnalysis::Result> result)
{
    // The worker posted this as its last act, so joining it waits for no work.
    const auto retired = std::find_if(m_retired.begin(), m_retired.end(),
                                      [run](const std::shared_ptr<Job>& job) { return job->run == run; });
    if (retired != m_retired.end()) {
        (*retired)->worker.join();
        m_retired.erase(retired);
        return;
    }
    if (!m_job || m_job->run != run)
        return;
    m_job->worker.join();
    // Taken out of m_job first, so that UpdateButtons below no longer finds a current job; the
    // local pointer keeps the net alive until it is moved out.
    const std::shared_ptr<Job> job = std::move(m_job);
    m_job.reset();
    if (job->document != m_document) {
        UpdateButtons();
        return;
    }
    // The result refers to places and transitions by index, so the net it was computed on must
    // replace m_net together with it. FillTable and the replay look up names and objects there.
    m_net = std::move(job->net);
    m_result = std::move(result);
    const CKStateSpace::Result& space = m_result->space;
    QString text =
        tr("%1 states, %2 edges in %3 s").arg(Count(space.states), Count(space.edges)).arg(m_result->seconds, 0, 'f', 2);
    switch (space.stop) {
    case CKStateSpace::Stop::None:
        break;
    case CKStateSpace::Stop::StateLimit:
        text += tr(" (incomplete: state limit)");
        break;
    case CKStateSpace::Stop::MemoryLimit:
        text += tr(" (incomplete: memory limit)");
        break;
    case CKStateSpace::Stop::Cancelled:
        text += tr(" (incomplete: cancelled)");
        break;
    }
    m_status->setText(text);
    FillTable();
    // Entries are added in the order of space.deadlocks, and the row number is later used as the
    // index into it, so the list must not be sorted or filtered.
    for (size_t i = 0; i < space.deadlocks.size(); ++i) {
        const CKStateSpace::Deadlock& deadlock = space.deadlocks[i];
        const std::vector<int>& trace = deadlock.trace;
        QStringList marked;
        // Only places that hold tokens are named: a marking of 2, 0, 1 over p1, p2, p3 reads "p1:
        // 2, p3: 1".
        for (size_t p = 0; p < deadlock.marking.size() && int(p) < m_net.PlaceCount(); ++p)
            if (deadlock.marking[p] != 0)
                marked.push_back(QStringLiteral("%1: %2").arg(m_net.m_placeNames[int(p)]).arg(deadlock.marking[p]));
        const QString tokens = marked.isEmpty() ? tr("no tokens") : marked.join(QStringLiteral(", "));
        const QString entry = trace.empty()   ? tr("Deadlock %1: the initial marking (%2)").arg(i + 1).arg(tokens)
                             : trace.size() == 1 ? tr("Deadlock %1 after 1 firing: %2").arg(i + 1).arg(tokens)
                                                 : tr("Deadlock %1 after %2 firings: %3").arg(i + 1).arg(trace.size()).arg(tokens);
        auto* item = new QListWidgetItem(entry, m_deadlocks);
        if (!trace.empty())
            item->setToolTip(tr("Fired from the initial marking: %1").arg(Names(trace, m_net.m_transitionNames)));
    }
    if (m_deadlocks->count() > 0)
        m_deadlocks->setCurrentRow(0);
    UpdateButtons();
}

void CAnalysisPane::FillTable()
{
    const CKAnalysis::Result& r = *m_result;
    const CKStateSpace::Result& space = r.space;
    std::vector<std::pair<QString, QString>> rows;
    rows.emplace_back(tr("From"), tr("the initial marking"));
    rows.emplace_back(tr("States"), Count(space.states));
    rows.emplace_back(tr("Edges"), Count(space.edges));
    rows.emplace_back(tr("Complete"), space.complete ? tr("yes") : tr("no"));
    rows.emplace_back(tr("Deadlock"), space.deadlockCount ? tr("yes (%1)").arg(space.deadlockCount) : Answer(r.Deadlock()));
    rows.emplace_back(tr("Bounded"), BoundText(m_net, r));
    rows.emplace_back(tr("1-safe"), Answer(r.OneSafe()));
    rows.emplace_back(tr("Most tokens in a place"), MostTokens(m_net, space));
    rows.emplace_back(tr("Most tokens in a marking"), QString::number(space.maxTokensPerMarking));
    rows.emplace_back(tr("Quasi-live"), Answer(r.QuasiLive()));
    rows.emplace_back(tr("Live"), Answer(space.live));
    rows.emplace_back(tr("Reversible"), Answer(space.reversible));
    rows.emplace_back(tr("P-invariants"), Invariants(r.placeInvariants, m_net.m_placeNames));
    rows.emplace_back(tr("T-invariants"), Invariants(r.transitionInvariants, m_net.m_transitionNames));
    rows.emplace_back(tr("Invariants complete"),
                      r.placeInvariants.complete && r.transitionInvariants.complete ? tr("yes") : tr("no"));
    rows.emplace_back(tr("Timing"), m_net.m_hasTimedTransitions ? tr("ignored: every transition fires at once")
                                                                : tr("no timed transitions"));
    m_table->setRowCount(int(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        m_table->setItem(int(i), 0, new QTableWidgetItem(rows[i].first));
        auto* value = new QTableWidgetItem(rows[i].second);
        value->setToolTip(rows[i].second);
        m_table->setItem(int(i), 1, value);
    }
    m_table->resizeColumnToContents(0);
    m_table->resizeRowsToContents();
}

// Writes the marking into the document's own places, so the token counts held there before are
// overwritten. Refused while the simulation is running. Used for a single deadlock as well as for
// each step of a replay.
bool CAnalysisPane::ShowMarking(const std::vector<int64_t>& marking)
{
    if (!m_document || m_document->Simulation().IsRunning()) {
        m_status->setText(tr("Switch the simulation off to show a marking."));
        return false;
    }
    // Members removed since the analysis stay alive but are no longer part of the net. The
    // places whose count changes are marked on the sheet; when none does, those holding tokens.
    std::vector<CKDrawObject*> changed;
    std::vector<CKDrawObject*> marked;
    for (size_t p = 0; p < m_net.m_placeObjects.size() && p < marking.size(); ++p) {
        CKPosition* place = m_net.m_placeObjects[p];
        if (!m_document->Contains(place))
            continue;
        // Compared before the new count is stored below, otherwise no place would ever count as
        // changed.
        if (place->m_tokens != int(marking[p]))
            changed.push_back(place);
        if (marking[p] != 0)
            marked.push_back(place);
        place->m_tokens = int(marking[p]);
    }
    m_document->UpdateAllViews(nullptr, CTessellorDoc::HintRedrawAll);
    // Going from 1, 0, 2 to 0, 1, 2 marks the first two places. Showing the same marking again
    // changes nothing, so the first and third would not both be lost: the places with tokens, the
    // second and third, are marked instead.
    m_highlight = changed.empty() ? marked : changed;
    // Set only during a replay step; the transition just fired then goes ahead of the places.
    if (m_firedObject && m_document->Contains(m_firedObject))
        m_highlight.insert(m_highlight.begin(), m_firedObject);
    for (CView* view : m_document->GetViews())
        if (auto* netView = dynamic_cast<CTessellorView*>(view))
            netView->ShowHighlight(m_highlight);
    return true;
}

bool CAnalysisPane::ShowSelectedDeadlock()
{
    const int row = m_deadlocks->currentRow();
    if (!m_result || row < 0 || size_t(row) >= m_result->space.deadlocks.size())
        return false;
    // A replay still running would overwrite the chosen marking at its next tick.
    m_replayTimer.stop();
    return ShowMarking(m_result->space.deadlocks[size_t(row)].marking);
}

// Starts from the initial marking the analysis used, whatever the places hold now, and shows it at
// once; the timer then fires one transition per interval. The trace is copied, so the steps do not
// depend on the list selection, which may change meanwhile.
bool CAnalysisPane::ReplaySelectedDeadlock(int intervalMs)
{
    const int row = m_deadlocks->currentRow();
    if (!m_result || row < 0 || size_t(row) >= m_result->space.deadlocks.size())
        return false;
    m_replayTrace = m_result->space.deadlocks[size_t(row)].trace;
    m_replayMarking = m_net.m_initial;
    m_replayStep = 0;
    if (!ShowMarking(m_replayMarking))
        return false;
    m_status->setText(tr("Replay: initial marking"));
    m_replayTimer.start(intervalMs);
    return true;
}

void CAnalysisPane::OnReplayStep()
{
    // Reached when the initial marking is itself the deadlock: its trace is empty, and the first
    // tick only stops the timer.
    if (m_replayStep >= m_replayTrace.size()) {
        m_replayTimer.stop();
        return;
    }
    const int t = m_replayTrace[m_replayStep++];
    // Source and target are the same marking, so each step builds on the one before. The trace
    // must therefore be played in order and without gaps.
    m_net.Fire(t, m_replayMarking.data(), m_replayMarking.data());
    m_firedObject = size_t(t) < m_net.m_transitionObjects.size() ? m_net.m_transitionObjects[size_t(t)] : nullptr;
    const bool shown = ShowMarking(m_replayMarking);
    // Cleared right after use, so that a deadlock shown later does not mark this transition again.
    m_firedObject = nullptr;
    // The simulation was switched on during the replay. The message ShowMarking put in the status
    // line is left standing.
    if (!shown) {
        m_replayTimer.stop();
        return;
    }
    m_status->setText(tr("Replay: step %1 of %2, %3 fired")
                          .arg(m_replayStep)
                          .arg(m_replayTrace.size())
                          .arg(m_net.m_transitionNames[t]));
    // Stops with the last step instead of waiting for one more tick.
    if (m_replayStep >= m_replayTrace.size())
        m_replayTimer.stop();
}

QString CAnalysisPane::StatusText() const
{
    return m_status->text();
}

// Has to be called after each change of the job or the document, as the states are computed here
// and not tracked. The deadlock buttons need a selected entry and no run in progress.
void CAnalysisPane::UpdateButtons()
{
    const bool running = IsRunning();
    m_busy->setVisible(running);
    m_runButton->setEnabled(!running && m_document);
    m_cancelButton->setEnabled(running);
    const bool chosen = m_deadlocks->currentRow() >= 0 && !running;
    m_showButton->setEnabled(chosen);
    m_replayButton->setEnabled(chosen);
}
