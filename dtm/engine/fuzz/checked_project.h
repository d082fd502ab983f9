// The project bytes of a fuzz input with the check value of a checked
// project (format 2 on) made right, so that mutations reach the parser
// behind the check.
#pragma once

#include "dtm/engine/engine_model.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dtm_fuzz {

inline std::vector<uint8_t> WithCheckValue(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (size >= 16 && data[8] >= 2) {
        const uint32_t crc = dtm_engine::crc32(bytes.data(), size - 4);
        std::memcpy(&bytes[size - 4], &crc, 4);
    }
    return bytes;
}

} // namespace dtm_fuzz
