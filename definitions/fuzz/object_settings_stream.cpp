// Fuzz entry: the object settings stream read from bytes others made.
//
// Byte 0 bit 0 says whether the stream starts with its version byte; the
// rest of the input is the stream. It is read into a list of objects 1 to 4
// beside a tide observation, a node and an empty set-up list, so the older
// versions reach the tide selection. What reads is written in version 5 and
// read back into a fresh copy of the list, which must then hold the same
// records.
#include "definitions/AdjDefList.h"
#include "definitions/NodeDefList.h"
#include "definitions/ObjDefList.h"
#include "definitions/ObsDefList.h"
#include "definitions/tides.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/File.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{

struct Context {
    CObjDefList objects;
    CNodeDefList nodes;
    CObsDefList observations;
    CAdjDefList setups;
    Hvl::Tides::CTideSettings tides;

    Context()
    {
        for (LONG id = 1; id <= 4; ++id) {
            auto* o = new sObjDef();
            o->nId = id;
            objects.AddTail(o);
        }
        auto* tide = new sObsDef();
        tide->nId = 5;
        tide->nType = 59;
        observations.AddTail(tide);
        auto* node = new sNodeDef();
        node->nId = 10;
        node->nNumber = 1;
        nodes.AddTail(node);
    }
    ~Context()
    {
        objects.DeleteAll();
        nodes.DeleteAll();
        observations.DeleteAll();
    }
    bool Read(std::vector<BYTE>& bytes, BOOL hasVersion)
    {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        try {
            objects.ReadSettingsStream(file, &nodes, &observations, &setups, &tides, hasVersion);
        } catch (CException* e) {
            e->Delete();
            return false;
        }
        return true;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const BOOL hasVersion = (data[0] & 1) ? TRUE : FALSE;
    std::vector<BYTE> input(data + 1, data + size);
    Context first;
    if (!first.Read(input, hasVersion))
        return 0;
    for (POSITION pos = first.objects.GetHeadPosition(); pos;)
        if (first.objects.GetNextRecord(pos)->nSize != sObjDef::kSize)
            __builtin_trap(); // the stream never reaches the record header

    CMemFile out;
    first.objects.WriteSettingsStream(out);
    std::vector<BYTE> written(static_cast<size_t>(out.GetLength()));
    out.SeekToBegin();
    out.Read(written.data(), static_cast<UINT>(written.size()));

    // Every field an older version or version 5 fills is one version 5
    // carries, and the fresh list starts as the first did: reading the
    // written stream back gives the same records, byte for byte.
    Context second;
    if (!second.Read(written, TRUE))
        __builtin_trap();
    if (first.objects.Compare(second.objects) != 0)
        __builtin_trap();
    return 0;
}
