// The usual names of a linear unit known only by its factor to the metre,
// as the project's survey-unit header record gives it.
#pragma once

#include <cstdint>
#include <string>

namespace Hvl::geo2::db {

struct unit_names {
    bool found = false;
    std::string name;
    std::string plural;
    std::string abbreviation;
    double factor = 0.0;
    int32_t code = 0;
};

// The first entry of the built-in table whose factor lies within 1e-12 of
// the given factor (relative to it); the record as given when none does,
// which is always so for a factor of 0 or below.
unit_names unit_names_for_factor(double factor, unit_names record = {});

} // namespace Hvl::geo2::db
