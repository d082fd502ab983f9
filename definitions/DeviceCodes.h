// Device codes of system definitions: the upgrade of the codes older
// databases used, the replacement of retired codes, and the default ASCII
// logger output system.
#pragma once

#include "definitions/records/DefRecords.h"
#include "platform/win32/Types.h"

class CSysDefList;

// The device code of the ASCII logger output system (type 15).
inline constexpr LONG kAsciiLoggerDeviceCode = 150133;

// Converts the device code of a record of version byte 0 to the current
// code (and system type where the code fixes it), widening any code below
// 10000. True when the record changed; false for a null record, a record of
// version 1 or more, or a code that stays as it is.
bool UpgradeDeviceCode(sSysDef* record);

// Replaces retired device codes by their successors; true when any changed.
bool ReplaceRetiredDeviceCodes(CSysDefList& list);

// Appends the ASCII logger system with the id after the largest one, unless
// the list holds a system of its device code already (newId then stays as
// it is).
void AddAsciiLoggerSystem(CSysDefList& list, int& newId);
