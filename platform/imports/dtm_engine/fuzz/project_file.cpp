// Fuzz entry: the bytes as a project file read by the engine's reader.
#include "platform/imports/dtm_engine/dtm_engine.h"
#include "platform/imports/dtm_engine/engine_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dtm_engine::project p;
    int status = dtm_engine::read_project_bytes(data, size, p);
    if (status == TM_OK) {
        // Whatever reads must write again and read back alike.
        auto bytes = dtm_engine::write_project_bytes(p);
        dtm_engine::project q;
        if (dtm_engine::read_project_bytes(bytes.data(), bytes.size(), q) != TM_OK) __builtin_trap();
    }
    return 0;
}
