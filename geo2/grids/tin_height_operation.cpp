#include "geo2/grids/tin_height_operation.h"

#include "geo2/grids/loader_registry.h"

#include <algorithm>
#include <stdexcept>

namespace Hvl::geo2 {

namespace {

bool is_empty_area(const Hvl::cg::area& a)
{
    return std::all_of(a.begin(), a.end(), [](const Hvl::cg::area_ring& ring) { return ring.empty(); });
}

} // namespace

tin_shift_operation::tin_shift_operation(uint16_t k, int32_t type, const std::string& format, const double factors[3],
                                         double mask)
    : operation(k, k, "", "", type), format_name_(format), value_factors_{factors[0], factors[1], factors[2]},
      data_mask_(mask)
{
    set_model_kind(k);
}

tin_shift_operation::tin_shift_operation(const tin_shift_operation& other)
    : operation(other), format_name_(other.format_name_), model_kind_(other.model_kind_),
      value_factors_{other.value_factors_[0], other.value_factors_[1], other.value_factors_[2]},
      data_mask_(other.data_mask_)
{
}

void tin_shift_operation::set_model_kind(uint16_t k)
{
    model_kind_ = k;
    const uint16_t end_kind = (k & kind::degrees) ? static_cast<uint16_t>((k & ~kind::degrees) | kind::radians) : k;
    // set_kind gives the end the tolerance of its kind: 0.1 mm for metres,
    // the angle of 0.1 mm for radians.
    source_.set_kind(end_kind);
    target_.set_kind(end_kind);
}

void tin_shift_operation::load(const std::string& file)
{
    loader_.reset();
    loader_ = loader_registry::clone_tin_loader(format_name_);
    if (!loader_)
        return;
    loader_->set_file_name(file);
    if (loader_->loaded())
        return;
    tin_mesh mesh;
    std::vector<Hvl::cg::area> areas;
    if (!loader_->load(mesh, areas))
        return;
    areas.erase(std::remove_if(areas.begin(), areas.end(), is_empty_area), areas.end());
    try {
        tin_.set_model(mesh, areas);
        if (!tin_.has_triangles())
            tin_.triangulate(true);
    } catch (const std::runtime_error&) {
        // Points that admit no triangulation (on one line, equal, or not
        // finite): the model stays empty, as for a file that cannot be read.
        tin_.set_model(tin_mesh(), {});
    }
}

bool tin_shift_operation::correct(const vertex3& v, position_item& end, bool inverse)
{
    vertex3 q = v;
    if (tin_.prepare(q)) {
        try {
            const vertex3 r = tin_.apply(q);
            store_result(end, inverse ? vertex3(r.x, r.y, v.z + (v.z - r.z)) : r);
            return true;
        } catch (const geo_error&) {
        }
    }
    end.set_state(static_cast<uint16_t>(end.state() & 0x00FF));
    store_failed_result(end, state::no_value_second, v, true);
    return false;
}

position_item* tin_shift_operation::forward(const position_item& in)
{
    if (!accepts_source(in))
        return reject_input(in, target_, source_);
    const vertex3 v = in.value();
    if (!needs_forward(v))
        return &target_;
    store_result(source_, v);
    correct(v, target_, false);
    return &target_;
}

position_item* tin_shift_operation::backward(const position_item& in)
{
    if (!accepts_target(in))
        return reject_input(in, source_, target_);
    const vertex3 v = in.value();
    if (!needs_inverse(v))
        return &source_;
    store_result(target_, v);
    correct(v, source_, true);
    return &source_;
}

tin_height_operation::tin_height_operation(uint16_t k, const std::string& format, const double factors[3],
                                           double mask, const std::string& file)
    : tin_shift_operation(k, operation_type::grid_height, format, factors, mask)
{
    model_kind_ = static_cast<uint16_t>((k & 0xFFF0) | 0x00F0);
    load(file);
}

tin_height_operation::tin_height_operation(const tin_height_operation& other) : tin_shift_operation(other)
{
    if (other.loader_)
        load(other.loader_->file_name());
}

fixed_shift_operation::fixed_shift_operation(const vertex3& offset, const std::string& name, int32_t code)
    : operation(kind::any, kind::any, name, name, operation_type::fixed_shift), offset_(offset)
{
    set_codes(code);
}

fixed_shift_operation::fixed_shift_operation(const vertex3& offset, const std::string& source_name,
                                             const std::string& target_name, int32_t source_code,
                                             int32_t target_code)
    : operation(kind::any, kind::any, source_name, target_name, operation_type::fixed_shift), offset_(offset)
{
    set_end_codes(source_code, target_code, false);
}

namespace {

bool end_accepts(const position_item& end, const position_item& p)
{
    if (end.code() >= 0 && p.code() >= 0)
        return end.code() == p.code();
    return end.name() == p.name();
}

} // namespace

bool fixed_shift_operation::accepts_source(const position_item& p) const { return end_accepts(source_, p); }

bool fixed_shift_operation::accepts_target(const position_item& p) const { return end_accepts(target_, p); }

operation* fixed_shift_operation::find_by_type_and_end(int32_t type, uint16_t, int32_t code)
{
    return find_by_type_and_code(type, code);
}

operation* fixed_shift_operation::find_by_type_and_end(int32_t type, uint16_t, const std::string& name)
{
    return type == type_ && (name == source_.name() || name == target_.name()) ? this : nullptr;
}

operation* fixed_shift_operation::find_by_type_and_code(int32_t type, int32_t code)
{
    return type == type_ && (code == source_.code() || code == target_.code()) ? this : nullptr;
}

position_item* fixed_shift_operation::forward(const position_item& in)
{
    if (!accepts_source(in))
        return reject_input(in, target_, source_);
    const vertex3 v = in.value();
    store_result(source_, v);
    store_result(target_, vertex3(v.x + offset_.x, v.y + offset_.y, v.z + offset_.z));
    return &target_;
}

position_item* fixed_shift_operation::backward(const position_item& in)
{
    if (!accepts_target(in))
        return reject_input(in, source_, target_);
    const vertex3 v = in.value();
    store_result(target_, v);
    store_result(source_, vertex3(v.x - offset_.x, v.y - offset_.y, v.z - offset_.z));
    return &source_;
}

} // namespace Hvl::geo2
