// The project's coordinate reference system from its definitions database:
// a WKT text the database stores directly (a "WKT1" header record naming a
// chunked binary object of the content type "application/vnd.hvl.wkt1"),
// else the WKT text of the set-up its geodetic header records make; and its
// registration with the transform manager when the project settings load.
// And the
// second, simpler reader of the same file that keeps every header record by
// type, with typed accessors.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace Hvl::geo2::db {

// Every header record's data by type, in file order.
using header_records = std::map<int32_t, std::vector<std::vector<uint8_t>>>;

struct blob_header {
    uint32_t object_id;
    uint32_t chunk_count;
    uint32_t byte_count;
};
static_assert(sizeof(blob_header) == 12);

inline constexpr uint32_t blob_chunk_capacity = 2048;

struct blob_chunk {
    uint32_t object_id;
    uint32_t chunk_index;
    uint32_t byte_count;
    uint8_t data[blob_chunk_capacity];
};
static_assert(sizeof(blob_chunk) == 2060);

inline const char* const wkt_content_type = "application/vnd.hvl.wkt1";

// False when the file cannot be opened or has no header block. Records
// are read up to the first one that the block or the file does not hold
// whole; records of type 0 are passed over.
bool read_header_records(const std::filesystem::path& file, header_records& out);

// Record `index` of the type, zero-extended into out: false when there is
// none, or its data are empty or longer than T.
template <class T>
bool get_record(const header_records& records, int32_t type, unsigned index, T& out);
// Every record of the type that get_record would take, in order.
template <class T>
std::vector<T> get_records(const header_records& records, int32_t type);

// The stored WKT text; empty when there is none, a chunk is missing or
// holds more than a chunk's capacity, the content type is another or a
// size is 0. An object cut short gives the archive's error text (which
// holds no "[").
std::string stored_crs_wkt(const header_records& records);

// The WKT text of the set-up parsed from the file's header records (the
// writer's one-line form, without TOWGS84); empty when the parser fails.
// Errors of the manager's initialisation and of the writer pass on.
std::string project_crs_wkt(const std::filesystem::path& file);

// The text the project's catalogue entry is made of: empty for a path at
// which nothing exists (other failures of the status query raise
// std::filesystem::filesystem_error); the stored text when it holds a "[",
// else project_crs_wkt of the file.
std::string project_crs_text(const std::filesystem::path& file);

// Registers the project's CRS with the process-wide transform manager: the
// empty text when project_crs_text of the file is empty (the manager is not
// reached), else what the manager's AddCrsFromWkt makes of that text with the
// flags. Installed as the project settings' registration in every program
// that links this library.
std::string add_project_crs(const std::filesystem::path& file, bool flags);

extern template bool get_record(const header_records&, int32_t, unsigned, uint32_t&);
extern template bool get_record(const header_records&, int32_t, unsigned, blob_header&);
extern template bool get_record(const header_records&, int32_t, unsigned, blob_chunk&);
extern template std::vector<uint32_t> get_records(const header_records&, int32_t);
extern template std::vector<blob_header> get_records(const header_records&, int32_t);
extern template std::vector<blob_chunk> get_records(const header_records&, int32_t);

} // namespace Hvl::geo2::db
