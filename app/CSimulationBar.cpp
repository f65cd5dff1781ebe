/*
 * Turns clicks and edits on the run buttons, the speed slider and the two limit boxes into command
 * ids passed to one callback. An id carries no number: the receiver reads it back through
 * GetRibbonValue, which works because the control already holds its new value when the callback
 * runs. In the other direction, UpdateStates sets enabling and check marks from the command
 * states, and SetRibbonValues loads numbers with signals blocked.
 */
#include "app/CSimulationBar.h"

#include "platform/CommandState.h"
#include "simulation/CKSimulation.h"

#include <QAction>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <limits>

// The function is called without a test for emptiness, so it must be callable once a control is
// used.
CSimulationBar::CSimulationBar(std::function<void(int)> sendCommand, QWidget* parent)
    : QToolBar(tr("Simulation"), parent), m_sendCommand(std::move(sendCommand))
{
    setObjectName(QStringLiteral("simulation"));
    setMovable(false);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    AddRunCommand(tr("On/Off"), tr("Switch the simulation on or off"), CKSimulation::ID_SIM_ONOFF, true);
    AddRunCommand(tr("Reset"), tr("Reset the Simulation"), CKSimulation::ID_SIM_RESET, false);
    AddRunCommand(tr("Pause"), tr("Pause the run"), CKSimulation::ID_SIM_PAUSE, true);
    AddRunCommand(tr("Step"), tr("Fire one step"), CKSimulation::ID_SIM_STEP, true);
    AddRunCommand(tr("Run"), tr("Run with animated tokens"), CKSimulation::ID_SIM_RUN, true);
    AddRunCommand(tr("Run Fast"), tr("Run as fast as possible"), CKSimulation::ID_SIM_RUNFAST, true);
    addSeparator();

    // The slider's value is the pause between two steps of a run, in milliseconds; it is shown
    // reversed so that the run gets faster towards the right, as a speed control should.
    addWidget(new QLabel(tr("Speed "), this));
    m_speed = new QSlider(Qt::Horizontal, this);
    m_speed->setRange(10, 3000);
    m_speed->setInvertedAppearance(true);
    // The inverted appearance only mirrors the drawing. This reverses the keys and the wheel too,
    // so that Page Up lowers the pause and speeds the run up.
    m_speed->setInvertedControls(true);
    // Set before the signal is connected, so building the bar sends no command.
    m_speed->setValue(1000);
    m_speed->setFixedWidth(145);
    m_speed->setToolTip(tr("Pause between two steps of a run"));
    addWidget(m_speed);
    connect(m_speed, &QSlider::valueChanged, this, [this](int value) {
        m_speed->setToolTip(tr("Pause between two steps of a run: %1 ms").arg(value));
        m_sendCommand(CKSimulation::ID_SIM_SPEED);
    });
    addSeparator();
    m_stepLimit = AddLimit(tr("Steps "), tr("Step limit of a run"), CKSimulation::ID_SIM_STEPLIMIT);
    m_timeLimit = AddLimit(tr(" Time "), tr("Time limit of a run"), CKSimulation::ID_SIM_TIMELIMIT);
    m_timeLimit->setSuffix(tr(" ms"));
}

QAction* CSimulationBar::AddRunCommand(const QString& text, const QString& tip, int id, bool checkable)
{
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setCheckable(checkable);
    action->setToolTip(tip);
    action->setStatusTip(tip);
    // A click toggles the check mark; the window then sets it again from the update rule.
    connect(action, &QAction::triggered, this, [this, id] { m_sendCommand(id); });
    addAction(action);
    m_actions.push_back(action);
    return action;
}

QSpinBox* CSimulationBar::AddLimit(const QString& label, const QString& tip, int id)
{
    addWidget(new QLabel(label, this));
    auto* box = new QSpinBox(this);
    box->setRange(0, std::numeric_limits<int>::max());
    box->setValue(1000);
    // Without keyboard tracking, typing 250 reports one change when the entry is finished, not one
    // each for 2, 25 and 250.
    box->setKeyboardTracking(false);
    box->setAccelerated(true);
    box->setMinimumWidth(90);
    box->setToolTip(tip);
    addWidget(box);
    connect(box, &QSpinBox::valueChanged, this, [this, id] { m_sendCommand(id); });
    return box;
}

// Searches the run buttons only; the ids of the slider and the limits have no action here and give
// null.
QAction* CSimulationBar::GetAction(int id) const
{
    for (QAction* action : m_actions)
        if (action->data().toInt() == id)
            return action;
    return nullptr;
}

void CSimulationBar::UpdateStates(const std::function<CommandState(int)>& stateOf)
{
    for (QAction* action : m_actions) {
        const CommandState state = stateOf(action->data().toInt());
        action->setEnabled(state.enabled);
        // setChecked emits toggled but not triggered, so bringing the check mark in line sends no
        // command.
        action->setChecked(state.checked || state.radio);
    }
    m_speed->setEnabled(stateOf(CKSimulation::ID_SIM_SPEED).enabled);
    m_stepLimit->setEnabled(stateOf(CKSimulation::ID_SIM_STEPLIMIT).enabled);
    m_timeLimit->setEnabled(stateOf(CKSimulation::ID_SIM_TIMELIMIT).enabled);
}

// The caller names the control by the id in the value and gets the number in the same object. For
// a foreign id the value is left as it was and the result is false.
bool CSimulationBar::GetRibbonValue(CKPropertyValue& value)
{
    switch (value.m_id) {
    case CKSimulation::ID_SIM_SPEED:
        value.SetIntUnchecked(m_speed->value());
        return true;
    case CKSimulation::ID_SIM_STEPLIMIT:
        value.SetIntUnchecked(m_stepLimit->value());
        return true;
    case CKSimulation::ID_SIM_TIMELIMIT:
        value.SetIntUnchecked(m_timeLimit->value());
        return true;
    default:
        return false;
    }
}

void CSimulationBar::SetRibbonValues(const PropertyList& values)
{
    // Showing a value is not a change by the user: no command may follow from it.
    for (const CKPropertyValue& value : values) {
        switch (value.m_id) {
        case CKSimulation::ID_SIM_SPEED: {
            const QSignalBlocker block(m_speed);
            m_speed->setValue(value.AsInt());
            // Blocking valueChanged also silences the handler that writes the tool tip, so the tip
            // is written here.
            m_speed->setToolTip(tr("Pause between two steps of a run: %1 ms").arg(value.AsInt()));
            break;
        }
        case CKSimulation::ID_SIM_STEPLIMIT: {
            const QSignalBlocker block(m_stepLimit);
            m_stepLimit->setValue(value.AsInt());
            break;
        }
        case CKSimulation::ID_SIM_TIMELIMIT: {
            const QSignalBlocker block(m_timeLimit);
            m_timeLimit->setValue(value.AsInt());
            break;
        }
        default:
            break;
        }
    }
}
