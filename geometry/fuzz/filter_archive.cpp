// Loads a smoothing filter from arbitrary bytes: the only outcomes allowed are
// a filter or the framework's archive exception, never a read past the end.
#include "geometry/FilterBase.h"
#include "geometry/FilterButterworth.h"

#include "platform/mfc/Archive.h"
#include "platform/mfc/File.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Returns false when the archive refused the bytes.
bool LoadInto(CFilterBase& filter, std::vector<BYTE>& bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try {
        filter.Serialize(ar);
    } catch (CArchiveException* e) {
        e->Delete();
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<BYTE> bytes(data, data + size);
    CFilterBase base;
    LoadInto(base, bytes);

    CFilterButterworth filter(0);
    if (!LoadInto(filter, bytes))
        return 0;
    // Whatever level was read, a run over a few elements must stand.
    filter.m_aData.SetSize(12);
    for (INT_PTR i = 0; i < 12; ++i)
        filter.SetDataAt(i, 1, static_cast<double>(i), static_cast<double>(i * i), 0, 0, 0, 0, 0, 0, 0, 0, 0);
    filter.Run();
    CString text;
    filter.GetSmoothing(text);
    CMemFile out;
    CArchive store(&out, CArchive::store);
    filter.Serialize(store);
    store.Close();
    return 0;
}
