// Identifiers of the token game: the commands of its ribbon elements and the codes of the
// notifications its worker sends to the main window. The document and the ribbon use the same
// names, so every simulation id is defined here once.
#pragma once

namespace SimulationIds {

// Command identifiers of the simulation's ribbon elements. The document handles the speed
// slider itself and hands ID_SIM_FIRST..ID_SIM_LAST to the engine.
enum Command : int {
    ID_SIM_SPEED = 800,
    ID_SIM_NONE = 801,
    ID_SIM_RESET = 802,
    ID_SIM_ONOFF = 803,
    ID_SIM_PAUSE = 804,
    ID_SIM_STEP = 805,
    ID_SIM_RUN = 806,
    ID_SIM_RUNFAST = 807,
    ID_SIM_STEPLIMIT = 808,
    ID_SIM_TIMELIMIT = 809,
    ID_SIM_FIRST = ID_SIM_NONE,
    ID_SIM_LAST = ID_SIM_TIMELIMIT,
};

// Codes of the notification the worker sends to the main window, handled by the engine's
// OnNotify on the interface thread.
enum NotifyCode : int {
    SIM_NOTIFY_REDRAW = 0,  // redraw the changed net members
    SIM_NOTIFY_ANIMATE = 1, // start the token animation
    SIM_NOTIFY_LOG = 2,     // show the log in the document's output tab
    SIM_NOTIFY_STATUS = 3,  // update the status-bar text
};

// Run modes of the worker. The pause, step, run and run-fast commands select them in this
// order, so a mode is its command's id less ID_SIM_PAUSE.
enum Mode : int {
    ModeIdle = 0,
    ModeStep = 1,
    ModeRun = 2,
    ModeRunFast = 3,
};

} // namespace SimulationIds
