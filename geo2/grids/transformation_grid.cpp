#include "geo2/grids/transformation_grid.h"

#include "foundation/string_utils.h"
#include "geo2/grids/shift.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/operations/projection_operation.h"
#include "geo2/operations/transformation_grid_operation.h"
#include "geo2/projections/map_projection.h"

namespace Hvl::geo2
{

namespace
{

std::unique_ptr<map_projection> projection_copy(const transform* t)
{
    if (!t)
        return nullptr;
    std::unique_ptr<transform> copy = t->clone();
    auto* projection = dynamic_cast<map_projection*>(copy.get());
    if (!projection)
        return nullptr;
    copy.release();
    return std::unique_ptr<map_projection>(projection);
}

// The name with the suffix appended unless it holds the suffix already.
std::string with_suffix(const std::string& name, const std::string& suffix)
{
    return Hvl::contains(name, suffix, true) ? name : name + suffix;
}

} // namespace

transformation_grid::transformation_grid(int32_t variant)
    : transformation(transformation_family::grid, 0, 0.0, 0.0, 0.0, 1.0)
{
    set_variant(variant, false);
}

transformation_grid::transformation_grid(int32_t variant, const shift_grid* shift, const transformation* helmert)
    : transformation_grid(variant)
{
    set_coordinate_kind(kind::geographic_degrees, false);
    set_shift(shift);
    set_helmert(helmert);
}

transformation_grid::transformation_grid(int32_t variant, const transform* source_projection,
                                         const shift_grid* shift, const transform* target_projection,
                                         const transformation* helmert)
    : transformation_grid(variant)
{
    set_coordinate_kind(kind::geographic_degrees, false);
    set_source_projection(source_projection);
    set_target_projection(target_projection);
    set_shift(shift);
    set_helmert(helmert);
}

transformation_grid::transformation_grid(const transformation_grid& other) : transformation(other)
{
    set_shift(other.shift_.get());
    set_source_projection(other.source_projection_.get());
    set_target_projection(other.target_projection_.get());
    set_helmert(other.helmert_.get());
}

transformation_grid::~transformation_grid() = default;

void transformation_grid::set_source_projection(const transform* projection)
{
    if (projection != source_projection_.get())
        source_projection_ = projection_copy(projection);
}

void transformation_grid::set_target_projection(const transform* projection)
{
    if (projection != target_projection_.get())
        target_projection_ = projection_copy(projection);
}

void transformation_grid::set_shift(const shift_grid* shift)
{
    if (shift == shift_.get())
        return;
    if (!shift) {
        shift_.reset();
        return;
    }
    shift_ = std::make_unique<shift_grid>(*shift);
    set_coordinate_kind(shift_->coordinate_kind(), true);
}

void transformation_grid::set_helmert(const transformation* helmert)
{
    if (helmert == helmert_.get())
        return;
    helmert_ = helmert && !helmert->is_identity() ? helmert->clone() : nullptr;
}

std::unique_ptr<operation> transformation_grid::create_operation() const
{
    if (!shift_)
        return nullptr;
    const bool projected = (shift_->coordinate_kind() & kind::projected) != 0;
    if (projected && (!source_projection_ || !target_projection_))
        return nullptr;
    std::unique_ptr<operation> grid = shift_->create_operation();
    std::unique_ptr<operation> helmert = helmert_ ? helmert_->create_operation() : nullptr;
    std::unique_ptr<transformation_grid_operation> result;
    if (projected)
        result = std::make_unique<transformation_grid_operation>(
            std::make_unique<projection_operation>(source_projection_.get()), std::move(grid),
            std::make_unique<projection_operation>(target_projection_.get()), std::move(helmert));
    else
        result = std::make_unique<transformation_grid_operation>(std::move(grid), std::move(helmert));
    result->set_end_codes(source_reference_.authority_code(), target_reference_.authority_code(), false);
    return result;
}

int32_t transformation_grid::operation_type() const
{
    return shift_ ? operation_type::transformation_grid : operation_type::null;
}

std::unique_ptr<transformation> transformation_grid::clone() const
{
    return std::make_unique<transformation_grid>(*this);
}

std::unique_ptr<transform> transformation_grid::create_transform() const
{
    return shift_ ? nullptr : std::make_unique<identity>();
}

bool transformation_grid::is_identity() const { return !shift_; }

int32_t transformation_grid::class_method_code() const
{
    switch (variant_) {
    case transformation_grid_variant::nadcon:
    case transformation_grid_variant::nadcon_hpgn:
        return 9613;
    case transformation_grid_variant::ntv2:
    case transformation_grid_variant::rdtrans2018:
        return 9615;
    case transformation_grid_variant::ostn02:
    case transformation_grid_variant::ostn15:
        return 9633;
    default:
        return -1;
    }
}

std::string transformation_grid::class_method_name() const
{
    switch (class_method_code()) {
    case 9613:
        return "NADCON";
    case 9615:
        return "NTv2";
    case 9633:
        return "OSTN";
    default:
        return "unknown transformation";
    }
}

std::unique_ptr<transformation_grid> make_nadcon_transformation(const std::string& file_name)
{
    if (file_name.empty())
        return nullptr;
    shift_nadcon shift;
    shift.set_x_file(with_suffix(file_name, ".los"));
    shift.set_y_file(with_suffix(file_name, ".las"));
    const int32_t variant = Hvl::contains(file_name, "hpgn", true) ? transformation_grid_variant::nadcon_hpgn
                                                                   : transformation_grid_variant::nadcon;
    return std::make_unique<transformation_grid>(variant, &shift, nullptr);
}

std::unique_ptr<transformation_grid> make_ntv2_transformation(const std::string& file_name)
{
    if (file_name.empty())
        return nullptr;
    shift_ntv2 shift;
    shift.set_x_file(with_suffix(file_name, ".gsb"));
    return std::make_unique<transformation_grid>(transformation_grid_variant::ntv2, &shift, nullptr);
}

namespace
{

// The OSTN grids join a projection on GRS 1980 (the ETRS89 side) to the
// same projection on Airy 1830 (the OSGB36 side).
std::unique_ptr<transformation_grid> make_ostn_transformation(const transform* projection, int32_t variant,
                                                              const shift_grid& shift)
{
    std::unique_ptr<map_projection> copy = projection_copy(projection);
    if (!copy)
        return nullptr;
    auto result = std::make_unique<transformation_grid>(variant);
    copy->set_ellipsoid(datum_ellipsoid::grs_1980(), true);
    result->set_source_projection(copy.get());
    copy->set_ellipsoid(datum_ellipsoid::airy_1830(), true);
    result->set_target_projection(copy.get());
    result->set_shift(&shift);
    return result;
}

} // namespace

std::unique_ptr<transformation_grid> make_ostn02_transformation(const transform* projection)
{
    return make_ostn_transformation(projection, transformation_grid_variant::ostn02, shift_ostn02());
}

std::unique_ptr<transformation_grid> make_ostn15_transformation(const transform* projection)
{
    return make_ostn_transformation(projection, transformation_grid_variant::ostn15, shift_ostn15());
}

std::unique_ptr<transformation_grid> make_rdnaptrans_transformation(const std::string& file_name,
                                                                    const transformation_matrix* helmert,
                                                                    const geodetic_datum* source,
                                                                    const geodetic_datum* target)
{
    std::unique_ptr<transformation_grid> t = make_ntv2_transformation(file_name.empty() ? "rdtrans2018" : file_name);
    if (!t)
        return nullptr;
    t->set_variant(transformation_grid_variant::rdtrans2018, false);
    auto result = std::make_unique<transformation_grid>(*t);
    if (std::unique_ptr<transformation_matrix> h =
            transformation_matrix::make_with_ellipsoid_heights(helmert, source, target))
        result->set_helmert(h.get());
    return result;
}

} // namespace Hvl::geo2
