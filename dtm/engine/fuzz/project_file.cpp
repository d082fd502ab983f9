// Fuzz entry: the bytes as a project file read by the engine's reader.
#include "dtm/engine/dtm_engine.h"
#include "dtm/engine/engine_model.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Checked files are read past a check value the mutation keeps right,
    // so that the parser behind it is reached.
    std::vector<uint8_t> bytes(data, data + size);
    if (size >= 16 && data[8] >= 2) {
        uint32_t crc = dtm_engine::crc32(bytes.data(), size - 4);
        std::memcpy(&bytes[size - 4], &crc, 4);
    }
    dtm_engine::project p;
    int status = dtm_engine::read_project_bytes(bytes.data(), bytes.size(), p);
    if (status == TM_OK) {
        // Whatever reads must write again and read back alike.
        auto bytes = dtm_engine::write_project_bytes(p);
        dtm_engine::project q;
        if (dtm_engine::read_project_bytes(bytes.data(), bytes.size(), q) != TM_OK) __builtin_trap();
    }
    return 0;
}
