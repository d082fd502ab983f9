#include "geo2/wkt/number_format.h"

#include "foundation/string_format.h"
#include "geo2/objects/unit_of_measure.h"

#include <cmath>

namespace Hvl::geo2::wkt {

int32_t balanced_precision::decimals(double v) const
{
    if (std::fabs(v) > 1e-16 && (v < 1e-5 || v > 1e8))
        return extra_ + 9;
    if (v > 100000.0)
        return extra_ + 4;
    if (v > 1000.0)
        return extra_ + 6;
    if (v > 1.0)
        return extra_ + 10;
    return extra_ + 12;
}

int32_t unit_based_precision::decimals(double v) const
{
    const int32_t kind = unit_.kind();
    if (kind == unit_kind_none || kind == unit_kind_any)
        return balanced_precision(extra_).decimals(v);
    double resolution = 1.5696105811844188e-11; // angle, scale and the rest: 0.1 mm at the earth's radius
    if (kind == unit_kind_length || kind == unit_kind_length + 10)
        resolution = 0.0001; // 0.1 mm
    else if (kind == unit_kind_time || kind == unit_kind_time + 10)
        resolution = 5e-07;
    // A negative factor only flags the sign convention of rotations; the
    // resolution needed is that of its size.
    const double factor = std::fabs(unit_.factor());
    const double d = std::ceil(std::log10(0.95) - std::log10(resolution / factor));
    // Bounded so that an absurd factor cannot overflow the conversion; a
    // negative count is written as no decimals by format_number.
    return static_cast<int32_t>(std::lround(std::fmax(-340.0, std::fmin(d, 340.0)))) + extra_;
}

number_format choose_number_format(const precision& policy, double value)
{
    const double a = std::fabs(value);
    if (a <= 1e-16)
        return {0, std::ios_base::fixed};
    const auto field = (a < 1e-5 || a > 1e8) ? std::ios_base::scientific : std::ios_base::fixed;
    return {policy.decimals(a), field};
}

std::string format_number(double value, const precision& policy)
{
    if (std::fabs(value) <= 2.220446049250313e-16)
        return "0";
    const number_format f = choose_number_format(policy, value);
    std::string text = Hvl::to_string(value, f.digits < 0 ? 0 : f.digits, f.floatfield);
    if (f.floatfield == std::ios_base::fixed && text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        text.erase(text.find_last_not_of('.') + 1);
    }
    return text;
}

std::string format_number_decimals(double value, int32_t decimals, int32_t extra)
{
    if (decimals >= 0)
        return format_number(value, fixed_precision(decimals));
    return format_number(value, balanced_precision(extra));
}

std::string format_number_default(double value) { return format_number_decimals(value, -1, -1); }

} // namespace Hvl::geo2::wkt
