// The simulation tool bar of the plain program window: the run buttons (on/off, reset, pause,
// step, run, run fast), the speed slider and the step and time limits. It stands in for the
// ribbon's simulation controls, so it is also the ribbon-value exchange for their ids: the
// document and its simulation read the slider and the limits through it, and the document's
// settings are shown on it when a net is created or loaded.
#pragma once

#include "model/CKRibbonValues.h"

#include <QToolBar>

#include <functional>
#include <vector>

class QAction;
class QSlider;
class QSpinBox;
struct CommandState;

class CSimulationBar : public QToolBar, public CKRibbonValues {
    Q_OBJECT
public:
    // Every command of the bar is handed to the function, by id.
    CSimulationBar(std::function<void(int)> sendCommand, QWidget* parent = nullptr);

    // The run commands, in tool bar order (for the menu).
    const std::vector<QAction*>& GetActions() const { return m_actions; }
    QAction* GetAction(int id) const;
    QSlider* GetSpeedSlider() const { return m_speed; }
    QSpinBox* GetStepLimit() const { return m_stepLimit; }
    QSpinBox* GetTimeLimit() const { return m_timeLimit; }

    // Brings every control in line with the update rule of its command.
    void UpdateStates(const std::function<CommandState(int)>& stateOf);

    // CKRibbonValues.
    bool GetRibbonValue(CKPropertyValue& value) override;
    void SetRibbonValues(const PropertyList& values) override;
    // The plain window has no contextual categories: nothing is ever shown.
    bool HideContextCategories() override { return false; }
    void ShowContextCategory(int) override {}
    void ActivateContextCategory(int) override {}
    bool IsContextCategoryVisible(int) const override { return false; }

private:
    QAction* AddRunCommand(const QString& text, const QString& tip, int id, bool checkable);
    QSpinBox* AddLimit(const QString& label, const QString& tip, int id);

    std::function<void(int)> m_sendCommand;
    std::vector<QAction*> m_actions;
    QSlider* m_speed;
    QSpinBox* m_stepLimit;
    QSpinBox* m_timeLimit;
};
