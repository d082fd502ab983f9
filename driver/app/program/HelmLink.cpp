// The autopilot driver program: its one application object, run by the
// framework's main().
#include "driver/app/HelmLinkApp.h"

namespace
{

// Before the program's static objects and its start-up: from the first
// named object on, a stop signal must end the driver through its exit.
__attribute__((constructor(101))) void CatchStopSignalsFirst()
{
    CatchStopSignals();
}

} // namespace

CHelmLinkApp theApp;
