// Fuzz entry: the header list read from a database file (both layouts), and
// what is read of its entries afterwards.
#include "definitions/HdrList.h"
#include "definitions/fuzz/hdr_entries.h"
#include "definitions/fuzz/mem_db_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        MemDbFile file(data, size);
        CHdrList list;
        list.ReadFromFile(file, 0, 0);
        InspectHdrEntries(list);
        GroupGeodeticEntriesByType(list);
        CHdrList copy(list);
        MemDbFile out(nullptr, 0);
        copy.WriteToFile(out, 0);
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
