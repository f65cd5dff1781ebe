// Stands for the application's main window as the receiver of the simulation's notifications.
//
// The GUI installs one implementation when its main frame exists; headless runs (the command-line
// tool, most tests) install none, and then no notification is sent and no status text is shown.
// (The engine reads its limits from the ribbon through CKRibbonValues.) Every call below is made
// on the interface thread: the engine itself carries a worker's notification over to that
// thread, so an implementation never has to.
#pragma once

#include <QString>

class CKSimulation;

class CKSimulationNotifier {
public:
    virtual ~CKSimulationNotifier() = default;

    // The main frame's relay of a notification to the document's simulation. The default hands it
    // straight to the engine's OnNotify; an override may do more but should call the base.
    virtual void Notify(int code, CKSimulation* simulation);
    // Shows the text in the status-bar pane "Simulation Status".
    virtual void SetSimulationStatus(const QString& text) = 0;

    // The notifier of the process (the main window), or null when there is none.
    static CKSimulationNotifier* Instance();
    static void Install(CKSimulationNotifier* notifier);
};
