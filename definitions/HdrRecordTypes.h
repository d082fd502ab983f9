// The catalogue of header record types 0-272: short codes and display names,
// data sizes, the identifiers that key a record, the geodetic set-up types, a
// display label per record, and grouping of a header list's entries by type.
#pragma once

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <cstdint>
#include <map>
#include <vector>

class CHdrList;

inline constexpr int kHdrRecordTypeMax = 272;

// The code ("iH0021") when the flag is set, else the display name ("Survey
// Unit"); "Unsupported (%d)" for an id outside 0-272.
CString GetRecordTypeName(int type, BOOL code);
// Bytes in the data block of a record of the type; 0 for a type not listed.
unsigned int GetRecordDataSize(int type);
// Up to three int32 identifiers from the data block; a key the type does not
// name is -1, and a null pointer is skipped. The first form trusts the block
// to hold the type's catalogue size; the second reads no further than size
// bytes (a key beyond them is -1).
void GetRecordKeyIds(int type, const void* data, int* key1, int* key2, int* key3);
void GetRecordKeyIds(int type, const void* data, int size, int* key1, int* key2, int* key3);
BOOL IsGeodeticSetupRecordType(int type);
// The text shown for one record. Texts in the data end at their terminator
// or at the end of the block: the first form takes the type's catalogue size
// for the block, the second the entry's own size.
CString GetRecordLabel(int type, const void* data);
CString GetRecordLabel(int type, const void* data, int size);

// Record type -> the data addresses of its entries, in header-list order.
using HdrEntriesByType = std::map<int, std::vector<void*>>;
HdrEntriesByType GroupHeaderEntriesByType(const CHdrList& list);
HdrEntriesByType GroupGeodeticEntriesByType(const CHdrList& list);
