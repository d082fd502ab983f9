// The MFC classes the system uses, as our own layer.
#pragma once

#include "platform/win32/Windows.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/Time.h"
#include "platform/mfc/File.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Collections.h"
#include "platform/mfc/ByteArray.h"
#include "platform/mfc/Lists.h"
#include "platform/mfc/Maps.h"
#include "platform/mfc/Sync.h"
#include "platform/mfc/MessageBox.h"
#include "platform/mfc/WinThread.h"
#include "platform/mfc/App.h"
#include "platform/mfc/DC.h"
