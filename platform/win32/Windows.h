// The Windows interfaces the system uses, as our own layer over POSIX.
#pragma once

#include "platform/win32/Types.h"
#include "platform/win32/Error.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Time.h"
#include "platform/win32/Locale.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Registry.h"
#include "platform/win32/DynamicLibrary.h"
#include "platform/win32/WinSock.h"
