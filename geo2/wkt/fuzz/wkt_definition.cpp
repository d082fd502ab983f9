// Fuzz entry: the input built as one whole definition, into a recording
// coordinate manager and through the try form into a recording transform
// manager, and what was built written back. Whatever the bytes, a build
// may only refuse with messages: no crash, no hang, no unbounded growth.
#include "geo2/operations/geodetic_datum.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/object_writer.h"
#include "geo2/wkt/tests/recording_manager.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    Hvl::geo2::wkt::object_builder builder;
    wkt_test::recording_manager manager;
    builder.build_coordinate_manager_from_text(text, manager, true);

    // What was built goes back out, whatever the build's result: a partial
    // definition must write as safely as a whole one.
    Hvl::geo2::wkt::object_writer writer;
    writer.metadata.timestamp = "2024-01-01T00:00:00"; // METADATA never asks the clock
    for (int32_t i = 0; i < manager.datum_count(); ++i)
        writer.geographic_crs_to_text(*manager.datum_at(i), nullptr, true);
    for (int32_t i = 0; i < manager.transformation_count(); ++i)
        writer.transformation_definition_to_text(manager, *manager.transformation_at_const(i));
    writer.metadata.name = "fuzz";
    for (bool towgs84 : {false, true})
        writer.coordinate_manager_to_text(manager, towgs84);
    for (int32_t kind : {2, 4})
        writer.crs_of_datum_to_text(manager, manager.current_datum_name(), kind);

    wkt_test::recording_transform_manager transforms;
    builder.try_build_coordinate_manager_from_text(text, transforms, false);
    return 0;
}
