/*
 * Reads typed records out of a block-structured IPC buffer that the caller must have locked; on an
 * unlocked one the readers return FALSE. Block and record numbers count from 1 here, while the
 * descriptor calls take a block index from 0. Most reads go through ReadSettingsRecord, which
 * clears the destination, checks the position and then copies. FindNodeResult instead searches
 * pairs of header and data blocks.
 */
#include "corelink/SettingsBufferMap.h"

#include <cstring>

namespace
{

uint32_t BlockCount(CIpcBuffer& buffer)
{
    return buffer.Buffer().GetBlockCount();
}

// Records the block holds, as its descriptor says, but never more than fit
// into its data.
uint32_t RecordCount(CIpcBuffer& buffer, int b)
{
    // The caller must have checked that the block exists, since b = 0 would wrap to a huge index.
    const uint32_t i = static_cast<uint32_t>(b - 1);
    const uint32_t count = buffer.Buffer().GetRecordCount(i);
    const uint32_t capacity = buffer.Buffer().GetCapacity(i);
    return count < capacity ? count : capacity;
}

bool BlockExists(CIpcBuffer& buffer, int b)
{
    return b >= 1 && static_cast<uint32_t>(b) <= BlockCount(buffer);
}

} // namespace

bool SettingsRecordExists(CIpcBuffer& buffer, int b, int r)
{
    if (!buffer.IsLocked() || !BlockExists(buffer, b) || r < 1)
        return false;
    // The limit is the capacity, not the record count: with room for 4 records and a count of 1,
    // record 3 still passes.
    return static_cast<uint32_t>(r) <= buffer.Buffer().GetCapacity(static_cast<uint32_t>(b - 1));
}

BOOL ReadSettingsRecord(CIpcBuffer& buffer, int b, int r, void* destination, size_t size)
{
    if (!destination)
        return FALSE;
    // Cleared before the checks, so a failed read leaves zeros and not the old contents.
    std::memset(destination, 0, size);
    if (!SettingsRecordExists(buffer, b, r))
        return FALSE;
    return buffer.ReadRecord(b, r, destination, size) ? TRUE : FALSE;
}

BOOL ReadDriverSettings(CIpcBuffer& buffer, sSysDef& settings)
{
    const BOOL read = ReadSettingsRecord(buffer, SETTINGS_BLOCK_DRIVER_SETTINGS, 1, settings);
    settings.TerminateTexts();
    return read;
}

BOOL ReadBufferName(CIpcBuffer& buffer, int b, CString& name)
{
    sBufferName record;
    const BOOL read = ReadSettingsRecord(buffer, b, 1, record);
    record.szName[kBufferNameSize - 1] = 0;
    name = record.szName;
    return read;
}

BOOL ReadResultIds(CIpcBuffer& buffer, DWORD& id1, DWORD& id2)
{
    // Both reads run before the results are combined, so id2 is filled or cleared even when the
    // first one fails.
    const BOOL first = ReadSettingsRecord(buffer, SETTINGS_BLOCK_RESULT_IDS, 1, id1);
    const BOOL second = ReadSettingsRecord(buffer, SETTINGS_BLOCK_RESULT_IDS, 2, id2);
    return first && second;
}

BOOL ReadOutputEnabled(CIpcBuffer& buffer, BYTE& enabled)
{
    // Exactly one record is required; a count of 0 or 2 gives FALSE and leaves the caller's value
    // alone.
    if (!buffer.IsLocked() || !BlockExists(buffer, SETTINGS_BLOCK_OUTPUT_ENABLED) ||
        buffer.Buffer().GetRecordCount(SETTINGS_BLOCK_OUTPUT_ENABLED - 1) != 1)
        return FALSE;
    // A local takes the read because ReadSettingsRecord clears its destination even when it fails.
    BYTE value = 0;
    if (!ReadSettingsRecord(buffer, SETTINGS_BLOCK_OUTPUT_ENABLED, 1, value))
        return FALSE;
    enabled = value;
    return TRUE;
}

BOOL ReadShowWindow(CIpcBuffer& buffer, BYTE& show)
{
    if (!buffer.IsLocked() || !BlockExists(buffer, SETTINGS_BLOCK_SHOW_WINDOW) ||
        RecordCount(buffer, SETTINGS_BLOCK_SHOW_WINDOW) < 1)
        return FALSE;
    BYTE value = 0;
    if (!ReadSettingsRecord(buffer, SETTINGS_BLOCK_SHOW_WINDOW, 1, value))
        return FALSE;
    show = value;
    return TRUE;
}

BOOL ReadValue18(CIpcBuffer& buffer, LONG& value)
{
    LONG read = 0;
    if (!ReadSettingsRecord(buffer, SETTINGS_BLOCK_VALUE18, 1, read))
        return FALSE;
    value = read;
    return TRUE;
}

BOOL FindNodeResult(CIpcBuffer& results, DWORD id1, DWORD id2, sNodeResultHeader& header, sNodeResult& record)
{
    header = sNodeResultHeader();
    record.Reset();
    if (!results.IsLocked())
        return FALSE;
    const uint32_t blocks = BlockCount(results);
    // Headers sit in odd blocks, each with its data in the next. With 5 blocks the pairs are 1-2
    // and 3-4, and block 5 is passed over for want of a partner.
    for (uint32_t b = 1; b + 1 <= blocks; b += 2) {
        sNodeResultHeader candidate;
        if (!ReadSettingsRecord(results, static_cast<int>(b), 1, candidate) || candidate.nId != id1)
            continue;
        const int data_block = static_cast<int>(b + 1);
        const uint32_t count = RecordCount(results, data_block);
        for (uint32_t r = 1; r <= count; ++r) {
            // A shorter record of the core leaves the defaults behind it.
            sNodeResult result;
            // Read directly, as ReadSettingsRecord would zero the defaults first.
            if (!SettingsRecordExists(results, data_block, static_cast<int>(r)) ||
                !results.ReadRecord(data_block, static_cast<int>(r), result) || result.nId != id2)
                continue;
            header = candidate;
            record = result;
            return TRUE;
        }
        // No such record in this pair: later pairs with the same header id
        // are searched as well.
    }
    return FALSE;
}
