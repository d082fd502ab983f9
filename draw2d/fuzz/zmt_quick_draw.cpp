// Fuzz entry: reads the input as a zmt drawing and draws it with quick_draw onto a small
// GDI+ canvas over a bitmap. The documented errors are the reader's, a bad colour scale's,
// an empty scale's and quick_draw's refusal of a drawing without a box.
#include "cad/primitives.h"
#include "canvas/bitmap.h"
#include "canvas/gdiplus.h"
#include "draw2d/quick_draw.h"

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
    } catch (const std::logic_error&) {
    } catch (const std::runtime_error&) {
        // Colour-scale hex errors, an empty scale's query, undefined geodesics.
    }
    return 0;
}
