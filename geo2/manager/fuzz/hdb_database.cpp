// Fuzz entry: the bytes as a project definitions database, read by the
// header-block parser into a coordinate manager (its set-up written as WKT)
// and by the record reader with the stored WKT object. Refusals are the
// parser's errors; nothing may crash or read past the data.
#include "geo2/manager/geodetic_database.h"
#include "geo2/manager/project_crs.h"

#include "cad/zmt_reader.h"
#include "geo2/objects/geo_error.h"
#include "geo2/wkt/object_writer.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The set-up's warnings about empty model stores, once per input, are not
// what is tested here.
struct quiet_errors {
    quiet_errors() { std::cerr.rdbuf(nullptr); }
} quiet;

const std::string& scratch_path()
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("hdb_fuzz_" + std::to_string(getpid()) + ".hdb")).string();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        std::istringstream in(bytes);
        Hvl::read_stream stream(in, size);
        Hvl::geo2::db::hdb_parser parser(stream, false);
        parser.manager.initialize();
        Hvl::geo2::wkt::object_writer writer(1);
        (void)writer.coordinate_manager_to_text(parser.manager, false);
    } catch (const Hvl::geo2::geo_error&) {
        // no header block, or a refused definition
    } catch (const Hvl::end_of_buffer_read_error&) {
        // a header block larger than the file
    }

    {
        std::ofstream out(scratch_path(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    Hvl::geo2::db::header_records records;
    if (Hvl::geo2::db::read_header_records(scratch_path(), records))
        (void)Hvl::geo2::db::stored_crs_wkt(records);
    return 0;
}
