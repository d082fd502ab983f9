// Loads typed values, strings, counts and lines from an archive over the
// input. Each value is chosen by a selector byte taken from the archive
// itself; loading stops at the first archive or file exception.
#include "platform/mfc/Afx.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the archive's buffer size, so that values straddle
    // refills at many different places.
    int bufSize = 128 + (data[0] % 8) * 61;
    std::vector<BYTE> bytes(data + 1, data + size);
    CMemFile file(bytes.empty() ? nullptr : bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load, bufSize);
    try {
        for (int step = 0; step < 10000; ++step) {
            BYTE op;
            ar >> op;
            switch (op % 16) {
            case 0: { BYTE v; ar >> v; break; }
            case 1: { WORD v; ar >> v; break; }
            case 2: { DWORD v; ar >> v; break; }
            case 3: { LONG v; ar >> v; break; }
            case 4: { short v; ar >> v; break; }
            case 5: { char v; ar >> v; break; }
            case 6: { bool v; ar >> v; break; }
            case 7: { float v; ar >> v; break; }
            case 8: { double v; ar >> v; break; }
            case 9: { LONGLONG v; ar >> v; break; }
            case 10: { ULONGLONG v; ar >> v; break; }
            case 11:
            case 12: { CString s; ar >> s; (void)s.GetLength(); break; }
            case 13: { (void)ar.ReadCount(); break; }
            case 14: {
                BYTE n;
                ar >> n;
                BYTE raw[255 * 40];
                if (ar.Read(raw, n * 40u) < n * 40u)
                    return 0;
                break;
            }
            case 15: {
                CString line;
                if (!ar.ReadString(line))
                    return 0;
                break;
            }
            }
        }
    } catch (CException* e) {
        e->Delete();
    }
    return 0;
}
