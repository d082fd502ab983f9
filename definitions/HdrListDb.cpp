// The header list in the project database file: the current layout (block
// type 33, entries {int32 size, uint8 flags, int32 type, data, int32 first
// event}) and the old one (block type 1, entries {int32 type, data of the
// catalogue size, int32 first event, int32 last event}).
#include "definitions/DbFile.h"
#include "definitions/HdrList.h"
#include "definitions/HdrRecordTypes.h"
#include "infrastructure/HLog.h"

#include <algorithm>
#include <memory>

namespace {

void Report(int report, LPCSTR format, CDbFile& file)
{
    if (report)
        HLog::LogTo(HLog::OutMessageBox, HLog::Warning, format, static_cast<LPCSTR>(file.GetFileName()));
}

constexpr const char* kNoHeaderRecords = "No header records found in file %s";
constexpr const char* kUnsupportedRecord = "Unsupported header record in file %s";

} // namespace

int CHdrList::WriteToFile(CDbFile& file, int resetEvents)
{
    const ULONGLONG start = file.BeginBlock();
    for (POSITION pos = GetHeadPosition(); pos;) {
        auto* entry = static_cast<sHdrEntry*>(GetNext(pos));
        entry->nLinkPos = static_cast<uint32_t>(file.GetPosition());
        const int32_t size = std::max<int32_t>(entry->nSize, 0);
        file.Write(&size, sizeof size);
        file.Write(&entry->nFlags, sizeof entry->nFlags);
        file.Write(&entry->nRecId, sizeof entry->nRecId);
        if (size > 0)
            file.Write(entry->pData, static_cast<UINT>(size));
        entry->nLinkPos = static_cast<uint32_t>(file.GetPosition());
        if (resetEvents == 1)
            entry->nFirstEvent = -1;
        file.Write(&entry->nFirstEvent, sizeof entry->nFirstEvent);
    }
    file.EndBlock(start, file.GetPosition() - start, DB_BLOCK_HEADER);
    return 1;
}

int CHdrList::ReadFromFile(CDbFile& file, int report, int upgradeMode)
{
    const BOOL hasEvents = file.FindBlock(DB_BLOCK_OBS_EVENTS);
    if (!file.FindBlock(DB_BLOCK_HEADER) && !file.FindBlock(DB_BLOCK_HEADER_OLD)) {
        Report(report, kNoHeaderRecords, file);
        return 0;
    }
    sDbBlockHeader header;
    if (!file.ReadExact(header)) {
        Report(report, kNoHeaderRecords, file);
        return 0;
    }
    const bool current = header.nType == DB_BLOCK_HEADER;
    const ULONGLONG p0 = file.GetPosition();
    // The stored size is bounded by what the file holds, so that no size read
    // from the file makes us allocate or read beyond it.
    const ULONGLONG length = file.GetLength();
    const ULONGLONG end = p0 + std::min<ULONGLONG>(static_cast<uint32_t>(header.nSize), length > p0 ? length - p0 : 0);
    const ULONGLONG blockSize = static_cast<uint32_t>(header.nSize);

    while ((file.GetPosition() - p0) + 4 <= blockSize) {
        auto entry = std::make_unique<sHdrEntry>();
        const ULONGLONG left = end > file.GetPosition() ? end - file.GetPosition() : 0;
        int32_t size = 0;
        ULONGLONG trailer = 0; // bytes of event links after the data
        if (current) {
            int32_t type = 0;
            if (left < 9 || !file.ReadExact(size) || !file.ReadExact(entry->nFlags) || !file.ReadExact(type)) {
                Report(report, kUnsupportedRecord, file);
                return 0;
            }
            const unsigned int known = GetRecordDataSize(type);
            if (known != 0 && static_cast<unsigned int>(size) != known) {
                Report(report, kUnsupportedRecord, file);
                return 0;
            }
            entry->nRecId = type;
            trailer = 4;
            // An entry cut short by the end of the block or file, or with a
            // negative size, cannot be taken.
            if (size < 0 || static_cast<ULONGLONG>(size) + trailer > left - 9) {
                Report(report, kUnsupportedRecord, file);
                return 0;
            }
        } else {
            int32_t type = 0;
            if (left < 4 || !file.ReadExact(type)) {
                Report(report, kUnsupportedRecord, file);
                return 0;
            }
            size = static_cast<int32_t>(GetRecordDataSize(type));
            trailer = 8;
            if (size == 0 || static_cast<ULONGLONG>(size) + trailer > left - 4) {
                Report(report, kUnsupportedRecord, file);
                return 0;
            }
            entry->nRecId = type;
        }
        entry->nSize = size;
        entry->pData = new BYTE[static_cast<size_t>(size)];
        if (!file.ReadBytes(entry->pData, static_cast<UINT>(size))) {
            delete[] entry->pData;
            Report(report, kUnsupportedRecord, file);
            return 0;
        }
        entry->nLinkPos = static_cast<uint32_t>(file.GetPosition());
        bool linked = file.ReadExact(entry->nFirstEvent);
        if (!current)
            linked = linked && file.ReadExact(entry->nLastEvent);
        else
            entry->nLastEvent = -1;
        if (!linked) {
            delete[] entry->pData;
            Report(report, kUnsupportedRecord, file);
            return 0;
        }
        Append(entry.release());
    }

    if (!hasEvents)
        ClearEventReferences();
    if (upgradeMode != 0)
        UpgradeOldRecords(upgradeMode, hasEvents != FALSE);
    return 1;
}
