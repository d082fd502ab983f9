#include "geo2/grids/single_grid_loaders.h"

#include "foundation/string_utils.h"
#include "geo2/grids/grid_bytes.h"
#include "geo2/grids/loader_registry.h"
#include "geo2/objects/settings_source.h"

#include <algorithm>
#include <cmath>

namespace Hvl::geo2 {

namespace {

using namespace grid_bytes;

// {min, max, step} of an axis, the outside factor as reset.
void set_axis(grid_limits& axis, double min, double max, double step)
{
    axis.reset();
    axis.min = min;
    axis.max = max;
    axis.step = step;
}

// {min, min + (count - 1) x step, step}.
void set_axis_by_count(grid_limits& axis, double min, int64_t count, double step)
{
    set_axis(axis, min, min + static_cast<double>(count - 1) * step, step);
}

template <typename Loader>
void add_loader_prototype(const char* format)
{
    Loader prototype;
    loader_registry::instance().register_grid_loader(format, prototype);
}

} // namespace

// ---- DSBB ----

void dsbb_loader::register_loader()
{
    add_loader_prototype<dsbb_loader>("dsbb");
}

bool dsbb_loader::read_header()
{
    return read_single_header(56, [this](const uint8_t* h) {
        const double f = axis_unit_factor(grid_unit_degrees);
        const uint16_t n = u16(h + 4);
        const uint16_t m = u16(h + 6);
        // One column or row gives no spacing.
        if (n < 2 || m < 2)
            return refuse_header();
        const double x_low = f64(h + 8);
        const double x_high = f64(h + 16);
        const double y_low = f64(h + 24);
        const double y_high = f64(h + 32);
        const double v_low = f64(h + 40);
        const double v_high = f64(h + 48);
        set_axis(x_limits_, x_low * f, x_high * f, (x_high - x_low) * f / (n - 1));
        set_axis(y_limits_, y_low * f, y_high * f, (y_high - y_low) * f / (m - 1));
        if (std::fabs(v_low) > grid_epsilon && std::fabs(v_high) > grid_epsilon) {
            const double a = v_low * value_factor_[0];
            const double b = v_high * value_factor_[1];
            value_range_.min = std::min(a, b);
            value_range_.max = std::max(a, b);
        }
        return accept_single_grid(56, 0);
    });
}

// ---- east-north and latitude-longitude grids ----

void east_north_loader::register_loader()
{
    add_loader_prototype<east_north_loader>("eednnd");
}

bool east_north_loader::read_header()
{
    return read_single_header(24, [this](const uint8_t* h) {
        const double f = axis_unit_factor(grid_unit_degrees);
        set_axis(x_limits_, f32(h + 0) * f, f32(h + 4) * f, f32(h + 8) * f);
        set_axis(y_limits_, f32(h + 12) * f, f32(h + 16) * f, f32(h + 20) * f);
        return accept_single_grid(24, 0);
    });
}

void lat_lon_loader::register_loader()
{
    add_loader_prototype<lat_lon_loader>("lldlld");
}

bool lat_lon_loader::read_header()
{
    return read_single_header(24, [this](const uint8_t* h) {
        const double f = axis_unit_factor(grid_unit_arc_seconds);
        set_axis(y_limits_, f32(h + 0) * f, f32(h + 4) * f, f32(h + 8) * f);
        set_axis(x_limits_, f32(h + 12) * f, f32(h + 16) * f, f32(h + 20) * f);
        return accept_single_grid(24, 0);
    });
}

// ---- NADCON ----

void nadcon_loader::register_loader()
{
    add_loader_prototype<nadcon_loader>("nadcon");
}

void nadcon_loader::set_file_name(const std::string& name)
{
    const auto settings = current_settings();
    const std::string folder = settings->directory(data_directory::nadcon);
    const int32_t kind = Hvl::contains(name, folder, true) ? data_directory::none : data_directory::nadcon;
    std::string path = settings->find_file_path(name, kind);
    // A name found nowhere keeps its own text, so that a missing file is
    // reported by the name the caller gave.
    if (path.empty())
        path = name;
    grid_loader::set_file_name(path);
}

bool nadcon_loader::read_header()
{
    return read_single_header(96, [this](const uint8_t* h) {
        const double f = axis_unit_factor(grid_unit_degrees);
        const int32_t columns = i32(h + 64);
        const int32_t rows = i32(h + 68);
        if (i32(h + 72) != 1)
            return refuse_header();
        if (columns < 1 || rows < 1)
            return refuse_header();
        const double x_step = f32(h + 80) * f;
        const double y_step = f32(h + 88) * f;
        set_axis_by_count(x_limits_, f32(h + 76) * f, columns, x_step);
        set_axis_by_count(y_limits_, f32(h + 84) * f, rows, y_step);
        if (!accept_single_grid((uint64_t(columns) + 1) * 4, 1))
            return false;
        update_factors();
        return header_read_;
    });
}

// ---- NGS ----

void ngs_loader::register_loader()
{
    add_loader_prototype<ngs_loader>("ngs");
}

bool ngs_loader::read_header()
{
    return read_single_header(44, [this](const uint8_t* h) {
        const double f = axis_unit_factor(grid_unit_degrees);
        if (i32(h + 40) != 1)
            return refuse_header();
        const int32_t rows = i32(h + 32);
        const int32_t columns = i32(h + 36);
        if (columns < 1 || rows < 1)
            return refuse_header();
        set_axis_by_count(y_limits_, f64(h + 0) * f, rows, f64(h + 16) * f);
        set_axis_by_count(x_limits_, f64(h + 8) * f, columns, f64(h + 24) * f);
        return accept_single_grid(44, 0);
    });
}

// ---- NRCan ----

void nrcan_loader::register_loader()
{
    add_loader_prototype<nrcan_loader>("nrcan");
}

bool nrcan_loader::read_header()
{
    return read_single_header(80, [this](const uint8_t* h) {
        const double f = axis_unit_factor(grid_unit_arc_seconds);
        if (i16(h + 22) != 1 || i16(h + 32) != 4 || i16(h + 40) != 0 || i16(h + 48) != 1)
            return refuse_header();
        set_axis(y_limits_, i32(h + 0) * f, i32(h + 4) * f, u16(h + 16) * f);
        set_axis(x_limits_, i32(h + 8) * f, i32(h + 12) * f, u16(h + 18) * f);
        if (!accept_single_grid(80, 0))
            return false;
        const double factor = f64(h + 24);
        if (factor != 0.0) {
            const double d = 1.0 / factor;
            if (std::fabs(d) > grid_epsilon) {
                axis_scale_[0] = d;
                axis_scale_[1] = d;
            }
            // Compared with the raw integers of the file.
            no_data_value_ = factor * 9999.0;
        }
        update_factors();
        return header_read_;
    });
}

// ---- GTX ----

void gtx_loader::register_loader()
{
    add_loader_prototype<gtx_loader>("gtx");
}

bool gtx_loader::read_header()
{
    return read_single_header(40, [this](const uint8_t* h) {
        const double f = axis_unit_factor(grid_unit_degrees);
        // The counts as unsigned values: a big-endian count read the other way
        // round is 65,536 or more, and may look negative as a signed number.
        const bool big = !(u32(h + 32, false) < 65536U && u32(h + 36, false) < 65536U);
        byte_order_ = big ? byte_order_big : byte_order_little;
        const int32_t rows = i32(h + 32, big);
        const int32_t columns = i32(h + 36, big);
        if (columns < 1 || rows < 1)
            return refuse_header();
        set_axis_by_count(y_limits_, f64(h + 0, big) * f, rows, f64(h + 16, big) * f);
        set_axis_by_count(x_limits_, f64(h + 8, big) * f, columns, f64(h + 24, big) * f);
        if (!accept_single_grid(40, 0))
            return false;
        update_factors();
        return header_read_;
    });
}

void gtx_loader::update_factors()
{
    no_data_value_ = -88.8888;
    grid_loader::update_factors();
    const bool vertcon = Hvl::contains(file_name_, "vertcon", true) || Hvl::contains(file_name_, "vcn", true);
    if (vertcon && value_factor_[2] != -0.001) {
        value_factor_[0] *= -0.001;
        value_factor_[1] *= -0.001;
        value_factor_[2] *= -0.001;
    }
}

} // namespace Hvl::geo2
