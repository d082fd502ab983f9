// Fuzz entry: turns the bytes into two areas and a point list (small dyadic values mixed
// with NaN, infinities, huge values, signed zeros and duplicates) and runs the four boolean
// operations, the offset, the cleaning and the triangulation. The only errors allowed are
// the documented ones; every boolean result must hold rings of at least 3 vertices.
#include "cad/cg/area_boolean.h"
#include "cad/cg/area_offset.h"
#include "cad/cg/delaunay.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Reads the input front to back and yields zero bytes past its end, so that even an empty input
// decodes completely.
class bytes {
public:
    bytes(const uint8_t* d, size_t n) : d_(d), n_(n) {}
    bool more() const { return i_ < n_; }
    uint8_t byte() { return i_ < n_ ? d_[i_++] : 0; }
    // Bytes below 200 give eighths from -12.5 to 12.375, for example 108 gives 1.0; the others
    // select a special value, and the default case takes eight more bytes as a raw double.
    double value()
    {
        const uint8_t s = byte();
        if (s < 200)
            return (static_cast<int>(s) - 100) / 8.0;
        switch (s % 8) {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return -std::numeric_limits<double>::infinity();
        case 3: return 1e300;
        case 4: return -1e300;
        case 5: return -0.0;
        case 6: return last_;
        default: {
            double v = 0;
            uint8_t raw[8] = {};
            for (uint8_t& b : raw)
                b = byte();
            std::memcpy(&v, raw, sizeof v);
            return v;
        }
        }
    }
    // value() does not update last_ itself, so a caller that wants repeats must pass each
    // coordinate through here.
    double remember(double v) { return last_ = v; }

private:
    const uint8_t* d_;
    size_t n_;
    size_t i_ = 0;
    double last_ = 0;
};

// Up to 3 rings of 0 to 23 vertices, so rings too short to enclose anything occur as well. The
// count uses the whole head byte, hole bit included: 0x83 is a hole with 131 % 24 = 11 vertices.
Hvl::cg::area read_area(bytes& in)
{
    Hvl::cg::area a;
    const int rings = in.byte() % 4;
    for (int r = 0; r < rings; ++r) {
        const uint8_t head = in.byte();
        Hvl::cg::area_ring ring;
        ring.hole = (head & 0x80) != 0;
        const int n = head % 24;
        for (int i = 0; i < n; ++i) {
            // Separate statements fix the order of reading; as arguments of one call, x and y
            // could be read in either order.
            const double x = in.remember(in.value());
            const double y = in.remember(in.value());
            ring.emplace_back(x, y);
        }
        a.push_back(std::move(ring));
    }
    return a;
}

// Compares whole texts, so a reworded error message must be changed here too.
bool documented(const std::string& what)
{
    return what == Hvl::cg::malformed_area_text || what == "could not find first point" ||
           what == "could not find second point" || what == "not triangulation" ||
           what == "point list holds a coordinate that is not finite";
}

// A documented error ends only the operation in f and the next one still runs. Exceptions of other
// types are not caught and end the process.
template <class F>
void guarded(F f)
{
    try {
        f();
    } catch (const Hvl::cg::error& e) {
        if (!documented(e.what()))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    bytes in(data, size);
    const Hvl::cg::area a = read_area(in);
    const Hvl::cg::area b = read_area(in);
    // Serves as both offset distance and cleaning tolerance, and may be negative, infinite or NaN.
    const double d = in.value();
    for (int code = 0; code < 4; ++code)
        guarded([&] {
            Hvl::cg::area r;
            Hvl::cg::area_binary_operation(code, a, b, r);
            for (const Hvl::cg::area_ring& ring : r)
                if (ring.size() < 3)
                    std::abort();
        });
    guarded([&] { (void)Hvl::cg::areas_intersect(a, b); });
    guarded([&] {
        // offset_area works in place, so it gets a copy.
        Hvl::cg::area r = a;
        Hvl::cg::offset_area(r, d);
    });
    guarded([&] {
        Hvl::cg::area r = b;
        Hvl::cg::clean_area(r, d);
    });
    // The remaining bytes give at most 512 coordinates, 256 points.
    std::vector<double> points;
    while (in.more() && points.size() < 512)
        points.push_back(in.remember(in.value()));
    guarded([&] {
        const Hvl::delaunay::triangulation t = Hvl::delaunay::triangulate(points);
        for (std::uint32_t i : t.triangles)
            if (i >= points.size() / 2)
                std::abort();
        (void)Hvl::delaunay::hull_area(t);
    });
    return 0;
}
