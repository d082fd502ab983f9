/*
 * Turns a tree of CAD primitives into a signature followed by tagged chunks, each normally a tag,
 * flags, a payload size and the payload. A visitor builds each object's payload in memory, then
 * appends the finished chunk to the buffer of the innermost open group, or to the output when no
 * group is open, so a nested object reaches the output only when its outermost group is left. The
 * file, stream and string entry points differ only in the output they hand to the same drawing
 * routine. Saving to a file writes a temporary neighbour, syncs and closes it, and then renames it
 * over the target, so the old content stays in place until the new one is complete.
 */
#include "cad/zmt_writer.h"

#include "cad/file_errors.h"
#include "cad/primitives.h"
#include "cad/visitor.h"
#include "cad/zmt_format.h"
#include "infrastructure/FileHelpers.h"

#include <cerrno>
#include <deque>
#include <filesystem>
#include <limits>
#include <random>
#include <stdexcept>
#include <streambuf>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Hvl
{
namespace cad
{

namespace
{

using byte_vector = std::vector<unsigned char>;
using chunk_writer = binary_write<byte_vector, write_elastic_buffer>;

// The bytes of one container chunk, built whole before the chunk is written
// so that its size is exact and nothing is patched afterwards.
struct chunk_buffer {
    chunk_buffer() = default;
    // The writer in out fills the bytes of this same object. A copy could end up with a writer
    // that fills another object's bytes, and deleting the copy also suppresses the implicit move.
    chunk_buffer(const chunk_buffer&) = delete;
    chunk_buffer& operator=(const chunk_buffer&) = delete;

    // Must stay declared before out: members are initialised in declaration order, and out is
    // handed this vector.
    byte_vector bytes;
    chunk_writer out{bytes};
};

// Used for element counts as well as byte sizes. 4294967295 still passes; 4294967296 throws.
uint32_t checked_size(size_t size)
{
    // A size that does not fit the u32 field would make every later chunk
    // unreadable.
    if (size > std::numeric_limits<uint32_t>::max())
        throw std::length_error("zmt chunk too large");
    return uint32_t(size);
}

// Value chunks.
void put_header(chunk_writer& out, uint32_t tag, uint16_t flags, size_t size)
{
    // A header takes 10 bytes: 4 for the tag, 2 for the flags, 4 for the size. The size counts the
    // payload only, not these 10 bytes.
    out.write_value(tag);
    out.write_value(flags);
    // The check may throw after the tag and flags are appended. That does no harm here because out
    // is a memory buffer that is dropped with the exception.
    out.write_value(checked_size(size));
}
// Takes 14 bytes in all. Negative values keep their two's complement bits, so -1 is stored as
// 4294967295.
void put_int(chunk_writer& out, uint32_t tag, int32_t value)
{
    put_header(out, tag, 0, 4);
    out.write_value(uint32_t(value));
}
void put_double(chunk_writer& out, uint32_t tag, double value)
{
    put_header(out, tag, 0, 8);
    out.write_value(value);
}
// The size is the length in bytes and no terminator is written; an empty string gives a header
// with size 0.
void put_string(chunk_writer& out, uint32_t tag, const std::string& value)
{
    put_header(out, tag, 0, value.size());
    out.write(value.data(), value.size());
}
void put_colour(chunk_writer& out, uint32_t tag, const color& value)
{
    put_header(out, tag, 0, 4);
    out.write_value(value.to_bgra32());
}
// A bare record: the tag is followed directly by 4 colour bytes, with no flags and no size, so
// whoever reads it must know the length from the tag. The channel order also differs from
// put_colour.
void put_colr(chunk_writer& out, const color& value)
{
    out.write_value(zmt::tags::Colr);
    out.write_value(value.to_rgba32());
}
// Bare like put_colr, and narrowed to a 4-byte float, so only about seven significant digits
// survive.
void put_size(chunk_writer& out, double value)
{
    out.write_value(zmt::tags::Size);
    out.write_value(float(value));
}

// Returns a pointer into the map, or null when the key is absent, so one lookup both tests and
// fetches. The pointer holds only while the entry stays in the map.
template <class Map> const typename Map::mapped_type* find_value(const Map& map, typename Map::key_type key)
{
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// Selects both the attribute map of the primitive to search and the put function that encodes the
// value.
enum class map_kind { int32, real, colour, text };

// The code is the key in the primitive's map and the tag is what goes into the stream. They are
// mostly equal but not interchangeable: the value kept under lstx is written as cplx, icid as ipre
// and cscl as clsc.
struct attribute_row {
    map_kind kind;
    attribute_code code;
    uint32_t tag;
};

namespace t = zmt::tags;

// The common attribute block in its fixed order (after the id, before the
// custom list).
constexpr attribute_row attribute_rows[] = {
    {map_kind::int32, t::idnr, t::idnr},
    {map_kind::int32, t::hide, t::hide},
    {map_kind::int32, t::gtyp, t::gtyp},
    {map_kind::int32, t::styl, t::styl},
    {map_kind::int32, t::lstx, t::cplx},
    {map_kind::int32, t::lscp, t::lscp},
    {map_kind::int32, t::lecp, t::lecp},
    {map_kind::int32, t::icid, t::ipre},
    {map_kind::int32, t::ital, t::ital},
    {map_kind::text, t::name, t::name},
    {map_kind::text, t::text, t::text},
    {map_kind::text, t::info, t::info},
    {map_kind::text, t::hlnk, t::hlnk},
    {map_kind::text, t::cscl, t::clsc},
    {map_kind::real, t::comd, t::comd},
    {map_kind::real, t::scam, t::scam},
    {map_kind::real, t::cmsc, t::cmsc},
    {map_kind::real, t::zma1, t::zma1},
    {map_kind::real, t::zma2, t::zma2},
    {map_kind::real, t::time, t::time},
    {map_kind::real, t::tbrn, t::tbrn},
    {map_kind::real, t::gbrn, t::gbrn},
    {map_kind::colour, t::lcol, t::lcol},
    {map_kind::colour, t::fcol, t::fcol},
    {map_kind::int32, t::ffam, t::ffam},
    {map_kind::int32, t::fsla, t::fsla},
    {map_kind::real, t::fwgt, t::fwgt},
    {map_kind::real, t::fsiz, t::fsiz},
    {map_kind::colour, t::fncl, t::fncl},
    {map_kind::real, t::lbag, t::lbag},
    {map_kind::real, t::lbar, t::lbar},
    {map_kind::int32, t::lblg, t::lblg},
    {map_kind::int32, t::lbal, t::lbal},
    {map_kind::real, t::lbas, t::lbas},
    {map_kind::real, t::lpox, t::lpox},
    {map_kind::real, t::lpoy, t::lpoy},
    {map_kind::int32, t::lbpl, t::lbpl},
    {map_kind::int32, t::lbhd, t::lbhd},
    {map_kind::text, t::icnn, t::icnn},
    {map_kind::real, t::icag, t::icag},
    {map_kind::real, t::icar, t::icar},
    {map_kind::real, t::ipox, t::ipox},
    {map_kind::real, t::ipoy, t::ipoy},
    {map_kind::int32, t::icpl, t::icpl},
    {map_kind::real, t::htsd, t::htsd},
    {map_kind::text, t::blkn, t::blkn},
    {map_kind::real, t::blka, t::blka},
    {map_kind::real, t::blks, t::blks},
    {map_kind::int32, zmt::codes::custom_1400, zmt::codes::custom_1400},
    {map_kind::int32, zmt::codes::custom_1401, zmt::codes::custom_1401},
    {map_kind::int32, zmt::codes::custom_1402, zmt::codes::custom_1402},
};

// Relies on enter_group and leave_group arriving in matched pairs around a group's children, since
// groups_ mirrors the path from the outermost open group to the current one.
template <class Writer> class file_write_visitor : public visitor
{
  public:
    explicit file_write_visitor(Writer& target) : target_(target) {}

    void visit(const triangle_mesh& mesh) override
    {
        chunk_buffer chunk;
        chunk_writer& out = chunk.out;
        write_attributes(out, mesh);
        if (const color* c = find_value(mesh.colour_attributes, t::lcol))
            put_colr(out, *c);
        // The arrays are copied as raw memory, so a point must stay exactly 24 bytes and a
        // triangle exactly 12. Three points and one triangle give payloads of 72 and 12 bytes;
        // empty arrays still write a header with size 0.
        put_header(out, t::vtcs, 0, mesh.points.size() * 24);
        out.write(mesh.points.data(), mesh.points.size() * 24);
        put_header(out, t::trgs, 0, mesh.triangles.size() * 12);
        out.write(mesh.triangles.data(), mesh.triangles.size() * 12);
        write_block(t::tmsh, chunk.bytes, zmt::flag_children);
    }

    // No primitive of the model is a route.
    void visit(const route&) override {}

    void visit(const area& a) override
    {
        chunk_buffer chunk;
        chunk_writer& out = chunk.out;
        if (const color* c = find_value(a.colour_attributes, t::lcol))
            put_colr(out, *c);
        // The width has no row in attribute_rows, so this is its only way into an area's chunk. It
        // is scaled by 1000: a stored 0.25 goes out as 250.
        if (const double* w = find_value(a.double_attributes, t::lwid))
            put_size(out, *w * 1000.0);
        // The fill colour goes out twice: here in RGBA order under its own tag, and again in BGRA
        // order as fcol from the attribute block.
        if (const color* c = find_value(a.colour_attributes, t::fcol)) {
            put_header(out, t::fill, 0, 4);
            out.write_value(c->to_rgba32());
        }
        write_attributes(out, a);
        geometry_writer pieces(out);
        // The pieces of a ring are not nested in its edge chunk but follow it as siblings, so a
        // ring extends to the next edge chunk. An outer ring of three pieces and an inner one of
        // two give edge 0, three pieces with their arrays, edge 1, two pieces with theirs.
        for (const area_edge& ring : a.rings) {
            put_header(out, t::edge, 0, 1);
            out.write_value(uint8_t(ring.inner ? 1 : 0));
            for (const auto& piece : ring.geometry)
                piece->accept(pieces);
        }
        write_block(t::area, chunk.bytes, zmt::flag_children);
    }

    void visit(const line& l) override
    {
        chunk_buffer chunk;
        chunk_writer& out = chunk.out;
        if (const color* c = find_value(l.colour_attributes, t::lcol))
            put_colr(out, *c);
        if (const double* w = find_value(l.double_attributes, t::lwid))
            put_size(out, *w * 1000.0);
        write_attributes(out, l);
        // Pieces go straight into the line's chunk in iteration order, with no edge chunk before
        // them.
        geometry_writer pieces(out);
        for (const auto& piece : l)
            piece->accept(pieces);
        write_block(t::line, chunk.bytes, zmt::flag_children);
    }

    void visit(const point_3d& p) override
    {
        chunk_buffer chunk;
        chunk_writer& out = chunk.out;
        put_header(out, t::pos3, 0, 24);
        out.write_value(p.x);
        out.write_value(p.y);
        out.write_value(p.z);
        if (const color* c = find_value(p.colour_attributes, t::lcol))
            put_colr(out, *c);
        // Neither radius has a row in attribute_rows, so both must be written here or they would
        // be lost.
        if (const double* r = find_value(p.double_attributes, t::rad1))
            put_double(out, t::rad1, *r);
        if (const double* r = find_value(p.double_attributes, t::rad2))
            put_double(out, t::rad2, *r);
        write_attributes(out, p);
        write_block(t::icon, chunk.bytes, zmt::flag_children);
    }

    void visit(const point_cloud& cloud) override
    {
        chunk_buffer chunk;
        chunk_writer& out = chunk.out;
        // A cloud takes its Colr from fncl, not lcol, and its Size from fsiz without the factor of
        // 1000 used for line widths. Both values appear again in the attribute block, the size
        // there as a full double.
        if (const color* c = find_value(cloud.colour_attributes, t::fncl))
            put_colr(out, *c);
        if (const double* s = find_value(cloud.double_attributes, t::fsiz))
            put_size(out, *s);
        put_header(out, t::data, 0, cloud.points.size() * 24);
        out.write(cloud.points.data(), cloud.points.size() * 24);
        write_attributes(out, cloud);
        if (const int32_t* d = find_value(cloud.int_attributes, zmt::codes::cloud_decimation))
            put_int(out, t::decm, *d);
        // Only the presence of the attribute counts; a stored value of 0 sets the flag too.
        const bool flagged = cloud.int_attributes.contains(zmt::codes::cloud_flag);
        write_block(t::pcld, chunk.bytes,
                    uint16_t(zmt::flag_children | (flagged ? zmt::flag_cloud_attribute : 0)));
    }

    // Leaves the group's buffer on the stack so that the children visited next append their chunks
    // after the attributes written here. The id and name are written under layer tags and again by
    // the common block, while the width is a plain double without the scaling used for lines and
    // areas.
    bool enter_group(const group& g) override
    {
        groups_.emplace_back();
        groups_.back().owner = &g;
        chunk_writer& out = groups_.back().buffer.out;
        if (const int32_t* v = find_value(g.int_attributes, t::idnr))
            put_int(out, t::lyid, *v);
        if (const std::string* s = find_value(g.string_attributes, t::name))
            put_string(out, t::layr, *s);
        if (const std::string* s = find_value(g.string_attributes, t::wktp))
            put_string(out, t::wktp, *s);
        if (const std::string* s = find_value(g.string_attributes, t::wkte))
            put_string(out, t::wkte, *s);
        if (const double* w = find_value(g.double_attributes, t::lwid))
            put_double(out, t::lwid, *w);
        write_attributes(out, g);
        return true;
    }

    void leave_group(const group&) override
    {
        // The bytes must be taken out and the group popped before write_block runs, because
        // write_block appends to whatever group is last. For a mesh in group A inside the root,
        // leaving A puts its chunk into the root's buffer, and leaving the root finds the stack
        // empty and writes to the target.
        byte_vector bytes = std::move(groups_.back().buffer.bytes);
        groups_.pop_back();
        write_block(t::grup, bytes, zmt::flag_children);
    }

  private:
    struct open_group {
        chunk_buffer buffer;
        const group* owner = nullptr;
    };

    // Appends one chunk per geometry piece, each followed by its non-empty
    // per-vertex arrays.
    class geometry_writer : public geom::visitor
    {
      public:
        // Keeps only a pointer to the caller's writer, which must outlive this object.
        explicit geometry_writer(chunk_writer& out) : out_(&out) {}

        void visit(const geom::spline& s) override
        {
            // Two counted arrays: 4 control points and 8 knots give 4 + 96 + 4 + 64 = 168 bytes.
            // This total goes into the header first, so it must change together with the writes
            // below. No per-vertex arrays follow a spline.
            const size_t size = 4 + s.control_points.size() * 24 + 4 + s.knots.size() * 8;
            put_header(*out_, t::gnur, 0, size);
            out_->write_value(checked_size(s.control_points.size()));
            out_->write(s.control_points.data(), s.control_points.size() * 24);
            out_->write_value(checked_size(s.knots.size()));
            out_->write(s.knots.data(), s.knots.size() * 8);
        }
        void visit(const geom::elliptical_arc& e) override
        {
            // 57 is seven doubles and one direction byte; the order of the list is the stored
            // layout.
            put_header(*out_, t::gela, 0, 57);
            for (double v : {e.start_angle, e.end_angle, e.centre_x, e.centre_y, e.semi_axis_x, e.semi_axis_y,
                             e.rotation})
                out_->write_value(v);
            out_->write_value(uint8_t(e.counter_clockwise ? 1 : 0));
            write_arrays(e);
        }
        void visit(const geom::arc_3d& a) override
        {
            // Shares its tag with the flat arc, so the size tells them apart: 57 bytes here
            // against 41. The two heights come last, which keeps the first 41 bytes laid out
            // alike.
            put_header(*out_, t::garc, 0, 57);
            for (double v : {a.start_angle, a.end_angle, a.centre_x, a.centre_y, a.radius})
                out_->write_value(v);
            out_->write_value(uint8_t(a.counter_clockwise ? 1 : 0));
            out_->write_value(a.start.z);
            out_->write_value(a.end.z);
            write_arrays(a);
        }
        void visit(const geom::arc& a) override
        {
            // Five doubles and one direction byte make 41.
            put_header(*out_, t::garc, 0, 41);
            for (double v : {a.start_angle, a.end_angle, a.centre_x, a.centre_y, a.radius})
                out_->write_value(v);
            out_->write_value(uint8_t(a.counter_clockwise ? 1 : 0));
            write_arrays(a);
        }
        void visit(const geom::line_3d& l) override
        {
            // No vertex count is stored; it follows from the size at 24 bytes per vertex, or 16
            // for a flat line.
            put_header(*out_, t::gl3d, 0, l.vertices.size() * 24);
            out_->write(l.vertices.data(), l.vertices.size() * 24);
            write_arrays(l);
        }
        void visit(const geom::line& l) override
        {
            put_header(*out_, t::glin, 0, l.vertices.size() * 16);
            out_->write(l.vertices.data(), l.vertices.size() * 16);
            write_arrays(l);
        }

      private:
        // Each array becomes a pair: a glat chunk naming the attribute code, then a chunk with the
        // values. Empty arrays are skipped before the glat is written, so a glat is always
        // followed by its data. Five integers give a 20-byte payload, from which the count can be
        // derived.
        void write_arrays(const geom::vertex_attributes& piece)
        {
            for (const auto& [code, values] : piece.int_arrays) {
                if (values.empty())
                    continue;
                put_int(*out_, t::glat, int32_t(code));
                put_header(*out_, t::glvi, 0, values.size() * 4);
                out_->write(values.data(), values.size() * 4);
            }
            for (const auto& [code, values] : piece.double_arrays) {
                if (values.empty())
                    continue;
                put_int(*out_, t::glat, int32_t(code));
                put_header(*out_, t::glvd, 0, values.size() * 8);
                out_->write(values.data(), values.size() * 8);
            }
        }

        chunk_writer* out_;
    };

    static void write_attributes(chunk_writer& out, const primitive& p)
    {
        // An id of 0 means no id and writes nothing. Otherwise the id is a bare tag and value
        // without flags or size, separate from the idnr attribute in the table.
        if (p.id != 0) {
            out.write_value(t::Idnr);
            out.write_value(p.id);
        }
        // The table, not the maps, sets the output order. Absent values write nothing, and a code
        // without a row is not written by this loop, so a new common attribute needs a row here.
        for (const attribute_row& row : attribute_rows) {
            switch (row.kind) {
            case map_kind::int32:
                if (const int32_t* v = find_value(p.int_attributes, row.code))
                    put_int(out, row.tag, *v);
                break;
            case map_kind::real:
                if (const double* v = find_value(p.double_attributes, row.code))
                    put_double(out, row.tag, *v);
                break;
            case map_kind::colour:
                if (const color* v = find_value(p.colour_attributes, row.code))
                    put_colour(out, row.tag, *v);
                break;
            case map_kind::text:
                if (const std::string* v = find_value(p.string_attributes, row.code))
                    put_string(out, row.tag, *v);
                break;
            }
        }
        if (!p.custom_attributes.empty()) {
            // The map is sorted by std::string's order, which compares bytes
            // as unsigned characters: the order the format asks for.
            chunk_buffer list;
            // The layout is a count, then length and bytes for each key and each value. A single
            // pair "a" and "bc" takes 4 + 4 + 1 + 4 + 2 = 15 bytes. The separate buffer supplies
            // that total before the header is written.
            list.out.write_value(checked_size(p.custom_attributes.size()));
            for (const auto& [key, value] : p.custom_attributes) {
                list.out.write_value(checked_size(key.size()));
                list.out.write(key.data(), key.size());
                list.out.write_value(checked_size(value.size()));
                list.out.write(value.data(), value.size());
            }
            put_header(out, t::cstm, 0, list.bytes.size());
            out.write(list.bytes.data(), list.bytes.size());
        }
    }

    // A finished chunk goes into the innermost open group, or to the target
    // when none is open.
    void write_block(uint32_t tag, const byte_vector& payload, uint16_t flags)
    {
        if (!groups_.empty()) {
            chunk_writer& out = groups_.back().buffer.out;
            put_header(out, tag, flags, payload.size());
            out.write(payload.data(), payload.size());
            return;
        }
        // Checked before the first byte goes out, because unlike a memory buffer the target may
        // not be able to take back a partial header.
        const uint32_t size = checked_size(payload.size());
        target_.write_value(tag);
        target_.write_value(flags);
        target_.write_value(size);
        if (size > 0)
            target_.write(payload.data(), payload.size());
    }

    Writer& target_;
    // A deque builds elements in place and never relocates them when growing at the end;
    // open_group can be neither copied nor moved, so a vector could not hold it.
    std::deque<open_group> groups_;
};

// The signature must precede the first chunk. The root may be any primitive; a group becomes one
// top-level chunk that reaches the target when the walk leaves it.
template <class Writer> void write_drawing(Writer& target, const primitive& root)
{
    target.write(zmt::signature, zmt::signature_size);
    file_write_visitor<Writer> writer(target);
    root.accept(writer);
}

// ------------------------------------------------------------ atomic saving

[[noreturn]] void throw_write_failure(const std::string& path, int error)
{
    throw std::ios_base::failure("cannot write to " + path, std::error_code(error, std::system_category()));
}

// Output to a file descriptor, each failed write reported to the stream.
class descriptor_buffer : public std::streambuf
{
  public:
    // The descriptor is borrowed: this class neither closes it nor flushes on destruction, so the
    // stream must be flushed before the buffer goes away.
    explicit descriptor_buffer(int fd) : fd_(fd) { setp(buffer_, buffer_ + sizeof buffer_); }
    int error() const { return error_; }

  protected:
    // Reached when the buffer is full. The pending bytes go out first and c then becomes the first
    // byte of the emptied buffer; an eof argument only flushes. not_eof keeps the success result
    // distinct from eof.
    int_type overflow(int_type c) override
    {
        if (!flush_buffer())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* bytes, std::streamsize size) override
    {
        // Data that fits is only copied. Otherwise the pending bytes are flushed before the new
        // block is written directly, which preserves their order: with 10 bytes pending, 65526 are
        // free, so a block of 65530 takes the direct path.
        if (size <= epptr() - pptr()) {
            std::memcpy(pptr(), bytes, size_t(size));
            pbump(int(size));
            return size;
        }
        if (!flush_buffer() || !write_all(bytes, size_t(size)))
            return 0;
        return size;
    }

    // Reached through the stream's flush; -1 makes the stream set badbit.
    int sync() override { return flush_buffer() ? 0 : -1; }

  private:
    bool flush_buffer()
    {
        const size_t pending = size_t(pptr() - pbase());
        // On failure the buffer pointers stay as they were; they are reset only after everything
        // pending was written.
        if (pending > 0 && !write_all(pbase(), pending))
            return false;
        setp(buffer_, buffer_ + sizeof buffer_);
        return true;
    }

    bool write_all(const char* bytes, size_t size)
    {
        while (size > 0) {
            // One call may accept fewer bytes than asked, so the loop continues from where it
            // stopped. An interrupted call is simply repeated.
            const ssize_t written = ::write(fd_, bytes, size);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                // Saved at once, since later calls may overwrite errno before the failure is
                // reported.
                error_ = errno;
                return false;
            }
            bytes += written;
            size -= size_t(written);
        }
        return true;
    }

    int fd_;
    // Stays 0 until a write fails; the caller uses that to tell a system error from another stream
    // failure.
    int error_ = 0;
    char buffer_[1 << 16];
};

// Creates a file of a new name in the target's folder, exclusively, so that
// no existing file or link is ever written through.
int create_temporary(const std::filesystem::path& target, std::string& name)
{
    std::random_device seed;
    // Two 32-bit draws are joined into one 64-bit seed.
    std::mt19937_64 random(uint64_t(seed()) << 32 | seed());
    // The target's own folder is used because rename cannot move a file across file systems.
    const std::filesystem::path folder = target.parent_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[24];
        std::snprintf(suffix, sizeof suffix, ".%016llx", static_cast<unsigned long long>(random()));
        std::string leaf(1, '.');
        // A target plan.zmt gives a hidden name of the form .plan.zmt.0123456789abcdef.tmp.
        leaf.append(target.filename().string()).append(suffix).append(".tmp");
        const std::filesystem::path candidate = folder / leaf;
        // O_EXCL makes the call fail when the name exists, even as a symbolic link. The mode is
        // reduced by the process's umask.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            name = candidate.string();
            return fd;
        }
        // Only a name collision is worth another random name; other errors, such as a missing
        // folder, would recur on each attempt.
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

} // namespace
} // namespace cad

namespace zmt
{

void write_zmt_file(const std::u16string& path, const cad::primitive& root)
{
    const std::string narrow = WideToUtf8String(path);
    const std::filesystem::path target(narrow);
    // A path such as drawings/ names no file and is refused before anything is created.
    if (narrow.empty() || !target.has_filename())
        throw file_open_error(narrow);

    std::string temporary;
    int fd = cad::create_temporary(target, temporary);
    if (fd < 0)
        throw file_open_error(narrow);

    try {
        struct stat old_state;
        // The rename puts a new file in place of the old one, so the old permission bits are
        // copied over first; 07777 drops the file type bits. Without an existing target the new
        // file keeps its creation mode.
        if (::stat(narrow.c_str(), &old_state) == 0 && ::fchmod(fd, old_state.st_mode & 07777) != 0)
            cad::throw_write_failure(narrow, errno);

        cad::descriptor_buffer buffer(fd);
        std::ostream stream(&buffer);
        // Turns a failed write into an exception, so write_drawing stops there instead of running
        // on.
        stream.exceptions(std::ios::failbit | std::ios::badbit);
        try {
            binary_write<std::ostream, write_stream> out(stream);
            cad::write_drawing(out, root);
            // Up to 64 KiB may still sit in the buffer, and its destructor would discard them.
            stream.flush();
        } catch (const std::ios_base::failure&) {
            // EIO stands in when the stream failed without a recorded write error. Other
            // exceptions, such as the length_error from checked_size, skip this handler and reach
            // the outer one unchanged.
            cad::throw_write_failure(narrow, buffer.error() ? buffer.error() : EIO);
        }
        // Must come before the rename: otherwise a crash could leave the target's name on a file
        // whose data never reached the disk.
        if (::fsync(fd) != 0)
            cad::throw_write_failure(narrow, errno);
        const int closed = ::close(fd);
        // Cleared before the result is checked, so the handler below does not close the descriptor
        // a second time.
        fd = -1;
        if (closed != 0)
            cad::throw_write_failure(narrow, errno);
        // Replaces the target in one step: other processes opening the path get either the old
        // file or the new one.
        if (::rename(temporary.c_str(), narrow.c_str()) != 0)
            cad::throw_write_failure(narrow, errno);
    } catch (...) {
        // The descriptor is still open only when the failure came before the close above. The
        // temporary is then removed, and the original exception continues to the caller.
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }

    // Make the new name itself durable; the data already is.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    // Errors from here on are ignored, because the new file is already in place under its final
    // name.
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd >= 0) {
        ::fsync(folder_fd);
        ::close(folder_fd);
    }
}

void write_zmt_stream(std::ostream& stream, const cad::primitive& root)
{
    // Refuses a stream that has already failed, before anything is written. The stream is not
    // flushed here; that stays with the caller.
    if (!stream)
        throw std::runtime_error("cannot open stream for writing");
    binary_write<std::ostream, write_stream> out(stream);
    cad::write_drawing(out, root);
}

// The result is binary and can contain zero bytes, so its length must come from size(), not from a
// terminator.
std::string write_zmt_string(const cad::primitive& root)
{
    std::string bytes;
    binary_write<std::string, write_elastic_buffer> out(bytes);
    cad::write_drawing(out, root);
    return bytes;
}

} // namespace zmt
} // namespace Hvl
