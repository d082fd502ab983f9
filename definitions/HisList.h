// CHisList: the project history of the definitions database. For each action
// code 1-19 it keeps the latest record of who did it, when it started and
// ended, a comment and an origin id the caller supplies. It always holds 20
// elements: element 0 is a summary whose origin-id field counts the used
// action slots, element i the latest record of action i.
#pragma once

#include "platform/mfc/Collections.h"
#include "platform/win32/Types.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CArchive;
class CDbFile;

inline constexpr int kHisTextSize = 260;

// One history record as the database file stores it (564 bytes).
struct sHisEntry {
    int32_t nVersion;  // 1 written here; 0 for an empty slot or a converted old record
    int32_t nAction;   // 1-19, 0 for an empty slot
    int32_t nOriginId; // opaque, the caller's; the summary's count in element 0
    SYSTEMTIME tStart; // UTC
    SYSTEMTIME tEnd;   // UTC
    char szUser[kHisTextSize];
    char szComment[kHisTextSize];
};
static_assert(sizeof(SYSTEMTIME) == 16);
static_assert(sizeof(sHisEntry) == 564);
static_assert(offsetof(sHisEntry, tStart) == 12 && offsetof(sHisEntry, tEnd) == 28);
static_assert(offsetof(sHisEntry, szUser) == 44 && offsetof(sHisEntry, szComment) == 304);

// The 104-byte history record of the old block type 8.
inline constexpr int kOldHisEntrySize = 104;
inline constexpr int kOldHisCommentSize = 76;

inline constexpr int kHisListSize = 20;
inline constexpr int kHisMaxAction = 19;

// The text of a fixed field up to its terminator or its end.
std::string HisText(const char (&field)[kHisTextSize]);

class CHisList : public CArray<sHisEntry, sHisEntry> {
public:
    CHisList();
    // The cleared list, then CopyFrom.
    explicit CHisList(const CHisList* other);
    CHisList(const CHisList&) = delete;
    CHisList& operator=(const CHisList&) = delete;

    // Clears, then takes every element of the other list whose action code is
    // 1-19 into its slot. A null pointer does nothing.
    void CopyFrom(const CHisList* other);
    // Zeroes slots 1-19 and the summary count.
    void Clear();
    // Records action code 1-19 (others are ignored) with version 1 and the
    // origin id. A time sets the end time (isEnd) or the start time; without
    // one both become the current UTC time.
    void SetAction(int action, int32_t originId, const SYSTEMTIME* time, BOOL isEnd);
    // Sets the user (and the comment when given), each cut to 259 characters.
    // A null user does nothing.
    void SetUserAndComment(int action, LPCSTR user, LPCSTR comment);
    void ClearAction(int action);

    // The summary count of used action slots.
    int32_t GetUsedCount() const { return GetAt(0).nOriginId; }

    // Reads the history block (type 35, else the old type 8) and returns the
    // type read, or 0 when the file has none. Short reads raise CFileException.
    int ReadFromFile(CDbFile& file);
    // Appends a type-35 block of all 20 elements at the current position.
    int WriteToFile(CDbFile& file);

    // The element count, then the 20 raw records. A stored count other than
    // 20 raises CArchiveException badIndex and leaves the list unchanged.
    void Serialize(CArchive& ar) override;

private:
    void Store(const sHisEntry& entry);
};
