// zmt_to_png DRAWING OUT.png [--size WxH] [--background RRGGBB] [--no-labels]
// Loads a zmt drawing, draws it with CZmtFile::Render onto an image device context of the
// size (1920 × 1080 when not given) and writes the image as PNG.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "cad/ZmtFile.h"
#include "draw2d/device_context.h"
#include "foundation/hex.h"
#include "platform/gdiplus/DeviceContext.h"

namespace
{

int usage(const std::string& message)
{
    std::cerr << "zmt_to_png: " << message << "\n"
              << "usage: zmt_to_png DRAWING OUT.png [--size WxH] [--background RRGGBB] [--no-labels]\n";
    return 2;
}

bool parse_size(const std::string& text, int& w, int& h)
{
    const auto x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == text.size())
        return false;
    try {
        std::size_t used = 0;
        w = std::stoi(text.substr(0, x), &used);
        if (used != x)
            return false;
        h = std::stoi(text.substr(x + 1), &used);
        if (used != text.size() - x - 1)
            return false;
    } catch (const std::exception&) {
        return false;
    }
    // The image device context holds at most 32767 pixels a side.
    return w > 0 && h > 0 && w <= 32767 && h <= 32767;
}

} // namespace

int main(int argc, char** argv)
{
    std::string input, output;
    int width = 1920, height = 1080;
    Hvl::cad::render_arguments arguments;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--size") {
            if (++i == argc || !parse_size(argv[i], width, height))
                return usage("--size needs WxH, both from 1 to 32767");
        } else if (a == "--background") {
            if (++i == argc)
                return usage("--background needs RRGGBB");
            const std::string digits = argv[i];
            std::uint32_t v = 0;
            try {
                if (digits.size() != 6)
                    throw Hvl::hex_error();
                v = Hvl::hex_to_uint32(digits);
            } catch (const std::exception&) {
                return usage("--background needs six hex digits RRGGBB");
            }
            arguments.background = Hvl::color::from_bgra32(v | 0xFF000000u);
        } else if (a == "--no-labels") {
            arguments.suppress_labels = true;
        } else if (!a.empty() && a[0] == '-') {
            return usage("unknown option " + a);
        } else if (input.empty()) {
            input = a;
        } else if (output.empty()) {
            output = a;
        } else {
            return usage("too many arguments");
        }
    }
    if (input.empty() || output.empty())
        return usage("a drawing and an output path are needed");

    std::error_code ec;
    // A missing file would load as an empty drawing; here it is an error.
    if (!std::filesystem::is_regular_file(input, ec)) {
        std::cerr << "zmt_to_png: cannot read " << input << "\n";
        return 1;
    }
    CZmtFile drawing;
    if (!drawing.Load(input)) {
        std::cerr << "zmt_to_png: " << input << " is no readable zmt drawing\n";
        return 1;
    }
    HDC dc = CreateImageDC(width, height);
    if (dc == nullptr) {
        std::cerr << "zmt_to_png: cannot make an image of " << width << "x" << height << "\n";
        return 1;
    }
    int status = 0;
    try {
        drawing.Render(dc, RECT{0, 0, width, height}, &arguments);
        cairo_surface_t* surface = DeviceContextSurface(dc);
        cairo_surface_flush(surface);
        if (cairo_surface_write_to_png(surface, output.c_str()) != CAIRO_STATUS_SUCCESS) {
            std::cerr << "zmt_to_png: cannot write " << output << "\n";
            status = 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "zmt_to_png: " << e.what() << "\n";
        status = 1;
    }
    DeleteDC(dc);
    return status;
}
