// Fuzz entry: a drawing of arbitrary bytes imported into an empty project
// through GDAL's readers, as a DXF drawing when the first byte is even and a
// DGN one when it is odd. Whatever the drivers make of the file must become
// records or a format status; the records are then listed back.
#include "dtm/engine/dtm_engine.h"
#include "tools/fuzz_replay/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>

// The replay test takes fewer mutations: every input goes through files.
extern "C" const long HvlFuzzReplayRounds = 600;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool dgn = data[0] & 1;
    const std::string path = hvl_fuzz::WriteFile(dgn ? "drawing.dgn" : "drawing.dxf", data + 1, size - 1);
    static const int context = [] {
        int ctx = 0;
        TM_ContextCreate(&ctx);
        return ctx;
    }();
    TM_ContextSelect(context);
    int lock = 0;
    if (TM_NewProject("", &lock) != TM_OK)
        __builtin_trap();
    char file[256] = {};
    path.copy(file, sizeof file - 1);
    int output = 0;
    if (dgn)
        TM_DgnIn(1, 0, 0, 0, 0, file, "", &output);
    else
        TM_DwgIn(1, 1, file);
    int count = 0;
    TM_GetObjectCount(&count);
    for (int rec = 1; rec <= count; ++rec) {
        int type = 0, layer = 0, colour = 0, v5 = 0, link = 0, v7 = 0, v8 = 0, status = 0, n = 0;
        if (TM_GetRecInfo(rec, &type, &layer, &colour, &v5, &link, &v7, &v8, &status, &n) != TM_OK)
            continue;
        char name[17] = {};
        TM_GetLayerName(layer, name);
    }
    TM_CloseProject();
    return 0;
}
