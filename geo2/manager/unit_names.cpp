#include "geo2/manager/unit_names.h"

#include <cmath>

namespace Hvl::geo2::db {

namespace {

struct unit_entry {
    const char* name;
    const char* plural;
    const char* abbreviation;
    double factor;
    int32_t code;
};

// Tried in this order. The factors are the decimal values the survey
// suite has always stored: the US survey foot is 0.304800609601219 (not
// 1200/3937), and the pica keeps its historical 0.00432222222.
constexpr unit_entry unit_table[] = {
    {"meter", "meters", "m", 1.0, 100},
    {"nautical mile", "nautical miles", "NM", 1852.0, 102},
    {"US survey mile", "US survey miles", "miUS", 1609.347218694437, 103},
    {"mile", "miles", "mi", 1609.344, 104},
    {"kilometer", "kilometers", "km", 1000.0, 105},
    {"US cable", "US cables", "cblUS", 219.456, 106},
    {"cable", "cables", "cbl", 185.2, 107},
    {"furlong", "furlongs", "fur", 201.168, 108},
    {"chain", "chains", "ch", 20.1168, 109},
    {"rod", "rods", "rd", 5.0292, 110},
    {"fathom", "fathoms", "fm", 1.8288, 111},
    {"yard", "yards", "yd", 0.9144, 112},
    {"US survey foot", "US survey feet", "ftUS", 0.304800609601219, 113},
    {"foot", "feet", "ft", 0.3048, 114},
    {"link", "links", "lk", 0.201168, 115},
    {"inch", "inches", "in", 0.0254, 116},
    {"millimeter", "millimeters", "mm", 0.001, 117},
    {"pica", "picas", "pc", 0.00432222222, 118},
    {"point", "points", "pt", 0.00035277778, 119},
};

} // namespace

unit_names unit_names_for_factor(double factor, unit_names record)
{
    for (const unit_entry& entry : unit_table) {
        // Relative to the given factor, so that a factor of 0 or below never
        // matches.
        if (factor * 1e-12 > std::fabs(entry.factor - factor)) {
            record.found = true;
            record.name = entry.name;
            record.plural = entry.plural;
            record.abbreviation = entry.abbreviation;
            record.factor = entry.factor;
            record.code = entry.code;
            break;
        }
    }
    return record;
}

} // namespace Hvl::geo2::db
