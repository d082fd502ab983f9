// Where the core puts each item of a driver's settings buffer
// ("<prefix>_SETTINGS"), and the readers of those items and of the result
// buffers it names. Blocks and records are numbered from 1, as CIpcBuffer
// numbers them.
//
// Every reader expects the caller to hold the buffer's lock. The core decides
// how many blocks it writes and how large its records are, so each reader
// first zero-fills its destination, reads nothing from a block or record that
// the buffer does not hold, and copies at most the destination's size.
#pragma once

#include "corelink/IpcBuffer.h"
#include "corelink/NodeResult.h"
#include "definitions/records/DefRecords.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <cstddef>
#include <type_traits>

// Block numbers of the settings buffer.
enum eSettingsBlock : int {
    SETTINGS_BLOCK_COMMAND = 1,           // record 1: sSettingsCommand
    SETTINGS_BLOCK_DRIVER_SETTINGS = 2,   // record 1: the driver's sSysDef
    SETTINGS_BLOCK_MONITOR_NAME = 3,      // record 1: 16-byte name
    SETTINGS_BLOCK_OBS_DEFS = 4,          // sObsDef records
    SETTINGS_BLOCK_NODE_DEFS = 5,         // sNodeDef records
    SETTINGS_BLOCK_RESULT_NAME1 = 6,      // record 1: 16-byte name of result buffer 1
    SETTINGS_BLOCK_RESULT_NAME2 = 7,      // record 1: 16-byte name of result buffer 2
    SETTINGS_BLOCK_RESULT_IDS = 8,        // records 1 and 2: result ids 1 and 2 (u32)
    SETTINGS_BLOCK_DATUM_SETUP = 9,       // record 1: the datum set-up, up to 3080 bytes
    SETTINGS_BLOCK_DRIVER_OBS_DEFS = 13,  // sObsDef records of the driver itself
    SETTINGS_BLOCK_NODE_RESULT_NAME = 14, // record 1: 16-byte name of the core's node-result buffer
    SETTINGS_BLOCK_MBE_RESULT_NAME = 17,  // record 1: 16-byte name of the multibeam result buffer
    SETTINGS_BLOCK_VALUE18 = 18,          // record 1: a 32-bit value kept for derived drivers
    SETTINGS_BLOCK_SYS_DEFS = 19,         // sSysDef records
    SETTINGS_BLOCK_OBJ_DEFS = 20,         // sObjDef records
    SETTINGS_BLOCK_HEADER_LIST = 23,      // typed header entries
    SETTINGS_BLOCK_OUTPUT_ENABLED = 33,   // exactly 1 record of 1 byte: 0 off, else on
    SETTINGS_BLOCK_SHOW_WINDOW = 34,      // 1 record of 1 byte: 0 hide, else show
};

// The core's settings buffer holds at least this many blocks.
inline constexpr int kSettingsBlockCount = 34;

// Record sizes of the single-record blocks.
inline constexpr DWORD kSettingsCommandSize = 40;
inline constexpr DWORD kBufferNameSize = 16; // at most 15 characters and a zero
inline constexpr DWORD kResultIdSize = 4;
inline constexpr DWORD kDatumSetupSize = 3080;
inline constexpr DWORD kValue18Size = 4;
inline constexpr DWORD kFlagByteSize = 1;

// The monitor buffer a driver creates on "CMD_INIT": one plain block.
inline constexpr DWORD kMonitorBlockId = 26;
inline constexpr DWORD kMonitorBlockDataSize = 20;
inline constexpr DWORD kMonitorBlockRecordSize = 20;

// Record 1 of block 1: the command from the core.
struct sSettingsCommand {
    DWORD nCode;       // command code ("CMD_INIT" = 1 ...)
    BYTE reserved[36]; // zero

    sSettingsCommand() : nCode(0), reserved{} {}
};
static_assert(std::is_trivially_copyable_v<sSettingsCommand>);
static_assert(sizeof(sSettingsCommand) == kSettingsCommandSize);

// A name of block 3, 6, 7, 14 or 17, as the core writes it.
struct sBufferName {
    char szName[kBufferNameSize];

    sBufferName() : szName{} {}
};
static_assert(sizeof(sBufferName) == kBufferNameSize);

// Whether block b exists and holds record r within its capacity.
bool SettingsRecordExists(CIpcBuffer& buffer, int b, int r);

// Record r of block b into the destination: zero-filled first, then at most
// size bytes of the record. FALSE, with the destination all zero, when the
// buffer has no such block or record.
BOOL ReadSettingsRecord(CIpcBuffer& buffer, int b, int r, void* destination, size_t size);
template <class T> BOOL ReadSettingsRecord(CIpcBuffer& buffer, int b, int r, T& destination)
{
    static_assert(!std::is_pointer_v<T> && std::is_trivially_copyable_v<T>, "pass the record itself");
    return ReadSettingsRecord(buffer, b, r, &destination, sizeof(T));
}

// Block 2: the driver's settings record (IPv4 address at 8 to 11, port at 24,
// output interval at 40 ...). Its texts are terminated inside their fields.
BOOL ReadDriverSettings(CIpcBuffer& buffer, sSysDef& settings);

// A 16-byte name (blocks 3, 6, 7, 14, 17): at most 15 characters, also when
// the core's record carries no terminator. Empty and FALSE when not there.
BOOL ReadBufferName(CIpcBuffer& buffer, int b, CString& name);

// Block 8: result id 1 (record 1) and result id 2 (record 2); an id that is
// not there reads 0. TRUE when both were read.
BOOL ReadResultIds(CIpcBuffer& buffer, DWORD& id1, DWORD& id2);

// Block 33: only when it holds exactly one record is the flag set from it
// (0 off, other values on); otherwise the flag keeps its value and the result
// is FALSE.
BOOL ReadOutputEnabled(CIpcBuffer& buffer, BYTE& enabled);

// Block 34: the show-window byte when the block holds at least one record;
// otherwise the byte keeps its value and the result is FALSE.
BOOL ReadShowWindow(CIpcBuffer& buffer, BYTE& show);

// Block 18: the 32-bit value for derived drivers; unchanged when not there.
BOOL ReadValue18(CIpcBuffer& buffer, LONG& value);

// The current result in a result buffer: over the block pairs (1, 2),
// (3, 4), ... in order, a pair whose header id equals id1 is searched for the
// first record whose id equals id2; the first such record is the result. Ids
// compare as unsigned 32-bit values. TRUE with both copied when found;
// otherwise FALSE with the header all zero and the record at its defaults
// (a matching header without a matching record is not reported as found).
// A trailing odd block without its partner is not searched.
BOOL FindNodeResult(CIpcBuffer& results, DWORD id1, DWORD id2, sNodeResultHeader& header,
                    sNodeResult& record);
