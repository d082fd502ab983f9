#include "geo2/grids/grid.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace Hvl::geo2
{

void throw_exception::fail(double x, double y)
{
    throw undefined_result(vertex3(x, y, 0.0), "geo2::error: result not defined");
}

std::unique_ptr<grid_data_check> grid_data_check::clone() const { return std::make_unique<grid_data_check>(*this); }

bool grid_data_check::is_valid(double) const { return true; }

std::unique_ptr<grid_data_check> grid_mask_check::clone() const { return std::make_unique<grid_mask_check>(*this); }

bool grid_mask_check::is_valid(double value) const { return std::fabs(mask_value_ - value) > 0.0001; }

void grid_mask_check::apply_scale()
{
    if (scale_ == 0.0)
        scale_ = 1.0;
    mask_value_ *= scale_;
}

std::unique_ptr<grid_data_check> grid_min_max_check::clone() const
{
    return std::make_unique<grid_min_max_check>(*this);
}

bool grid_min_max_check::is_valid(double x, double y) const
{
    return minimum_.x <= x && x <= maximum_.x && minimum_.y <= y && y <= maximum_.y;
}

bool grid_min_max_check::is_valid(double value) const { return minimum_.x <= value && value <= maximum_.x; }

namespace grid_detail
{

node_check::node_check(const grid_data_check& c) : check_(&c)
{
    // Only these very classes: a derived check may test otherwise.
    if (typeid(c) == typeid(grid_data_check)) {
        mode_ = accept_all;
    } else if (typeid(c) == typeid(grid_min_max_check)) {
        const auto& range = static_cast<const grid_min_max_check&>(c);
        mode_ = in_range;
        minimum_ = range.minimum();
        maximum_ = range.maximum();
    }
}

} // namespace grid_detail

void grid_min_max_check::apply_scales()
{
    if (scale_.x == 0.0)
        scale_.x = 1.0;
    if (scale_.y == 0.0)
        scale_.y = 1.0;
    minimum_ = {minimum_.x * scale_.x, minimum_.y * scale_.y};
    maximum_ = {maximum_.x * scale_.x, maximum_.y * scale_.y};
    if (minimum_.x > maximum_.x)
        std::swap(minimum_.x, maximum_.x);
    if (minimum_.y > maximum_.y)
        std::swap(minimum_.y, maximum_.y);
}

} // namespace Hvl::geo2
