// Fuzz entry: a header list read from a database file with the upgrade of
// old record types (mode 2), then the binary objects asked for: the shape of
// every object and the WKT text.
#include "definitions/HdrList.h"
#include "definitions/fuzz/mem_db_file.h"
#include "platform/imports/UnitLibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        MemDbFile file(data, size);
        CHdrList list;
        list.ReadFromFile(file, 0, 2);
        std::vector<int32_t> objects;
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            const auto* e = static_cast<const sHdrEntry*>(list.GetNext(pos));
            int32_t id = 0;
            if ((e->nRecId == 166 || e->nRecId == 267) && e->nSize >= 44) {
                std::memcpy(&id, e->pData + 40, sizeof id);
                objects.push_back(id);
            }
        }
        std::vector<sOutlinePoint> points;
        for (int32_t id : objects)
            list.GetObjectShape(id, points);
        std::string text;
        int32_t blobId = 0;
        list.GetWkt(text, blobId);
        list.GetLineName();
        list.UpgradeOldRecords(2, true);
    } catch (CException* e) {
        e->Delete();
    }
    // The upgrade hands the file's survey unit to the process-wide library.
    SetUnit(UNIT_METERS);
    SetAngUnit(ANGUNIT_DEGREES);
    return 0;
}
