// Fuzz entry: the header list read from a database file (both layouts), and
// what is read of its entries afterwards.
#include "definitions/HdrList.h"
#include "definitions/HdrRecordTypes.h"
#include "definitions/HdrSubList.h"
#include "definitions/fuzz/mem_db_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        MemDbFile file(data, size);
        CHdrList list;
        list.ReadFromFile(file, 0, 0);
        list.GetVersionText();
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            const auto* entry = static_cast<const sHdrEntry*>(list.GetNext(pos));
            GetRecordLabel(entry->nRecId, entry->pData, entry->nSize);
            int k1, k2, k3;
            GetRecordKeyIds(entry->nRecId, entry->pData, entry->nSize, &k1, &k2, &k3);
            CHdrSubList sub(entry->nRecId, list, static_cast<int32_t>(GetRecordDataSize(entry->nRecId)));
        }
        GroupGeodeticEntriesByType(list);
        CHdrList copy(list);
        MemDbFile out(nullptr, 0);
        copy.WriteToFile(out, 0);
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
