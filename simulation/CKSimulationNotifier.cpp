// The process-wide notifier and the default relay to the engine.
#include "simulation/CKSimulationNotifier.h"

#include "simulation/CKSimulation.h"

#include <atomic>

namespace {
std::atomic<CKSimulationNotifier*> s_notifier{nullptr};
}

void CKSimulationNotifier::Notify(int code, CKSimulation* simulation)
{
    if (simulation)
        simulation->OnNotify(code);
}

CKSimulationNotifier* CKSimulationNotifier::Instance()
{
    return s_notifier.load();
}

void CKSimulationNotifier::Install(CKSimulationNotifier* notifier)
{
    s_notifier.store(notifier);
}
