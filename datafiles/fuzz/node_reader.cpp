// Fuzz entry: a node from arbitrary bytes, written and read again, and
// asked for its state around its records.
#include "datafiles/RDKNode.h"
#include "datafiles/fuzz/record_roundtrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rdkfuzz::RoundTrip<CRDKNode>(data, size, [](CRDKNode& n) {
        for (INT_PTR i = 0; i < n.m_Data.GetSize() && i < 8; ++i) {
            (void)n.GetNodeDataAt(n.m_Data[i].m_dTime);
            (void)n.GetNodeDataAt(n.m_Data[i].m_dTime + 0.5);
        }
        CRDKNode copy;
        copy = n;
        copy.AddNodeData(n.m_Data);
    });
    return 0;
}
