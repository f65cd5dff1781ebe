// The token animation's states and the timer they share.
#include "simulation/CKTokenAnimation.h"

#include "model/CKConnector.h"
#include "model/CKDrawObject.h"
#include "simulation/CKSimulationHost.h"

#include <QTimer>

#include <algorithm>

namespace {

// Animations in progress, and the one timer that drives them all. Only the interface thread
// touches them.
std::vector<CKTokenAnimation*> s_animations;
QTimer* s_timer = nullptr;

// An empty area is replaced by the first rectangle rather than united with it, so it adds nothing
// of its own to the redraw area.
void AddArea(Rect& area, const Rect& rect)
{
    area = area.IsEmpty() ? rect : area.Union(rect);
}

} // namespace

CKTokenAnimation::CKTokenAnimation(CKSimulationHost* host, Fields fields, const RelaxedAtomic<int>& period,
                                   std::function<void()> finished)
    : m_host(host), m_state(fields.state), m_animationSteps(fields.steps), m_animationCounter(fields.counter),
      m_inputArcs(fields.inputArcs), m_outputArcs(fields.outputArcs), m_period(period), m_finished(std::move(finished))
{
}

CKTokenAnimation::~CKTokenAnimation()
{
    // The registry holds plain pointers, so an animation must leave it before its memory goes.
    RemoveFromRegistry();
}

int CKTokenAnimation::AnimatedCount()
{
    return static_cast<int>(s_animations.size());
}

bool CKTokenAnimation::TimerActive()
{
    return s_timer != nullptr;
}

void CKTokenAnimation::AddToRegistry()
{
    // A second entry for the same animation would give it two ticks per timeout and double its
    // speed.
    if (std::find(s_animations.begin(), s_animations.end(), this) != s_animations.end())
        return;
    s_animations.push_back(this);
    if (!s_timer) {
        s_timer = new QTimer();
        QObject::connect(s_timer, &QTimer::timeout, &CKTokenAnimation::TimerProc);
        s_timer->start(TimerPeriod);
    }
}

void CKTokenAnimation::RemoveFromRegistry()
{
    auto it = std::find(s_animations.begin(), s_animations.end(), this);
    if (it == s_animations.end())
        return;
    s_animations.erase(it);
    if (s_animations.empty() && s_timer) {
        s_timer->stop();
        delete s_timer;
        s_timer = nullptr;
    }
}

void CKTokenAnimation::Cancel()
{
    RemoveFromRegistry();
    // The arc lists stay filled and m_finished is not called; only the final state of Tick does
    // both.
    m_state = StateNone;
}

void CKTokenAnimation::TimerProc()
{
    // Every animation in progress when the tick arrives gets exactly one tick, even if an earlier
    // one in the list leaves the registry meanwhile.
    const std::vector<CKTokenAnimation*> animated = s_animations;
    for (CKTokenAnimation* animation : animated)
        animation->Tick();
}

void CKTokenAnimation::StartArcs(const std::vector<CKConnector*>& arcs, Rect& area)
{
    for (CKConnector* arc : arcs) {
        arc->StartTokenAnimation();
        AddArea(area, arc->GetTokenRect());
    }
}

void CKTokenAnimation::AdvanceArcs(const std::vector<CKConnector*>& arcs, Rect& area)
{
    for (CKConnector* arc : arcs) {
        // Both the old and the new token rectangle go into the area, so that views erase the token
        // where it was and draw it where it is now.
        AddArea(area, arc->GetTokenRect());
        arc->AdvanceTokenAnimation(m_animationSteps);
        AddArea(area, arc->GetTokenRect());
    }
}

void CKTokenAnimation::UpdateArea(const Rect& area)
{
    CKUpdateObject hint(area);
    m_host->UpdateViews(CKSimulationHost::HintRedrawObject, &hint);
}

// With a period of 1000 that stays unchanged, the starting call is followed by 24 timer ticks,
// nominally 1200 ms: 11 for the inputs, 1 to switch, 11 for the outputs and 1 to finish.
void CKTokenAnimation::Tick()
{
    Rect area;
    switch (m_state) {
    case StateNone:
        AddToRegistry();
        m_animationCounter = 0;
        // The period is read anew for each half, so a change during the inputs takes effect at the
        // outputs. 1000 gives 10 advances; anything below 100 gives 0, and the half ends at its
        // first timer tick.
        m_animationSteps = m_period / PeriodPerStep;
        StartArcs(m_inputArcs, area);
        m_state = StateInputs;
        break;
    case StateInputs:
        // The counter rises before the test: with 10 steps, ticks 1 to 10 advance the tokens and
        // the 11th only collects their last rectangles for a redraw.
        if (++m_animationCounter > m_animationSteps) {
            for (CKConnector* arc : m_inputArcs)
                AddArea(area, arc->GetTokenRect());
            m_state = StateSwitch;
        } else {
            AdvanceArcs(m_inputArcs, area);
        }
        break;
    case StateSwitch:
        m_animationCounter = 0;
        m_animationSteps = m_period / PeriodPerStep;
        StartArcs(m_outputArcs, area);
        m_state = StateOutputs;
        break;
    case StateOutputs:
        if (++m_animationCounter > m_animationSteps) {
            m_state = StateFinish;
            // No partial redraw is needed, since the next tick redraws everything.
            return;
        }
        AdvanceArcs(m_outputArcs, area);
        break;
    default:
        // Reached in StateFinish. The registry, the lists and the state are reset before
        // m_finished runs, so the callback finds the animation idle, and one started from it is
        // not undone here.
        RemoveFromRegistry();
        m_inputArcs.clear();
        m_outputArcs.clear();
        m_state = StateNone;
        m_host->UpdateViews(CKSimulationHost::HintRedrawAll, nullptr);
        if (m_finished)
            m_finished();
        return;
    }
    UpdateArea(area);
}
