/*
 * Supplies the defaults a canvas keeps when it does not override them: the stored resolution,
 * capability queries that answer false, drawing brackets that do nothing and text metrics of 0.
 */
#include "canvas/base.h"

namespace Hvl::canvas {

base::~base() = default;

void base::set_resolution(double x, double y) { resolution_ = {x, y}; }
vertex<double> base::resolution() const { return resolution_; }
vertex<float> base::pixels_per_millimetre() const
{
    // Read through the virtual resolution(), so an override counts here too; 3930 pixels per metre
    // gives 3.93 per millimetre.
    const vertex<double> r = resolution();
    return {static_cast<float>(r.x / 1000.0), static_cast<float>(r.y / 1000.0)};
}
bool base::first_capability() const { return false; }
bool base::supports_gradient_fill() const { return false; }
bool base::third_capability() const { return false; }
bool base::fourth_capability() const { return false; }
bool base::fifth_capability() const { return false; }
void base::begin_draw() {}
void base::end_draw() {}
void base::set_smoothing(bool) {}
double base::text_width(const std::u16string&, const font&) { return 0.0; }
double base::font_ascent(const font&) { return 0.0; }
double base::font_descent(const font&) { return 0.0; }
double base::font_size(const font&) { return 0.0; }
double base::font_line_spacing(const font&) { return 0.0; }

} // namespace Hvl::canvas
