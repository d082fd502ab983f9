/*
 * Turns Helmert parameters stored in method units into an affine transform in metres, radians and
 * unity, and keeps those parameters consistent when units, direction or epoch change. Constructors
 * store the values with their units and a variant number; create_transform reads them, and the
 * method codes and names are chosen from variant and convention. Unit setters rescale the numbers
 * through virtual convert functions, so the epoch class can rescale its extra values too. That
 * class keeps the values at the reference epoch with yearly rates, and update_derived overwrites
 * the inherited parameters from them. The reference values must therefore be captured before the
 * first update_derived, which start takes care of.
 */
#include "geo2/operations/helmert_transformation.h"

#include "foundation/HVLTime.h"
#include "geo2/objects/items.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/helmert_operation.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <utility>

// EPSG methods 1031 to 1034, 1053, 1056, 1061, 1065 and 1066 (EPSG
// guidance note 7-2): X' = P + t + (1 + s) R (X - P), metres, radians and
// unity after the unit factors. Departures: the exact rotation form (0)
// takes position-vector rotations as the negated angles in the
// coordinate-frame product R3 R2 R1, where PROJ's +exact uses the transposed
// matrix; the two differ in second order (0.1 m at 40 arc-seconds). Unit
// changes convert the stored values by old factor / new factor.

namespace Hvl::geo2
{

namespace
{
// Shared by the whole process and atomic, so one thread may replace the clock while another builds
// a definition. Null means the default clock.
std::atomic<epoch_clock> g_epoch_clock{nullptr};

using detail::is_tiny;

void scale3(double (&v)[3], double k)
{
    for (double& x : v)
        x *= k;
}
} // namespace

double current_epoch_of_use()
{
    // Loaded once into a local, so the pointer that is tested is the one that is called, even if
    // set_epoch_clock(nullptr) runs in between.
    const epoch_clock clock = g_epoch_clock.load();
    return clock ? clock() : CHVLTime::CurrentDecimalYear();
}

// Affects later readings only: a definition already built keeps the epoch of use it took in start.
void set_epoch_clock(epoch_clock clock)
{
    g_epoch_clock.store(clock);
}

// The other constructors delegate here first, so units not given as arguments still have a
// sensible default: a translations-only definition keeps arc-seconds and parts per million.
transformation_matrix::transformation_matrix()
    : transformation(transformation_family::helmert, kind::geocentric_metres, 0.0, 0.0, 0.0, 1.0)
{
    linear_unit_ = unit_of_measure::meter();
    angular_unit_ = unit_of_measure::arcsecond();
    scale_unit_ = unit_of_measure::part_per_million();
}

transformation_matrix::transformation_matrix(double tx, double ty, double tz, const unit_of_measure& linear)
    : transformation_matrix()
{
    translations_[0] = tx, translations_[1] = ty, translations_[2] = tz;
    // Assigned directly rather than through set_linear_unit, which would rescale the translations
    // just stored. They are already expressed in this unit.
    linear_unit_.assign(linear);
    set_variant(1, false);
    normalize_units();
}

transformation_matrix::transformation_matrix(double tx, double ty, double tz, double rx, double ry, double rz,
                                             double s, const unit_of_measure& linear,
                                             const unit_of_measure& angular, const unit_of_measure& scale,
                                             int32_t convention, int32_t form)
    : transformation_matrix()
{
    translations_[0] = tx, translations_[1] = ty, translations_[2] = tz;
    rotations_[0] = rx, rotations_[1] = ry, rotations_[2] = rz;
    scale_difference_ = s;
    convention_ = convention;
    form_ = form;
    linear_unit_.assign(linear);
    angular_unit_.assign(angular);
    scale_unit_.assign(scale);
    set_variant(2, false);
    normalize_units();
}

transformation_matrix::transformation_matrix(double tx, double ty, double tz, double rx, double ry, double rz,
                                             double x, double y, double z, double s,
                                             const unit_of_measure& linear, const unit_of_measure& angular,
                                             const unit_of_measure& scale, int32_t convention, int32_t form)
    : transformation_matrix(tx, ty, tz, rx, ry, rz, s, linear, angular, scale, convention, form)
{
    // The evaluation point is in the linear unit, like the translations. The delegated constructor
    // has already marked the definition as variant 2, so the variant is raised to 3 afterwards.
    evaluation_point_[0] = x, evaluation_point_[1] = y, evaluation_point_[2] = z;
    set_variant(3, false);
}

transformation_matrix::transformation_matrix(const transformation_matrix& other) = default;

std::unique_ptr<transformation> transformation_matrix::clone() const
{
    return std::make_unique<transformation_matrix>(*this);
}

// Tests the stored numbers in their own units, not metres or radians. The evaluation point is
// ignored because it cancels without rotation and scale: P + t + (X - P) is X + t. For an epoch
// definition these are the values propagated to the epoch of use.
bool transformation_matrix::is_identity() const
{
    for (int i = 0; i < 3; ++i)
        if (!is_tiny(translations_[i]) || !is_tiny(rotations_[i]))
            return false;
    return is_tiny(scale_difference_);
}

std::unique_ptr<transform> transformation_matrix::create_transform() const
{
    // A definition with negligible parameters gets the identity transform, and no matrix is built.
    if (is_identity())
        return std::make_unique<identity>();
    const double kl = linear_unit_.factor(), ka = angular_unit_.factor(), ks = scale_unit_.factor();
    // The builders take coordinate-frame signs.
    const double sign = convention_ != helmert_convention::coordinate_frame ? -1.0 : 1.0;
    // The stored values stay in their units and only these local products are converted. With
    // centimetres (factor 0.01) a translation of 250 goes in as 2.5 m; with arc-seconds a
    // position-vector rotation of 1 goes in as about -4.848e-6 rad.
    const vertex3 p(evaluation_point_[0] * kl, evaluation_point_[1] * kl, evaluation_point_[2] * kl);
    const vertex3 t(translations_[0] * kl, translations_[1] * kl, translations_[2] * kl);
    return std::make_unique<affine>(
        molodensky_badekas_matrix(p, t, sign * rotations_[0] * ka, sign * rotations_[1] * ka,
                                  sign * rotations_[2] * ka, scale_difference_ * ks, form_));
}

// The operation works in metres, so the heights go to it in metres
// whatever the definition's linear unit.
std::unique_ptr<operation> transformation_matrix::create_operation() const
{
    return std::make_unique<transformation_matrix_operation>(*this);
}

// invert_parameters is virtual, so an epoch definition also turns round its reference values and
// rates. The fixed heights belong to the two ends and change places: 0 and 43 become 43 and 0.
void transformation_matrix::reverse()
{
    transformation::reverse();
    invert_parameters();
    std::swap(source_height_, target_height_);
}

// Works in place on the stored values. The unit factors are passed along because the parameters
// are held in method units, and the convention and form because they determine how the rotations
// are read.
void transformation_matrix::invert_parameters()
{
    invert_helmert_parameters_in_units(evaluation_point_, translations_, rotations_, scale_difference_,
                                       linear_unit_.factor(), angular_unit_.factor(), scale_unit_.factor(),
                                       convention_, form_);
}

// Leaves variant 0 with zero parameters, which is_identity accepts and class_method_code reports
// as 0. Units, convention, form and the evaluation point are kept.
void transformation_matrix::reset_parameters()
{
    variant_ = 0;
    for (int i = 0; i < 3; ++i)
        translations_[i] = rotations_[i] = 0.0;
    scale_difference_ = source_height_ = target_height_ = 0.0;
    heights_set_ = false;
}

// Maps the variant to an EPSG method code, with the convention choosing between the two rotation
// signs: variant 2 gives 1033 for position vector and 1032 for coordinate frame. Variant 9281, set
// by make_with_ellipsoid_heights, gives 1032 under either convention. 0 stands for the identity
// and -1 for an unknown variant.
int32_t transformation_matrix::class_method_code() const
{
    const bool pv = convention_ != helmert_convention::coordinate_frame;
    switch (variant_) {
    case 0:
        return 0;
    case 1:
        return 1031;
    case 2:
        return pv ? 1033 : 1032;
    case 3:
        return pv ? 1061 : 1034;
    case 9281:
        return 1032;
    default:
        return -1;
    }
}

std::string transformation_matrix::class_method_name() const
{
    const bool pv = convention_ != helmert_convention::coordinate_frame;
    switch (variant_) {
    case 0:
        return "Identity";
    case 1:
        return "Geocentric Translations";
    case 2:
        return pv ? "Position Vector" : "Coordinate Frame";
    case 3:
        return pv ? "Molodensky-Badekas Position Vector" : "Molodensky-Badekas Coordinate Frame";
    case 9281:
        return "Coordinate Frame";
    default:
        return "unknown transformation";
    }
}

// Calling a virtual function through a member pointer still dispatches on the object's type, so
// the epoch overrides run as well. Going from centimetres to metres gives k = 0.01 / 1 = 0.01, and
// a stored 250 becomes 2.5, the same length.
void transformation_matrix::convert_after_change(const unit_of_measure& before, const unit_of_measure& after,
                                                 void (transformation_matrix::*convert)(double))
{
    if (!before.is_equal(after))
        (this->*convert)(before.factor() / after.factor());
}

void transformation_matrix::set_linear_unit(const std::string& name, double factor)
{
    // The old unit must be copied before the base call replaces it. The comparison then uses the
    // unit actually stored afterwards, not the argument.
    const unit_of_measure before = linear_unit_;
    transformation::set_linear_unit(name, factor);
    convert_after_change(before, linear_unit_, &transformation_matrix::convert_linear_values);
}

void transformation_matrix::set_linear_unit(const unit_of_measure& unit)
{
    const unit_of_measure before = linear_unit_;
    transformation::set_linear_unit(unit);
    convert_after_change(before, linear_unit_, &transformation_matrix::convert_linear_values);
}

void transformation_matrix::set_angular_unit(const std::string& name, double factor)
{
    const unit_of_measure before = angular_unit_;
    transformation::set_angular_unit(name, factor);
    convert_after_change(before, angular_unit_, &transformation_matrix::convert_angular_values);
}

void transformation_matrix::set_angular_unit(const unit_of_measure& unit)
{
    const unit_of_measure before = angular_unit_;
    transformation::set_angular_unit(unit);
    convert_after_change(before, angular_unit_, &transformation_matrix::convert_angular_values);
}

void transformation_matrix::set_scale_unit(const std::string& name, double factor)
{
    const unit_of_measure before = scale_unit_;
    transformation::set_scale_unit(name, factor);
    convert_after_change(before, scale_unit_, &transformation_matrix::convert_scale_values);
}

void transformation_matrix::set_scale_unit(const unit_of_measure& unit)
{
    const unit_of_measure before = scale_unit_;
    transformation::set_scale_unit(unit);
    convert_after_change(before, scale_unit_, &transformation_matrix::convert_scale_values);
}

// Translations, evaluation point and both heights share the linear unit, so they must be rescaled
// together. Leaving one out would change the physical transformation.
void transformation_matrix::convert_linear_values(double k)
{
    scale3(translations_, k);
    scale3(evaluation_point_, k);
    source_height_ *= k;
    target_height_ *= k;
}

void transformation_matrix::convert_angular_values(double k)
{
    scale3(rotations_, k);
}

void transformation_matrix::convert_scale_values(double k)
{
    scale_difference_ *= k;
}

// Moves a negative sign from the unit factor to the convention without touching the rotation
// numbers. A factor of -4.848e-6 becomes 4.848e-6 with position vector, and create_transform then
// negates the rotations, so the radians come out the same.
void transformation_matrix::normalize_angular_unit()
{
    const double factor = angular_unit_.factor();
    if (factor < 0.0) {
        // A negative factor no larger in size than unit_zero is not replaced here, though the
        // convention still changes.
        if (-factor > unit_zero)
            angular_unit_.set_factor(-factor);
        convention_ = helmert_convention::position_vector;
    }
    // Runs last so that the base step sees the factor after its sign has been removed.
    transformation::normalize_angular_unit();
}

void transformation_matrix::set_heights(double source_height, double target_height)
{
    source_height_ = source_height;
    target_height_ = target_height;
    heights_set_ = true;
    // Virtual: a plain definition normalizes its units here, while an epoch definition recomputes
    // its parameters from the reference values.
    update_derived();
}

void transformation_matrix::set_heights(double source_height, double target_height,
                                        const unit_of_measure& unit)
{
    // Converts through metres into the linear unit. With kilometres as the linear unit, 43 m gives
    // k = 1 / 1000 and is stored as 0.043.
    const double k = unit.factor() / linear_unit_.factor();
    set_heights(source_height * k, target_height * k);
}

// The outputs are written even when the result is false, so a caller must check the result to tell
// heights of zero from heights that were not set.
bool transformation_matrix::heights(double& source_height, double& target_height) const
{
    source_height = source_height_;
    target_height = target_height_;
    return heights_set_;
}

bool transformation_matrix::heights(double& source_height, double& target_height,
                                    const unit_of_measure& unit) const
{
    // The inverse of the factor used when setting: a stored 0.043 km asked for in metres is
    // multiplied by 1000 / 1 and gives 43.
    const double k = linear_unit_.factor() / unit.factor();
    source_height = source_height_ * k;
    target_height = target_height_ * k;
    return heights_set_;
}

// The caller owns the returned copy, and the definition passed in is not changed.
std::unique_ptr<transformation_matrix>
transformation_matrix::make_with_ellipsoid_heights(const transformation_matrix* d,
                                                   const geodetic_datum* source, const geodetic_datum* target)
{
    if (!d || !source || !target)
        return nullptr;
    // Of an epoch definition only the static part is taken.
    auto copy = std::make_unique<transformation_matrix>(*d);
    copy->set_variant(9281, false);
    // The ellipsoids must be set before the comparisons below, which read them back from the copy.
    copy->set_source_ellipsoid(source->ellipsoid(), false);
    copy->set_target_ellipsoid(target->ellipsoid(), false);
    const datum_ellipsoid bessel = datum_ellipsoid::bessel_1841();
    // The Bessel side gets height 0 and the other side 43. The source is tested first, so with
    // Bessel on both sides the heights are 0 and 43. With Bessel on neither side the copy keeps
    // the heights it had.
    if (copy->source_ellipsoid() == bessel)
        copy->set_heights(0.0, 43.0);
    else if (copy->target_ellipsoid() == bessel)
        copy->set_heights(43.0, 0.0);
    return copy;
}

// Passes epoch 0.0, meaning none given, and zero rates, so propagation leaves the parameters at
// their reference values whatever the epoch of use.
transformation_matrix_epoch::transformation_matrix_epoch(int32_t mode, double reference_epoch, double tx,
                                                         double ty, double tz, double rx, double ry,
                                                         double rz, double s, const unit_of_measure& linear,
                                                         const unit_of_measure& angular,
                                                         const unit_of_measure& scale, int32_t convention,
                                                         int32_t form)
    : transformation_matrix_epoch(mode, reference_epoch, 0.0, tx, ty, tz, rx, ry, rz, s, rates(), linear,
                                  angular, scale, convention, form)
{
}

transformation_matrix_epoch::transformation_matrix_epoch(
    int32_t mode, double reference_epoch, double tx, double ty, double tz, double rx, double ry, double rz,
    double x, double y, double z, double s, const unit_of_measure& linear, const unit_of_measure& angular,
    const unit_of_measure& scale, int32_t convention, int32_t form)
    : transformation_matrix_epoch(mode, reference_epoch, 0.0, tx, ty, tz, rx, ry, rz, x, y, z, s, rates(),
                                  linear, angular, scale, convention, form)
{
}

// The base constructor stores the parameters as given, which are the values at the reference
// epoch; start then records them as such before propagating.
transformation_matrix_epoch::transformation_matrix_epoch(
    int32_t mode, double reference_epoch, double epoch, double tx, double ty, double tz, double rx, double ry,
    double rz, double s, const rates& r, const unit_of_measure& linear, const unit_of_measure& angular,
    const unit_of_measure& scale, int32_t convention, int32_t form)
    : transformation_matrix(tx, ty, tz, rx, ry, rz, s, linear, angular, scale, convention, form)
{
    start(mode, reference_epoch, epoch, r);
}

transformation_matrix_epoch::transformation_matrix_epoch(
    int32_t mode, double reference_epoch, double epoch, double tx, double ty, double tz, double rx, double ry,
    double rz, double x, double y, double z, double s, const rates& r, const unit_of_measure& linear,
    const unit_of_measure& angular, const unit_of_measure& scale, int32_t convention, int32_t form)
    : transformation_matrix(tx, ty, tz, rx, ry, rz, x, y, z, s, linear, angular, scale, convention, form)
{
    start(mode, reference_epoch, epoch, r);
}

// Settles the epoch of use. Mode 3 holds at the reference epoch and ignores the epoch argument;
// otherwise an explicit epoch wins. Without one, epoch_ stays 0.0 and a mode other than 0 with a
// reference epoch takes the current epoch. The clock is read here once, so the definition does not
// drift as time passes.
void transformation_matrix_epoch::start(int32_t mode, double reference_epoch, double epoch, const rates& r)
{
    epoch_mode_ = mode;
    reference_epoch_ = reference_epoch;
    if (mode == 3) {
        epoch_ = epoch_of_use_ = reference_epoch;
    } else if (epoch != 0.0) {
        epoch_ = epoch_of_use_ = epoch;
    } else {
        epoch_ = 0.0;
        epoch_of_use_ = (mode != 0 && reference_epoch != 0.0) ? current_epoch_of_use() : 0.0;
    }
    // The copy must come before update_derived, which overwrites the inherited parameters with
    // values computed from these reference ones.
    for (int i = 0; i < 3; ++i) {
        reference_translations_[i] = translations_[i];
        reference_rotations_[i] = rotations_[i];
    }
    reference_scale_difference_ = scale_difference_;
    rates_ = r;
    update_derived();
}

// Needed beside the base clone, which would copy only the transformation_matrix part and lose the
// rates and epochs.
std::unique_ptr<transformation> transformation_matrix_epoch::clone() const
{
    return std::make_unique<transformation_matrix_epoch>(*this);
}

// Starts from the reference values on each call instead of adding to the current ones, so repeated
// calls do not accumulate. With reference epoch 2000, epoch of use 2010, translation 0.1 and rate
// 0.001, dt is 10 and the result 0.11.
void transformation_matrix_epoch::update_derived()
{
    // At the reference epoch itself the values are the reference ones again
    // (a definition moved to another epoch and back).
    const double dt = epoch_of_use_ - reference_epoch_;
    // A static definition keeps its parameters as they stand. A reference epoch of 0.0 means none,
    // and without this test dt would be some two thousand years.
    if (epoch_mode_ == 0 || reference_epoch_ == 0.0)
        return;
    for (int i = 0; i < 3; ++i) {
        translations_[i] = reference_translations_[i] + rates_.translations[i] * dt;
        rotations_[i] = reference_rotations_[i] + rates_.rotations[i] * dt;
    }
    scale_difference_ = reference_scale_difference_ + rates_.scale_difference * dt;
}

// Mode 2 needs only a reference epoch, while mode 1 also needs an explicit epoch_. The current
// epoch taken in start goes into epoch_of_use_ and does not count here.
bool transformation_matrix_epoch::is_time_dependent() const
{
    return (epoch_mode_ == 2 && reference_epoch_ != 0.0) ||
           (epoch_mode_ == 1 && reference_epoch_ != 0.0 && epoch_ != 0.0);
}

bool transformation_matrix_epoch::is_time_specific() const
{
    return epoch_mode_ == 3 && reference_epoch_ != 0.0;
}

// Falls back to the static codes when the definition is neither time-dependent nor time-specific.
// Seven-parameter definitions then have their own codes: for position vector 1053 when dependent
// and 1065 when specific. The other known variants have no such code here and return 0.
int32_t transformation_matrix_epoch::class_method_code() const
{
    const bool dependent = is_time_dependent();
    if (!dependent && !is_time_specific())
        return transformation_matrix::class_method_code();
    if (variant_ == 2) {
        if (dependent)
            return convention_ > 0 ? 1053 : 1056;
        return convention_ > 0 ? 1065 : 1066;
    }
    return (variant_ == 0 || variant_ == 1 || variant_ == 3) ? 0 : -1;
}

std::string transformation_matrix_epoch::class_method_name() const
{
    if (!is_time_dependent() && !is_time_specific())
        return transformation_matrix::class_method_name();
    switch (variant_) {
    case 0:
        return "Identity";
    case 1:
        return "Geocentric Translations";
    case 2:
    case 3:
        return convention_ != 0 ? "Position Vector" : "Coordinate Frame";
    default:
        return "unknown transformation";
    }
}

// The base call works on the current parameters only, so the reference values and rates, which
// update_derived reads, have their signs changed here.
void transformation_matrix_epoch::invert_parameters()
{
    transformation_matrix::invert_parameters();
    for (int i = 0; i < 3; ++i) {
        reference_translations_[i] = -reference_translations_[i];
        reference_rotations_[i] = -reference_rotations_[i];
        rates_.translations[i] = -rates_.translations[i];
        rates_.rotations[i] = -rates_.rotations[i];
    }
    reference_scale_difference_ = -reference_scale_difference_;
    rates_.scale_difference = -rates_.scale_difference;
}

// The reference values and rates must be cleared too, or the next update_derived could bring the
// old parameters back. The mode and the epochs are kept.
void transformation_matrix_epoch::reset_parameters()
{
    transformation_matrix::reset_parameters();
    for (int i = 0; i < 3; ++i)
        reference_translations_[i] = reference_rotations_[i] = rates_.translations[i] = rates_.rotations[i] =
            0.0;
    reference_scale_difference_ = rates_.scale_difference = 0.0;
}

// Rates are held in the linear unit per year, so they take the same factor as the translations. If
// only the current values were converted, the next update_derived would restore numbers in the old
// unit.
void transformation_matrix_epoch::convert_linear_values(double k)
{
    transformation_matrix::convert_linear_values(k);
    scale3(reference_translations_, k);
    scale3(rates_.translations, k);
}

void transformation_matrix_epoch::convert_angular_values(double k)
{
    transformation_matrix::convert_angular_values(k);
    scale3(reference_rotations_, k);
    scale3(rates_.rotations, k);
}

// Scale difference, its reference value and its yearly rate share the scale unit: from parts per
// million to parts per billion k is 1000, so a rate of 0.002 becomes 2.
void transformation_matrix_epoch::convert_scale_values(double k)
{
    transformation_matrix::convert_scale_values(k);
    reference_scale_difference_ *= k;
    rates_.scale_difference *= k;
}

} // namespace Hvl::geo2
