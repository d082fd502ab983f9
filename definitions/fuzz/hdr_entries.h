// What the fuzz entries of the header list read of a list's entries, as the
// driver and the data files do: the version, each entry's label, key ids and
// sub-list.
#pragma once

#include "definitions/HdrList.h"
#include "definitions/HdrRecordTypes.h"
#include "definitions/HdrSubList.h"

inline void InspectHdrEntries(const CHdrList& list)
{
    list.GetVersionText();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const auto* entry = static_cast<const sHdrEntry*>(list.GetNext(pos));
        GetRecordLabel(entry->nRecId, entry->pData, entry->nSize);
        int k1, k2, k3;
        GetRecordKeyIds(entry->nRecId, entry->pData, entry->nSize, &k1, &k2, &k3);
        CHdrSubList sub(entry->nRecId, list, static_cast<int32_t>(GetRecordDataSize(entry->nRecId)));
    }
}
