// Fuzz entry: a PRO project of arbitrary bytes converted by the drawing
// reader (whole, and its layers only) and loaded as a triangulated model by
// the PRO loader. Checked files keep a right check value, so that the
// parser behind it is reached.
#include "dtm/pro_reader.h"
#include "geo2/grids/drawing_loaders.h"
#include "geo2/operations/transform.h"
#include "dtm/engine/fuzz/checked_project.h"
#include "tools/fuzz_replay/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

// The replay test takes fewer mutations: every input goes through files.
extern "C" const long HvlFuzzReplayRounds = 300;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes = dtm_fuzz::WithCheckValue(data, size);
    const std::string path = hvl_fuzz::WriteFile("drawing.pro", bytes.data(), bytes.size());
    {
        Hvl::cad::pro::reader reader;
        Hvl::cad::group whole;
        reader.convert(path, whole, Hvl::geo2::identity(), {});
        Hvl::cad::group layers;
        reader.read_layers(path, layers);
    }
    Hvl::geo2::pro::pro_loader loader;
    loader.set_file_name(path);
    Hvl::geo2::drawing_mesh mesh;
    Hvl::geo2::drawing_areas areas;
    if (loader.load(mesh, areas))
        for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
            try {
                (void)mesh.triangle_vertices(t);
            } catch (const std::out_of_range&) {
            }
        }
    return 0;
}
