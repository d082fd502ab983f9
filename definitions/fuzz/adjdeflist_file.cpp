// Fuzz entry: the computation set-ups' block of a project database file.
//
// Byte 0: bit 0 whether the content starts with a list version byte, bit 1
// whether an observation list is given, bit 2 whether a node list is given.
// The rest is the block content. A read that does not throw is written back
// and read again, which must give the same set-ups byte for byte.
#include "definitions/AdjDefList.h"
#include "definitions/fuzz/mem_db_file.h"
#include "platform/mfc/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{

struct Definitions {
    CDefList<sObsDef> obs;
    CDefList<sNodeDef> nodes;

    Definitions()
    {
        // Types that the conversions treat apart: latitude, height (feet),
        // height aiding, GPS, a plain one.
        const LONG types[] = {30, 32, 40, 21, 50};
        for (LONG i = 0; i < 5; ++i) {
            auto* o = new sObsDef;
            o->nId = i + 1;
            o->nType = types[i];
            o->nSysId = 1;
            o->nFromNode = 10;
            o->nToNode = i == 4 ? 11 : 0;
            o->nUnitType = types[i] == 32 ? 1 : 25;
            obs.AddTail(o);
        }
        for (LONG id : {10, 11}) {
            auto* n = new sNodeDef;
            n->nId = id;
            n->nType = 4;
            nodes.AddTail(n);
        }
    }
    ~Definitions()
    {
        obs.DeleteAll();
        nodes.DeleteAll();
    }
};

bool SameBytes(const CAdjDefList& a, const CAdjDefList& b)
{
    if (a.GetCount() != b.GetCount())
        return false;
    POSITION pb = b.GetHeadPosition();
    for (POSITION pa = a.GetHeadPosition(); pa;) {
        const CAdjustDef* x = a.GetNextSetup(pa);
        const CAdjustDef* y = b.GetNextSetup(pb);
        if (std::memcmp(&x->GetDef(), &y->GetDef(), sizeof(sAdjustDef)) != 0)
            return false;
        if (x->GetEntryCount() != y->GetEntryCount())
            return false;
        POSITION ey = y->GetEntries().GetHeadPosition();
        for (POSITION ex = x->GetEntries().GetHeadPosition(); ex;) {
            const auto* u = static_cast<const sAdjObsEntry*>(x->GetEntries().GetNext(ex));
            const auto* v = static_cast<const sAdjObsEntry*>(y->GetEntries().GetNext(ey));
            const BYTE* ru = reinterpret_cast<const BYTE*>(&u->rec);
            const BYTE* rv = reinterpret_cast<const BYTE*>(&v->rec);
            if (u->pObs != v->pObs || std::memcmp(ru, rv, 32) != 0 || std::memcmp(ru + 44, rv + 44, 36) != 0)
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static Definitions defs;
    const BOOL hasVersion = (data[0] & 1) ? TRUE : FALSE;
    const CDefList<sObsDef>* obs = (data[0] & 2) ? &defs.obs : nullptr;
    const CDefList<sNodeDef>* nodes = (data[0] & 4) ? &defs.nodes : nullptr;

    CAdjDefList list;
    try {
        MemDbFile file(data + 1, size - 1);
        list.ReadFromFile(file, obs, nodes, hasVersion);
    } catch (CException* e) {
        e->Delete();
        return 0;
    }

    MemDbFile out(nullptr, 0);
    list.WriteToFile(out);
    out.SeekToBegin();
    CAdjDefList back;
    back.ReadFromFile(out, obs, nodes, TRUE);
    if (!SameBytes(list, back))
        __builtin_trap();
    return 0;
}
