// CDbFile: the project database as one binary file of typed blocks.
//
// Layout (little-endian, no magic, no padding, no checksum): an int32 block
// count N, then N blocks back to back, each an 8-byte header {int32 type,
// int32 data size} followed by that many data bytes. Several blocks of one
// type may exist; every lookup takes the first in file order. Type 0 marks a
// cleared block, which keeps its size and place and is still counted.
// Writing a block never changes the count: the writer calls RecountBlocks
// after appending.
//
// Every operation works through the ordinary CFile operations and leaves the
// file position where its description says. Missing blocks and short reads
// are reported through the BOOL results; CFileException from the file itself
// passes to the caller.
#pragma once

#include "platform/mfc/ByteArray.h"
#include "platform/mfc/Collections.h"
#include "platform/mfc/File.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <cstdint>

// The 8-byte header in front of every block's data.
struct sDbBlockHeader {
    int32_t nType = 0;
    int32_t nSize = 0; // data bytes after the header; walked as unsigned
};
static_assert(sizeof(sDbBlockHeader) == 8);

// Block types of the database file.
enum eDbBlockType : int32_t {
    DB_BLOCK_UNUSED = 0,
    DB_BLOCK_HEADER_OLD = 1,
    DB_BLOCK_SYSTEM_OLD = 2,
    DB_BLOCK_OBJECT = 5,
    DB_BLOCK_OBS_EVENTS = 7,
    DB_BLOCK_HISTORY_OLD = 8,
    DB_BLOCK_OBS_EVENTS_2 = 15,
    DB_BLOCK_OBS_FILTER = 19,
    DB_BLOCK_ECHOSOUNDER = 23,
    DB_BLOCK_SYSTEM_OLD_2 = 27,
    DB_BLOCK_HEIGHT = 31,
    DB_BLOCK_POSITION_FILTER = 32,
    DB_BLOCK_HEADER = 33,
    DB_BLOCK_HISTORY = 35,
    DB_BLOCK_NODE = 38,
    DB_BLOCK_ANCHOR = 39,
    DB_BLOCK_OBSERVATION = 40,
    DB_BLOCK_SYSTEM = 43,
    DB_BLOCK_TIDE = 44,
};

// The highest block type with a name.
inline constexpr int32_t kDbBlockTypeMax = 44;
// A stored count above this is taken for a damaged file by FindBlock.
inline constexpr int32_t kDbMaxBlockCount = 10000;

// The name of a block type; "Unknown block type" outside 0-44.
CString GetBlockTypeName(int32_t type);

class CDbFile : public CFile {
public:
    CDbFile() = default;
    // Opens the file or raises CFileException.
    CDbFile(LPCSTR lpszFileName, UINT nOpenFlags) : CFile(lpszFileName, nOpenFlags) {}

    // Positions the file on the 8-byte header of the first block of the type.
    // On failure the position is 0, or 4 when the stored count exceeds 10000.
    BOOL FindBlock(int32_t type);
    // FindBlock, then steps over that block's header and data.
    BOOL SeekPastBlock(int32_t type);

    // Writes a zero placeholder header at the current position and returns
    // the position of the block's data.
    ULONGLONG BeginBlock();
    // Writes the final header {type, low 32 bits of dataSize} in front of
    // dataStart and leaves the position at dataStart + dataSize.
    void EndBlock(ULONGLONG dataStart, ULONGLONG dataSize, int32_t type);

    // A cursor over the block headers. ReadFirstBlockHeader leaves the
    // position at the first block's data; ReadNextBlockHeader expects the
    // position at the data of the block whose header it is given.
    BOOL ReadFirstBlockHeader(sDbBlockHeader& header);
    BOOL ReadNextBlockHeader(sDbBlockHeader& header);
    // Reads a header at the current position and steps over its data.
    BOOL SkipBlock();

    // Positions the file at the end of the last counted block; FALSE when the
    // count is negative or the file ends before that many headers.
    BOOL SeekToEndOfBlocks();
    // The stored block count.
    int32_t GetBlockCount();

    // Every block (header and data) after the first "Observation Events"
    // block, in file order; whether such a block was met. A block whose data
    // runs past the end of the file ends the collection.
    BOOL CollectBlocksAfterEvents(CByteArray& out);

    // Writes one record of a chain whose next offsets count from base, and
    // links the chain's previous last record to it. firstOffset -1 starts a
    // chain.
    BOOL WriteChainedRecord(const void* data, UINT length, int32_t& firstOffset, int32_t& lastOffset,
                            int32_t base);

    // Copies the first block of the type, header and data, to the target's
    // current position. FALSE (nothing written) without a target, without
    // such a block, or when its data runs past the end of this file.
    BOOL CopyBlockTo(CFile* target, int32_t type);

    // Turn blocks into type 0 in place, sizes kept: every block except the
    // event blocks 7 and 15, or every block of one type. The position is
    // restored.
    void ClearNonEventBlocks();
    void ClearBlocksOfType(int32_t type);
    // Rewrites the count with the number of whole headers from offset 4 to
    // the end of the file (0 when the stored count was 0 or negative).
    void RecountBlocks();

    // The block list and the history list of the file as text lines.
    void DumpToStrings(CStringArray& lines);

    // Reads exactly sizeof(T) bytes; FALSE on a short read.
    template <class T>
    BOOL ReadExact(T& value)
    {
        return Read(&value, sizeof(T)) == sizeof(T);
    }
    // Reads n bytes; FALSE on a short read.
    BOOL ReadBytes(void* destination, UINT n) { return n == 0 || Read(destination, n) == n; }

private:
    BOOL ReadHeader(sDbBlockHeader& header);
    void SkipData(const sDbBlockHeader& header);
    void ClearBlocks(bool (*clear)(int32_t type, int32_t wanted), int32_t wanted);
};
