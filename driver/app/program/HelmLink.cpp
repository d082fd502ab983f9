// The autopilot driver program: its one application object, run by the
// framework's main().
#include "driver/app/HelmLinkApp.h"

CHelmLinkApp theApp;
