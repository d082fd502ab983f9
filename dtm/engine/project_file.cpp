// The project file: an 8-byte signature, a version, then tagged sections
// (tag, byte length, payload), ending with tag 0. Little-endian throughout.
// From version 2 the file ends with the CRC-32 of every byte before it, so
// that damage which still parses (a changed coordinate) is found; version 1
// files, without it, are still read. The reader checks every count and
// length against the bytes left, so a cut or altered file is refused, never
// half read.
#include "dtm_engine.h"
#include "engine_model.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace dtm_engine {
namespace {

// An array of eight characters with no terminating zero, so that sizeof is exactly the 8 bytes the
// file starts with. The reader relies on this when it begins the sections at byte 12, after these
// and the 4-byte version.
constexpr char signature[8] = {'H', 'V', 'L', 'D', 'T', 'M', 'P', 'R'};
constexpr uint32_t file_version = 2;
// Stays at 2 when file_version goes up. The reader decides by it whether the last four bytes are a
// checksum or still belong to the sections.
constexpr uint32_t first_checked_version = 2;

// The values are stored in files, so they keep their numbers. A new tag also needs the reader's
// seen array and its tests against 7 enlarged, or it is handled as an unknown section, without the
// checks for repeats and leftover bytes.
enum section : uint32_t {
    sec_end = 0,
    sec_header = 1,
    sec_settings = 2,
    sec_layers = 3,
    sec_images = 4,
    sec_records = 5,
    sec_terrain = 6,  // only when a layer has a terrain model
};

// Integers and doubles are copied to and from the file as they lie in memory, without swapping
// bytes.
static_assert(std::endian::native == std::endian::little, "the project file is written in host order");

// The bytes of a file as they are written: only counted (no sink), or
// handed to a sink block by block with the CRC-32 of all of them kept, so
// that a project is written without its file held whole.
class byte_writer {
public:
    // The counting form: with no sink, raw() adds to written and keeps nothing. put_section
    // measures a body this way.
    byte_writer() = default;
    explicit byte_writer(const byte_sink* to) : sink(to) {}
    void u8(uint8_t v) { raw(&v, 1); }
    void i32(int32_t v) { raw(&v, 4); }
    void u32(uint32_t v) { raw(&v, 4); }
    void u64(uint64_t v) { raw(&v, 8); }
    void f64(double v) { raw(&v, 8); }
    void str(const std::string& s)
    {
        // A 4-byte length and then the bytes, without a terminator. An empty string therefore
        // takes 4 bytes, which the reader's smallest element sizes count on.
        u32(static_cast<uint32_t>(s.size()));
        raw(s.data(), s.size());
    }
    void raw(const void* p, size_t n)
    {
        // Counted before the sink is looked at, so that both forms of the writer agree on the
        // length. A field is appended whole before the block size is tested, so a block handed
        // over can be longer than 1 MiB.
        written += n;
        if (!sink) return;
        auto b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        if (bytes.size() >= block) flush();
    }
    // Hands what is kept to the sink; false once the sink failed.
    bool flush()
    {
        // After a failure ok stays false and the sink is not called again, but the bytes are still
        // dropped, so memory does not pile up while the rest of the project runs through.
        if (sink && !bytes.empty()) {
            crc = crc32_update(crc, bytes.data(), bytes.size());
            ok = ok && (*sink)(bytes.data(), bytes.size());
            bytes.clear();
        }
        return ok;
    }
    std::vector<uint8_t> bytes;
    uint64_t written = 0;
    uint32_t crc = 0xFFFFFFFFu;  // of the bytes handed to the sink
    bool ok = true;

private:
    static constexpr size_t block = size_t(1) << 20;
    const byte_sink* sink = nullptr;
};

// Thrown by the reader's helpers at the first impossible value and turned into TM_FORMAT_ERROR by
// read_project_bytes, so that the helpers need no return codes.
struct format_error {};

// A cursor over memory it does not own, which must outlive it. Each read is checked against left
// before the cursor moves, so left cannot wrap below zero.
class byte_reader {
public:
    byte_reader(const uint8_t* d, size_t n) : data(d), left(n) {}
    void need(size_t n) const
    {
        if (n > left) throw format_error{};
    }
    void raw(void* p, size_t n)
    {
        need(n);
        std::memcpy(p, data, n);
        data += n;
        left -= n;
    }
    template <class T>
    T get()
    {
        // Copied rather than read through a cast pointer, because fields follow strings of any
        // length and may lie at any alignment.
        T v;
        raw(&v, sizeof v);
        return v;
    }
    uint8_t u8() { return get<uint8_t>(); }
    int32_t i32() { return get<int32_t>(); }
    uint32_t u32() { return get<uint32_t>(); }
    uint64_t u64() { return get<uint64_t>(); }
    double f64() { return get<double>(); }
    // A count of elements of at least min_size bytes each.
    uint32_t count(size_t min_size)
    {
        // Dividing avoids the overflow that n * min_size could have. With 20 bytes left and
        // elements of 8, 20 / 8 is 2, so a count of 3 is refused before a loop starts on it.
        uint32_t n = u32();
        if (min_size && n > left / min_size) throw format_error{};
        return n;
    }
    std::string str()
    {
        // count(1) has already shown that n bytes are there, so the cursor can move without
        // another check.
        uint32_t n = count(1);
        std::string s(reinterpret_cast<const char*>(data), n);
        data += n;
        left -= n;
        return s;
    }
    byte_reader sub(size_t n)
    {
        // The part read is confined to its n bytes, while this reader moves past them at once. A
        // section can thus neither run into the next one nor, if left unread, hold up the ones
        // after it.
        need(n);
        byte_reader r(data, n);
        data += n;
        left -= n;
        return r;
    }
    bool empty() const { return left == 0; }

private:
    const uint8_t* data;
    size_t left;
};

void put_block(byte_writer& w, const settings_block& b)
{
    // Doubles, integers, strings, each with its count in front; get_block reads them in this
    // order.
    w.u32(static_cast<uint32_t>(b.d.size()));
    for (double v : b.d) w.f64(v);
    w.u32(static_cast<uint32_t>(b.i.size()));
    for (int32_t v : b.i) w.i32(v);
    w.u32(static_cast<uint32_t>(b.s.size()));
    for (const auto& s : b.s) w.str(s);
}

// A stored block must have the shape this engine gives it, so that the
// settings calls never index past what was read.
settings_block get_block(byte_reader& r, const settings_block& shape)
{
    settings_block b;
    // The count must match the shape exactly, not just fit. A value added to a block of the empty
    // project therefore makes files written before unreadable unless the version is used to tell
    // them apart.
    uint32_t nd = r.count(8);
    if (nd != shape.d.size()) throw format_error{};
    for (uint32_t k = 0; k < nd; ++k) b.d.push_back(r.f64());
    uint32_t ni = r.count(4);
    if (ni != shape.i.size()) throw format_error{};
    for (uint32_t k = 0; k < ni; ++k) b.i.push_back(r.i32());
    uint32_t ns = r.count(4);
    if (ns != shape.s.size()) throw format_error{};
    for (uint32_t k = 0; k < ns; ++k) b.s.push_back(r.str());
    return b;
}

// A section: its tag, the length of its body (counted first), the body.
template <class Body>
void put_section(byte_writer& w, uint32_t tag, const Body& body)
{
    // The length stands before the body and a sink cannot go back, so the body runs twice, first
    // only to be counted. It must write the same bytes both times and change nothing, or the
    // length will not match.
    byte_writer count;
    body(count);
    w.u32(tag);
    w.u64(count.written);
    body(w);
}

void put_record(byte_writer& w, const record& r)
{
    // A deleted record is this one byte. It is still written because records are known by their
    // position, and leaving it out would shift the ones after it.
    w.u8(r.deleted ? 1 : 0);
    if (r.deleted) return;
    w.i32(r.type);
    w.i32(r.layer);
    w.i32(r.colour);
    w.i32(r.v5);
    w.i32(r.link);
    w.i32(r.v7);
    w.i32(r.v8);
    w.u32(r.status);
    w.i32(r.terrain);
    w.i32(r.ptnum);
    w.f64(r.beg_station);
    w.str(r.name);
    w.str(r.text);
    w.u32(static_cast<uint32_t>(r.geo.size()));
    for (double v : r.geo) w.f64(v);
    w.u32(static_cast<uint32_t>(r.dv.size()));
    for (double v : r.dv) w.f64(v);
    w.u32(static_cast<uint32_t>(r.iv.size()));
    for (int32_t v : r.iv) w.i32(v);
    w.u32(static_cast<uint32_t>(r.attributes.size()));
    for (const auto& [def, values] : r.attributes) {
        w.str(def);
        w.u32(static_cast<uint32_t>(values.size()));
        for (const auto& [name, v] : values) {
            w.str(name);
            // The kind tells the reader which form follows: 8 bytes for 'd', 4 for 'i', a string
            // otherwise. A new kind needs its case in get_record too, which refuses kinds it does
            // not know.
            w.u8(static_cast<uint8_t>(v.kind));
            switch (v.kind) {
            case 'd': w.f64(v.d); break;
            case 'i': w.i32(v.i); break;
            default: w.str(v.text); break;
            }
        }
    }
}

record get_record(byte_reader& rd)
{
    record r;
    uint8_t deleted = rd.u8();
    if (deleted > 1) throw format_error{};
    // Set ahead of the early return, so that deleted records get it as well.
    r.marked_new = false;
    if (deleted) {
        r.deleted = true;
        return r;
    }
    // The same fields in the same order as in put_record. Nothing in the file names them, so a
    // change to one side must be made to the other.
    r.type = rd.i32();
    r.layer = rd.i32();
    r.colour = rd.i32();
    r.v5 = rd.i32();
    r.link = rd.i32();
    r.v7 = rd.i32();
    r.v8 = rd.i32();
    r.status = rd.u32();
    r.terrain = rd.i32();
    r.ptnum = rd.i32();
    r.beg_station = rd.f64();
    r.name = rd.str();
    r.text = rd.str();
    uint32_t n = rd.count(8);
    for (uint32_t k = 0; k < n; ++k) r.geo.push_back(rd.f64());
    n = rd.count(8);
    for (uint32_t k = 0; k < n; ++k) r.dv.push_back(rd.f64());
    n = rd.count(4);
    for (uint32_t k = 0; k < n; ++k) r.iv.push_back(rd.i32());
    // A definition takes at least 8 bytes: the length of its name and the count of its values.
    uint32_t defs = rd.count(8);
    for (uint32_t k = 0; k < defs; ++k) {
        std::string def = rd.str();
        auto& values = r.attributes[def];
        // At least 5 bytes for a value: the length of its name and its kind. The bound may be low,
        // since each read is checked again.
        uint32_t nv = rd.count(5);
        for (uint32_t j = 0; j < nv; ++j) {
            std::string name = rd.str();
            attribute_value v;
            v.kind = static_cast<char>(rd.u8());
            switch (v.kind) {
            case 'd': v.d = rd.f64(); break;
            case 'i': v.i = rd.i32(); break;
            case 's':
            case 'b': v.text = rd.str(); break;
            default: throw format_error{};
            }
            // A name given twice keeps the later value.
            values[name] = v;
        }
    }
    // Each type's fixed shape, so that no call indexes past what was read.
    switch (r.type) {
    case TM_POINT:
        if (r.geo.size() != 3 || r.dv.size() != 5 || r.iv.size() != 6 || r.ptnum <= 0) throw format_error{};
        break;
    case TM_PLINE:
        // Coordinates come in pairs, so an odd number is refused; none at all is accepted.
        if (r.geo.size() % 2 || r.dv.size() != 2 || r.iv.size() != 1) throw format_error{};
        break;
    case TM_TEXT:
        if (r.dv.size() != 7 || r.iv.size() != 5) throw format_error{};
        break;
    case TM_BLOCK:
        if (r.dv.size() != 9 || r.iv.size() != 5) throw format_error{};
        break;
    case TM_SET:
    case TM_TABLE:
    case TM_ATTRIBUTE: break;
    default: throw format_error{};
    }
    return r;
}

}  // namespace

// CRC-32 as zlib and PNG have it: reflected polynomial 0xEDB88320, started
// at all ones and inverted at the end.
uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t size)
{
    // Built at compile time: entry i is what eight single-bit steps make of the byte i. For i =
    // 128, seven shifts bring it to 1 and the eighth gives the polynomial itself.
    static constexpr auto table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t v = i;
            for (int bit = 0; bit < 8; ++bit) v = (v & 1) ? (v >> 1) ^ 0xEDB88320u : v >> 1;
            t[i] = v;
        }
        return t;
    }();
    // The low byte picks the entry and the rest moves down by 8 bits. Since all state is in crc,
    // blocks passed one after another give the same result as one pass over all of them, which
    // byte_writer needs.
    for (size_t k = 0; k < size; ++k) crc = (crc >> 8) ^ table[(crc ^ data[k]) & 0xFF];
    return crc;
}

uint32_t crc32(const uint8_t* data, size_t size)
{
    return crc32_update(0xFFFFFFFFu, data, size) ^ 0xFFFFFFFFu;
}

namespace {

void put_project(byte_writer& w, const project& p)
{
    w.raw(signature, sizeof signature);
    w.u32(file_version);

    put_section(w, sec_header, [&](byte_writer& h) {
        h.i32(TM_ENGINE_VERSION);
        h.i32(p.app_version1);
        h.i32(p.app_version2);
        h.i32(p.user_settings);
        h.i32(p.current_layer);
        h.i32(p.isolate_on);
        h.i32(p.isolate_layer);
        h.i32(p.highest_point);
        // These three counts are stored again in their own sections; the reader compares the two
        // once everything is read.
        h.u32(static_cast<uint32_t>(p.records.size()));
        h.u32(static_cast<uint32_t>(p.layers.size()));
        h.u32(static_cast<uint32_t>(p.images.size()));
    });

    put_section(w, sec_settings, [&](byte_writer& s) {
        put_block(s, p.units);
        put_block(s, p.link);
        put_block(s, p.contour);
        put_block(s, p.display);
        // No count of grids is stored: the reader takes as many as its own project has, so
        // changing their number changes the format.
        for (const auto& g : p.grids) put_block(s, g);
    });

    put_section(w, sec_layers, [&](byte_writer& l) {
        l.u32(static_cast<uint32_t>(p.layers.size()));
        for (const auto& ly : p.layers) {
            l.str(ly.name);
            l.f64(ly.d1);
            l.f64(ly.d2);
            for (int32_t v : ly.v) l.i32(v);
        }
    });

    put_section(w, sec_images, [&](byte_writer& im) {
        im.u32(static_cast<uint32_t>(p.images.size()));
        for (const auto& i : p.images) {
            for (double v : i.d) im.f64(v);
            for (int32_t v : i.i) im.i32(v);
            im.str(i.name);
        }
    });

    put_section(w, sec_records, [&](byte_writer& rc) {
        rc.u32(static_cast<uint32_t>(p.records.size()));
        for (const auto& r : p.records) put_record(rc, r);
    });

    if (!p.terrain.empty()) {
        put_section(w, sec_terrain, [&](byte_writer& t) {
            t.u32(static_cast<uint32_t>(p.terrain.size()));
            for (const auto& [layer, m] : p.terrain) {
                t.i32(layer);
                t.u32(static_cast<uint32_t>(m.source.size()));
                for (const auto& tp : m.source) {
                    t.i32(tp.ptnum);
                    t.f64(tp.x);
                    t.f64(tp.y);
                    t.f64(tp.z);
                }
                // The number of corners, not of triangles: two triangles are stored as 6.
                t.u32(static_cast<uint32_t>(m.triangles.size()));
                for (int32_t v : m.triangles) t.i32(v);
            }
        });
    }

    // The end tag has no length after it, and the reader stops before looking for one.
    w.u32(sec_end);
}

}  // namespace

std::vector<uint8_t> write_project_bytes(const project& p)
{
    std::vector<uint8_t> bytes;
    write_project(p, [&](const uint8_t* data, size_t size) {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    });
    return bytes;
}

bool write_project(const project& p, const byte_sink& sink)
{
    byte_writer w(&sink);
    put_project(w, p);
    // The checksum covers only what has gone to the sink, so the last partial block must go before
    // crc is read. The four checksum bytes are added afterwards and are not part of the value they
    // hold.
    w.flush();
    const uint32_t crc = w.crc ^ 0xFFFFFFFFu;
    w.u32(crc);
    return w.flush();
}

int read_project_bytes(const uint8_t* data, size_t size, project& out)
{
    try {
        byte_reader head(data, size);
        char sig[8];
        head.raw(sig, 8);
        if (std::memcmp(sig, signature, 8) != 0) return TM_FORMAT_ERROR;
        uint32_t version = head.u32();
        if (version == 0 || version > file_version) return TM_FORMAT_ERROR;
        if (version >= first_checked_version) {
            // The check comes first: a damaged file is told from one this
            // engine cannot read.
            if (size < 8 + 4 + 4 + 4) return TM_CORRUPTED;
            // The 20 bytes just required are signature, version, end tag and checksum, so size - 4
            // cannot wrap and the checksum cannot overlap the version.
            uint32_t stored;
            std::memcpy(&stored, data + size - 4, 4);
            if (stored != crc32(data, size - 4)) return TM_CORRUPTED;
            // Takes the checksum out of view, so that the end tag must be the last thing the
            // section reader finds.
            size -= 4;
        }
        byte_reader r(data + 12, size - 12);

        // Everything is read into p, and out is assigned only after the last check, so a refused
        // file leaves the caller's project as it was.
        project p = make_empty_project();
        // The layers read are appended, so any that the empty project brings must go first.
        p.layers.clear();
        bool seen[7] = {};
        uint32_t want_records = 0, want_layers = 0, want_images = 0;
        for (;;) {
            uint32_t tag = r.u32();
            if (tag == sec_end) break;
            uint64_t len = r.u64();
            // Matters where size_t has 32 bits: the cast below would cut a larger length down to
            // one that might fit.
            if (len > SIZE_MAX) return TM_FORMAT_ERROR;
            byte_reader b = r.sub(static_cast<size_t>(len));
            if (tag < 7) {
                // A repeated section would append its layers, images or records a second time.
                if (seen[tag]) return TM_FORMAT_ERROR;
                seen[tag] = true;
            }
            switch (tag) {
            case sec_header: {
                if (b.i32() != TM_ENGINE_VERSION) return TM_FORMAT_ERROR;
                p.app_version1 = b.i32();
                p.app_version2 = b.i32();
                p.user_settings = b.i32();
                p.current_layer = b.i32();
                p.isolate_on = b.i32();
                p.isolate_layer = b.i32();
                p.highest_point = b.i32();
                // Kept until the end tag, because the sections may come in any order.
                want_records = b.u32();
                want_layers = b.u32();
                want_images = b.u32();
                break;
            }
            case sec_settings: {
                project shape = make_empty_project();
                p.units = get_block(b, shape.units);
                p.link = get_block(b, shape.link);
                p.contour = get_block(b, shape.contour);
                p.display = get_block(b, shape.display);
                for (size_t k = 0; k < p.grids.size(); ++k) p.grids[k] = get_block(b, shape.grids[k]);
                break;
            }
            case sec_layers: {
                // The smallest layer: 4 bytes for the length of the name, 16 for two doubles and
                // 36 for the integers in v.
                uint32_t n = b.count(4 + 16 + 36);
                for (uint32_t k = 0; k < n; ++k) {
                    layer ly;
                    ly.name = b.str();
                    if (ly.name.size() > 16) return TM_FORMAT_ERROR;
                    ly.d1 = b.f64();
                    ly.d2 = b.f64();
                    for (auto& v : ly.v) v = b.i32();
                    p.layers.push_back(ly);
                }
                break;
            }
            case sec_images: {
                uint32_t n = b.count(32 + 8 + 4);
                for (uint32_t k = 0; k < n; ++k) {
                    image im;
                    for (auto& v : im.d) v = b.f64();
                    for (auto& v : im.i) v = b.i32();
                    im.name = b.str();
                    p.images.push_back(im);
                }
                break;
            }
            case sec_records: {
                // One byte is enough for a record, as a deleted one has no more.
                uint32_t n = b.count(1);
                for (uint32_t k = 0; k < n; ++k) p.records.push_back(get_record(b));
                break;
            }
            case sec_terrain: {
                uint32_t n = b.count(12);
                for (uint32_t k = 0; k < n; ++k) {
                    int32_t layer = b.i32();
                    terrain_model m;
                    uint32_t np = b.count(28);
                    for (uint32_t j = 0; j < np; ++j) {
                        terrain_point tp;
                        tp.ptnum = b.i32();
                        tp.x = b.f64();
                        tp.y = b.f64();
                        tp.z = b.f64();
                        // Kept by point number, so that checking compares like with like.
                        if (!m.source.empty() && tp.ptnum <= m.source.back().ptnum) return TM_FORMAT_ERROR;
                        m.source.push_back(tp);
                    }
                    uint32_t nt = b.count(4);
                    // Three corners to a triangle, and at least one triangle: a layer without any
                    // has no entry here.
                    if (nt % 3 || nt == 0) return TM_FORMAT_ERROR;
                    for (uint32_t j = 0; j < nt; ++j) {
                        int32_t v = b.i32();
                        // The search needs the ascending order enforced above. With points 3, 7
                        // and 9, corner 8 lands on 9 and is refused, and corner 10 reaches the end
                        // and is refused too.
                        auto it = std::lower_bound(m.source.begin(), m.source.end(), v,
                                                   [](const terrain_point& a, int32_t pt) { return a.ptnum < pt; });
                        if (it == m.source.end() || it->ptnum != v) return TM_FORMAT_ERROR;
                        m.triangles.push_back(v);
                    }
                    // Fails on a second model for the same layer. Whether the layer exists is
                    // checked after the loop, as the layers may not have been read yet.
                    if (!p.terrain.emplace(layer, std::move(m)).second) return TM_FORMAT_ERROR;
                }
                break;
            }
            default: break;  // a section of a later addition: skipped whole
            }
            if (tag < 7 && !b.empty()) return TM_FORMAT_ERROR;
        }
        if (!r.empty()) return TM_FORMAT_ERROR;
        // Tags 1 to 5 must all be there; terrain, tag 6, may be missing.
        for (int t = 1; t < 6; ++t)
            if (!seen[t]) return TM_FORMAT_ERROR;
        if (want_records != p.records.size() || want_layers != p.layers.size() || want_images != p.images.size())
            return TM_FORMAT_ERROR;
        if (p.layers.empty()) return TM_FORMAT_ERROR;
        int32_t nl = static_cast<int32_t>(p.layers.size());
        if (p.current_layer < 0 || p.current_layer >= nl) return TM_FORMAT_ERROR;
        if (p.isolate_layer < 0 || p.isolate_layer >= nl) return TM_FORMAT_ERROR;
        for (const auto& [layer, m] : p.terrain)
            if (layer < 0 || layer >= nl) return TM_FORMAT_ERROR;
        // Records must name existing layers, points unique and within the
        // highest point number.
        for (size_t k = 0; k < p.records.size(); ++k) {
            const record& rec = p.records[k];
            if (rec.deleted) continue;
            if (rec.layer < 0 || rec.layer >= nl) return TM_FORMAT_ERROR;
            if (rec.type == TM_POINT) {
                if (rec.ptnum > p.highest_point) return TM_FORMAT_ERROR;
                // The point index is not in the file but rebuilt here. It holds positions counted
                // from 1, so the point in records[0] gets 1; a number already present makes
                // emplace fail and the file is refused.
                if (!p.points.emplace(rec.ptnum, static_cast<int32_t>(k + 1)).second) return TM_FORMAT_ERROR;
            }
        }
        if (p.highest_point < 0) return TM_FORMAT_ERROR;
        out = std::move(p);
        return TM_OK;
    } catch (const format_error&) {
        return TM_FORMAT_ERROR;
    } catch (const std::bad_alloc&) {
        // Running out of memory is reported like a malformed file, so a caller cannot tell the two
        // apart.
        return TM_FORMAT_ERROR;
    } catch (const std::length_error&) {
        return TM_FORMAT_ERROR;
    }
}

}  // namespace dtm_engine
