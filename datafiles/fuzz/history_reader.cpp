// Fuzz entry: a history and a single history entry from arbitrary bytes,
// written and read again, and looked up.
#include "datafiles/History.h"
#include "datafiles/fuzz/record_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rdkfuzz::RoundTrip<CHistory>(data, size, [](CHistory& h) {
        for (LONG kind = 0; kind < 9; ++kind) {
            (void)h.GetItemTime(kind, 1, h.CountItems(kind));
            if (CHistoryItem* p = h.FindItem(kind, 2))
                (void)p->GetKindText();
        }
        CHistory copy;
        copy = h;
    });
    rdkfuzz::RoundTrip<CHistoryItem>(data, size);
    return 0;
}
