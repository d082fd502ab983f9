// zmt_to_png DRAWING OUT.png [--size WxH] [--background RRGGBB] [--no-labels] [--annotate]
// Loads a zmt drawing, draws it with CZmtFile::Render onto an image device context of the
// size (1920 × 1080 when not given) and writes the image as PNG. With --annotate every
// named line is labelled with its name and its two ends with their coordinates, and a
// scale bar stands under the drawing, so that a picture of a line file reads on its own.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "cad/ZmtFile.h"
#include "cad/attributes.h"
#include "cad/geometry.h"
#include "cad/primitives.h"
#include "draw2d/device_context.h"
#include "foundation/hex.h"
#include "platform/gdiplus/DeviceContext.h"

namespace
{

int usage(const std::string& message)
{
    std::cerr << "zmt_to_png: " << message << "\n"
              << "usage: zmt_to_png DRAWING OUT.png [--size WxH] [--background RRGGBB] [--no-labels] [--annotate]\n";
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

using Hvl::cad::four_cc;

struct named_line {
    std::string name;
    Hvl::vertex<double> first, last;
};

// The named lines of a group and its subgroups, each with the first and last vertex of its
// polyline pieces; lines without a name or without vertices are left out.
void collect_named_lines(Hvl::cad::group& g, std::vector<named_line>& out, std::vector<Hvl::cad::line*>& lines)
{
    for (auto& child : g.children) {
        if (auto* sub = dynamic_cast<Hvl::cad::group*>(child.get())) {
            collect_named_lines(*sub, out, lines);
            continue;
        }
        auto* l = dynamic_cast<Hvl::cad::line*>(child.get());
        if (l == nullptr)
            continue;
        const auto name = l->string_attributes.find(four_cc("name"));
        if (name == l->string_attributes.end() || name->second.empty())
            continue;
        std::vector<Hvl::vertex<double>> vertices;
        for (const auto& piece : *l)
            if (const auto* polyline = dynamic_cast<const Hvl::cad::geom::line*>(piece.get()))
                vertices.insert(vertices.end(), polyline->vertices.begin(), polyline->vertices.end());
        if (vertices.empty())
            continue;
        out.push_back({name->second, vertices.front(), vertices.back()});
        lines.push_back(l);
    }
}

// The largest of 1, 2 and 5 times a power of ten that is at most a quarter of the extent.
double scale_bar_length(double extent)
{
    const double quarter = extent / 4;
    const double power = std::pow(10.0, std::floor(std::log10(quarter)));
    for (const double step : {5.0, 2.0, 1.0})
        if (step * power <= quarter)
            return step * power;
    return power;
}

std::string metres_text(double metres)
{
    char text[64];
    if (metres >= 1000)
        std::snprintf(text, sizeof text, "%g km", metres / 1000);
    else
        std::snprintf(text, sizeof text, "%g m", metres);
    return text;
}

std::unique_ptr<Hvl::cad::point_3d> labelled_point(const Hvl::vertex<double>& at, const std::string& text)
{
    auto p = std::make_unique<Hvl::cad::point_3d>(Hvl::vertex3d<double, double>(at.x, at.y, 0.0));
    p->string_attributes[four_cc("text")] = text;
    p->int_attributes[four_cc("icid")] = 1; // a filled disc
    p->double_attributes[four_cc("fsiz")] = 11.0;
    return p;
}

// Labels the named lines and their ends and adds a scale bar; false when the drawing holds
// no named line with vertices.
bool annotate(Hvl::cad::group& root)
{
    std::vector<named_line> named;
    std::vector<Hvl::cad::line*> lines;
    collect_named_lines(root, named, lines);
    if (named.empty())
        return false;
    double min_x = std::numeric_limits<double>::infinity(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    for (const named_line& n : named)
        for (const auto& v : {n.first, n.last}) {
            min_x = std::min(min_x, v.x);
            max_x = std::max(max_x, v.x);
            min_y = std::min(min_y, v.y);
            max_y = std::max(max_y, v.y);
        }
    for (Hvl::cad::line* l : lines) {
        // A copy: inserting the text may move the name within the attribute map.
        const std::string name = l->string_attributes[four_cc("name")];
        l->string_attributes[four_cc("text")] = name;
        l->double_attributes[four_cc("fsiz")] = 14.0;
    }
    auto marks = std::make_unique<Hvl::cad::group>();
    char text[128];
    for (const named_line& n : named) {
        std::snprintf(text, sizeof text, "start E %.1f N %.1f", n.first.x, n.first.y);
        marks->children.push_back(labelled_point(n.first, text));
        std::snprintf(text, sizeof text, "end E %.1f N %.1f", n.last.x, n.last.y);
        marks->children.push_back(labelled_point(n.last, text));
    }
    // The bar stands a tenth of the extent under the lowest point, from the westmost one.
    const double extent = std::max({max_x - min_x, max_y - min_y, 1.0});
    const double length = scale_bar_length(extent);
    const double y = min_y - extent / 10;
    auto bar = std::make_unique<Hvl::cad::line>();
    bar->push_back(std::make_unique<Hvl::cad::geom::line>(
        std::vector<Hvl::vertex<double>>{{min_x, y}, {min_x + length, y}}));
    bar->string_attributes[four_cc("text")] = "scale: " + metres_text(length);
    bar->double_attributes[four_cc("fsiz")] = 11.0;
    marks->children.push_back(std::move(bar));
    root.children.push_back(std::move(marks));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string input, output;
    int width = 1920, height = 1080;
    Hvl::cad::render_arguments arguments;
    bool annotated = false;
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
        } else if (a == "--annotate") {
            annotated = true;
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
    if (annotated && !annotate(drawing.GetRoot())) {
        std::cerr << "zmt_to_png: " << input << " holds no named line to annotate\n";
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
