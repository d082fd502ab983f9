#include "geo2/grids/grid_2d_loader.h"

#include "geo2/grids/loader_registry.h"
#include "geo2/objects/geo_error.h"

#include <algorithm>
#include <cmath>

namespace Hvl::geo2 {

namespace {

std::unique_ptr<grid_loader> clone_of(const std::unique_ptr<grid_loader>& loader)
{
    return loader ? loader->clone() : nullptr;
}

std::unique_ptr<grid_loader> make_loader(const std::string& format, const std::string& file)
{
    auto loader = loader_registry::clone_grid_loader(format);
    if (!loader)
        throw geo_error("grid_2d_loader::create - Could not create loader for format: '" + format + "'");
    loader->set_file_name(file);
    return loader;
}

bool axes_within(const datum_ellipsoid& a, const datum_ellipsoid& b, double tolerance)
{
    return std::fabs(a.semi_major_axis() - b.semi_major_axis()) < tolerance &&
           std::fabs(a.semi_minor_axis() - b.semi_minor_axis()) < tolerance;
}

} // namespace

grid_2d_loader::grid_2d_loader(const grid_2d_loader& other)
    : first_(clone_of(other.first_)), second_(clone_of(other.second_))
{
}

grid_2d_loader& grid_2d_loader::operator=(const grid_2d_loader& other)
{
    if (this != &other) {
        first_ = clone_of(other.first_);
        second_ = clone_of(other.second_);
    }
    return *this;
}

const grid_loader& grid_2d_loader::require(const char* operation) const
{
    if (!first_)
        throw geo_error(std::string("grid_2d_loader::") + operation + " - No loader exists for grid file!");
    return *first_;
}

grid_loader& grid_2d_loader::require(const char* operation)
{
    return const_cast<grid_loader&>(static_cast<const grid_2d_loader&>(*this).require(operation));
}

void grid_2d_loader::create(const std::string& format, const std::string& file)
{
    first_.reset();
    second_.reset();
    if (!file.empty())
        first_ = make_loader(format, file);
}

void grid_2d_loader::create(const std::string& format, const std::string& file_1, const std::string& file_2)
{
    first_.reset();
    second_.reset();
    if (file_1.empty())
        return;
    if (file_2.empty()) {
        create(format, file_1);
        return;
    }
    auto first = make_loader(format, file_1);
    second_ = make_loader(format, file_2);
    first_ = std::move(first);
}

void grid_2d_loader::clear()
{
    if (first_)
        first_->clear();
    if (second_)
        second_->clear();
}

bool grid_2d_loader::initialize(uint16_t units, const double scales[3], double no_data)
{
    grid_loader& first = require("initialize");
    const std::size_t s = first.value_size();
    if (second_) {
        first.set_units(units, scales[0], no_data);
        first.read_header_and_size(s);
        second_->set_units(units, scales[1], no_data);
        return second_->read_header_and_size(s);
    }
    first.set_units(units, scales[0], scales[1], scales[2], no_data);
    return first.read_header_and_size(2 * s);
}

void grid_2d_loader::read_headers()
{
    if (!first_)
        return;
    const std::size_t s = first_->value_size();
    if (second_) {
        first_->read_header_and_size(s);
        second_->read_header_and_size(s);
    } else {
        first_->read_header_and_size(2 * s);
    }
}

void grid_2d_loader::select_subgrid(uint32_t index)
{
    if (first_)
        first_->select_subgrid(index);
    if (second_)
        second_->select_subgrid(index);
}

void grid_2d_loader::set_dynamic_cell_edge(uint32_t edge)
{
    if (first_)
        first_->set_dynamic_cell_edge(edge);
    if (second_)
        second_->set_dynamic_cell_edge(edge);
}

uint32_t grid_2d_loader::to_window_index(uint32_t& i, uint32_t& j) const
{
    return first_ ? first_->to_window_index(i, j) : 0U;
}

bool grid_2d_loader::in_loaded_window(uint32_t i, uint32_t j) const
{
    return first_ && first_->in_loaded_window(i, j);
}

bool grid_2d_loader::is_loaded() const
{
    return first_ && first_->loaded() && (!second_ || second_->loaded());
}

uint32_t grid_2d_loader::subgrid_count() const
{
    return first_ ? first_->subgrid_count() : 0U;
}
uint16_t grid_2d_loader::units() const
{
    return first_ ? first_->units() : uint16_t(0);
}
double grid_2d_loader::no_data_value() const
{
    return first_ ? first_->no_data_value() : 0.0;
}
bool grid_2d_loader::has_no_data() const
{
    return first_ && first_->has_no_data();
}
bool grid_2d_loader::is_dynamic() const
{
    return first_ && first_->is_dynamic();
}
std::string grid_2d_loader::grid_name() const
{
    return first_ ? first_->grid_name() : std::string();
}
std::string grid_2d_loader::parent_name() const
{
    return first_ ? first_->parent_name() : std::string();
}
uint32_t grid_2d_loader::nx() const
{
    return first_ ? first_->nx() : 0U;
}
uint32_t grid_2d_loader::ny() const
{
    return first_ ? first_->ny() : 0U;
}

double grid_2d_loader::value_min() const
{
    return first_ ? std::min(first_->value_range().min, first_->value_range().max) : 0.0;
}

double grid_2d_loader::value_max() const
{
    return first_ ? std::max(first_->value_range().min, first_->value_range().max) : 0.0;
}

double grid_2d_loader::second_value_min() const
{
    return second_ ? std::min(second_->value_range().min, second_->value_range().max) : 0.0;
}

double grid_2d_loader::second_value_max() const
{
    return second_ ? std::max(second_->value_range().min, second_->value_range().max) : 0.0;
}

bool grid_2d_loader::has_value_range() const
{
    return first_ && first_->value_range().max > first_->value_range().min;
}

const grid_limits& grid_2d_loader::x_limits() const
{
    return require("x_limits").x_limits();
}
const grid_limits& grid_2d_loader::y_limits() const
{
    return require("y_limits").y_limits();
}
const grid_limits& grid_2d_loader::x_limits_loaded() const
{
    return require("x_limits_loaded").x_limits_loaded();
}
const grid_limits& grid_2d_loader::y_limits_loaded() const
{
    return require("y_limits_loaded").y_limits_loaded();
}

const datum_ellipsoid& grid_2d_loader::source_ellipsoid() const
{
    return require("source_ellipsoid").source_ellipsoid();
}

const datum_ellipsoid& grid_2d_loader::target_ellipsoid() const
{
    return require("target_ellipsoid").target_ellipsoid();
}

bool grid_2d_loader::source_ellipsoid_equals(const datum_ellipsoid& e, double tolerance) const
{
    return first_ && axes_within(first_->source_ellipsoid(), e, tolerance);
}

bool grid_2d_loader::target_ellipsoid_equals(const datum_ellipsoid& e, double tolerance) const
{
    return first_ && axes_within(first_->target_ellipsoid(), e, tolerance);
}

bool grid_2d_loader::read_data(std::vector<double>& x, std::vector<double>& y)
{
    grid_loader& first = require("read_data");
    if (second_) {
        const bool x_ok = first.load_all(x);
        const bool y_ok = second_->load_all(y);
        return x_ok && y_ok;
    }
    return first.load_all(x, y);
}

bool grid_2d_loader::read_data_around(double px, double py, std::vector<double>& x, std::vector<double>& y)
{
    grid_loader& first = require("read_data_around");
    if (second_) {
        const bool x_ok = first.load_around(px, py, x);
        const bool y_ok = second_->load_around(px, py, y);
        return x_ok && y_ok;
    }
    return first.load_around(px, py, x, y);
}

bool grid_2d_loader::read_data(int32_t i, int32_t j, std::vector<double>& x, std::vector<double>& y)
{
    grid_loader& first = require("read_data");
    if (second_) {
        const bool x_ok = first.load_around(i, j, x);
        const bool y_ok = second_->load_around(i, j, y);
        return x_ok && y_ok;
    }
    return first.load_around(i, j, x, y);
}

bool grid_2d_loader::read_data(std::vector<grid_pair>& out)
{
    out.clear();
    grid_loader& first = require("read_data");
    if (!second_)
        return first.load_all(out);
    std::vector<double> x;
    std::vector<double> y;
    const bool x_ok = first.load_all(x);
    const bool y_ok = second_->load_all(y);
    if (!x_ok || !y_ok || x.size() != y.size())
        return false;
    out.reserve(x.size());
    for (std::size_t k = 0; k < x.size(); ++k)
        out.emplace_back(x[k], y[k]);
    return true;
}

} // namespace Hvl::geo2
