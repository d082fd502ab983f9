// Fuzz entry: the grid importers on arbitrary bytes; the first byte picks
// the format, the second the unit of text headers and point coordinates.
#include "geoid/GeoidData.h"
#include "geoid/GeoidGridImport.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    static constexpr int kFormats[] = {10, 11, 12, 13, 14, 16, 17, 19, 20, 21, 22, 25, 26, 27, 28, 18, 24, 15, 23};
    sGeoidImportSettings settings;
    settings.nFormat = kFormats[data[0] % (sizeof kFormats / sizeof kFormats[0])];
    settings.nDataUnit = data[1] & 1;
    settings.dMask = -9999.0;
    settings.strName = "fuzz";
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    CGeoidGrid grid("fuzz");
    sGeoidShiftArrays shifts;
    if (ImportGeoidGrid(bytes, settings, grid, nullptr, &shifts) && grid.HasValues())
        (void)grid.NodeValue(grid.NodeIndexAt(grid.m_Extent.min1, grid.m_Extent.min2));
    return 0;
}
