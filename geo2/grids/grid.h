// Grids of correction values in memory and their interpolation: a regular
// lattice of node values, the data checks that decide which nodes are
// usable, the bilinear scheme with its fallbacks over missing corners, the
// bicubic convolution (Keys, a = -0.5) with a bilinear fallback, and the
// offset grid, a transform that subtracts the interpolated value.
//
// The same templates serve heights (one value per node) and positions (an
// x/y pair per node). A point without a result raises undefined_result.
#pragma once

#include "cad/vertex.h"
#include "geo2/objects/geo_error.h"
#include "geo2/operations/operation.h"
#include "geo2/operations/transform.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace Hvl::geo2
{

// The value of a height grid node.
template <typename T> struct offset_height {
    T value{};

    constexpr offset_height() = default;
    constexpr explicit offset_height(T v) : value(v) {}
    friend constexpr bool operator==(const offset_height& a, const offset_height& b) { return a.value == b.value; }
};

using height_value = offset_height<double>;
using position_value = Hvl::vertex<double>;

// The failure policy of the interpolating grids: a point without a result
// raises undefined_result.
struct throw_exception {
    [[noreturn]] static void fail(double x, double y);
};

// Accepts every value.
class grid_data_check
{
  public:
    grid_data_check() = default;
    grid_data_check(const grid_data_check&) = default;
    grid_data_check& operator=(const grid_data_check&) = default;
    virtual ~grid_data_check() = default;

    virtual std::unique_ptr<grid_data_check> clone() const;
    // Both components through the single-value test.
    virtual bool is_valid(double x, double y) const { return is_valid(x) && is_valid(y); }
    virtual bool is_valid(double value) const;
};

// Rejects values within 0.0001 of the mask value.
class grid_mask_check : public grid_data_check
{
  public:
    grid_mask_check() = default;
    grid_mask_check(double scale, double mask_value) : scale_(scale), mask_value_(mask_value) {}

    std::unique_ptr<grid_data_check> clone() const override;
    bool is_valid(double x, double y) const override { return is_valid(x) && is_valid(y); }
    bool is_valid(double value) const override;

    double scale() const { return scale_; }
    double mask_value() const { return mask_value_; }
    // A zero scale counts as 1; the mask value is multiplied by the scale.
    void apply_scale();

  private:
    double scale_ = 1.0;
    double mask_value_ = 0.0;
};

// Accepts values between minimum and maximum, bounds included; x and y have
// their own range.
class grid_min_max_check : public grid_data_check
{
  public:
    grid_min_max_check() = default;
    grid_min_max_check(const Hvl::vertex<double>& scale, const Hvl::vertex<double>& minimum,
                       const Hvl::vertex<double>& maximum)
        : scale_(scale), minimum_(minimum), maximum_(maximum)
    {
    }

    std::unique_ptr<grid_data_check> clone() const override;
    bool is_valid(double x, double y) const override;
    bool is_valid(double value) const override;

    const Hvl::vertex<double>& scale() const { return scale_; }
    const Hvl::vertex<double>& minimum() const { return minimum_; }
    const Hvl::vertex<double>& maximum() const { return maximum_; }
    // Zero scales count as 1; the bounds are scaled per axis and each axis
    // put in order.
    void apply_scales();

  private:
    Hvl::vertex<double> scale_{1.0, 1.0};
    Hvl::vertex<double> minimum_;
    Hvl::vertex<double> maximum_;
};

namespace grid_detail
{
inline height_value plus(const height_value& a, const height_value& b) { return height_value(a.value + b.value); }
inline height_value minus(const height_value& a, const height_value& b) { return height_value(a.value - b.value); }
inline height_value times(const height_value& a, double f) { return height_value(a.value * f); }

inline position_value plus(const position_value& a, const position_value& b) { return {a.x + b.x, a.y + b.y}; }
inline position_value minus(const position_value& a, const position_value& b) { return {a.x - b.x, a.y - b.y}; }
inline position_value times(const position_value& a, double f) { return {a.x * f, a.y * f}; }

// a + (b - a) * f
template <typename T> T along(const T& a, const T& b, double f) { return plus(a, times(minus(b, a), f)); }

// The node test of an interpolating grid. The two checks every loaded grid
// has (accept all, a range) are answered here without a virtual call per
// node; any other check is asked.
class node_check
{
  public:
    explicit node_check(const grid_data_check& c);

    bool usable(const height_value& v) const
    {
        if (mode_ == accept_all)
            return true;
        if (mode_ == in_range)
            return minimum_.x <= v.value && v.value <= maximum_.x;
        return check_->is_valid(v.value);
    }
    bool usable(const position_value& v) const
    {
        if (mode_ == accept_all)
            return true;
        if (mode_ == in_range)
            return minimum_.x <= v.x && v.x <= maximum_.x && minimum_.y <= v.y && v.y <= maximum_.y;
        return check_->is_valid(v.x, v.y);
    }

  private:
    static constexpr int ask = 0;
    static constexpr int accept_all = 1;
    static constexpr int in_range = 2;

    const grid_data_check* check_;
    int mode_ = ask;
    Hvl::vertex<double> minimum_;
    Hvl::vertex<double> maximum_;
};
} // namespace grid_detail

// Node (i, j) is element columns * j + i; rows run with increasing y.
template <typename T> class grid
{
  public:
    grid() { update_extent(); }
    grid(const grid&) = default;
    grid& operator=(const grid&) = default;
    virtual ~grid() = default;

    // Throws geo_error "geo2::grid has invalid index" beyond the values.
    const T& at(uint32_t i, uint32_t j) const
    {
        const uint64_t k = uint64_t(columns_) * j + i;
        if (i >= columns_ || k >= values_.size())
            throw geo_error("geo2::grid has invalid index");
        return values_[k];
    }
    T& at(uint32_t i, uint32_t j)
    {
        const uint64_t k = uint64_t(columns_) * j + i;
        if (i >= columns_ || k >= values_.size())
            throw geo_error("geo2::grid has invalid index");
        return values_[k];
    }

    uint32_t columns() const { return columns_; }
    // Kept with the values: every node test of an interpolation asks for it.
    uint32_t rows() const { return rows_; }
    const std::vector<T>& values() const { return values_; }
    const Hvl::vertex<double>& origin() const { return origin_; }
    const Hvl::vertex<double>& spacing() const { return spacing_; }
    // Minimum x, minimum y, maximum x, maximum y; the maxima lie one spacing
    // beyond the last node.
    const double* extent() const { return extent_; }

    void set_origin(const Hvl::vertex<double>& origin)
    {
        origin_ = origin;
        update_extent();
    }
    void set_spacing(const Hvl::vertex<double>& spacing)
    {
        spacing_ = spacing;
        update_extent();
    }
    // count values, those already held kept (so that a grid shared by
    // several shifts keeps its values), new ones set to fill.
    void resize(uint32_t columns, std::size_t count, const T& fill = T())
    {
        columns_ = columns;
        values_.resize(count, fill);
        update_extent();
    }
    void set_values(std::vector<T> values, uint32_t columns)
    {
        values_ = std::move(values);
        columns_ = columns;
        update_extent();
    }

  private:
    void update_extent()
    {
        rows_ = columns_ == 0 ? 0 : uint32_t(values_.size() / columns_);
        extent_[0] = origin_.x;
        extent_[1] = origin_.y;
        extent_[2] = origin_.x + double(columns_) * spacing_.x;
        extent_[3] = origin_.y + double(rows()) * spacing_.y;
    }

    std::vector<T> values_;
    uint32_t columns_ = 0;
    uint32_t rows_ = 0;
    Hvl::vertex<double> origin_{0.0, 0.0};
    Hvl::vertex<double> spacing_{1.0, 1.0};
    double extent_[4] = {0.0, 0.0, 0.0, 0.0};
};

inline constexpr int32_t interpolation_bilinear = 0;
inline constexpr int32_t interpolation_spline = 1;
inline constexpr int32_t interpolation_none = -1;

// Keys' cubic convolution weights (a = -0.5) of the nodes i-1 .. i+2 at the
// fraction f.
inline void cubic_convolution_weights(double f, double w[4])
{
    const double f2 = f * f;
    const double f3 = f2 * f;
    w[0] = -0.5 * f3 + f2 - 0.5 * f;
    w[1] = 1.5 * f3 - 2.5 * f2 + 1.0;
    w[2] = -1.5 * f3 + 2.0 * f2 + 0.5 * f;
    w[3] = 0.5 * f3 - 0.5 * f2;
}

template <typename T, typename Policy = throw_exception> class grid_interpolate : public grid<T>
{
  public:
    // One zero value, bilinear, no fallback, a check that accepts everything.
    grid_interpolate() : check_(std::make_unique<grid_data_check>()), node_check_(*check_) { this->resize(1, 1); }
    grid_interpolate(const grid_interpolate& other)
        : grid<T>(other), interpolation_(other.interpolation_), fallback_(other.fallback_),
          check_(other.check_->clone()), node_check_(*check_)
    {
    }
    grid_interpolate& operator=(const grid_interpolate& other)
    {
        if (this != &other) {
            grid<T>::operator=(other);
            interpolation_ = other.interpolation_;
            fallback_ = other.fallback_;
            check_ = other.check_->clone();
            node_check_ = grid_detail::node_check(*check_);
        }
        return *this;
    }
    ~grid_interpolate() override = default;

    virtual T interpolate(const Hvl::vertex<double>& p) const
    {
        if (interpolation_ == interpolation_spline)
            return spline(p);
        if (interpolation_ == interpolation_bilinear)
            return bilinear(p);
        Policy::fail(p.x, p.y);
    }

    int32_t interpolation() const { return interpolation_; }
    int32_t fallback_interpolation() const { return fallback_; }
    void set_interpolation(int32_t scheme) { interpolation_ = scheme; }
    void set_fallback_interpolation(int32_t scheme) { fallback_ = scheme; }
    const grid_data_check& check() const { return *check_; }
    void set_check(const grid_data_check& check)
    {
        check_ = check.clone();
        node_check_ = grid_detail::node_check(*check_);
    }

  private:
    bool usable_node(int64_t i, int64_t j, T& value) const
    {
        if (i < 0 || j < 0 || i >= int64_t(this->columns()) || j >= int64_t(this->rows()))
            return false;
        value = this->values()[std::size_t(j) * this->columns() + std::size_t(i)];
        return node_check_.usable(value);
    }

    // The node value when the point lies on a node.
    bool on_node(double u, double v, const Hvl::vertex<double>& p, T& value) const
    {
        if (u != std::floor(u) || v != std::floor(v))
            return false;
        if (!usable_node(int64_t(u), int64_t(v), value))
            Policy::fail(p.x, p.y);
        return true;
    }

    T bilinear(const Hvl::vertex<double>& p) const
    {
        using namespace grid_detail;
        const double* e = this->extent();
        if (!(p.x >= e[0] && p.x <= e[2] && p.y >= e[1] && p.y <= e[3]))
            Policy::fail(p.x, p.y);
        const double u = (p.x - this->origin().x) / this->spacing().x;
        const double v = (p.y - this->origin().y) / this->spacing().y;
        T value;
        if (on_node(u, v, p, value))
            return value;
        const double fi = std::floor(u);
        const double fj = std::floor(v);
        const double s = u - fi;
        const double t = v - fj;
        const int64_t i = int64_t(fi);
        const int64_t j = int64_t(fj);
        T a, b, c, d;
        const int mask = (usable_node(i, j, a) ? 1 : 0) | (usable_node(i + 1, j, b) ? 2 : 0) |
                         (usable_node(i, j + 1, c) ? 4 : 0) | (usable_node(i + 1, j + 1, d) ? 8 : 0);
        auto diagonal_ad = [&]() { return along(a, d, std::sqrt((s * s + t * t) * 0.5)); };
        auto diagonal_bc = [&]() { return along(c, b, std::sqrt((s * s + (1.0 - t) * (1.0 - t)) * 0.5)); };
        switch (mask) {
        case 15: {
            const T bottom = along(a, b, s);
            const T top = along(c, d, s);
            return along(bottom, top, t);
        }
        case 1:
            return a;
        case 2:
            return b;
        case 4:
            return c;
        case 8:
            return d;
        case 3:
            if (t <= 0.5)
                return along(a, b, s);
            break;
        case 5:
            if (s <= 0.5)
                return along(a, c, t);
            break;
        case 10:
            if (s >= 0.5)
                return along(b, d, t);
            break;
        case 12:
            if (t >= 0.5)
                return along(c, d, s);
            break;
        case 9:
            if (std::fabs(s - t) <= 0.5)
                return diagonal_ad();
            break;
        case 6:
            if (std::fabs(s - (1.0 - t)) <= 0.5)
                return diagonal_bc();
            break;
        case 7:
            if (s + t < 1.0)
                return plus(plus(a, times(minus(b, a), s)), times(minus(c, a), t));
            if (std::fabs(s - (1.0 - t)) <= 0.5)
                return diagonal_bc();
            break;
        case 11:
            if (s > t)
                return plus(plus(b, times(minus(d, b), t)), times(minus(a, b), 1.0 - s));
            if (std::fabs(s - t) <= 0.5)
                return diagonal_ad();
            break;
        case 13:
            if (t > s)
                return plus(plus(c, times(minus(d, c), s)), times(minus(a, c), 1.0 - t));
            if (std::fabs(s - t) <= 0.5)
                return diagonal_ad();
            break;
        case 14:
            if (s + t > 1.0)
                return plus(plus(d, times(minus(c, d), 1.0 - s)), times(minus(b, d), 1.0 - t));
            if (std::fabs(s - (1.0 - t)) <= 0.5)
                return diagonal_bc();
            break;
        default:
            break;
        }
        Policy::fail(p.x, p.y);
    }

    T spline(const Hvl::vertex<double>& p) const
    {
        using namespace grid_detail;
        const double u = (p.x - this->origin().x) / this->spacing().x;
        const double v = (p.y - this->origin().y) / this->spacing().y;
        T value;
        if (on_node(u, v, p, value))
            return value;
        const double columns = this->columns();
        const double rows = this->rows();
        // Not-a-number coordinates fail every comparison and go to the fallback.
        if (u >= 1.0 && u < columns - 2.0 && v >= 1.0 && v < rows - 2.0) {
            const int64_t i = int64_t(std::floor(u));
            const int64_t j = int64_t(std::floor(v));
            double wx[4], wy[4];
            cubic_convolution_weights(u - double(i), wx);
            cubic_convolution_weights(v - double(j), wy);
            T sum{};
            bool complete = true;
            for (int r = 0; r < 4 && complete; ++r)
                for (int k = 0; k < 4; ++k) {
                    T node;
                    if (!usable_node(i - 1 + k, j - 1 + r, node)) {
                        complete = false;
                        break;
                    }
                    sum = plus(sum, times(node, wy[r] * wx[k]));
                }
            if (complete)
                return sum;
        }
        if (fallback_ == interpolation_bilinear)
            return bilinear(p);
        Policy::fail(p.x, p.y);
    }

    int32_t interpolation_ = interpolation_bilinear;
    int32_t fallback_ = interpolation_none;
    std::unique_ptr<grid_data_check> check_;
    grid_detail::node_check node_check_;
};

using height_grid = grid_interpolate<height_value>;
using position_grid = grid_interpolate<position_value>;

// Subtracts the interpolated value: heights (x, y, z - v), positions
// (x - v.x, y - v.y, z). Copies share the interpolating grid.
template <typename G> class offset_grid : public transform
{
  public:
    offset_grid() : grid_(std::make_shared<G>()) {}
    explicit offset_grid(std::shared_ptr<G> grid) : grid_(std::move(grid)) {}

    vertex3 apply(const vertex3& p) const override
    {
        const auto v = grid_->interpolate(Hvl::vertex<double>(p.x, p.y));
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, height_value>)
            return vertex3(p.x, p.y, p.z - v.value);
        else
            return vertex3(p.x - v.x, p.y - v.y, p.z);
    }
    std::unique_ptr<transform> clone() const override { return std::make_unique<offset_grid>(grid_); }
    std::unique_ptr<transform> inverse() const override { return nullptr; }
    uint32_t tag() const override { return make_tag("cgrd"); }

    G& grid() { return *grid_; }
    const G& grid() const { return *grid_; }
    const std::shared_ptr<G>& shared_grid() const { return grid_; }
    void share_grid(std::shared_ptr<G> grid) { grid_ = std::move(grid); }

  private:
    std::shared_ptr<G> grid_;
};

} // namespace Hvl::geo2
