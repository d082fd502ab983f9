#include "geo2/grids/grid_shift_operations.h"

#include "geo2/grids/loader_registry.h"
#include "geo2/objects/ellipsoid.h"
#include "geo2/operations/geodetic_datum.h"

#include <cmath>

namespace Hvl::geo2
{

namespace
{

// Angles inside the operation are radians.
uint16_t normalised_kind(uint16_t k)
{
    if (k & kind::degrees)
        return static_cast<uint16_t>((k & ~kind::degrees) | kind::radians);
    return k;
}

uint16_t position_components(uint16_t k) { return static_cast<uint16_t>((k & 0xFF0F) | 0x000F); }
uint16_t height_components(uint16_t k) { return static_cast<uint16_t>((k & 0xFFF0) | 0x00F0); }

bool axes_match(const ellipsoid& a, const ellipsoid& b, double tolerance)
{
    return std::fabs(a.semi_major_axis() - b.semi_major_axis()) < tolerance &&
           std::fabs(a.semi_minor_axis() - b.semi_minor_axis()) < tolerance;
}

} // namespace

grid_shift_operation::grid_shift_operation(uint16_t k, int32_t type, uint16_t components, int32_t interpolation,
                                           int32_t fallback, const std::string& format, const double factors[3],
                                           double mask)
    : operation(k, k, "", "", type), format_name_(format), interpolation_(interpolation),
      fallback_interpolation_(fallback), components_(components),
      value_factors_{factors[0], factors[1], factors[2]}, data_mask_(mask)
{
    source_.set_kind(normalised_kind(k));
    target_.set_kind(normalised_kind(k));
}

grid_shift_operation::grid_shift_operation(const grid_shift_operation& other)
    : operation(other), format_name_(other.format_name_), interpolation_(other.interpolation_),
      fallback_interpolation_(other.fallback_interpolation_), components_(other.components_),
      value_factors_{other.value_factors_[0], other.value_factors_[1], other.value_factors_[2]},
      data_mask_(other.data_mask_)
{
}

template <typename S> void grid_shift_operation::configure_shift(S& shift) const
{
    const int32_t scheme = interpolation_ == interpolation_bilinear ? interpolation_bilinear
                           : interpolation_ == interpolation_spline ? interpolation_spline
                                                                    : interpolation_none;
    shift.grid().set_interpolation(scheme);
    shift.grid().set_fallback_interpolation(
        scheme == interpolation_spline && fallback_interpolation_ == interpolation_bilinear ? interpolation_bilinear
                                                                                            : interpolation_none);
}

uint16_t grid_shift_operation::failure_flag() const
{
    uint16_t flag = 0;
    if (components_ & 0x000F)
        flag |= state::no_value_for_point;
    if (components_ & 0x00F0)
        flag |= state::no_value_second;
    return flag;
}

bounded_shift* grid_shift_operation::root_shift(int index) const
{
    if (shifts_.size() == 0)
        return nullptr;
    if (bounded_shift* shift = shifts_.at(index))
        return shift;
    return shifts_.at(0);
}

std::unique_ptr<grid_loader> grid_shift_operation::create_loader() const
{
    return loader_registry::clone_grid_loader(format_name_);
}

bool grid_shift_operation::covers(const vertex3& point)
{
    bounded_shift* shift = shifts_.select(point);
    vertex3 q = point;
    return shift && shift->prepare(q);
}

// The value and state word are worked on locally (a store or-s the value
// bits into the state, as position_item::store_value does): no copy of the
// item, its name included, per shift.
bool grid_shift_operation::apply_shift(position_item& item, bounded_shift* shift)
{
    const vertex3 given = item.value();
    vertex3 value = given;
    uint16_t word = item.state();
    auto store = [&](const vertex3& v) {
        value = v;
        word = static_cast<uint16_t>(word | state::value_bits);
    };
    vertex3 q = given;
    bool corrected = false;
    if (shift && shift->prepare(q)) {
        try {
            const vertex3 out = shift->apply(q);
            // The wrap or snap of prepare is not kept in the result.
            store(vertex3(out.x + (given.x - q.x), out.y + (given.y - q.y), out.z + (given.z - q.z)));
            corrected = true;
        } catch (const geo_error&) {
            corrected = false;
        }
    }
    if (!corrected) {
        if (components_ & 0x000F) {
            word = static_cast<uint16_t>(word | state::no_value_for_point);
            store(apply_error_policy(given, false));
        } else if (components_ & 0x00F0) {
            word = static_cast<uint16_t>(word | state::no_value_second);
            store(apply_error_policy(given, true));
        }
    }
    item.store_value(value);
    item.set_state(word);
    return corrected;
}

position_item* grid_shift_operation::refuse_input(const position_item& in, position_item& end,
                                                  const position_item& expected)
{
    undefined_policy_.set_invalid_input(in, expected, *this);
    end.store_value(undefined_policy_.apply(in.value(), height_only()));
    end.add_state(failure_flag());
    return &end;
}

position_item* grid_shift_operation::forward(const position_item& in)
{
    scratch_a_ = in;
    if (!reachable(scratch_a_, source_))
        return refuse_input(in, target_, source_);
    const vertex3 v = scratch_a_.value();
    if (!needs_forward(v))
        return &target_;
    store_result(source_, v);
    apply_shift(scratch_a_, shifts_.select(v));
    target_.store_value(scratch_a_.value());
    target_.set_state(scratch_a_.state());
    return &target_;
}

position_item* grid_shift_operation::backward(const position_item& in)
{
    scratch_a_ = in;
    if (!reachable(scratch_a_, target_))
        return refuse_input(in, source_, target_);
    const vertex3 t = scratch_a_.value();
    if (!needs_inverse(t))
        return &source_;
    store_result(target_, t);
    invert(t);
    const uint16_t s = scratch_a_.state();
    if (s != 0 && (s & 0xFF00) == 0)
        source_.store_value(scratch_a_.value());
    else
        // The policy decides what a point without a result gives: the input
        // when passing, not-a-number when filling, as forward does.
        source_.store_value(apply_error_policy(t, height_only()));
    source_.set_state(scratch_a_.state());
    return &source_;
}

bool grid_shift_operation::source_ellipsoid_matches(const ellipsoid& e, double tolerance) const
{
    const grid_loader* loader = root_loader();
    return loader && axes_match(loader->source_ellipsoid(), e, tolerance);
}

bool grid_shift_operation::target_ellipsoid_matches(const ellipsoid& e, double tolerance) const
{
    const grid_loader* loader = root_loader();
    return loader && axes_match(loader->target_ellipsoid(), e, tolerance);
}

bool grid_shift_operation::ellipsoids_match(const geodetic_datum& a, const geodetic_datum& b) const
{
    return target_ellipsoid_matches(a.ellipsoid(), 0.001) && source_ellipsoid_matches(b.ellipsoid(), 0.001);
}

bool grid_shift_operation::ellipsoids_differ(const geodetic_datum& a, const geodetic_datum& b) const
{
    return !ellipsoids_match(a, b);
}

// ---- grid_position_operation ----

grid_position_operation::grid_position_operation(uint16_t k, int32_t interpolation, int32_t fallback,
                                                 const std::string& format, const double factors[3], double mask,
                                                 const std::string& x_file, const std::string& y_file)
    : grid_shift_operation(k, operation_type::grid_position, position_components(k), interpolation, fallback,
                           format, factors, mask)
{
    grid_2d_loader loaders;
    loaders.create(format, x_file, y_file);
    loaders.initialize(components_, value_factors_, data_mask_);
    load_shifts(loaders);
}

grid_position_operation::grid_position_operation(const grid_position_operation& other)
    : grid_shift_operation(other)
{
    if (const grid_position_shift* root = other.root_position_shift(0))
        load_shifts(root->loaders());
}

void grid_position_operation::load_shifts(const grid_2d_loader& loaders)
{
    shifts_.clear();
    grid_2d_loader working(loaders);
    working.read_headers();
    const bool has_range = working.has_value_range();
    if (!has_range && working.has_no_data())
        data_mask_ = working.no_data_value();
    for (uint32_t k = 0; k < working.subgrid_count(); ++k) {
        grid_2d_loader one(working);
        one.select_subgrid(k);
        grid_position_shift shift(one);
        if (!has_range && std::fabs(data_mask_) > grid_epsilon) {
            shift.set_mask({data_mask_, data_mask_});
            shift.grid().set_check(grid_mask_check(1.0, data_mask_));
        }
        configure_shift(shift);
        shifts_.add(shift, one.parent_name());
    }
}

void grid_position_operation::set_dynamic_cell_edge(uint32_t n)
{
    for (std::size_t k = 0; k < shifts_.size(); ++k)
        if (auto* shift = dynamic_cast<grid_position_shift*>(shifts_.at(int(k))))
            shift->set_dynamic_cell_edge(n);
}

grid_position_shift* grid_position_operation::position_shift_at(const vertex3& point) const
{
    return dynamic_cast<grid_position_shift*>(shifts_.select(point));
}

grid_position_shift* grid_position_operation::root_position_shift(int index) const
{
    return dynamic_cast<grid_position_shift*>(root_shift(index));
}

const grid_loader* grid_position_operation::root_loader() const
{
    const grid_position_shift* root = root_position_shift(0);
    return root ? root->first_loader() : nullptr;
}

bool grid_position_operation::invert(const vertex3& t)
{
    if (!apply_shift(scratch_a_, shifts_.select(t)))
        return false;
    const double tolerance = scratch_a_.tolerance();
    vertex3 p = t;
    double dx = scratch_a_.value().x - t.x;
    double dy = scratch_a_.value().y - t.y;
    // Written so that a not-a-number difference never counts as converged.
    auto converged = [&]() { return std::fabs(dx) <= tolerance && std::fabs(dy) <= tolerance; };
    int corrections = 0;
    while (!converged()) {
        if (++corrections == 20) {
            // No estimate within the tolerance: a point without a result,
            // not the last estimate passed off as one.
            scratch_a_.add_state(state::no_value_for_point);
            scratch_a_.store_value(apply_error_policy(t, false));
            return false;
        }
        p = vertex3(p.x - dx, p.y - dy, t.z);
        scratch_a_.store_value(p);
        if (!apply_shift(scratch_a_, shifts_.select(p)))
            return false;
        dx = scratch_a_.value().x - t.x;
        dy = scratch_a_.value().y - t.y;
    }
    scratch_a_.store_value(p);
    return true;
}

// ---- grid_height_operation ----

grid_height_operation::grid_height_operation(uint16_t k, int32_t interpolation, int32_t fallback,
                                             const std::string& format, const double factors[3], double mask,
                                             const std::string& height_file)
    : grid_shift_operation(k, operation_type::grid_height, height_components(k), interpolation, fallback, format,
                           factors, mask)
{
    std::unique_ptr<grid_loader> loader = create_loader();
    if (!loader)
        return;
    loader->clear();
    loader->set_units(components_, value_factors_[2], data_mask_);
    loader->set_file_name(height_file);
    loader->read_header_and_size();
    load_shifts(*loader);
}

grid_height_operation::grid_height_operation(const grid_height_operation& other) : grid_shift_operation(other)
{
    if (const grid_height_shift* root = other.root_height_shift(0))
        if (const grid_loader* loader = root->loader())
            load_shifts(*loader);
}

void grid_height_operation::load_shifts(const grid_loader& loader)
{
    shifts_.clear();
    std::unique_ptr<grid_loader> working = loader.clone();
    working->read_header_and_size();
    const grid_limits& range = working->value_range();
    const bool has_range = range.max > range.min;
    if (!has_range && std::fabs(working->no_data_value()) > grid_epsilon)
        data_mask_ = working->no_data_value();
    for (uint32_t k = 0; k < working->subgrid_count(); ++k) {
        std::unique_ptr<grid_loader> one = working->clone();
        one->select_subgrid(k);
        grid_height_shift shift(*one);
        if (!has_range && std::fabs(data_mask_) > grid_epsilon) {
            shift.set_mask(height_value(data_mask_));
            shift.grid().set_check(grid_mask_check(1.0, data_mask_));
        }
        configure_shift(shift);
        shifts_.add(shift, one->parent_name());
    }
}

void grid_height_operation::set_dynamic_cell_edge(uint32_t n)
{
    for (std::size_t k = 0; k < shifts_.size(); ++k)
        if (auto* shift = dynamic_cast<grid_height_shift*>(shifts_.at(int(k))))
            shift->set_dynamic_cell_edge(n);
}

grid_height_shift* grid_height_operation::height_shift_at(const vertex3& point) const
{
    return dynamic_cast<grid_height_shift*>(shifts_.select(point));
}

grid_height_shift* grid_height_operation::root_height_shift(int index) const
{
    return dynamic_cast<grid_height_shift*>(root_shift(index));
}

const grid_loader* grid_height_operation::root_loader() const
{
    const grid_height_shift* root = root_height_shift(0);
    return root ? root->loader() : nullptr;
}

bool grid_height_operation::invert(const vertex3& t)
{
    if (!apply_shift(scratch_a_, shifts_.select(t)))
        return false;
    const vertex3 f = scratch_a_.value();
    scratch_a_.store_value(vertex3(2.0 * t.x - f.x, 2.0 * t.y - f.y, 2.0 * t.z - f.z));
    return true;
}

} // namespace Hvl::geo2
