// Fuzz entry: the bytes built as a whole definition into the coordinate
// manager, prepared, and one point converted between every pair of its
// datums and kinds. The operations may refuse a point with geo_error;
// nothing may crash.
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/coordinate_transform.h"
#include "geo2/objects/geo_error.h"
#include "geo2/wkt/object_builder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Hvl::geo2::coordinate_manager manager;
    Hvl::geo2::wkt::object_builder builder;
    if (!builder.build_coordinate_manager_from_text(text, manager, true))
        return 0;
    manager.prepare_if_needed();
    const uint16_t kinds[] = {0x1212, 0x0112, 0x1011, 0x1014, 0x8014, 0x101C, 0x0222};
    // A few datums are enough to reach every chain shape.
    const int32_t datums = std::min(manager.datum_count(), 6);
    for (int32_t from = 0; from < datums; ++from)
        for (int32_t to = 0; to < datums; ++to)
            for (uint16_t in_kind : kinds)
                for (uint16_t out_kind : kinds) {
                    try {
                        const bool projected = (in_kind & 0x04) != 0;
                        manager.set_input(projected ? Hvl::geo2::vertex3(500000.0, 5000000.0, 10.0)
                                                    : Hvl::geo2::vertex3(3.0, 45.0, 10.0),
                                          from, in_kind);
                        (void)manager.get_output(to, out_kind);
                    } catch (const Hvl::geo2::geo_error&) {
                        // refused point
                    }
                }
    (void)manager.transformation_to_wgs84();

    // The coordinate transform over a copy answers every failure with the
    // zero vertex: nothing may leave it as an exception here.
    Hvl::geo2::coordinate_transform transform;
    transform.add_manager_and_use(manager);
    using set_up = bool (Hvl::geo2::coordinate_transform::*)();
    const set_up set_ups[] = {&Hvl::geo2::coordinate_transform::set_wgs84_to_current,
                              &Hvl::geo2::coordinate_transform::set_current_to_wgs84,
                              &Hvl::geo2::coordinate_transform::set_grid_to_geographic,
                              &Hvl::geo2::coordinate_transform::set_geographic_to_geocentric};
    for (set_up s : set_ups) {
        (transform.*s)();
        (void)transform.forward(Hvl::geo2::vertex3(3.0, 45.0, 10.0));
        (void)transform.reverse(Hvl::geo2::vertex3(500000.0, 5000000.0, 10.0));
    }
    (void)transform.convert(Hvl::geo2::vertex3(3.0, 45.0, 10.0), 0, 0x1212, datums - 1, 0x1014);
    return 0;
}
