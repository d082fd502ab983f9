// Fuzz entry: the input parsed as WKT, datums and transformations built
// from every node, kept in the recording manager and written back through
// the object writer in every form. What the builders accept the writer
// must write or refuse, never crash on.
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/transformation.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/object_writer.h"
#include "geo2/wkt/tests/recording_manager.h"
#include "geo2/wkt/wkt_object.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

using namespace Hvl::geo2;
using namespace Hvl::geo2::wkt;

void write_back(object_writer& writer, const transformation* t)
{
    writer.transformation_to_text(t, true);
    writer.transformation_to_text(t, false);
}

void build_and_write(object_builder& builder, object_writer& writer, wkt_test::recording_manager& manager,
                     const wkt_object& node)
{
    geodetic_datum datum;
    unit_of_measure unit;
    std::unique_ptr<transformation> to_wgs84;
    if (builder.build_geodetic_datum(node, datum, unit, to_wgs84)) {
        writer.geographic_crs_to_text(datum, to_wgs84.get(), true);
        if (manager.add_datum(datum) >= 0 && to_wgs84)
            manager.add_transformation_between(datum.name(), "WGS 84", *to_wgs84);
    }
    std::unique_ptr<transformation_matrix> matrix;
    for (const char* method : {"position_vector", "molodensky_badekas_coordinate_frame", "geocentric_translation"})
        if (builder.build_parameterized_transformation(node, matrix, method, authority()))
            write_back(writer, matrix.get());
    std::unique_ptr<transformation> any;
    if (builder.build_time_dependent_transformation(node, any, "time_dependent_coordinate_frame"))
        write_back(writer, any.get());
    if (builder.build_polynomial_transformation(node, any, authority()))
        write_back(writer, any.get());
    for (const auto& child : node.children())
        build_and_write(builder, writer, manager, child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const wkt_object root(text);
    object_builder builder;
    object_writer writer;
    // A fixed stamp: METADATA never asks the clock.
    writer.metadata.timestamp = "2024-01-01T00:00:00";
    wkt_test::recording_manager manager;
    manager.add_datum(geodetic_datum::wgs_84());
    build_and_write(builder, writer, manager, root);
    for (int32_t i = 0; i < manager.transformation_count(); ++i)
        writer.transformation_definition_to_text(manager, *manager.transformation_at_const(i));
    writer.metadata_to_text(writer.metadata);
    return 0;
}
