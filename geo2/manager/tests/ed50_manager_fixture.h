// ED50 on International 1924 as the current datum, UTM zone 31N, WGS 84
// joined by EPSG:1311, and three points converted by PROJ
// (data/ed50_reference.txt, made by data/make_reference.sh).
#pragma once

#include "geo2/manager/coordinate_manager.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/projections/transverse_mercator.h"

namespace ed50_fixture {

// Builds a coordinate manager for one known pair of datums and one map projection, and holds the
// points to check it against. The ED50 datum and the projection both take their ellipsoid from the
// same function, so the two cannot differ. Each reference point gives one position in four forms,
// so a test can start from one form and compare the others.
inline constexpr double radians_per_degree = 0.017453292519943295;

inline Hvl::geo2::datum_ellipsoid international_1924()
{
    return Hvl::geo2::datum_ellipsoid("International 1924", 6378388.0, 297.0);
}

inline Hvl::geo2::coordinate_manager ed50_utm_manager()
{
    using Hvl::geo2::datum_ellipsoid;
    using Hvl::geo2::datum_meridian;
    using Hvl::geo2::geodetic_datum;
    using Hvl::geo2::unit_of_measure;
    Hvl::geo2::coordinate_manager m;
    m.add_datum(geodetic_datum("ED50", international_1924(), datum_meridian()));
    m.add_datum(geodetic_datum("WGS 84", datum_ellipsoid("WGS 84", 6378137.0, 298.257223563), datum_meridian()));
    // Names a datum added above, so it comes after the add_datum calls.
    m.select_datum("ED50");
    // Shifts are in metres, rotations in arcseconds and scale in parts per million: 1.2 means a
    // factor of 1.0000012.
    Hvl::geo2::transformation_matrix helmert(-89.5, -93.8, -123.1, 0.0, 0.0, -0.156, 1.2, unit_of_measure::meter(),
                                             unit_of_measure::arcsecond(), unit_of_measure::part_per_million(), 1,
                                             0);
    m.add_transformation_between("ED50", "WGS 84", &helmert, true);
    // The origin is longitude first, in radians, and the offset is easting first.
    Hvl::geo2::transverse_mercator tm(international_1924(), {3.0 * radians_per_degree, 0.0}, {500000.0, 0.0},
                                      0.9996);
    m.set_map_projection(&tm, true);
    m.prepare_operations();
    return m;
}

struct reference_point {
    Hvl::geo2::vertex3 geographic;  // ED50 degrees and metres
    Hvl::geo2::vertex3 utm;
    Hvl::geo2::vertex3 wgs84;
    Hvl::geo2::vertex3 geocentric;  // ED50
};

// Longitude comes before latitude. The second point lies on the central meridian of 3 degrees, so
// its easting is exactly the false easting of 500000.
inline const reference_point reference_points[] = {
    {{2.5, 48.5, 0.0},
     {463062.383671, 5372102.025208, 0.0},
     {2.49874147356, 48.49908016487, 53.30943679344},
     {4230409.047453, 184703.647900, 4753987.170679}},
    {{3.0, 52.0, 100.0},
     {500000.000000, 5761157.980550, 100.0},
     {2.99866100024, 51.99918899240, 146.92294523865},
     {3929818.524158, 205953.061837, 5002980.660515}},
    {{1.2, 43.7, -25.0},
     {354953.620514, 4840215.889186, -25.0},
     {1.19881656167, 43.69894600852, 38.94907133840},
     {4617750.376412, 96728.081366, 4384113.581623}},
};

} // namespace ed50_fixture
