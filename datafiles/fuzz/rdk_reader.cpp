// Fuzz entry: a whole survey data file from arbitrary bytes, read with each
// of the four masks (message boxes answered), then what was read saved into
// memory and read again, and a whole read's extent and coverage computed.
// Nothing may leave the file object's Serialize or those computations.
#include "datafiles/RDK.h"
#include "datafiles/RDKCoverage.h"
#include "datafiles/fuzz/record_roundtrip.h"
#include "platform/mfc/MessageBox.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void ReadInto(CRDK& doc, const BYTE* data, size_t size, DWORD mask)
{
    std::vector<BYTE> copy(data, data + size);
    CMemFile file(copy.empty() ? nullptr : copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load, 4096);
    doc.m_nBlockMask = mask;
    doc.Serialize(ar);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool hooked = [] {
        HvlSetMessageBoxHook([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
        return true;
    }();
    (void)hooked;
    for (DWORD mask : {DWORD(CRDK::MaskHeader), DWORD(CRDK::MaskFixes), DWORD(CRDK::MaskNodes),
                       DWORD(CRDK::MaskAll)}) {
        CRDK doc;
        ReadInto(doc, data, size, mask);
        std::vector<BYTE> saved = rdkfuzz::Write(doc);
        if (mask == CRDK::MaskAll) {
            // What a read leaves, the calls that place footprints can use.
            doc.ComputeExtentPoints();
            IRDKCoverageReducer plain;
            delete CRDKCoverage::ComputeCoverage(doc, plain);
        }
        CRDK again;
        ReadInto(again, saved.data(), saved.size(), CRDK::MaskAll);
    }
    return 0;
}
