// How many decimals a number gets in geo2's WKT, and the shortest text of
// that precision. The unit-based policy resolves 0.1 mm on the ground (or
// its equivalent in time and angle) in whatever unit the value is given.
#pragma once

#include <cstdint>
#include <ios>
#include <string>

namespace Hvl::geo2 {
class unit_of_measure;
}

namespace Hvl::geo2::wkt {

class precision {
public:
    virtual ~precision() = default;
    virtual int32_t decimals(double value) const = 0;
};

class with_extra_decimals {
public:
    explicit with_extra_decimals(int32_t extra = 0) : extra_(extra < 0 ? 0 : extra) {}
    int32_t extra() const { return extra_; }
    void set_extra_decimals(int32_t extra) { extra_ = extra < 0 ? 0 : extra; }

protected:
    int32_t extra_;
};

class fixed_precision : public precision {
public:
    explicit fixed_precision(int32_t decimals) : decimals_(decimals) {}
    int32_t decimals(double) const override { return decimals_; }

private:
    int32_t decimals_;
};

// More decimals the smaller the magnitude; scientific outside [1e-5, 1e8].
class balanced_precision : public precision, public with_extra_decimals {
public:
    explicit balanced_precision(int32_t extra = 0) : with_extra_decimals(extra) {}
    int32_t decimals(double value) const override;
};

// Decimals from the unit alone; the unit must outlive the policy. Units of
// kind 0 or 10 (unspecified) fall back to the balanced policy.
class unit_based_precision : public precision, public with_extra_decimals {
public:
    unit_based_precision(const unit_of_measure& unit, int32_t extra = 0) : with_extra_decimals(extra), unit_(unit) {}
    int32_t decimals(double value) const override;

private:
    const unit_of_measure& unit_;
};

struct number_format {
    int32_t digits = 0;
    std::ios_base::fmtflags floatfield = std::ios_base::fixed;
};

number_format choose_number_format(const precision& policy, double value);

// As C's %.*f (trailing zeros and then a trailing point removed) or %.*e
// (never shortened), in the classic locale; "0" for values within DBL_EPSILON
// of zero.
std::string format_number(double value, const precision& policy);
// decimals >= 0: fixed; else balanced with extra (below 0 taken as 0).
std::string format_number_decimals(double value, int32_t decimals, int32_t extra);
std::string format_number_default(double value);

} // namespace Hvl::geo2::wkt
