// The reader of a project definitions database on the geo2 side: the block
// table, the header block read into memory and its records indexed by type.
#include "geo2/manager/geodetic_database.h"

#include "cad/zmt_reader.h"
#include "foundation/Dms.h"
#include "geo2/objects/geo_error.h"

#include <fstream>

namespace Hvl {

// The size is measured by seeking to the end and back, so the stream must be seekable and reading
// starts at its beginning wherever it stood before. A failed tellg gives -1, which is kept as size
// 0.
read_stream::read_stream(std::istream& stream) : stream_(stream), size_(0), position_(0)
{
    stream_.seekg(0, std::ios::end);
    const std::streamoff end = stream_.tellg();
    stream_.seekg(0, std::ios::beg);
    size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
}

// A short read throws and leaves the position uncounted, so the position covers only bytes
// delivered in full.
void read_stream::read(void* target, size_t n)
{
    stream_.read(static_cast<char*>(target), static_cast<std::streamsize>(n));
    if (stream_.fail() || stream_.bad())
        throw end_of_stream_read_error();
    position_ += n;
}

// Put together byte by byte, lowest first, so the result does not depend on the host: 58 00 00 00
// in hexadecimal is 88.
uint32_t read_stream::read_uint32()
{
    uint8_t bytes[4];
    read(bytes, sizeof bytes);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

std::pair<uint32_t, uint32_t> read_stream::read_head()
{
    // The two reads are separate statements because their order is the order in the stream.
    const uint32_t type = read_uint32();
    const uint32_t size = read_uint32();
    return {type, size};
}

void read_stream::skip(uint64_t n)
{
    // Tested before the seek because a file stream can move past its end without failing; the
    // error would then show only at a later read.
    if (n > remaining())
        throw end_of_stream_read_error();
    stream_.seekg(static_cast<std::streamoff>(n), std::ios::cur);
    if (stream_.fail())
        throw end_of_stream_read_error();
    position_ += n;
}

} // namespace Hvl

namespace Hvl::geo2::db {

namespace {

// {uint32 D, uint8 flag, uint32 type} before the data, uint32 link after.
constexpr size_t record_head_size = 9;
constexpr size_t record_link_size = 4;

uint32_t uint32_at(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

// The text ends at the first NUL, at the field's width or at the record's end, whichever comes
// first. A field of 60 at offset 16 of a 40-byte record gives at most 24 characters.
std::string header_record::text(size_t offset, size_t width) const
{
    if (!data || offset >= size)
        return std::string();
    const size_t available = std::min<size_t>(width, size - offset);
    const auto* begin = reinterpret_cast<const char*>(data + offset);
    const void* nul = std::memchr(begin, 0, available);
    return std::string(begin, nul ? static_cast<const char*>(nul) - begin : static_cast<std::ptrdiff_t>(available));
}

double header_record::dms_degrees(size_t offset) const
{
    static_assert(sizeof(sDms) == 16);
    sDms dms;
    // Copied rather than cast, since record data has no alignment. A field that does not fit
    // leaves the default-built value to be converted.
    if (holds(offset, sizeof dms))
        std::memcpy(&dms, data + offset, sizeof dms);
    return DmsToDegrees(dms);
}

// On success the stream stands at the first data byte of the block, so parse can read on without
// seeking.
std::pair<uint64_t, uint64_t> find_header_block(read_stream& stream)
{
    try {
        const uint32_t count = stream.read_uint32();
        for (uint32_t i = 0; i < count; ++i) {
            const auto [type, size] = stream.read_head();
            if (type == header_block_type)
                return {stream.position(), size};
            stream.skip(size);
        }
    } catch (...) {
        // A block table cut short, or a failing stream: no header block.
    }
    return {0, 0};
}

void index_header_records(const std::vector<uint8_t>& block, record_index& index)
{
    size_t at = 0;
    // The position never passes the block's size, so the subtraction cannot wrap. A record with 88
    // data bytes takes 9 + 88 + 4 = 101 bytes in all.
    while (block.size() - at >= record_head_size) {
        const uint8_t* head = block.data() + at;
        const uint64_t data_size = uint32_at(head);
        const int32_t type = static_cast<int32_t>(uint32_at(head + 5));
        // A record whose data or link field runs past the block ends the
        // index before it: its fixed layout would be read past the data.
        const uint64_t whole = record_head_size + data_size + record_link_size;
        if (whole > block.size() - at)
            break;
        // Records of type 0 are stepped over. The entries point into the block instead of copying
        // it, so the block must outlive the index and stay unchanged.
        if (type != 0)
            index[type].push_back(header_record{head + record_head_size, static_cast<uint32_t>(data_size)});
        at += static_cast<size_t>(whole);
    }
}

std::vector<header_record> records_of(const record_index& index, int32_t type, uint32_t min_size)
{
    std::vector<header_record> result;
    const auto found = index.find(type);
    if (found != index.end())
        for (const header_record& r : found->second)
            if (r.size >= min_size)
                result.push_back(r);
    return result;
}

// The first record that is long enough, not simply the first of its type. The pointer refers into
// the index and holds only while that is unchanged.
const header_record* first_record(const record_index& index, int32_t type, uint32_t min_size)
{
    const auto found = index.find(type);
    if (found != index.end())
        for (const header_record& r : found->second)
            if (r.size >= min_size)
                return &r;
    return nullptr;
}

hdb_parser::hdb_parser(const std::filesystem::path& file, bool prepare)
{
    std::ifstream stream(file, std::ios::in | std::ios::binary);
    if (!stream.is_open())
        throw geo_error("hdb parser - could not open file stream");
    read_stream reader(stream);
    parse(reader, prepare);
}

hdb_parser::hdb_parser(read_stream& stream, bool prepare) { parse(stream, prepare); }

void hdb_parser::parse(read_stream& stream, bool prepare)
{
    const auto [position, size] = find_header_block(stream);
    (void)position;
    if (size == 0)
        throw geo_error("hdb parser - no P2/94 record available");
    // Checked before the buffer is allocated, so that a size stated too large cannot ask for more
    // memory than the stream has data.
    if (stream.remaining() < size)
        throw Hvl::array_read_error();
    std::vector<uint8_t> block(static_cast<size_t>(size));
    stream.read(block.data(), block.size());

    // Held per parse, so that parses on several threads do not meet.
    record_index index;
    index_header_records(block, index);

    coordinate_manager parsed;
    // Without a full ellipsoid record nothing is built and the manager stays default-made; this is
    // not an error.
    if (first_record(index, record_type::datum_ellipsoid, 72))
        init(index, &parsed, prepare);
    // Taken over only once init has returned, so an exception never leaves a half-filled manager
    // in the member.
    manager = std::move(parsed);
}

} // namespace Hvl::geo2::db
