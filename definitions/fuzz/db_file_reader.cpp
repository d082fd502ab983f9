// Fuzz entry: the block file's walks, copies, clearing and dump, and the
// history list, over any bytes.
#include "definitions/HisList.h"
#include "definitions/fuzz/mem_db_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        MemDbFile file(data, size);
        for (int32_t type : {1, 7, 8, 33, 35, 43})
            if (file.FindBlock(type)) {
                sDbBlockHeader header;
                file.ReadExact(header);
            }
        file.SeekPastBlock(33);
        sDbBlockHeader header;
        for (BOOL ok = file.ReadFirstBlockHeader(header); ok;)
            ok = file.ReadNextBlockHeader(header);
        file.SeekToEndOfBlocks();
        file.GetBlockCount();
        CByteArray after;
        file.CollectBlocksAfterEvents(after);
        MemDbFile target(nullptr, 0);
        file.CopyBlockTo(&target, 35);
        CHisList history;
        history.ReadFromFile(file);
        CStringArray lines;
        file.DumpToStrings(lines);
        file.ClearBlocksOfType(33);
        file.ClearNonEventBlocks();
        file.RecountBlocks();
    } catch (CException* e) {
        e->Delete(); // short reads of the history block raise file exceptions
    }
    return 0;
}
