// Fuzz entry: reads the input as colour-scale text. Every text either gives a ramp, which
// answers queries at any value once it has entries, or raises the hex conversion's errors.
#include "draw2d/color_scale.h"
#include "foundation/hex.h"

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const auto scale = Hvl::cad::draw2d::parse_color_scale(text);
        if (!scale.empty())
            for (const float v : {-1e30f, -1.0f, 0.0f, 0.5f, 100.0f, std::numeric_limits<float>::infinity()})
                (void)scale.query(v);
    } catch (const Hvl::hex_error&) {
    } catch (const Hvl::hex_overflow&) {
    }
    return 0;
}
