// The Windows interfaces the system uses, as our own layer over POSIX.
#pragma once

#include "platform/win32/Types.h"
