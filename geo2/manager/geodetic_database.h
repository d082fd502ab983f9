// The geodetic set-up that a survey project keeps in its definitions
// database: the file's block 33 ("Header Definitions") read into an index of
// its header records by type, and those records turned into a coordinate
// manager (units, datums and ellipsoids, the map projection, the datum
// shifts, the chart datum and the local grid).
//
// The database file (little-endian, no signature): a uint32 block count,
// then the blocks, each {uint32 type, uint32 size, size data bytes}. The
// header block is a run of records {uint32 size D, uint8 flag, uint32 type,
// D data bytes, uint32 link}; the record codes follow the UKOOA P2/94 header
// records. Only records that lie wholly inside the block are indexed, and a
// reader takes a record only when it holds the whole fixed layout it reads;
// a shorter record counts as missing. So nothing here reads past the data
// of a file, however it is cut or forged.
//
// Errors: Hvl::geo2::geo_error with "hdb parser - could not open file
// stream" and "hdb parser - no P2/94 record available";
// Hvl::array_read_error for a header block larger than the rest of the
// file; a geo_error naming the record for a datum record whose ellipsoid is
// no ellipsoid and for a projection field that is no number or no latitude
// (checked before any projection is set up from it); what the geo2
// constructors raise passes on.
#pragma once

#include "geo2/manager/coordinate_manager.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <istream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Hvl {

// Reading past the end of the file stream.
struct end_of_stream_read_error : std::runtime_error {
    end_of_stream_read_error() : std::runtime_error("read_stream: read past end of stream") {}
};

// A reader over a positioned std::istream that knows the stream's length.
class read_stream {
public:
    read_stream(std::istream& stream, uint64_t size, uint64_t position = 0)
        : stream_(stream), size_(size), position_(position)
    {
    }
    // Over the whole of a seekable stream, from its start.
    explicit read_stream(std::istream& stream);

    // end_of_stream_read_error when the stream fails.
    void read(void* target, size_t n);
    uint32_t read_uint32();
    // A block head: {type, size}.
    std::pair<uint32_t, uint32_t> read_head();
    // end_of_stream_read_error when n runs past the stream's length.
    void skip(uint64_t n);

    uint64_t position() const { return position_; }
    uint64_t size() const { return size_; }
    uint64_t remaining() const { return position_ <= size_ ? size_ - position_ : 0; }

private:
    std::istream& stream_;
    uint64_t size_;
    uint64_t position_;
};

} // namespace Hvl

namespace Hvl::geo2 {

class map_projection;

namespace wkt {
struct shift_model_info;
}

namespace db {

inline constexpr uint32_t header_block_type = 33;

// Header record types read on the geo2 side.
namespace record_type {
inline constexpr int32_t datum_ellipsoid = 13;
inline constexpr int32_t projection = 16;
inline constexpr int32_t transverse_mercator = 17;
inline constexpr int32_t mercator = 18;
inline constexpr int32_t lambert = 19;
inline constexpr int32_t oblique_mercator = 20;
inline constexpr int32_t tangent_plane = 21;
inline constexpr int32_t stereographic = 22;
inline constexpr int32_t rectangular = 237;
inline constexpr int32_t survey_unit = 153;
inline constexpr int32_t datum_shift = 206;
inline constexpr int32_t datum_shift_origin = 188;
inline constexpr int32_t datum_epoch_rates = 246;
inline constexpr int32_t datum_epoch = 247;
inline constexpr int32_t chart_datum = 228;
inline constexpr int32_t local_grid = 236;
inline constexpr int32_t wkt_object = 272;
inline constexpr int32_t blob_header = 269;
inline constexpr int32_t blob_chunk = 270;
} // namespace record_type

// The data of one header record inside the block buffer of a parse.
struct header_record {
    const uint8_t* data = nullptr;
    uint32_t size = 0;

    bool holds(size_t offset, size_t width) const { return data && offset <= size && width <= size - offset; }
    // The field at the offset; zero when the record does not hold it.
    template <class T>
    T get(size_t offset) const
    {
        T value{};
        if (holds(offset, sizeof value))
            std::memcpy(&value, data + offset, sizeof value);
        return value;
    }
    // The text of a field of width bytes: up to its first NUL, or the whole
    // field when it has none; never past the record.
    std::string text(size_t offset, size_t width) const;
    // A 16-byte angle field {int32 degrees, int32 minutes, float seconds,
    // char hemisphere, 3 bytes}, in degrees; 's' and 'w' in either case
    // negate it.
    double dms_degrees(size_t offset) const;
};

// The records of one parse by type, in file order. The records point into
// the parse's block buffer; the index lives no longer than it.
using record_index = std::map<int32_t, std::vector<header_record>>;

// {position after the head, size} of block 33, or {0, 0} when there is
// none or the block table cannot be read to it.
std::pair<uint64_t, uint64_t> find_header_block(read_stream& stream);

// Indexes every record of a non-zero type whose head, data and link field
// lie inside the block, in order, up to the first one that does not.
void index_header_records(const std::vector<uint8_t>& block, record_index& index);

// The records of the type that hold at least min_size bytes, in order.
std::vector<header_record> records_of(const record_index& index, int32_t type, uint32_t min_size);
// The first of them; null when there is none.
const header_record* first_record(const record_index& index, int32_t type, uint32_t min_size);

class hdb_parser {
public:
    // Opens and parses the file; prepare is handed to init.
    hdb_parser(const std::filesystem::path& file, bool prepare);
    hdb_parser(read_stream& stream, bool prepare);
    hdb_parser(const hdb_parser&) = default;
    hdb_parser& operator=(const hdb_parser&) = default;
    virtual ~hdb_parser() = default;

    // The set-up of the records; empty (default-constructed) when the
    // header block has no Datum Ellipsoid record.
    coordinate_manager manager;

private:
    void parse(read_stream& stream, bool prepare);
};

// The set-up from the header records (see geodetic_database.cpp).
void init(const record_index& index, coordinate_manager* manager, bool prepare);
void read_survey_unit(const record_index& index, coordinate_manager* manager);
void set_degrees_unit(const record_index& index, coordinate_manager* manager);
void add_datums(const record_index& index, coordinate_manager* manager);
void add_harn_datums(const record_index& index, coordinate_manager* manager);
// The 576-byte height-model record of the chart datum; the vertical record
// it made, or null.
vertical_datum* add_chart_datum(const uint8_t* height_record, coordinate_manager* manager);
void set_local_grid(const record_index& index, coordinate_manager* manager);
void set_map_projection(const record_index& index, coordinate_manager* manager);
void add_datum_shifts(const record_index& index, coordinate_manager* manager);

// The method kind of a Datum Ellipsoid or Datum Shift record: its own, or,
// when the record leaves it open (0), the kind of the method of the shift
// model it names; -1 when that model is not described. model takes the
// model of the record's id (null for id 0).
int32_t record_shift_kind(int32_t kind, int32_t model_id, std::shared_ptr<wkt::shift_model_info>& model);
// A built-in datum of the name with the ellipsoid and meridian of the other,
// unless a datum other than the one at the excluded index has the name.
void add_companion_datum(coordinate_manager& manager, const std::string& name, const geodetic_datum& like,
                         int32_t excluded);

// (longitude, latitude) in radians of a latitude and a longitude field.
std::pair<double, double> origin_from_dms(const header_record& record, size_t latitude_offset,
                                          size_t longitude_offset);
inline bool latitude_is_zero(double latitude, double tolerance) { return latitude <= tolerance && -latitude <= tolerance; }

// The authority a transformation takes from its shift model description:
// mode 0 the method's, 1 the transformation's (or the maker's for a model
// with a file), 2 the id as an EPSG code. Code -1 and no name when none.
authority transformation_authority(int mode, const wkt::shift_model_info* model);
// Gives the authority to the definition at the index (mode 1) or to its
// transformation (mode 0); false when there is none to give.
bool set_transformation_authority(int mode, const wkt::shift_model_info* model, coordinate_manager* manager,
                                  int32_t index);

} // namespace db
} // namespace Hvl::geo2
