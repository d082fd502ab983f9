#include "geo2/registry/legacy_shift_kind.h"

#include <boost/algorithm/string/predicate.hpp>

namespace Hvl::geo2::db {

namespace {

struct kind_row {
    int method_code;
    int method_number;
    int type_id;
};

// EPSG method code, method number, type id (with the older type's name).
constexpr kind_row kinds[] = {
    {0, 0, 0},       {1031, 0, 0},   {1032, 0, 0},   {1033, 0, 0}, // Helmert 7-Parameter Transformation
    {1034, 10, 100}, {1061, 10, 100},                                // Molodensky 10-Parameter Transformation
    {1041, 7, 54},   {9648, 7, 54},                                  // ETRS89 to Irish Grid (OSi/OSNI)
    {1053, 20, 60},  {1056, 20, 60},                                 // Time-dependent Helmert Transformation
    {1066, 4, 51},                                                   // ETRS89 to RD (RDNAPTRANS 2000)
    {1450, 1, 1},                                                    // WGS84 to ED50 via ED87 (Interpolation)
    {1612, 1, 201},                                                  // WGS84 to ED50 via ED87 (OGP S&P 10)
    {4831, 8, 58},                                                   // ETRS89 to RD (RDNAPTRANS 2008)
    {7952, 6, 53},                                                   // ETRS89 to OSGB36 Grid (OSTN02)
    {7953, 16, 55},                                                  // ETRS89 to OSGB36 Grid (OSTN15)
    {8653, 1, 101},                                                  // WGS84 to ED50 via ED87 (South of 62N)
    {9281, 19, 159},                                                 // ETRS89 to Pseudo-RD (2018)
    {9282, 9, 59},                                                   // ETRS89 to RD (RDNAPTRANS 2018)
    {9605, 11, 61},                                                  // Abridged Molodensky Transformation
    {9615, 12, -1},                                                  // NTv2
    {15740, 5, 52},                                                  // ETRS89 to RD (RDNAPTRANS 2004)
};

} // namespace

int legacy_shift_kind(int method_code, const std::string& grid_name, bool method_numbering)
{
    if (method_code == 9613) // NADCON; HARN when the grid is an HPGN one
        return method_numbering ? (boost::algorithm::icontains(grid_name, "hpgn") ? 3 : 2) : -1;
    if (method_code == 9633) { // OSTN02 or OSTN15
        const bool ostn02 = boost::algorithm::icontains(grid_name, "ostn02");
        return method_numbering ? (ostn02 ? 6 : 16) : (ostn02 ? 53 : 55);
    }
    for (const kind_row& row : kinds)
        if (row.method_code == method_code)
            return method_numbering ? row.method_number : row.type_id;
    return -1;
}

} // namespace Hvl::geo2::db
