// The token game's facade: switching on and off, publishing steps, notifications, commands and
// settings.
#include "simulation/CKSimulation.h"

#include "model/CKConnector.h"
#include "model/CKDrawObject.h"
#include "model/CKPosition.h"
#include "model/CKTransition.h"
#include "platform/CArchive.h"
#include "simulation/CKEditorEvent.h"
#include "simulation/CKFireCheck.h"
#include "simulation/CKNetCheck.h"
#include "simulation/CKOutputTab.h"
#include "simulation/CKSimulationHost.h"
#include "simulation/CKSimulationNotifier.h"

#include <algorithm>
#include <limits>

namespace {

void AddArea(Rect& area, const Rect& rect)
{
    area = area.IsEmpty() ? rect : area.Union(rect);
}

// The file keeps time and step count in 32 bits; a run that went past them stores the limit.
int32_t Stored(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

CKSimulation::CKSimulation(CKSimulationHost* document)
    : m_document(document), m_mainWindow(CKSimulationNotifier::Instance()), m_step(m_random),
      m_animation(document,
                  {m_animationState, m_animationSteps, m_animationCounter, m_firingInputArcs, m_firingOutputArcs},
                  m_settings.period, [this]() { m_run.AnimationDone(); }),
      m_run(m_mode, m_settings.period,
            {[this](bool fast, bool& done) { return Step(fast, done); }, [this]() { FastRunStarted(); },
             [this]() { FastRunLeft(); }}),
      m_channel(std::make_unique<CKNotifyChannel>())
{
}

CKSimulation::~CKSimulation()
{
    // The owning document is being destroyed around this member, so its listeners and views are
    // not called any more: only the worker is ended.
    if (m_running)
        EndWorker();
    m_animation.Cancel();
}

bool CKSimulation::Prepare()
{
    const std::list<CKDrawObject*>& objects = m_document->GetObjectList();
    const QString error = CKNetCheck::ArcWeightError(objects);
    if (!error.isEmpty()) {
        std::lock_guard lock(m_logMutex);
        m_log = error;
        m_errorLines = error;
        return false;
    }
    CKNetSnapshot& net = m_step.Net();
    net.Build(objects, m_positions, m_transitions, m_conflictCandidates);
    size_t arcCount = 0;
    for (CKDrawObject* object : objects)
        arcCount += object->IsKindOf(RUNTIME_CLASS(CKConnector)) ? 1 : 0;
    m_step.ClearFiringArcs();
    m_step.ReserveFiringArcs(arcCount);
    m_firingInputArcs.clear();
    m_firingOutputArcs.clear();
    m_firingInputArcs.reserve(arcCount);
    m_firingOutputArcs.reserve(arcCount);
    for (CKTransition* transition : m_transitions) {
        transition->m_enabled = false;
        transition->m_timerRunning = false;
    }
    net.Reload();
    m_step.SetClock(m_stepCount, m_time);
    m_resetPending = false;
    m_built = true;
    if (m_measuring)
        m_measures.Begin(net, m_time);
    PublishMeasures();
    return true;
}

void CKSimulation::Start()
{
    if (m_running)
        return;
    CKOutputTab* tab = m_document->GetOutputTab();
    if (!Prepare()) {
        if (tab) {
            tab->Activate();
            tab->ShowText(GetLog());
        }
        return;
    }

    QString log = QStringLiteral("Petri Net Simulation V0.92\r\n===========================\r\n");
    log += QStringLiteral("Load: %1 Position(s), %2 Transition(s)\n\n").arg(m_positions.size()).arg(m_transitions.size());
    log += QStringLiteral("Sample Time: %1 ms\r\n").arg(int(m_settings.sampleTime));
    log += QStringLiteral("Limits: %1 ms or %2 step(s)\r\n").arg(int(m_settings.timeLimit)).arg(int(m_settings.stepLimit));
    if (!m_conflictCandidates.empty()) {
        log += QStringLiteral("Warning: %1 potentially Conflicts found\r\n").arg(m_conflictCandidates.size());
        for (const CKTransition* candidate : m_conflictCandidates)
            log += QStringLiteral("Transition: ") + candidate->m_name + QStringLiteral("\r\n");
    }
    {
        std::lock_guard lock(m_logMutex);
        m_log = log;
        m_errorLines.clear();
    }
    if (tab) {
        tab->Activate();
        tab->ShowText(log);
    }

    m_history.Clear();
    m_channel->Open();
    // A status call still queued when the last run stopped was dropped unrun.
    m_fastStatusPending = false;
    m_mode = ModeIdle;
    if (m_run.Launch()) {
        m_running = true;
        for (CKEditorEvent* listener : m_document->GetEditorListeners())
            listener->OnEditorEvent(CKEditorEvent::SimulationStarted);
    }
    m_document->UpdateViews(CKSimulationHost::HintRedrawAll, nullptr);
}

void CKSimulation::Stop()
{
    if (!m_running)
        return;
    EndWorker();
    for (CKEditorEvent* listener : m_document->GetEditorListeners())
        listener->OnEditorEvent(CKEditorEvent::SimulationStopped);
    m_document->UpdateViews(CKSimulationHost::HintRedrawAll, nullptr);
}

void CKSimulation::EndWorker()
{
    m_animation.Cancel();
    // A worker waiting for the interface thread to handle a notification would never see the
    // stop event while this thread waits for it; closing the channel releases it first.
    m_channel->Close();
    m_run.End(StopTimeout);
    m_running = false;
    // A mode command that arrived together with the stop request was never taken up; the run
    // buttons must not stay marked for a worker that no longer exists.
    m_mode = ModeIdle;
    // A fast run, or a step interrupted in its animation, has not handed its marking over yet.
    Publish(PublishMarking);
    // The net may be edited from now on; the next Start takes a new snapshot.
    m_built = false;
}

void CKSimulation::ResetNet()
{
    Rect area;
    {
        std::lock_guard lock(m_publishMutex);
        m_time = 0;
        m_stepCount = 0;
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
        // The stepping thread takes the reset marking before its next step; a step finishing
        // meanwhile is not published.
        if (m_built) {
            m_step.Net().ReadMarking(m_resetMarking);
            m_resetPending = true;
        }
    }
    m_history.Clear();
    if (!area.IsEmpty())
        UpdateArea(area);
}

void CKSimulation::TakePendingReset()
{
    if (!m_resetPending.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(m_publishMutex);
    m_step.Net().TakeMarking(m_resetMarking);
    m_step.SetClock(m_stepCount, m_time);
    m_resetPending = false;
    if (m_measuring)
        m_measures.Begin(m_step.Net(), m_time);
}

bool CKSimulation::Publish(int parts)
{
    std::lock_guard lock(m_publishMutex);
    if (m_resetPending.load(std::memory_order_relaxed))
        return false;
    m_stepCount = m_step.StepCount();
    m_time = m_step.Time();
    if (parts & PublishMarking) {
        m_step.Net().Flush();
        PublishMeasures();
    }
    const std::vector<QString>& errors = m_step.ErrorLines();
    if (!(parts & PublishLog) && errors.empty() && m_errorLines.isEmpty())
        return true;
    std::lock_guard logLock(m_logMutex);
    if (parts & PublishLog)
        m_log = m_step.Log();
    m_errorLines.clear();
    for (const QString& line : errors)
        m_errorLines += line;
    return true;
}

bool CKSimulation::SetTime(int64_t time)
{
    if (m_running)
        return false;
    m_time = time;
    return true;
}

bool CKSimulation::SetStepCount(int64_t steps)
{
    if (m_running)
        return false;
    m_stepCount = steps;
    return true;
}

void CKSimulation::PublishMeasures()
{
    CKRunMeasures::Values values = m_measures.Result();
    std::lock_guard lock(m_measuresMutex);
    m_publishedMeasures = std::move(values);
}

CKRunMeasures::Values CKSimulation::GetMeasures() const
{
    std::lock_guard lock(m_measuresMutex);
    return m_publishedMeasures;
}

QString CKSimulation::GetLog() const
{
    std::lock_guard lock(m_logMutex);
    return m_log;
}

QString CKSimulation::GetErrorLines() const
{
    std::lock_guard lock(m_logMutex);
    return m_errorLines;
}

// ---- The step as the worker performs it --------------------------------------------------------

void CKSimulation::CallHook(StepPoint point)
{
    if (m_stepHook)
        m_stepHook(point);
}

bool CKSimulation::Step(bool fast, bool& done)
{
    done = false;
    // A caller that steps without switching the simulation on (the command-line tool does not)
    // gets the snapshot here; a refused net does nothing and ends the run.
    if (!m_built && !Prepare()) {
        done = true;
        return true;
    }
    TakePendingReset();

    m_step.Begin(fast);
    CallHook(StepPoint::Consumed);
    if (!fast) {
        if (AnimationWanted()) {
            Publish(PublishMarking | PublishLog);
            Notify(SIM_NOTIFY_REDRAW);
            Notify(SIM_NOTIFY_ANIMATE);
            // A stop request ends the step here: tokens were taken and none are added.
            if (!m_run.WaitForAnimation())
                return false;
        }
        // The animation took its own copy; the lists never hold arcs of two steps.
        m_step.ClearFiringArcs();
    }
    const CKFiringStep::Settings settings{m_settings.sampleTime, m_settings.timeLimit, m_settings.stepLimit};
    m_step.Finish(fast, settings);
    if (m_measuring)
        m_measures.Record(m_step.Net(), m_step.Time());
    CallHook(StepPoint::Finished);

    const bool stepDone = m_step.Done();
    const bool published = Publish(fast ? (stepDone ? PublishMarking : PublishClock) : PublishMarking | PublishLog);
    if (!fast) {
        Notify(SIM_NOTIFY_REDRAW);
        Notify(SIM_NOTIFY_LOG);
        Notify(SIM_NOTIFY_STATUS);
    } else if (stepDone) {
        // A fast step shows each of its error lines alone.
        for (const QString& line : m_step.ErrorLines()) {
            if (!published)
                break;
            {
                std::lock_guard lock(m_logMutex);
                m_log = line;
            }
            Notify(SIM_NOTIFY_REDRAW);
            Notify(SIM_NOTIFY_LOG);
        }
        Notify(SIM_NOTIFY_STATUS);
    } else {
        SendFastStatus();
    }
    // A step dropped by a reset ends nothing: the net is back at its start.
    done = published && stepDone;
    return true;
}

void CKSimulation::FastRunStarted()
{
    m_lastFastStatus = std::chrono::steady_clock::now();
}

void CKSimulation::FastRunLeft()
{
    Publish(PublishMarking);
    Notify(SIM_NOTIFY_REDRAW);
    Notify(SIM_NOTIFY_STATUS);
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
    // The window's statistics follow the fast run at the pace of the status line.
    PublishMeasures();
    m_channel->Post([notifier, this]() {
        m_fastStatusPending = false;
        notifier->Notify(SIM_NOTIFY_STATUS, this);
    });
}

bool CKSimulation::AnimationWanted() const
{
    if (m_settings.period < AnimationMinPeriod || (m_step.FiringInputArcs().empty() && m_step.FiringOutputArcs().empty()))
        return false;
    // The animation is driven by the interface thread's timer: a step made on that thread
    // itself (the command-line tool, tests) would wait for it forever.
    return m_mainWindow && m_run.m_animationDoneEvent && m_run.m_stopEvent && !CKNotifyChannel::OnInterfaceThread();
}

void CKSimulation::OnNotify(int code)
{
    switch (code) {
    case SIM_NOTIFY_REDRAW:
        Redraw();
        break;
    case SIM_NOTIFY_ANIMATE:
        // The worker waits in this notification, so its firing arcs hold still while they are
        // handed over.
        if (m_animationState == CKTokenAnimation::StateNone) {
            m_firingInputArcs = m_step.FiringInputArcs();
            m_firingOutputArcs = m_step.FiringOutputArcs();
        }
        m_animation.Tick();
        break;
    case SIM_NOTIFY_LOG:
        RecordStep();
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

const std::vector<CKConnector*>& CKSimulation::MovingTokenArcs() const
{
    static const std::vector<CKConnector*> none;
    switch (m_animationState) {
    case CKTokenAnimation::StateInputs:
        return m_firingInputArcs;
    case CKTokenAnimation::StateOutputs:
        return m_firingOutputArcs;
    default:
        return none;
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
    m_document->UpdateViews(CKSimulationHost::HintRedrawObject, &hint);
}

QString CKSimulation::StatusText() const
{
    return QStringLiteral("%1 S:%2 T:%3 ms")
        .arg(m_running ? QStringLiteral("ONLINE") : QStringLiteral("OFFLINE"))
        .arg(int64_t(m_stepCount))
        .arg(int64_t(m_time));
}

// ---- Commands --------------------------------------------------------------------------------

int CKSimulation::IntOr(const CKPropertyValue& value, int current)
{
    return value.m_type == CKPropertyValue::None ? current : value.AsInt();
}

void CKSimulation::RecordStep()
{
    QStringList fired;
    for (const CKTransition* transition : m_transitions)
        if (transition->m_enabled)
            fired.append(transition->m_name);
    m_history.Record(m_stepCount, m_time, std::move(fired));
}

void CKSimulation::SaveBeforeStep()
{
    if (!m_built)
        return;
    CKStepHistory::Saved saved;
    m_step.Net().ReadMarking(saved.marking);
    saved.step = m_stepCount;
    saved.time = m_time;
    m_history.PushBackStep(std::move(saved));
}

bool CKSimulation::CanStepBack() const
{
    return m_running && m_mode == ModeIdle && m_history.CanStepBack();
}

bool CKSimulation::StepBack()
{
    if (!CanStepBack())
        return false;
    CKStepHistory::Saved saved = m_history.PopBackStep();
    {
        // As a reset does: the objects get the old state now, the stepping thread before its
        // next step.
        std::lock_guard lock(m_publishMutex);
        m_time = saved.time;
        m_stepCount = saved.step;
        m_step.Net().WriteMarking(saved.marking);
        m_resetMarking = std::move(saved.marking);
        m_resetPending = true;
    }
    Redraw();
    Notify(SIM_NOTIFY_STATUS);
    return true;
}

bool CKSimulation::FireTransition(CKTransition* transition)
{
    if (!m_running || m_mode != ModeIdle || !transition || transition->m_remaining > 0 ||
        !CKFireCheck::ArcsAllow(*transition))
        return false;
    const auto found = std::find(m_transitions.begin(), m_transitions.end(), transition);
    if (found == m_transitions.end())
        return false;
    m_step.KeepOnlyInNextStep(int(found - m_transitions.begin()));
    OnCommand(ID_SIM_STEP);
    return true;
}

bool CKSimulation::OnCommand(int id, const CKPropertyValue& value)
{
    auto setMode = [this](int mode) {
        if (m_running && m_mode != mode)
            m_run.Command(mode);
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
        if (m_running && (m_mode == ModeRun || m_mode == ModeRunFast))
            m_run.Command(ModeIdle);
        break;
    case ID_SIM_STEP:
        if (m_running && m_mode == ModeIdle)
            SaveBeforeStep();
        setMode(ModeStep);
        break;
    case ID_SIM_RUN:
        m_history.ForgetBackSteps();
        setMode(ModeRun);
        break;
    case ID_SIM_RUNFAST:
        m_history.ForgetBackSteps();
        setMode(ModeRunFast);
        break;
    case ID_SIM_STEPLIMIT:
        m_settings.stepLimit = IntOr(value, m_settings.stepLimit);
        break;
    case ID_SIM_TIMELIMIT:
        m_settings.timeLimit = IntOr(value, m_settings.timeLimit);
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
    stepLimit.SetIntUnchecked(m_settings.stepLimit);
    values.push_back(stepLimit);
    CKPropertyValue timeLimit(ID_SIM_TIMELIMIT);
    timeLimit.SetIntUnchecked(m_settings.timeLimit);
    values.push_back(timeLimit);
    Notify(SIM_NOTIFY_STATUS);
}

void CKSimulation::Serialize(CArchive& ar)
{
    // The block starts with a marker written as 1, whose value is ignored when reading.
    constexpr int32_t kBlockMarker = 1;
    if (ar.IsStoring()) {
        ar << kBlockMarker << int32_t(m_settings.period) << Stored(m_time) << int32_t(m_settings.sampleTime) << int32_t(m_settings.timeLimit)
           << int32_t(m_settings.stepLimit) << Stored(m_stepCount);
        return;
    }
    int32_t marker = 0;
    int32_t values[6] = {};
    ar >> marker;
    for (int32_t& value : values)
        ar >> value;
    m_settings.period = values[0];
    m_time = values[1];
    m_settings.sampleTime = values[2];
    m_settings.timeLimit = values[3];
    m_settings.stepLimit = values[4];
    m_stepCount = values[5];
}
