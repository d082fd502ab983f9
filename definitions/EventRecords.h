// Event records: the records a recording writes for a definition record
// while data are logged. Which event type a definition record's events
// have, their sizes, where their time stamp lies, the short code texts that
// name their forms, and the header entry that defines an observation.
#pragma once

#include "foundation/HVLTime.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <cstdint>

struct sHdrEntry;
struct sObsDef;
class CHdrList;
class CSysDefList;
class CNodeDefList;

// The event record type of a definition record type; d0 is the record's
// first int32, which for some types says the events' form. 0 for none.
int GetEventRecordType(int definitionType, int d0);
// The same for a header entry (d0 read where the type needs it).
int GetEventRecordTypeOfEntry(const sHdrEntry& entry);

// The fixed part of an event record, and whether a count in the record adds
// to it. 0 and false for a type without event records.
void GetEventRecordSize(int type, unsigned& size, BOOL& variable);
unsigned GetEventRecordFixedSize(int type);
// The whole size of the given record (the fixed size without one).
unsigned GetEventRecordActualSize(int type, const void* record);

// The record's time stamp; the invalid time for a type without one.
CHVLTime GetEventRecordTime(int type, const void* record);
// Writes the time stamp (and its SYSTEMTIME copy where the type has one).
void SetEventRecordTime(int type, void* record, const CHVLTime& time);
// Zeroes the type's 16-byte field; false (nothing written) for other types.
BOOL ClearEventRecordField(int type, void* record);

// The code that names the form of a definition's events: mode 1 gives
// "value (code)", mode -1 "code (value)", other modes the code alone; types
// without codes give the value.
CString GetEventCodeText(int type, int value, int mode);

// The header entry that defines the observation, or null. The fourth
// argument is not read.
const sHdrEntry* FindObservationHeaderEntry(const sObsDef& observation, const CHdrList& headers,
                                            const CSysDefList& systems, const void* unused,
                                            const CNodeDefList& nodes);
