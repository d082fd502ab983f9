// Fuzz entry: the input built as one whole definition, into a recording
// coordinate manager and through the try form into a recording transform
// manager. Whatever the bytes, a build may only refuse with messages: no
// crash, no hang, no unbounded growth.
#include "geo2/wkt/object_builder.h"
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

    // The definition as built goes back out through the WKT writer here,
    // whatever the build's result, once the writer of whole definitions is
    // linked: a partial definition must write as safely as a whole one.

    wkt_test::recording_transform_manager transforms;
    builder.try_build_coordinate_manager_from_text(text, transforms, false);
    return 0;
}
