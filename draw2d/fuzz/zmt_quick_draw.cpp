// Fuzz entry: reads the input as a zmt drawing and draws it with quick_draw onto a small
// GDI+ canvas over a bitmap. The documented errors are the reader's, a bad colour scale's,
// an empty scale's, an undefined geodesic's, quick_draw's refusal of a drawing without a
// box and a view or symbol placement that cannot be inverted; any other ends the run.
#include "cad/primitives.h"
#include "canvas/bitmap.h"
#include "canvas/gdiplus.h"
#include "draw2d/interpolate_map.h"
#include "draw2d/quick_draw.h"
#include "foundation/hex.h"
#include "geo2/objects/geo_error.h"

#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<Hvl::cad::group> drawing;
    try {
        std::istringstream in(input);
        drawing = std::make_unique<Hvl::cad::group>(in, 0, 0);
    } catch (const std::exception&) {
        return 0;
    }
    Hvl::canvas::bitmap<Hvl::canvas::rgba_pixel> image(64, 48);
    Hvl::canvas::gdiplus surface(image, 3000.0, 3000.0);
    try {
        Hvl::cad::draw2d::quick_draw(*drawing, surface, {0, 0, 64 / 3000.0, 48 / 3000.0},
                                     Hvl::color(1, 1, 1, 1), false);
    } catch (const Hvl::hex_error&) {
    } catch (const Hvl::hex_overflow&) {
    } catch (const Hvl::interpolate_map<float, Hvl::color>::empty_error&) {
    } catch (const Hvl::geo2::geo_error&) {
        // Geodesics without a result in geographic drawings.
    } catch (const std::logic_error& e) {
        // Only quick_draw's refusal of a drawing without a box; anything else is a fault.
        if (std::string(e.what()) != "'drawing' does not have a bounding box defined.")
            throw;
    } catch (const std::runtime_error& e) {
        // A view or a symbol placement that cannot be inverted (a scale of 0, a box that is
        // not finite).
        if (std::string(e.what()) != "conformal_matrix::inverse: determinant is 0")
            throw;
    }
    return 0;
}
