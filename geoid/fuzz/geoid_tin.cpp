// Fuzz entry: a network drawing of arbitrary bytes, loaded as a zmt model
// file by the network source and evaluated at its points. The corpus's
// network.zmtvom is a five-point mesh of three triangles on the GEOIDPOINTS
// layer, written with the zmt writer.
#include "geoid/GeoidTIN.h"
#include "geoid/fuzz/fuzz_file.h"

#include "geo2/grids/tin_height_operation.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path path = geoid_fuzz::Root() / "fuzz.zmtvom";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    CGeoidTIN source(path.c_str());
    if (source.LoadNetwork()) {
        const auto& points = source.m_pOperation->tin().mesh().points;
        for (const auto& p : points) {
            (void)source.Evaluate(p.x, p.y, 0.0);
            (void)source.FindTriangle(p.x + 0.5, p.y - 0.5);
        }
    }
    (void)source.Evaluate(0.0, 0.0, 0.0);
    return 0;
}
