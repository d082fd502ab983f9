/*
 * Builds a tree of cad objects from a zmt stream. read_zmt_file finds where the zmt data lies in a
 * file, read_top walks the top-level chunks, and read_group and read_object call each other down
 * the tree, handing the child chunks of an object to the reader for its kind. Tags such a reader
 * does not handle itself go to read_attribute, which skips the ones it does not know. The
 * iterators share one stream, so a payload must be read while the iterator stands at its chunk.
 * Damage is reported by exceptions, and ids are made unique only after a complete walk.
 */
#include "cad/zmt_reader.h"

#include "cad/file_errors.h"
#include "cad/primitives.h"
#include "cad/visitor.h"
#include "infrastructure/FileHelpers.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace Hvl
{

static_assert(std::endian::native == std::endian::little, "zmt numbers are read in the machine's order");

// The size is tested before anything is copied, so a failed read leaves both the target and the
// position as they were.
void read_checked_buffer::read(void* target, size_t size)
{
    if (size > remaining())
        throw end_of_buffer_read_error();
    // An empty vector may hand over a null target, which memcpy must not be given even for zero
    // bytes.
    if (size > 0)
        std::memcpy(target, position_, size);
    position_ += size;
}

// Reads at most max_length bytes and returns whether the file is at least that long. With a limit
// of 100, a file of 99 bytes gives false and one of 100 gives true, although text then holds all
// of it.
bool read_file_to_string(const std::string& path, std::string& text, uint64_t max_length)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
        throw file_open_error(path);
    file.seekg(0, std::ios::end);
    const auto length = file.tellg();
    // tellg reports failure as -1, which would become a huge length once cast to unsigned.
    if (length < 0)
        throw file_read_error(path);
    file.seekg(0);
    const uint64_t wanted = std::min<uint64_t>(uint64_t(length), max_length);
    text.resize(size_t(wanted));
    if (wanted > 0 && !file.read(text.data(), std::streamsize(wanted)))
        throw file_read_error(path);
    return uint64_t(length) >= max_length;
}

namespace zmt
{

namespace
{

using cad::attribute_code;

// ------------------------------------------------------------------ payloads

// Reads exactly size payload bytes from the stream, which stands at them.
void read_exact(std::istream& stream, void* target, size_t size)
{
    // Nothing is asked of the stream for an empty payload, so its state stays untouched and target
    // may be null.
    if (size == 0)
        return;
    stream.read(static_cast<char*>(target), std::streamsize(size));
    if (stream.gcount() != std::streamsize(size)) {
        // A short read sets the stream's eof and fail bits; they are cleared so that whoever
        // catches the error can still seek and read.
        stream.clear();
        throw unexpected_eof_error();
    }
}

// The first size bytes of the current chunk's payload; a payload shorter
// than the value it must hold is damage, not a value to complete from the
// bytes that follow it.
void read_value(file_iterator& it, void* target, size_t size)
{
    if (it.header().size < size)
        throw structure_error();
    read_exact(it.stream(), target, size);
}

// T must be a plain type, since the stream's bytes are copied straight over it. A payload longer
// than T is accepted and its remainder ignored.
template <typename T> T read_value(file_iterator& it)
{
    T value;
    read_value(it, &value, sizeof value);
    return value;
}

// The length comes from the chunk header and not from a terminator, so zero bytes inside the
// payload are kept.
std::string read_payload(file_iterator& it)
{
    std::string bytes(it.header().size, '\0');
    read_exact(it.stream(), bytes.data(), bytes.size());
    return bytes;
}

// Replaces the elements of values by the payload, which must be a whole
// number of elements; an empty payload leaves them as they are.
template <typename T> void read_array(file_iterator& it, std::vector<T>& values)
{
    const uint32_t size = it.header().size;
    if (size == 0)
        return;
    // For doubles, a payload of 24 bytes gives three elements, while one of 20 is refused before
    // values is touched.
    if (size % sizeof(T) != 0)
        throw structure_error();
    values.resize(size / sizeof(T));
    read_exact(it.stream(), values.data(), size);
}

void read_string(file_iterator& it, cad::primitive& object, attribute_code code)
{
    if (it.header().size == 0) {
        object.string_attributes[code]; // created empty when absent, else kept
        return;
    }
    object.string_attributes[code] = read_payload(it);
}

// The payload is a u32 count, then for each entry a u32 key length, the key, a u32 value length
// and the value; one entry "ab" = "x" takes 4 + 4 + 2 + 4 + 1 = 15 bytes. The list is built in a
// local map, so a damaged one leaves the object's attributes unchanged, and a good one replaces
// them as a whole. An empty payload clears them.
void read_custom_attributes(file_iterator& it, cad::primitive& object)
{
    const std::string payload = read_payload(it);
    cad::sorted_map<std::string, std::string> map;
    if (!payload.empty()) {
        try {
            read_checked_buffer buffer(payload.data(), payload.size());
            const uint32_t count = buffer.read<uint32_t>();
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t key_length = buffer.read<uint32_t>();
                // Tested before the string is made; otherwise a damaged length could demand an
                // allocation of nearly 4 GB.
                if (key_length > buffer.remaining())
                    throw end_of_buffer_read_error();
                std::string key(key_length, '\0');
                buffer.read(key.data(), key_length);
                const uint32_t value_length = buffer.read<uint32_t>();
                if (value_length > buffer.remaining())
                    throw end_of_buffer_read_error();
                std::string value(value_length, '\0');
                buffer.read(value.data(), value_length);
                // When a key appears twice, the later value wins.
                map.insert_or_assign(key, std::move(value));
            }
        } catch (const end_of_buffer_read_error&) {
            // A list that claims more than its payload holds.
            throw structure_error();
        }
    }
    object.custom_attributes = std::move(map);
}

// --------------------------------------------------------------- attributes

enum class value_kind { int32, real, colour, text };

// tag is what the file holds, code the key under which the object keeps the value; they differ for
// tags such as 'ipre', kept as 'icid', and 'clsc', kept as 'cscl'. kind picks the attribute map
// and the payload width: 4 bytes for int32 and colour, 8 for real, any length for text.
struct attribute_entry {
    uint32_t tag;
    value_kind kind;
    attribute_code code;
};

// The common attribute chunks, by tag. 'cplx' is the tag the writer gives
// 'lstx'; 'lyid' carries a group's 'idnr'.
constexpr attribute_entry attribute_table[] = {
    {tags::idnr, value_kind::int32, tags::idnr},
    {tags::hide, value_kind::int32, tags::hide},
    {tags::gtyp, value_kind::int32, tags::gtyp},
    {tags::styl, value_kind::int32, tags::styl},
    {tags::lstx, value_kind::int32, tags::lstx},
    {tags::cplx, value_kind::int32, tags::lstx},
    {tags::lscp, value_kind::int32, tags::lscp},
    {tags::lecp, value_kind::int32, tags::lecp},
    {tags::ipre, value_kind::int32, tags::icid},
    {tags::ital, value_kind::int32, tags::ital},
    {tags::name, value_kind::text, tags::name},
    {tags::text, value_kind::text, tags::text},
    {tags::info, value_kind::text, tags::info},
    {tags::hlnk, value_kind::text, tags::hlnk},
    {tags::clsc, value_kind::text, tags::cscl},
    {tags::comd, value_kind::real, tags::comd},
    {tags::scam, value_kind::real, tags::scam},
    {tags::cmsc, value_kind::real, tags::cmsc},
    {tags::zma1, value_kind::real, tags::zma1},
    {tags::zma2, value_kind::real, tags::zma2},
    {tags::time, value_kind::real, tags::time},
    {tags::tbrn, value_kind::real, tags::tbrn},
    {tags::gbrn, value_kind::real, tags::gbrn},
    {tags::lcol, value_kind::colour, tags::lcol},
    {tags::fcol, value_kind::colour, tags::fcol},
    {tags::ffam, value_kind::int32, tags::ffam},
    {tags::fsla, value_kind::int32, tags::fsla},
    {tags::fsiz, value_kind::real, tags::fsiz},
    {tags::fncl, value_kind::colour, tags::fncl},
    {tags::lbag, value_kind::real, tags::lbag},
    {tags::lbar, value_kind::real, tags::lbar},
    {tags::lblg, value_kind::int32, tags::lblg},
    {tags::lbal, value_kind::int32, tags::lbal},
    {tags::lbas, value_kind::real, tags::lbas},
    {tags::lpox, value_kind::real, tags::lpox},
    {tags::lpoy, value_kind::real, tags::lpoy},
    {tags::lbpl, value_kind::int32, tags::lbpl},
    {tags::lbhd, value_kind::int32, tags::lbhd},
    {tags::icnn, value_kind::text, tags::icnn},
    {tags::icag, value_kind::real, tags::icag},
    {tags::icar, value_kind::real, tags::icar},
    {tags::ipox, value_kind::real, tags::ipox},
    {tags::ipoy, value_kind::real, tags::ipoy},
    {tags::icpl, value_kind::int32, tags::icpl},
    {tags::htsd, value_kind::real, tags::htsd},
    {tags::blkn, value_kind::text, tags::blkn},
    {tags::blka, value_kind::real, tags::blka},
    {tags::blks, value_kind::real, tags::blks},
    {codes::custom_1400, value_kind::int32, codes::custom_1400},
    {codes::custom_1401, value_kind::int32, codes::custom_1401},
    {codes::custom_1402, value_kind::int32, codes::custom_1402},
    {tags::lyid, value_kind::int32, tags::idnr},
};

// Linear search; null tells read_attribute to ignore the chunk.
const attribute_entry* find_attribute(uint32_t tag)
{
    for (const auto& entry : attribute_table)
        if (entry.tag == tag)
            return &entry;
    return nullptr;
}

// The common fallback of the object readers. An unknown tag returns without touching its payload,
// so callers rely on next() to reach the following chunk however much of this one was read.
void read_attribute(uint32_t tag, file_iterator& it, cad::primitive& object)
{
    if (tag == tags::Idnr) {
        object.id = read_value<uint32_t>(it);
        return;
    }
    if (tag == tags::cstm) {
        read_custom_attributes(it, object);
        return;
    }
    // The payload width decides the map, so the value may be found in either double_attributes or
    // int_attributes. Any size other than 8 takes the 32-bit branch, where fewer than 4 bytes
    // throw structure_error.
    if (tag == tags::fwgt) {
        // The writer stores 'fwgt' as a double; older files hold a 32-bit value.
        if (it.header().size == sizeof(double))
            object.double_attributes[tags::fwgt] = read_value<double>(it);
        else
            object.int_attributes[tags::fwgt] = read_value<int32_t>(it);
        return;
    }
    const attribute_entry* entry = find_attribute(tag);
    if (!entry)
        return;
    switch (entry->kind) {
    case value_kind::int32:
        object.int_attributes[entry->code] = read_value<int32_t>(it);
        break;
    case value_kind::real:
        object.double_attributes[entry->code] = read_value<double>(it);
        break;
    case value_kind::colour:
        // The low byte is blue here but red in 'Colr': 0x000000FF means blue in this branch and
        // red in read_colr.
        object.colour_attributes[entry->code] = color::from_bgra32(read_value<uint32_t>(it));
        break;
    case value_kind::text:
        read_string(it, object, entry->code);
        break;
    }
}

// 'Colr' (packing P1) into the given colour attribute.
void read_colr(file_iterator& it, cad::primitive& object, attribute_code code)
{
    // The caller chooses the code because the same tag means different attributes: 'lcol' for
    // lines, areas, icons and meshes, 'fncl' for labels and point clouds.
    object.colour_attributes[code] = color::from_rgba32(read_value<uint32_t>(it));
}

// 'Size' as f32.
double read_size(file_iterator& it)
{
    // Returned unscaled: lines and areas divide it by 1000 for 'lwid', while point clouds store it
    // as it is under 'fsiz'.
    return double(read_value<float>(it));
}

// ------------------------------------------------------------------- pieces

using vertex2 = vertex<double>;
using vertex3 = vertex3d<double, double>;

// The part that flat and 3D arcs have in common: five doubles and one byte, 41 bytes in the file.
struct arc_values {
    double start_angle, end_angle, centre_x, centre_y, radius;
    bool counter_clockwise;
};

// Fields are read one by one in file order, because the struct in memory is padded and cannot be
// filled by a single copy of 41 bytes.
arc_values read_arc_values(read_checked_buffer& buffer)
{
    arc_values v;
    v.start_angle = buffer.read<double>();
    v.end_angle = buffer.read<double>();
    v.centre_x = buffer.read<double>();
    v.centre_y = buffer.read<double>();
    v.radius = buffer.read<double>();
    v.counter_clockwise = buffer.read<uint8_t>() != 0;
    return v;
}

// Checks the length once for the whole record, so the field reads that follow cannot run out of
// bytes. Extra bytes beyond size are ignored.
std::string read_fixed_payload(file_iterator& it, size_t size)
{
    if (it.header().size < size)
        throw structure_error();
    std::string bytes(size, '\0');
    read_exact(it.stream(), bytes.data(), size);
    return bytes;
}

std::unique_ptr<cad::geom::primitive> read_arc(file_iterator& it)
{
    const std::string bytes = read_fixed_payload(it, 41);
    read_checked_buffer buffer(bytes.data(), bytes.size());
    const arc_values v = read_arc_values(buffer);
    auto piece = std::make_unique<cad::geom::arc>();
    piece->start_angle = v.start_angle;
    piece->end_angle = v.end_angle;
    piece->centre_x = v.centre_x;
    piece->centre_y = v.centre_y;
    piece->radius = v.radius;
    piece->counter_clockwise = v.counter_clockwise;
    // The end points are not stored but derived. Angles are in radians, clockwise from the
    // positive y axis, hence sin for x and cos for y: centre (100, 200), radius 10 and angle pi/2
    // give (110, 200).
    piece->start = vertex2(v.centre_x + v.radius * std::sin(v.start_angle),
                           v.centre_y + v.radius * std::cos(v.start_angle));
    piece->end =
        vertex2(v.centre_x + v.radius * std::sin(v.end_angle), v.centre_y + v.radius * std::cos(v.end_angle));
    return piece;
}

std::unique_ptr<cad::geom::primitive> read_arc_3d(file_iterator& it)
{
    // The 41 bytes of a flat arc plus two doubles for the heights of its ends.
    const std::string bytes = read_fixed_payload(it, 57);
    read_checked_buffer buffer(bytes.data(), bytes.size());
    const arc_values v = read_arc_values(buffer);
    const double start_z = buffer.read<double>();
    const double end_z = buffer.read<double>();
    auto piece = std::make_unique<cad::geom::arc_3d>();
    piece->start_angle = v.start_angle;
    piece->end_angle = v.end_angle;
    piece->centre_x = v.centre_x;
    piece->centre_y = v.centre_y;
    // The file holds no centre height, so the middle of both ends is taken: 2 and 6 give 4.
    piece->centre_z = (start_z + end_z) / 2.0;
    piece->radius = v.radius;
    piece->counter_clockwise = v.counter_clockwise;
    piece->start = vertex3(v.centre_x + v.radius * std::sin(v.start_angle),
                           v.centre_y + v.radius * std::cos(v.start_angle), start_z);
    piece->end = vertex3(v.centre_x + v.radius * std::sin(v.end_angle),
                         v.centre_y + v.radius * std::cos(v.end_angle), end_z);
    return piece;
}

std::unique_ptr<cad::geom::primitive> read_elliptical_arc(file_iterator& it)
{
    // Seven doubles and one byte. This is the same length as a 3D arc, so only the tag tells the
    // two apart.
    const std::string bytes = read_fixed_payload(it, 57);
    read_checked_buffer buffer(bytes.data(), bytes.size());
    auto piece = std::make_unique<cad::geom::elliptical_arc>();
    piece->start_angle = buffer.read<double>();
    piece->end_angle = buffer.read<double>();
    piece->centre_x = buffer.read<double>();
    piece->centre_y = buffer.read<double>();
    piece->semi_axis_x = buffer.read<double>();
    piece->semi_axis_y = buffer.read<double>();
    piece->rotation = buffer.read<double>();
    piece->counter_clockwise = buffer.read<uint8_t>() != 0;
    return piece;
}

// The payload is a u32 point count, the points, a u32 knot count and the knots. The degree is not
// stored; it follows from the two counts.
std::unique_ptr<cad::geom::primitive> read_spline(file_iterator& it)
{
    const std::string payload = read_payload(it);
    read_checked_buffer buffer(payload.data(), payload.size());
    const uint32_t n = buffer.read<uint32_t>();
    std::vector<vertex3> points;
    // Each point is checked as it is read, so a count that claims more points
    // than the payload holds allocates nothing beyond the payload.
    points.reserve(std::min<size_t>(n, buffer.remaining() / sizeof(vertex3)));
    for (uint32_t i = 0; i < n; ++i) {
        vertex3 point;
        buffer.read(&point, sizeof point);
        points.push_back(point);
    }
    const uint32_t k = buffer.read<uint32_t>();
    // Multiplied in 64 bits, since in 32 bits 0x20000000 knots times 8 would wrap to 0 and pass.
    // The test comes before the vector is allocated.
    if (uint64_t(k) * sizeof(double) > buffer.remaining())
        throw array_read_error();
    std::vector<double> knots(k);
    buffer.read(knots.data(), knots.size() * sizeof(double));
    // A spline has points + degree + 1 knots, so 4 points and 8 knots give degree 3. The signed
    // type lets too few knots give a zero or negative degree instead of wrapping to a large one.
    const int64_t degree = int64_t(k) - int64_t(n) - 1;
    if (degree < 1)
        throw std::logic_error("spline degree must be positive");
    // A degree needs at least one more control point than its value: 4 points with 9 knots would
    // give degree 4 and are refused.
    if (degree >= int64_t(n))
        throw std::logic_error("spline does not have enough control points for the given polynomial degree");
    return std::make_unique<cad::geom::spline>(std::move(points), std::move(knots), uint32_t(degree));
}

// A geometry piece chunk, or none for another tag.
std::unique_ptr<cad::geom::primitive> read_piece(uint32_t tag, file_iterator& it)
{
    // A null result is no error: read_line and read_area call this first and then try their other
    // tags. An empty vertex payload still yields a piece, one without vertices.
    if (tag == tags::gl3d) {
        auto piece = std::make_unique<cad::geom::line_3d>();
        read_array(it, piece->vertices);
        return piece;
    }
    if (tag == tags::glin) {
        auto piece = std::make_unique<cad::geom::line>();
        read_array(it, piece->vertices);
        return piece;
    }
    // Flat and 3D arcs share this tag and differ only in length. Every length but 41 goes to
    // read_arc_3d, which throws structure_error below 57 bytes.
    if (tag == tags::garc)
        return it.header().size == 41 ? read_arc(it) : read_arc_3d(it);
    if (tag == tags::gela)
        return read_elliptical_arc(it);
    if (tag == tags::gnur)
        return read_spline(it);
    return nullptr;
}

// The common exit for a 'glat' chunk that read_line cannot use: nothing follows it, no piece
// precedes it, the piece keeps no vertex arrays, or the next chunk is neither 'glvi' nor 'glvd'.
[[noreturn]] void missing_vertex_attributes()
{
    throw std::runtime_error("zmt::read_line: missing vertex attributes");
}

// ------------------------------------------------------------------ objects

void read_line(file_iterator it, cad::line& line)
{
    // The iterator is a copy, so walking the children does not move the parent's own iterator;
    // only the stream beneath is shared.
    for (const auto end = it.end(); it != end; it.next()) {
        const uint32_t tag = it.header().tag;
        if (auto piece = read_piece(tag, it)) {
            line.push_back(std::move(piece));
        } else if (tag == tags::Colr) {
            read_colr(it, line, tags::lcol);
        } else if (tag == tags::Size) {
            // A 'Size' of 250 becomes 0.25 here.
            line.double_attributes[tags::lwid] = read_size(it) / 1000.0;
        } else if (tag == tags::glat) {
            // A vertex array takes two chunks: 'glat' holds its code and the chunk after it the
            // values. This next() steps to the values, and the loop's next() then steps past them.
            const uint32_t code = read_value<uint32_t>(it);
            it.next();
            if (it == end || line.empty())
                missing_vertex_attributes();
            // The values belong to the piece read last, so the order piece, 'glat', values must be
            // kept. The cast gives null for a piece type without vertex arrays.
            auto* arrays = dynamic_cast<cad::geom::vertex_attributes*>(line.back().get());
            if (!arrays)
                missing_vertex_attributes();
            const uint32_t array_tag = it.header().tag;
            if (array_tag == tags::glvi)
                read_array(it, arrays->int_arrays[code]);
            else if (array_tag == tags::glvd)
                read_array(it, arrays->double_arrays[code]);
            else
                missing_vertex_attributes();
        } else {
            read_attribute(tag, it, line);
        }
    }
}

void read_area(file_iterator it, cad::area& area)
{
    for (const auto end = it.end(); it != end; it.next()) {
        const uint32_t tag = it.header().tag;
        // 'edge' opens a ring, and the pieces after it belong to that ring until the next 'edge'.
        // The sequence edge, glin, garc, edge, glin gives two rings, with two pieces and one.
        if (tag == tags::edge) {
            cad::area_edge ring;
            ring.inner = read_value<uint8_t>(it) != 0;
            area.rings.push_back(std::move(ring));
        } else if (auto piece = read_piece(tag, it)) {
            // A piece before the first ring has nowhere to go.
            if (area.rings.empty())
                throw structure_error();
            area.rings.back().geometry.push_back(std::move(piece));
        } else if (tag == tags::Colr) {
            read_colr(it, area, tags::lcol);
        } else if (tag == tags::Size) {
            area.double_attributes[tags::lwid] = read_size(it) / 1000.0;
        } else {
            read_attribute(tag, it, area);
        }
    }
}

// Callers pass only 'pos3' or 'pos2', so everything else is taken as 'pos2'. Values go through a
// local array, which leaves the point unchanged when the payload is too short.
void read_position(uint32_t tag, file_iterator& it, cad::point_3d& point)
{
    if (tag == tags::pos3) {
        double xyz[3];
        read_value(it, xyz, sizeof xyz);
        point.x = xyz[0];
        point.y = xyz[1];
        point.z = xyz[2];
    } else {
        double xy[2];
        read_value(it, xy, sizeof xy);
        point.x = xy[0];
        point.y = xy[1];
        // Set explicitly, so a 'pos2' that follows a 'pos3' also resets the height.
        point.z = 0.0;
    }
}

// Icons and labels both become point_3d objects. An icon keeps 'Colr' as 'lcol' and also takes
// 'rad1' and 'rad2', each stored under its own tag.
void read_icon(file_iterator it, cad::point_3d& point)
{
    for (const auto end = it.end(); it != end; it.next()) {
        const uint32_t tag = it.header().tag;
        if (tag == tags::pos3 || tag == tags::pos2)
            read_position(tag, it, point);
        else if (tag == tags::Colr)
            read_colr(it, point, tags::lcol);
        else if (tag == tags::rad1 || tag == tags::rad2)
            point.double_attributes[tag] = read_value<double>(it);
        else
            read_attribute(tag, it, point);
    }
}

// 'rad1' and 'rad2' have no branch here and no entry in the attribute table, so a label ignores
// them.
void read_label(file_iterator it, cad::point_3d& point)
{
    for (const auto end = it.end(); it != end; it.next()) {
        const uint32_t tag = it.header().tag;
        if (tag == tags::pos3 || tag == tags::pos2)
            read_position(tag, it, point);
        else if (tag == tags::Colr)
            read_colr(it, point, tags::fncl);
        else
            read_attribute(tag, it, point);
    }
}

void read_point_cloud(file_iterator it, uint16_t flags, cad::point_cloud& cloud)
{
    // This bit sits in the header of the cloud's own chunk, not in a child, which is why flags is
    // passed in. When the bit is clear, the attribute is left absent and not set to 0.
    if (flags & flag_cloud_attribute)
        cloud.int_attributes[codes::cloud_flag] = 1;
    for (const auto end = it.end(); it != end; it.next()) {
        const uint32_t tag = it.header().tag;
        if (tag == tags::data)
            read_array(it, cloud.points);
        else if (tag == tags::decm)
            cloud.int_attributes[codes::cloud_decimation] = read_value<int32_t>(it);
        else if (tag == tags::Colr)
            read_colr(it, cloud, tags::fncl);
        else if (tag == tags::Size)
            cloud.double_attributes[tags::fsiz] = read_size(it);
        else
            read_attribute(tag, it, cloud);
    }
}

void read_triangle_mesh(file_iterator it, cad::triangle_mesh& mesh)
{
    for (const auto end = it.end(); it != end; it.next()) {
        const uint32_t tag = it.header().tag;
        if (tag == tags::vtcs)
            read_array(it, mesh.points);
        else if (tag == tags::trgs)
            read_array(it, mesh.triangles);
        else if (tag == tags::Colr)
            read_colr(it, mesh, tags::lcol);
        else
            read_attribute(tag, it, mesh);
    }
    // Everything that uses the mesh indexes its points by these numbers.
    const size_t count = mesh.points.size();
    // Checked only after the loop because 'trgs' may come before 'vtcs'. With three points the
    // indices 0 to 2 pass and 3 throws; triangles in a mesh without points always throw.
    for (const auto& triangle : mesh.triangles)
        for (const auto index : triangle)
            if (size_t(index) >= count) {
                // The mesh stays in a partly read drawing; it must not
                // keep triangles that point past its vertices.
                mesh.triangles.clear();
                throw structure_error();
            }
}

// Must agree with the switches in read_object, where a tag without a case of its own is built as a
// triangle mesh. Tags not listed here, such as 'rout', end up in read_attribute and are skipped.
bool is_object_tag(uint32_t tag)
{
    return tag == tags::grup || tag == tags::area || tag == tags::icon || tag == tags::labl ||
           tag == tags::line || tag == tags::pcld || tag == tags::tmsh;
}

// Declared ahead because read_object and read_group call each other.
void read_group(file_iterator it, cad::group& group, int depth);

// Creates the object of an object chunk, appends it to the group (when one
// is given) and reads it.
cad::primitive& read_object(file_iterator& it, cad::group* parent, std::unique_ptr<cad::primitive>& created,
                            int depth)
{
    const chunk_header header = it.header();
    std::unique_ptr<cad::primitive> object;
    switch (header.tag) {
    case tags::grup:
        object = std::make_unique<cad::group>();
        break;
    case tags::area:
        object = std::make_unique<cad::area>();
        break;
    case tags::icon:
    case tags::labl:
        object = std::make_unique<cad::point_3d>();
        break;
    case tags::line:
        object = std::make_unique<cad::line>();
        break;
    case tags::pcld:
        object = std::make_unique<cad::point_cloud>();
        break;
    // Only 'tmsh' arrives here, as callers test is_object_tag first.
    default:
        object = std::make_unique<cad::triangle_mesh>();
        break;
    }
    // The raw pointer remains valid after ownership moves, because the object stays at its address
    // even when the parent's list of children grows.
    cad::primitive* target = object.get();
    // Objects join their parent before their content is read, so what was
    // read before an error stays in the drawing.
    if (parent)
        parent->children.push_back(std::move(object));
    else
        created = std::move(object);

    file_iterator children = it.children();
    // The casts below hold only because this switch pairs the same tags with the same types as the
    // one above; change both together.
    switch (header.tag) {
    case tags::grup:
        read_group(children, static_cast<cad::group&>(*target), depth + 1);
        break;
    case tags::area:
        read_area(children, static_cast<cad::area&>(*target));
        break;
    case tags::icon:
        read_icon(children, static_cast<cad::point_3d&>(*target));
        break;
    case tags::labl:
        read_label(children, static_cast<cad::point_3d&>(*target));
        break;
    case tags::line:
        read_line(children, static_cast<cad::line&>(*target));
        break;
    case tags::pcld:
        read_point_cloud(children, header.flags, static_cast<cad::point_cloud&>(*target));
        break;
    default:
        read_triangle_mesh(children, static_cast<cad::triangle_mesh&>(*target));
        break;
    }
    // The object belongs to parent or to created, so the reference lasts no longer than that owner
    // keeps it.
    return *target;
}

void read_group(file_iterator it, cad::group& group, int depth)
{
    // Bounds the recursion, so deeply nested groups in a damaged file cannot exhaust the stack.
    // The outermost group is read at depth 1 and each nested one adds 1; max_group_depth itself is
    // still allowed.
    if (depth > max_group_depth)
        throw structure_error();
    // Needed only for the call: with a parent given, read_object never fills it.
    std::unique_ptr<cad::primitive> unused;
    for (const auto end = it.end(); it != end; it.next()) {
        const uint32_t tag = it.header().tag;
        // A group's 'layr' goes to the same attribute as a 'name' chunk, so of the two the later
        // one decides. 'lwid' is taken unscaled, unlike the 'Size' of a line.
        if (is_object_tag(tag))
            read_object(it, &group, unused, depth);
        else if (tag == tags::layr)
            read_string(it, group, tags::name);
        else if (tag == tags::wkte || tag == tags::wktp)
            read_string(it, group, tag);
        else if (tag == tags::lwid)
            group.double_attributes[tags::lwid] = read_value<double>(it);
        else
            read_attribute(tag, it, group);
    }
}

// An in-memory copy of a file, parsed through a stream without a second copy.
class memory_buffer : public std::streambuf
{
  public:
    // The read area points straight into the string, so the string must outlive the buffer and
    // must not be resized meanwhile.
    explicit memory_buffer(std::string& bytes)
    {
        char* begin = bytes.data();
        setg(begin, begin, begin + bytes.size());
    }

  protected:
    // The standard stream buffer refuses every seek, and tellg also comes through here, so chunk
    // positions depend on this override.
    pos_type seekoff(off_type offset, std::ios::seekdir direction, std::ios::openmode) override
    {
        off_type base = 0;
        if (direction == std::ios::cur)
            base = gptr() - eback();
        else if (direction == std::ios::end)
            base = egptr() - eback();
        const off_type target = base + offset;
        // The end itself is a valid target: in 100 bytes, -10 from the end gives 90 and +0 gives
        // 100, while 101 fails with -1 and leaves the position alone.
        if (target < 0 || target > egptr() - eback())
            return pos_type(off_type(-1));
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }
    pos_type seekpos(pos_type position, std::ios::openmode mode) override
    {
        return seekoff(off_type(position), std::ios::beg, mode);
    }
};

} // namespace

void read_top(file_iterator it, cad::group& root)
{
    for (const auto end = it.end(); it != end; it.next()) {
        const chunk_header header = it.header();
        // Every top-level group is read into the same root, so several of them merge into one
        // drawing. Other top-level chunks, and groups without children, are skipped.
        if (header.tag == tags::grup && has_children(header))
            read_group(it.children(), root, 1);
    }
    // Has to wait until all groups are in, since ids may clash between them. An exception during
    // the walk leaves the ids as they were read.
    renumber_duplicate_ids(root);
}

// Tries the file as a tdr container first and takes position and length of the zmt data from it.
// For a plain zmt file both stay 0. If the container cannot be opened, the plain open below
// reports the error.
void read_zmt_file(const std::u16string& path, cad::group& root)
{
    const std::string narrow = WideToUtf8String(path);
    uint64_t start = 0;
    uint64_t length = 0;
    {
        tdr_file container(true);
        if (container.open(narrow, "rb") == 0) {
            const int status = container.read_header(false, false);
            // These two results mean that the file is no container, and it is then read as plain
            // zmt from its beginning. With any other status, the records must lead to zmt data.
            if (status != tdr_file::header_no_marker_line && status != tdr_file::header_bad_version) {
                uint64_t size = 0;
                // Two nested records are expected, kind_zmt and then kind_zmt_data. size is
                // overwritten by the second call and so ends up as the length of the data itself.
                const uint32_t first = container.read_record_header(size);
                const bool first_good = !container.failed() && first == tdr_file::kind_zmt;
                const uint32_t second = first_good ? container.read_record_header(size) : 0;
                // A container holding something else is no error: root is left as it was and the
                // caller gets no exception.
                if (!first_good || container.failed() || second != tdr_file::kind_zmt_data)
                    return;
                start = container.payload_position();
                length = size;
            }
        }
    }

    std::ifstream file(narrow, std::ios::binary);
    if (!file.is_open())
        throw file_open_error(narrow);
    const uint64_t file_size = std::filesystem::file_size(narrow);
    // Files below the limit are parsed from memory; larger ones are read through the file stream
    // so that they need not fit in memory. The string is declared before the buffer and the stream
    // because both depend on it.
    if (file_size < in_memory_limit) {
        std::string bytes;
        read_file_to_string(narrow, bytes, in_memory_limit);
        memory_buffer buffer(bytes);
        std::istream stream(&buffer);
        read_top(file_iterator(stream, start, length), root);
    } else {
        read_top(file_iterator(file, start, length), root);
    }
}

// Returns the last object in the stream, or null when there is none. Attribute chunks that follow
// an object are applied to it. Ids are kept as read, without the renumbering read_top does.
std::unique_ptr<cad::primitive> read_primitive(std::istream& stream)
{
    std::unique_ptr<cad::primitive> object;
    file_iterator it(stream, 0, 0);
    for (const auto end = it.end(); it != end; it.next()) {
        const uint32_t tag = it.header().tag;
        if (is_object_tag(tag)) {
            std::unique_ptr<cad::primitive> created;
            // Without a parent, ownership comes back through created. Depth 0 makes a group's
            // content count as depth 1, as it does in read_top.
            read_object(it, nullptr, created, 0);
            object = std::move(created);
        } else if (object) {
            // Attributes before the first object have no object to go to.
            read_attribute(tag, it, *object);
        }
    }
    return object;
}

// Two passes are needed: the highest id must be known before the second visitor starts counting
// from it, or a new id could meet one already used further on in the tree.
uint32_t renumber_duplicate_ids(cad::group& root)
{
    cad::find_highest_id highest;
    // The cast to const selects the read-only accept for a visitor that changes nothing.
    static_cast<const cad::group&>(root).accept(highest);
    cad::fix_duplicate_ids fix(highest.highest);
    root.accept(fix);
    // Written even when nothing was renumbered: if the counter stands at 9, the root records 10.
    root.int_attributes[codes::next_free_id] = int32_t(fix.counter + 1);
    return fix.renumbered;
}

} // namespace zmt

namespace cad
{

// When reading throws, the constructor fails and the group with its partly read content is lost.
// To keep that content, call read_zmt_file with a group that already exists.
group::group(const std::u16string& path)
{
    zmt::read_zmt_file(path, *this);
}

// Here the caller states where the zmt data lies; no container is looked for.
group::group(std::istream& stream, std::uint64_t start, std::uint64_t size)
{
    zmt::read_top(zmt::file_iterator(stream, start, size), *this);
}

} // namespace cad
} // namespace Hvl
