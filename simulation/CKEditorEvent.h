// Listener for editor events: the document keeps a list of them and the simulation tells each
// one when it starts (code 0) or stops (code 1), so that editing tools can end what they do.
#pragma once

class CKEditorEvent {
public:
    enum Code { SimulationStarted = 0, SimulationStopped = 1 };

    virtual ~CKEditorEvent() = default;
    virtual void OnEditorEvent(int code) = 0;
};
