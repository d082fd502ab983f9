// Fuzz entry: the input as a geoid and as a shift model description. The
// readers may refuse it, and a long identifier with a character that is not
// a hex digit throws hex_error (a refused input); nothing may crash, and a
// geoid record that reads holds all five node references into its own tree.
#include "foundation/hex.h"
#include "geo2/wkt/model_info.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void expect(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Hvl::geo2::wkt;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        geoid_model_info geoid;
        if (geoid.parse(text)) {
            expect(geoid.param_mt_node && geoid.vertical_crs_node && geoid.geographic_crs_node);
            expect(geoid.tree.pool_index(geoid.vertical_crs_node).has_value());
            const geoid_model_info copy(geoid);
            expect(copy.tree.pool_index(copy.param_mt_node).has_value());
            (void)copy.ellipsoid();
        } else {
            expect(geoid.param_mt_node == nullptr && geoid.name.empty());
        }
    } catch (const Hvl::hex_error&) {
        // refused: the store skips such a file
    }
    try {
        shift_model_info shift;
        if (shift.parse(text))
            (void)shift.uses_file(shift.model_file);
        (void)shift_model_info::file_key(text);
    } catch (const Hvl::hex_error&) {
    }
    return 0;
}
