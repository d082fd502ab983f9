// The MFC classes the system uses, as our own layer.
#pragma once

#include "platform/win32/Windows.h"
