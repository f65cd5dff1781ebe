// The token game: switching on and off, the firing step, run control, notifications, token
// animation and settings.
#include "simulation/CKSimulation.h"

#include "model/CKConnector.h"
#include "model/CKDrawObject.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "platform/CArchive.h"
#include "simulation/CKEditorEvent.h"
#include "simulation/CKFiringRule.h"
#include "simulation/CKOutputTab.h"
#include "simulation/CKSimulationHost.h"
#include "simulation/CKSimulationNotifier.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

// Simulations whose token animation is in progress, and the one timer that drives them all.
// Only the interface thread touches them.
std::vector<CKSimulation*> s_animatedSimulations;
QTimer* s_animationTimer = nullptr;

void AddArea(Rect& area, const Rect& rect)
{
    area = area.IsEmpty() ? rect : area.Union(rect);
}

} // namespace

CKSimulation::CKSimulation(CKSimulationHost* document)
    : m_document(document), m_mainWindow(CKSimulationNotifier::Instance()),
      m_channel(std::make_unique<CKNotifyChannel>())
{
}

CKSimulation::~CKSimulation()
{
    // The owning document is being destroyed around this member, so its listeners and views are
    // not called any more: only the worker is ended.
    if (m_running)
        EndWorker();
    RemoveFromRegistry();
}

void CKSimulation::Start()
{
    if (m_running)
        return;
    m_stopEvent = std::make_unique<CKEvent>();
    m_commandEvent = std::make_unique<CKEvent>();
    m_animationDoneEvent = std::make_unique<CKEvent>();
    m_workerExitedEvent = std::make_unique<CKEvent>();

    m_net.Build(m_document->GetObjectList(), m_positions, m_transitions, m_conflictCandidates);
    m_built = true;
    size_t arcCount = 0;
    for (CKDrawObject* object : m_document->GetObjectList())
        arcCount += object->IsKindOf(RUNTIME_CLASS(CKConnector)) ? 1 : 0;
    m_firingInputArcs.clear();
    m_firingOutputArcs.clear();
    m_firingInputArcs.reserve(arcCount);
    m_firingOutputArcs.reserve(arcCount);
    for (CKTransition* transition : m_transitions) {
        transition->m_enabled = false;
        transition->m_timerRunning = false;
    }
    m_net.Reload();
    m_reloadPending = false;

    QString log = QStringLiteral("Petri Net Simulation V0.92\r\n===========================\r\n");
    log += QStringLiteral("Load: %1 Position(s), %2 Transition(s)\n\n").arg(m_positions.size()).arg(m_transitions.size());
    log += QStringLiteral("Sample Time: %1 ms\r\n").arg(int(m_sampleTime));
    log += QStringLiteral("Limits: %1 ms or %2 step(s)\r\n").arg(int(m_timeLimit)).arg(int(m_stepLimit));
    if (!m_conflictCandidates.empty()) {
        log += QStringLiteral("Warning: %1 potentially Conflicts found\r\n").arg(m_conflictCandidates.size());
        for (const CKTransition* candidate : m_conflictCandidates)
            log += QStringLiteral("Transition: ") + candidate->m_name + QStringLiteral("\r\n");
    }
    {
        std::lock_guard lock(m_logMutex);
        m_log = log;
    }
    if (CKOutputTab* tab = m_document->GetOutputTab()) {
        tab->Activate();
        tab->ShowText(log);
    }

    m_channel->Open();
    // A status call still queued when the last run stopped was dropped unrun.
    m_fastStatusPending = false;
    m_mode = ModeIdle;
    bool created = false;
    try {
        m_worker = std::thread(&CKSimulation::WorkerMain, this);
        created = true;
    } catch (const std::system_error&) {
        created = false;
    }
    if (created) {
        m_workerId = m_worker.get_id();
        m_running = true;
        for (CKEditorEvent* listener : m_document->GetEditorListeners())
            listener->OnEditorEvent(CKEditorEvent::SimulationStarted);
    } else {
        m_stopEvent.reset();
        m_commandEvent.reset();
        m_animationDoneEvent.reset();
        m_workerExitedEvent.reset();
    }
    m_document->UpdateViews(0, nullptr);
}

void CKSimulation::Stop()
{
    if (!m_running)
        return;
    EndWorker();
    for (CKEditorEvent* listener : m_document->GetEditorListeners())
        listener->OnEditorEvent(CKEditorEvent::SimulationStopped);
    m_document->UpdateViews(0, nullptr);
}

void CKSimulation::EndWorker()
{
    RemoveFromRegistry();
    m_animationState = 0;

    // A worker waiting for the interface thread to handle a notification would never see the
    // stop event while this thread waits below; closing the channel releases it first.
    m_channel->Close();
    m_stopEvent->Set();
    m_workerExitedEvent->Wait(StopTimeout);
    // The worker uses this engine until it returns, so it is joined even when it overran the
    // bound above; every wait in it ends on the stop event, so only a step still computing can
    // hold it up, and that step finishes on its own.
    m_worker.join();

    m_stopEvent.reset();
    m_commandEvent.reset();
    m_animationDoneEvent.reset();
    m_workerExitedEvent.reset();
    m_running = false;
    m_workerId = std::thread::id();
    // A mode command that arrived together with the stop request was never taken up; the run
    // buttons must not stay marked for a worker that no longer exists.
    m_mode = ModeIdle;
    FlushNet();
}

void CKSimulation::ResetNet()
{
    m_time = 0;
    m_stepCount = 0;
    Rect area;
    {
        std::lock_guard lock(m_flushMutex);
        for (CKDrawObject* object : m_document->GetObjectList()) {
            Rect before;
            object->GetBounds(before, true);
            if (!object->Reset())
                continue;
            Rect after;
            object->GetBounds(after, true);
            AddArea(area, before);
            AddArea(area, after);
        }
        m_reloadPending.store(true, std::memory_order_release);
    }
    if (!area.IsEmpty())
        UpdateArea(area);
}

void CKSimulation::ReloadIfReset()
{
    if (!m_built) {
        m_net.Build(m_document->GetObjectList(), m_positions, m_transitions, m_conflictCandidates);
        m_built = true;
        m_net.Reload();
    }
    if (!m_reloadPending.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(m_flushMutex);
    m_net.Reload();
    m_reloadPending.store(false, std::memory_order_relaxed);
}

void CKSimulation::FlushNet()
{
    if (!m_built)
        return;
    std::lock_guard lock(m_flushMutex);
    // After a reset the objects hold the newer state; the snapshot takes it at the next step.
    if (!m_reloadPending.load(std::memory_order_relaxed))
        m_net.Flush();
}

QString CKSimulation::GetLog() const
{
    std::lock_guard lock(m_logMutex);
    return m_log;
}

void CKSimulation::AppendLog(const QString& line)
{
    std::lock_guard lock(m_logMutex);
    m_log += line;
}

// ---- Worker ----------------------------------------------------------------------------------

void CKSimulation::WorkerMain(CKSimulation* simulation)
{
    simulation->WorkerLoop();
}

void CKSimulation::WorkerLoop()
{
    for (;;) {
        if (CKEvent::WaitAny({m_stopEvent.get(), m_commandEvent.get()}) != 1)
            break;
        bool keepGoing = true;
        switch (m_mode) {
        case ModeStep: {
            bool done = false;
            keepGoing = Step(false, done);
            m_mode = ModeIdle;
            break;
        }
        case ModeRun:
            keepGoing = RunLoop();
            break;
        case ModeRunFast:
            keepGoing = RunFastLoop();
            break;
        default:
            break;
        }
        if (!keepGoing)
            break;
    }
    m_workerExitedEvent->Set();
}

bool CKSimulation::RunLoop()
{
    for (;;) {
        // A period from a damaged file may be negative; that means no pause, not an endless one.
        if (m_stopEvent->Wait(std::max(0, int(m_period)))) {
            m_mode = ModeIdle;
            return false;
        }
        bool done = false;
        if (!Step(false, done)) {
            m_mode = ModeIdle;
            return false;
        }
        if (done) {
            m_mode = ModeIdle;
            return true;
        }
        if (m_mode != ModeRun)
            return true;
    }
}

bool CKSimulation::RunFastLoop()
{
    m_lastFastStatus = std::chrono::steady_clock::now();
    for (;;) {
        if (m_stopEvent->TryWait()) {
            m_mode = ModeIdle;
            return false;
        }
        bool done = false;
        if (!Step(true, done)) {
            m_mode = ModeIdle;
            return false;
        }
        if (done) {
            m_mode = ModeIdle;
            return true;
        }
        if (m_mode != ModeRunFast) {
            FlushNet();
            Notify(SIM_NOTIFY_REDRAW);
            Notify(SIM_NOTIFY_STATUS);
            return true;
        }
    }
}

// ---- Notifications ---------------------------------------------------------------------------

void CKSimulation::Notify(int code)
{
    CKSimulationNotifier* notifier = m_mainWindow;
    if (!notifier)
        return;
    m_channel->Call([notifier, code, this]() { notifier->Notify(code, this); });
}

void CKSimulation::SendFastStatus()
{
    CKSimulationNotifier* notifier = m_mainWindow;
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastFastStatus < std::chrono::milliseconds(FastStatusInterval))
        return;
    m_lastFastStatus = now;
    // The marking is handed to the net only when the fast run ends: the views are not redrawn
    // during it, and writing a large net back would cost more than the steps themselves.
    if (!notifier || m_fastStatusPending.exchange(true))
        return;
    m_channel->Post([notifier, this]() {
        m_fastStatusPending = false;
        notifier->Notify(SIM_NOTIFY_STATUS, this);
    });
}

bool CKSimulation::AnimationPossible() const
{
    // The animation is driven by the interface thread's timer: a step made on that thread
    // itself (the command-line tool, tests) would wait for it forever.
    return m_mainWindow && m_animationDoneEvent && m_stopEvent && !CKNotifyChannel::OnInterfaceThread();
}

void CKSimulation::OnNotify(int code)
{
    switch (code) {
    case SIM_NOTIFY_REDRAW:
        Redraw();
        break;
    case SIM_NOTIFY_ANIMATE:
        AnimationTick();
        break;
    case SIM_NOTIFY_LOG:
        if (CKOutputTab* tab = m_document->GetOutputTab())
            tab->ShowText(GetLog());
        break;
    case SIM_NOTIFY_STATUS:
        if (m_mainWindow)
            m_mainWindow->SetSimulationStatus(StatusText());
        break;
    default:
        break;
    }
}

void CKSimulation::Redraw()
{
    Rect area;
    auto collect = [&area](CKDrawObject* object) {
        if (!object->IsChanged())
            return;
        Rect bounds;
        object->GetBounds(bounds, true);
        AddArea(area, bounds);
        object->SetChanged(false);
    };
    for (CKTransition* transition : m_transitions)
        collect(transition);
    for (CKPosition* position : m_positions)
        collect(position);
    if (!area.IsEmpty())
        UpdateArea(area);
}

void CKSimulation::UpdateArea(const Rect& rect)
{
    CKUpdateObject hint(rect);
    m_document->UpdateViews(2, &hint);
}

QString CKSimulation::StatusText() const
{
    return QStringLiteral("%1 S:%2 T:%3 ms")
        .arg(m_running ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"))
        .arg(int(m_stepCount))
        .arg(int(m_time));
}

// ---- Commands --------------------------------------------------------------------------------

int CKSimulation::ReadRibbonInt(int id, int current) const
{
    if (!m_mainWindow)
        return current;
    CKPropertyValue value(id);
    m_mainWindow->GetRibbonValue(value);
    return value.AsInt();
}

bool CKSimulation::OnCommand(int id)
{
    auto setMode = [this](int mode) {
        if (!m_running || m_mode == mode)
            return;
        m_mode = mode;
        m_commandEvent->Set();
    };
    switch (id) {
    case ID_SIM_NONE:
        break;
    case ID_SIM_RESET:
        if (m_mode == ModeIdle)
            ResetNet();
        break;
    case ID_SIM_ONOFF:
        if (m_running)
            Stop();
        else
            Start();
        break;
    case ID_SIM_PAUSE:
        if (m_running && (m_mode == ModeRun || m_mode == ModeRunFast)) {
            m_mode = ModeIdle;
            m_commandEvent->Set();
        }
        break;
    case ID_SIM_STEP:
        setMode(ModeStep);
        break;
    case ID_SIM_RUN:
        setMode(ModeRun);
        break;
    case ID_SIM_RUNFAST:
        setMode(ModeRunFast);
        break;
    case ID_SIM_STEPLIMIT:
        m_stepLimit = ReadRibbonInt(id, m_stepLimit);
        break;
    case ID_SIM_TIMELIMIT:
        m_timeLimit = ReadRibbonInt(id, m_timeLimit);
        break;
    default:
        return false;
    }
    Notify(SIM_NOTIFY_STATUS);
    return true;
}

CommandState CKSimulation::GetCommandState(int id) const
{
    CommandState state;
    const int mode = m_mode;
    switch (id) {
    case ID_SIM_RESET:
        state.enabled = mode == ModeIdle;
        break;
    case ID_SIM_ONOFF:
        state.checked = m_running;
        break;
    case ID_SIM_PAUSE:
    case ID_SIM_STEP:
    case ID_SIM_RUN:
    case ID_SIM_RUNFAST:
        state.enabled = m_running;
        state.checked = mode == id - ID_SIM_PAUSE;
        break;
    case ID_SIM_STEPLIMIT:
    case ID_SIM_TIMELIMIT:
        state.enabled = !m_running;
        break;
    default:
        break;
    }
    return state;
}

// ---- Settings --------------------------------------------------------------------------------

void CKSimulation::AppendProperties(PropertyList& values)
{
    CKPropertyValue stepLimit(ID_SIM_STEPLIMIT);
    stepLimit.SetIntUnchecked(m_stepLimit);
    values.push_back(stepLimit);
    CKPropertyValue timeLimit(ID_SIM_TIMELIMIT);
    timeLimit.SetIntUnchecked(m_timeLimit);
    values.push_back(timeLimit);
    Notify(SIM_NOTIFY_STATUS);
}

void CKSimulation::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(1) << int32_t(m_period) << int32_t(m_time) << int32_t(m_sampleTime) << int32_t(m_timeLimit)
           << int32_t(m_stepLimit) << int32_t(m_stepCount);
        return;
    }
    int32_t marker = 0;
    int32_t values[6] = {};
    ar >> marker;
    for (int32_t& value : values)
        ar >> value;
    m_period = values[0];
    m_time = values[1];
    m_sampleTime = values[2];
    m_timeLimit = values[3];
    m_stepLimit = values[4];
    m_stepCount = values[5];
}

// ---- Token animation -------------------------------------------------------------------------

int CKSimulation::AnimatedSimulationCount()
{
    return static_cast<int>(s_animatedSimulations.size());
}

bool CKSimulation::AnimationTimerActive()
{
    return s_animationTimer != nullptr;
}

void CKSimulation::AddToRegistry()
{
    if (std::find(s_animatedSimulations.begin(), s_animatedSimulations.end(), this) != s_animatedSimulations.end())
        return;
    s_animatedSimulations.push_back(this);
    if (!s_animationTimer) {
        s_animationTimer = new QTimer();
        QObject::connect(s_animationTimer, &QTimer::timeout, &CKSimulation::AnimationTimerProc);
        s_animationTimer->start(AnimationTimerPeriod);
    }
}

void CKSimulation::RemoveFromRegistry()
{
    auto it = std::find(s_animatedSimulations.begin(), s_animatedSimulations.end(), this);
    if (it == s_animatedSimulations.end())
        return;
    s_animatedSimulations.erase(it);
    if (s_animatedSimulations.empty() && s_animationTimer) {
        s_animationTimer->stop();
        delete s_animationTimer;
        s_animationTimer = nullptr;
    }
}

void CKSimulation::AnimationTimerProc()
{
    // Every simulation animating when the tick arrives gets exactly one tick, even if an earlier
    // one in the list leaves the registry meanwhile.
    const std::vector<CKSimulation*> animated = s_animatedSimulations;
    for (CKSimulation* simulation : animated)
        simulation->AnimationTick();
}

void CKSimulation::StartArcs(const std::vector<CKConnector*>& arcs, Rect& area)
{
    for (CKConnector* arc : arcs) {
        arc->StartTokenAnimation();
        AddArea(area, arc->GetTokenRect());
    }
}

void CKSimulation::AdvanceArcs(const std::vector<CKConnector*>& arcs, Rect& area)
{
    for (CKConnector* arc : arcs) {
        AddArea(area, arc->GetTokenRect());
        arc->AdvanceTokenAnimation(m_animationSteps);
        AddArea(area, arc->GetTokenRect());
    }
}

void CKSimulation::AnimationTick()
{
    Rect area;
    switch (m_animationState) {
    case 0:
        AddToRegistry();
        m_animationCounter = 0;
        m_animationSteps = m_period / 100;
        StartArcs(m_firingInputArcs, area);
        m_animationState = 1;
        break;
    case 1:
        if (++m_animationCounter > m_animationSteps) {
            for (CKConnector* arc : m_firingInputArcs)
                AddArea(area, arc->GetTokenRect());
            m_animationState = 2;
        } else {
            AdvanceArcs(m_firingInputArcs, area);
        }
        break;
    case 2:
        m_animationCounter = 0;
        m_animationSteps = m_period / 100;
        StartArcs(m_firingOutputArcs, area);
        m_animationState = 3;
        break;
    case 3:
        if (++m_animationCounter > m_animationSteps) {
            m_animationState = 4;
            return;
        }
        AdvanceArcs(m_firingOutputArcs, area);
        break;
    default:
        RemoveFromRegistry();
        m_firingInputArcs.clear();
        m_firingOutputArcs.clear();
        m_animationState = 0;
        m_document->UpdateViews(0, nullptr);
        if (m_animationDoneEvent)
            m_animationDoneEvent->Set();
        return;
    }
    UpdateArea(area);
}

// ---- The firing step -------------------------------------------------------------------------

bool CKSimulation::Step(bool fast, bool& done)
{
    ReloadIfReset();
    ++m_stepCount;
    done = false;
    if (!m_errorLines.isEmpty())
        m_errorLines.clear();
    if (!fast) {
        std::lock_guard lock(m_logMutex);
        m_log = QStringLiteral("Step: %1 / Time: %2 =====>\r\n").arg(int(m_stepCount)).arg(int(m_time));
    }
    bool moved = false;
    bool dead = true;

    Enable(fast);
    ResolveConflicts(fast);
    DropOverclaimed(fast);
    if (fast) {
        ConsumeAndProduce(moved, dead);
    } else {
        Consume(fast, moved, dead);
        if (!Animate())
            return false;
        Produce(fast, moved, dead);
    }
    WaitStep(moved, dead);
    Check(fast, dead, done);

    if (!fast) {
        FlushNet();
        Notify(SIM_NOTIFY_REDRAW);
        Notify(SIM_NOTIFY_LOG);
        Notify(SIM_NOTIFY_STATUS);
    } else if (done) {
        FlushNet();
        Notify(SIM_NOTIFY_STATUS);
    } else {
        SendFastStatus();
    }
    return true;
}

void CKSimulation::Enable(bool fast)
{
    // Raw pointers: stores through the byte arrays could otherwise alias the vectors' own
    // pointers and make the compiler reload them at every access.
    CKNetSnapshot& net = m_net;
    const int count = net.TransitionCount();
    const int* inputBegin = net.m_inputBegin.data();
    const int* outputBegin = net.m_outputBegin.data();
    const CKNetSnapshot::Arc* inputs = net.m_inputs.data();
    const CKNetSnapshot::Arc* outputs = net.m_outputs.data();
    const int* tokens = net.m_tokens.data();
    const int* capacity = net.m_capacity.data();
    const int* timingKind = net.m_timingKind.data();
    const int* firstParam = net.m_firstParam.data();
    int* remaining = net.m_remaining.data();
    uint8_t* enabled = net.m_enabled.data();
    uint8_t* timing = net.m_timing.data();
    uint8_t* mark = net.m_mark.data();

    for (int t = 0; t < count; ++t) {
        const bool wasTiming = timing[t];
        const bool wasActive = enabled[t] || wasTiming;

        bool blocked = false;
        for (int i = inputBegin[t], end = inputBegin[t + 1]; i < end && !blocked; ++i) {
            const CKNetSnapshot::Arc& arc = inputs[i];
            blocked = CKFiringRule::InputBlocks(arc.kind, tokens[arc.place], arc.weight);
        }
        for (int i = outputBegin[t], end = outputBegin[t + 1]; i < end && !blocked; ++i) {
            const CKNetSnapshot::Arc& arc = outputs[i];
            blocked = CKFiringRule::OutputBlocks(arc.kind, tokens[arc.place], capacity[arc.place], arc.weight);
        }

        const bool timer = !blocked && remaining[t] > 0;
        enabled[t] = !blocked && !timer;
        timing[t] = timer;
        if (!blocked || wasActive)
            mark[t] = CKNetSnapshot::MarkSet;
        if (wasTiming && !timer && timingKind[t] == 1)
            remaining[t] = firstParam[t];
        if (!fast && !blocked)
            AppendLog((timer ? QStringLiteral("Start Timer: ") : QStringLiteral("Enable: ")) +
                      net.m_transitions[t]->m_name + QStringLiteral("\r\n"));
    }
}

int CKSimulation::DrawSurvivor(int n)
{
    const int r = Next();
    const double product = static_cast<double>(r) / MaxValue * n;
    const int k = static_cast<int>(product);
    return k >= n ? n - 1 : k;
}

void CKSimulation::ResolveConflicts(bool fast)
{
    CKNetSnapshot& net = m_net;
    for (size_t c = 0; c < net.m_candidates.size(); ++c) {
        const int t = net.m_candidates[c];
        // A candidate resolved as the competitor of an earlier one has lost its changed mark and
        // is not examined again.
        if (!net.m_enabled[t] || net.m_mark[t] != CKNetSnapshot::MarkSet)
            continue;
        for (int s = net.m_siteBegin[c]; s < net.m_siteBegin[c + 1]; ++s)
            ResolveSite(net.m_sites[s], fast);
    }
}

void CKSimulation::ResolveSite(const CKNetSnapshot::Site& site, bool fast)
{
    CKNetSnapshot& net = m_net;
    const CKNetSnapshot::SiteArc* begin = net.m_siteArcs.data() + site.arcBegin;
    const CKNetSnapshot::SiteArc* end = net.m_siteArcs.data() + site.arcEnd;
    auto competes = [&net](const CKNetSnapshot::SiteArc& arc) { return arc.competitor && net.m_enabled[arc.transition]; };
    int competitors = 0;
    for (auto* arc = begin; arc != end; ++arc)
        competitors += competes(*arc) ? 1 : 0;
    if (competitors < 2)
        return;

    if (!fast) {
        AppendLog(site.meet ? QStringLiteral("Warning: meet conflict !\r\n")
                            : QStringLiteral("Warning: branch conflict !\r\n"));
        for (auto* arc = begin; arc != end; ++arc)
            if (competes(*arc))
                AppendLog(QStringLiteral("Transition: ") + net.m_transitions[arc->transition]->m_name +
                          QStringLiteral("\r\n"));
    }
    const int k = DrawSurvivor(competitors);
    int survivor = -1;
    int seen = 0;
    for (auto* arc = begin; arc != end && survivor < 0; ++arc)
        if (competes(*arc) && seen++ == k)
            survivor = arc->transition;
    for (auto* arc = begin; arc != end; ++arc) {
        const int t = arc->transition;
        if (t < 0)
            continue;
        net.m_mark[t] = CKNetSnapshot::MarkCleared;
        if (net.m_enabled[t] && t != survivor) {
            net.m_enabled[t] = 0;
            if (!fast)
                AppendLog(QStringLiteral("Disable Transition: ") + net.m_transitions[t]->m_name +
                          QStringLiteral("\r\n"));
        }
    }
}

void CKSimulation::DropOverclaimed(bool fast)
{
    // Conflicts are resolved place by place, and a transition resolved at one place is not looked
    // at again elsewhere, so two survivors may still share the last token of a third place, or
    // the last room in it. Taking the enabled transitions in order, one that needs tokens or room
    // already claimed before it does not fire in this step. Only conflict candidates touch places
    // that other arcs share.
    CKNetSnapshot& net = m_net;
    const size_t candidates = net.m_candidates.size();
    for (size_t c = 0; c < candidates; ++c) {
        const int t = net.m_candidates[c];
        if (!net.m_enabled[t])
            continue;
        const int begin = net.m_claimBegin[c];
        const int end = net.m_claimBegin[c + 1];
        bool fits = true;
        int i = begin;
        for (; i < end && fits; ++i) {
            const CKNetSnapshot::Claim& claim = net.m_claims[i];
            if (claim.input) {
                net.m_claimedTokens[claim.place] += claim.weight;
                fits = net.m_claimedTokens[claim.place] <= net.m_tokens[claim.place];
            } else {
                net.m_claimedRoom[claim.place] += claim.weight;
                fits = net.m_claimedRoom[claim.place] <=
                       int64_t(net.m_capacity[claim.place]) - net.m_tokens[claim.place];
            }
        }
        if (fits)
            continue;
        // Hand back what this transition claimed before it failed.
        for (int j = begin; j < i; ++j) {
            const CKNetSnapshot::Claim& claim = net.m_claims[j];
            (claim.input ? net.m_claimedTokens : net.m_claimedRoom)[claim.place] -= claim.weight;
        }
        net.m_enabled[t] = 0;
        if (!fast)
            AppendLog(QStringLiteral("Disable Transition: ") + net.m_transitions[t]->m_name + QStringLiteral("\r\n"));
    }
    for (size_t c = 0; c < candidates; ++c) {
        for (int i = net.m_claimBegin[c]; i < net.m_claimBegin[c + 1]; ++i) {
            net.m_claimedTokens[net.m_claims[i].place] = 0;
            net.m_claimedRoom[net.m_claims[i].place] = 0;
        }
    }
}

namespace {

// Counters add up over long runs; they wrap instead of overflowing.
int WrappingAdd(int a, int b)
{
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

} // namespace

void CKSimulation::Consume(bool fast, bool& moved, bool& dead)
{
    CKNetSnapshot& net = m_net;
    const int count = net.TransitionCount();
    for (int t = 0; t < count; ++t) {
        if (!net.m_enabled[t])
            continue;
        dead = false;
        int consumed = 0;
        for (int i = net.m_inputBegin[t], end = net.m_inputBegin[t + 1]; i < end; ++i) {
            const CKNetSnapshot::Arc& arc = net.m_inputs[i];
            if (!fast)
                m_firingInputArcs.push_back(net.m_inputArcs[i]);
            if (!CKFiringRule::MovesTokens(arc.kind))
                continue;
            if (!fast)
                AppendLog(QStringLiteral("Position: %1 decrement %2 token(s)\r\n")
                              .arg(net.m_places[arc.place]->m_name)
                              .arg(arc.weight));
            moved = true;
            net.m_tokens[arc.place] -= arc.weight;
            net.m_placeChanged[arc.place] = 1;
            consumed = WrappingAdd(consumed, arc.weight);
        }
        net.m_counter[t] = WrappingAdd(net.m_counter[t], consumed);
        if (!fast)
            for (CKConnector* arc : net.m_transitions[t]->m_outputArcs)
                m_firingOutputArcs.push_back(arc);
    }
}

bool CKSimulation::Animate()
{
    if (m_period >= AnimationMinPeriod && (!m_firingInputArcs.empty() || !m_firingOutputArcs.empty()) &&
        AnimationPossible()) {
        FlushNet();
        Notify(SIM_NOTIFY_REDRAW);
        Notify(SIM_NOTIFY_ANIMATE);
        if (CKEvent::WaitAny({m_stopEvent.get(), m_animationDoneEvent.get()}) != 1)
            return false;
        return true;
    }
    m_firingInputArcs.clear();
    m_firingOutputArcs.clear();
    return true;
}

void CKSimulation::NewRemainingTime(int t)
{
    CKNetSnapshot& net = m_net;
    const double first = net.m_firstParam[t];
    switch (net.m_timingKind[t]) {
    case 1:
        net.m_remaining[t] = net.m_firstParam[t];
        break;
    case 2: {
        const double x = static_cast<double>(MaxValue - Next()) / MaxValue + 0.5;
        const double value = (1.0 - std::log(x)) * first;
        // A huge delay would not fit an int; the remaining time saturates instead.
        net.m_remaining[t] = static_cast<int>(std::clamp(value, double(std::numeric_limits<int>::min()),
                                                         double(std::numeric_limits<int>::max())));
        break;
    }
    case 3: {
        const double second = net.m_secondParam[t];
        const double v = first + static_cast<double>(Next()) / MaxValue * (second - first);
        const int remaining = static_cast<int>(v);
        net.m_remaining[t] = v == second ? remaining - 1 : remaining;
        break;
    }
    default:
        break;
    }
}

void CKSimulation::Produce(bool fast, bool& moved, bool& dead)
{
    CKNetSnapshot& net = m_net;
    const int count = net.TransitionCount();
    for (int t = 0; t < count; ++t) {
        if (!net.m_enabled[t])
            continue;
        dead = false;
        NewRemainingTime(t);
        for (int i = net.m_outputBegin[t], end = net.m_outputBegin[t + 1]; i < end; ++i) {
            const CKNetSnapshot::Arc& arc = net.m_outputs[i];
            if (!CKFiringRule::MovesTokens(arc.kind))
                continue;
            if (!fast)
                AppendLog(QStringLiteral("Position: %1 increment %2 token(s)\r\n")
                              .arg(net.m_places[arc.place]->m_name)
                              .arg(arc.weight));
            moved = true;
            net.m_tokens[arc.place] += arc.weight;
            net.m_placeCounter[arc.place] = WrappingAdd(net.m_placeCounter[arc.place], arc.weight);
            net.m_placeChanged[arc.place] = 1;
        }
    }
}

void CKSimulation::ConsumeAndProduce(bool& moved, bool& dead)
{
    // A fast step writes no log and animates nothing, so each transition's consumption and
    // production can be done together: the tokens end up the same, since the enabling was
    // decided before either.
    CKNetSnapshot& net = m_net;
    const int count = net.TransitionCount();
    const int* inputBegin = net.m_inputBegin.data();
    const int* outputBegin = net.m_outputBegin.data();
    const CKNetSnapshot::Arc* inputs = net.m_inputs.data();
    const CKNetSnapshot::Arc* outputs = net.m_outputs.data();
    const int* timingKind = net.m_timingKind.data();
    const uint8_t* enabled = net.m_enabled.data();
    int* tokens = net.m_tokens.data();
    int* placeCounter = net.m_placeCounter.data();
    uint8_t* placeChanged = net.m_placeChanged.data();
    int* counter = net.m_counter.data();
    bool anyMoved = false;
    bool anyFired = false;

    for (int t = 0; t < count; ++t) {
        if (!enabled[t])
            continue;
        anyFired = true;
        int consumed = 0;
        for (int i = inputBegin[t], end = inputBegin[t + 1]; i < end; ++i) {
            const CKNetSnapshot::Arc& arc = inputs[i];
            if (!CKFiringRule::MovesTokens(arc.kind))
                continue;
            anyMoved = true;
            tokens[arc.place] -= arc.weight;
            placeChanged[arc.place] = 1;
            consumed = WrappingAdd(consumed, arc.weight);
        }
        counter[t] = WrappingAdd(counter[t], consumed);
        if (timingKind[t] != 0)
            NewRemainingTime(t);
        for (int i = outputBegin[t], end = outputBegin[t + 1]; i < end; ++i) {
            const CKNetSnapshot::Arc& arc = outputs[i];
            if (!CKFiringRule::MovesTokens(arc.kind))
                continue;
            anyMoved = true;
            tokens[arc.place] += arc.weight;
            placeCounter[arc.place] = WrappingAdd(placeCounter[arc.place], arc.weight);
            placeChanged[arc.place] = 1;
        }
    }
    moved = moved || anyMoved;
    dead = dead && !anyFired;
}

void CKSimulation::WaitStep(bool moved, bool& dead)
{
    // A step that moved tokens takes no time.
    if (moved)
        return;
    const int sample = m_sampleTime;
    for (int t : m_net.m_timed) {
        if (!m_net.m_timing[t])
            continue;
        dead = false;
        m_net.m_remaining[t] -= sample;
    }
    if (!dead)
        m_time = WrappingAdd(m_time, sample);
}

void CKSimulation::Check(bool fast, bool dead, bool& done)
{
    if (m_time > m_timeLimit) {
        ReportError(QStringLiteral("Error: Time limit reached: %1 ms, Step: %2\r\n").arg(int(m_time)).arg(int(m_stepCount)),
                    fast);
        done = true;
    }
    if (m_stepCount > m_stepLimit) {
        ReportError(QStringLiteral("Error: Step limit reached: %1 ms, Step: %2\r\n").arg(int(m_time)).arg(int(m_stepCount)),
                    fast);
        done = true;
    }
    if (dead) {
        ReportError(
            QStringLiteral("Error: Deadlock at Time: %1 ms, Step: %2\r\n").arg(int(m_time)).arg(int(m_stepCount)), fast);
        done = true;
    }
}

void CKSimulation::ReportError(const QString& line, bool fast)
{
    m_errorLines += line;
    if (!fast) {
        AppendLog(line);
        return;
    }
    {
        std::lock_guard lock(m_logMutex);
        m_log = line;
    }
    FlushNet();
    Notify(SIM_NOTIFY_REDRAW);
    Notify(SIM_NOTIFY_LOG);
}
