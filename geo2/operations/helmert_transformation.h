// The Helmert family of datum transformation definitions on geocentric
// coordinates: identity, geocentric translations, the seven-parameter
// position vector and coordinate frame forms, Molodensky-Badekas about an
// evaluation point, and their time-dependent and time-specific versions
// with rates and a reference epoch. Values are kept in the units of the
// method and converted when the affine transform is built; changing a
// unit converts the values, so the physical transformation stays.
#pragma once

#include "geo2/operations/affine.h"
#include "geo2/operations/transformation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Hvl::geo2
{

class geodetic_datum;

// The decimal year that a time-dependent definition made without an epoch
// is propagated to: the clock in force, by default today's date. Tests set
// their own clock; null restores the default.
using epoch_clock = double (*)();
double current_epoch_of_use();
void set_epoch_clock(epoch_clock clock);

class transformation_matrix : public transformation
{
  public:
    // The identity, in metres, arc-seconds and parts per million.
    transformation_matrix();
    // Geocentric translations.
    transformation_matrix(double tx, double ty, double tz, const unit_of_measure& linear);
    // Seven parameters; convention 0 coordinate frame, else position vector.
    transformation_matrix(double tx, double ty, double tz, double rx, double ry, double rz, double s,
                          const unit_of_measure& linear, const unit_of_measure& angular,
                          const unit_of_measure& scale, int32_t convention, int32_t form);
    // Molodensky-Badekas about (x, y, z).
    transformation_matrix(double tx, double ty, double tz, double rx, double ry, double rz, double x,
                          double y, double z, double s, const unit_of_measure& linear,
                          const unit_of_measure& angular, const unit_of_measure& scale, int32_t convention,
                          int32_t form);
    transformation_matrix(const transformation_matrix& other);
    ~transformation_matrix() override = default;

    std::unique_ptr<operation> create_operation() const override;
    int32_t operation_type() const override { return operation_type::transformation_matrix; }
    std::unique_ptr<transformation> clone() const override;
    std::unique_ptr<transform> create_transform() const override;
    bool is_identity() const override;
    void reverse() override;
    int32_t class_method_code() const override;
    std::string class_method_name() const override;
    virtual bool has_epoch() const { return false; }
    virtual void invert_parameters();
    virtual void reset_parameters();

    void set_linear_unit(const std::string& name, double factor) override;
    void set_linear_unit(const unit_of_measure& unit) override;
    void set_angular_unit(const std::string& name, double factor) override;
    void set_angular_unit(const unit_of_measure& unit) override;
    void set_scale_unit(const std::string& name, double factor) override;
    void set_scale_unit(const unit_of_measure& unit) override;
    // A negative factor marks position-vector rotations.
    void normalize_angular_unit() override;
    void update_derived() override { normalize_units(); }

    // In the linear unit.
    void set_heights(double source_height, double target_height);
    void set_heights(double source_height, double target_height, const unit_of_measure& unit);
    bool heights(double& source_height, double& target_height) const;
    bool heights(double& source_height, double& target_height, const unit_of_measure& unit) const;
    bool heights_set() const { return heights_set_; }

    const double (&translations() const)[3] { return translations_; }
    const double (&rotations() const)[3] { return rotations_; }
    const double (&evaluation_point() const)[3] { return evaluation_point_; }
    double scale_difference() const { return scale_difference_; }
    int32_t convention() const { return convention_; }
    int32_t form() const { return form_; }

    // A copy on the datums' ellipsoids with the fixed heights 0 and 43 m on
    // the side of a Bessel 1841 ellipsoid; null when an argument is.
    static std::unique_ptr<transformation_matrix> make_with_ellipsoid_heights(const transformation_matrix* d,
                                                                              const geodetic_datum* source,
                                                                              const geodetic_datum* target);

  protected:
    // Each converts the values held in its unit by old / new factor.
    virtual void convert_linear_values(double k);
    virtual void convert_angular_values(double k);
    virtual void convert_scale_values(double k);

    double translations_[3] = {0.0, 0.0, 0.0};
    double rotations_[3] = {0.0, 0.0, 0.0};
    double evaluation_point_[3] = {0.0, 0.0, 0.0};
    double scale_difference_ = 0.0;
    double source_height_ = 0.0;
    double target_height_ = 0.0;
    bool heights_set_ = false;
    int32_t convention_ = helmert_convention::coordinate_frame;
    int32_t form_ = helmert_form::exact;

  private:
    void convert_after_change(const unit_of_measure& before, const unit_of_measure& after,
                              void (transformation_matrix::*convert)(double));
};

// Epoch modes: 0 static; 1 and 2 time-dependent; 3 time-specific (the
// parameters hold at the reference epoch). Epochs are decimal years, 0.0
// for none.
class epoch_item
{
  public:
    epoch_item() = default;
    epoch_item(const epoch_item&) = default;
    epoch_item& operator=(const epoch_item&) = default;
    virtual ~epoch_item() = default;

    int32_t epoch_mode() const { return epoch_mode_; }
    double reference_epoch() const { return reference_epoch_; }
    double epoch() const { return epoch_; }
    double epoch_of_use() const { return epoch_of_use_; }
    // The owner moves a definition to another epoch; the derived values
    // follow with update_derived.
    void set_epoch_mode(int32_t mode) { epoch_mode_ = mode; }
    void set_reference_epoch(double epoch) { reference_epoch_ = epoch; }
    void set_epoch(double epoch) { epoch_ = epoch; }
    void set_epoch_of_use(double epoch) { epoch_of_use_ = epoch; }

  protected:
    int32_t epoch_mode_ = 0;
    double reference_epoch_ = 0.0;
    double epoch_ = 0.0;
    double epoch_of_use_ = 0.0;
};

class transformation_matrix_epoch : public transformation_matrix, public epoch_item
{
  public:
    // Three values each: translations, rotations, and their rates per year.
    struct rates {
        double translations[3] = {0.0, 0.0, 0.0};
        double rotations[3] = {0.0, 0.0, 0.0};
        double scale_difference = 0.0;
    };

    transformation_matrix_epoch(int32_t mode, double reference_epoch, double tx, double ty, double tz,
                                double rx, double ry, double rz, double s, const unit_of_measure& linear,
                                const unit_of_measure& angular, const unit_of_measure& scale,
                                int32_t convention, int32_t form);
    transformation_matrix_epoch(int32_t mode, double reference_epoch, double tx, double ty, double tz,
                                double rx, double ry, double rz, double x, double y, double z, double s,
                                const unit_of_measure& linear, const unit_of_measure& angular,
                                const unit_of_measure& scale, int32_t convention, int32_t form);
    transformation_matrix_epoch(int32_t mode, double reference_epoch, double epoch, double tx, double ty,
                                double tz, double rx, double ry, double rz, double s, const rates& r,
                                const unit_of_measure& linear, const unit_of_measure& angular,
                                const unit_of_measure& scale, int32_t convention, int32_t form);
    transformation_matrix_epoch(int32_t mode, double reference_epoch, double epoch, double tx, double ty,
                                double tz, double rx, double ry, double rz, double x, double y, double z,
                                double s, const rates& r, const unit_of_measure& linear,
                                const unit_of_measure& angular, const unit_of_measure& scale,
                                int32_t convention, int32_t form);
    transformation_matrix_epoch(const transformation_matrix_epoch&) = default;
    ~transformation_matrix_epoch() override = default;

    std::unique_ptr<transformation> clone() const override;
    int32_t class_method_code() const override;
    std::string class_method_name() const override;
    bool has_epoch() const override { return true; }
    void invert_parameters() override;
    void reset_parameters() override;
    // Propagates the reference values to the epoch of use.
    void update_derived() override;

    // The values at the reference epoch, which the rates start from.
    const double (&reference_translations() const)[3] { return reference_translations_; }
    const double (&reference_rotations() const)[3] { return reference_rotations_; }
    double reference_scale_difference() const { return reference_scale_difference_; }
    const rates& parameter_rates() const { return rates_; }

  protected:
    void convert_linear_values(double k) override;
    void convert_angular_values(double k) override;
    void convert_scale_values(double k) override;

  private:
    void start(int32_t mode, double reference_epoch, double epoch, const rates& r);
    bool is_time_dependent() const;
    bool is_time_specific() const;

    double reference_translations_[3] = {0.0, 0.0, 0.0};
    double reference_rotations_[3] = {0.0, 0.0, 0.0};
    double reference_scale_difference_ = 0.0;
    rates rates_;
};

} // namespace Hvl::geo2
