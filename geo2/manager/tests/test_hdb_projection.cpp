// The map projection from the Projection header record and the parameter
// record of its family: the class each kind builds, and one point forward
// and back compared with the older geodesy's projection of the same header
// records (CDatumTrafo::BuildGeodeticSetup, then CDatumTrafo::Transform).
#include "geo2/manager/geodetic_database.h"
#include "geo2/manager/tests/hdb_fixture.h"

#include "geo2/grids/shift.h"
#include "geo2/projections/albers_equal_area.h"
#include "geo2/projections/american_polyconic.h"
#include "geo2/projections/cassini_soldner.h"
#include "geo2/projections/equidistant_cylindrical.h"
#include "geo2/projections/hotine_oblique_mercator.h"
#include "geo2/projections/lambert_azimuthal_equal_area.h"
#include "geo2/projections/lambert_conic_conformal.h"
#include "geo2/projections/mercator.h"
#include "geo2/projections/new_zealand_map_grid.h"
#include "geo2/projections/oblique_stereographic.h"
#include "geo2/projections/polar_stereographic.h"
#include "geo2/projections/tangent_plane.h"
#include "geo2/projections/transverse_mercator.h"
#include "projection/DatumTrafo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <typeinfo>

namespace {

using hdbtest::header_list;
using hdbtest::manager_of;
using Hvl::geo2::coordinate_manager;
using Hvl::geo2::vertex3;

// The last argument of set_input and get_output. In this form x is the longitude and y the
// latitude, both in degrees.
constexpr uint16_t proj_geographic_degrees = 0x1212;
constexpr uint16_t proj_projected_metres = 0x1014;
constexpr double proj_tol_m = 0.001;     // 1 mm on the ground
// One degree of latitude is about 111 km, so 1e-9 degree is 0.11 mm, roughly ten times tighter
// than the limit for grid coordinates.
constexpr double proj_tol_deg = 1e-9;    // about 0.1 mm

// One row of the table that three of the tests walk. The legend is the identity of a row: it
// becomes the name in the Projection record, labels the failure trace and is the key into the
// reference file, so it has to be unique and spelled as it is there.
struct projection_case {
    const char* legend;
    // Not unique: kind 10 has three rows, because its record values decide between the oblique and
    // the polar classes.
    int32_t kind;
    // Adds the parameter record of the family to a header list that already holds the datum and
    // the Projection record.
    std::function<void(header_list&)> parameters;
    std::function<bool(const Hvl::geo2::map_projection&)> is_class;
    double lon, lat;      // a point of the projection's area, degrees
    // A false here leaves the row out of the comparison with the older geodesy only; the class
    // test and the reference file still take it.
    bool older_reads_it;  // the older geodesy builds this kind
};

template <class T>
std::function<bool(const Hvl::geo2::map_projection&)> is()
{
    // Comparing typeid asks for exactly T, where a dynamic_cast would also accept a class derived
    // from T and hide a wrong choice between related projections.
    return [](const Hvl::geo2::map_projection& p) { return typeid(p) == typeid(T); };
}

// Datum record 1, needed by every case because no projection is set up without a datum. The axis
// is in metres, and ClassOfEachKind expects the ellipsoid name back from the projection.
void ed50(header_list& h) { h.datum(1, "ED50", "International 1924", 6378388.0, 297.0); }

// Built once on first use and returned by reference, so the tests walk the same rows and may keep
// references to them.
const std::vector<projection_case>& projection_cases()
{
    // The record helpers take the origin latitude before the longitude, while the test point at
    // the end of a row is longitude first: TM has its origin at 0 N, 3 E and its point at 4.2 E,
    // 52.1 N. Several kinds share a record layout: Cassini and Albers use the Lambert record, New
    // Zealand and Polyconic the Mercator record, LAEA the stereographic one. In kind 10 an origin
    // at 52.156 gives the oblique class, one at 90 or -90 the polar class.
    static const std::vector<projection_case> cases = {
        {"TM", 1, [](header_list& h) { h.transverse_mercator(0, 3, 500000, 0, 0.9996); },
         is<Hvl::geo2::transverse_mercator>(), 4.2, 52.1, true},
        {"TM kind 2", 2, [](header_list& h) { h.transverse_mercator(49, -2, 400000, -100000, 0.9996012717); },
         is<Hvl::geo2::transverse_mercator>(), -1.2, 51.5, true},
        {"TM kind 3", 3, [](header_list& h) { h.transverse_mercator(0, 9, 500000, 0, 0.9996); },
         is<Hvl::geo2::transverse_mercator>(), 8.5, 55.0, true},
        {"TM kind 4", 4, [](header_list& h) { h.transverse_mercator(0, 15, 500000, 0, 0.9996); },
         is<Hvl::geo2::transverse_mercator>(), 14.0, 60.0, true},
        {"LCC 1SP", 5, [](header_list& h) { h.lambert(46.8, 0, 46.8, 2.337229167, 600000, 2200000, 0.99987742); },
         is<Hvl::geo2::lambert_conic_conformal_1sp>(), 3.0, 47.5, true},
        {"LCC 2SP", 6, [](header_list& h) { h.lambert(49, 44, 46.5, 3, 700000, 6600000, 1.0); },
         is<Hvl::geo2::lambert_conic_conformal_2sp>(), 4.0, 45.5, true},
        {"Mercator A", 7, [](header_list& h) { h.mercator(0, 3, 0, 0, 0.9996); },
         is<Hvl::geo2::mercator>(), 5.0, 20.0, true},
        {"Cassini", 8, [](header_list& h) { h.lambert(0, 0, 10.4416666, -61.3333333, 86501.46392052, 65379.0134283, 1.0); },
         is<Hvl::geo2::cassini_soldner>(), -61.0, 10.6, true},
        {"Hotine B", 9, [](header_list& h) { h.oblique_mercator(4, 102.25, 323.0257905, 323.1301024, 804671, 0, 0.99984); },
         is<Hvl::geo2::hotine_oblique_mercator>(), 102.0, 4.2, true},
        {"Stereographic", 10, [](header_list& h) { h.stereographic(52.15616056, 5.38763889, 155000, 463000, 0.9999079, 0); },
         is<Hvl::geo2::stereographic>(), 5.0, 52.0, true},
        {"Polar B", 10, [](header_list& h) { h.stereographic(-90, 70, 6000000, 6000000, 1.0, -71); },
         is<Hvl::geo2::polar_stereographic>(), 75.0, -72.0, true},
        {"Polar A", 10, [](header_list& h) { h.stereographic(90, 0, 2000000, 2000000, 0.994, 90); },
         is<Hvl::geo2::polar_stereographic>(), 10.0, 80.0, true},
        {"NZMG", 11, [](header_list& h) { h.mercator(-41, 173, 2510000, 6023150, 1.0); },
         is<Hvl::geo2::new_zealand_map_grid>(), 174.0, -40.0, true},
        {"Tangent plane", 12, [](header_list& h) { h.tangent_plane(52, 4, 0, 0, 1000, 2000, 1.0); },
         is<Hvl::geo2::tangent_plane>(), 4.01, 52.01, true},
        {"Hotine A", 13, [](header_list& h) { h.oblique_mercator(4, 115, 53.31582047, 53.13010236, 0, 0, 0.99984); },
         is<Hvl::geo2::hotine_oblique_mercator>(), 115.0, 4.5, true},
        {"Rectangular 15", 15, [](header_list& h) { h.rectangular(0, 0, 0, 0, 1.0, 0, 6371007.0); },
         is<Hvl::geo2::equidistant_cylindrical_spherical>(), 10.0, 20.0, true},
        {"Rectangular 16", 16, [](header_list& h) { h.rectangular(0, 0, 0, 0, 1.0, 0, 6371007.0); },
         is<Hvl::geo2::equidistant_cylindrical_spherical>(), 10.0, 20.0, true},
        {"Polyconic", 17, [](header_list& h) { h.mercator(30, -96, 0, 0, 1.0); },
         is<Hvl::geo2::american_polyconic>(), -95.0, 31.0, true},
        {"LAEA", 18, [](header_list& h) { h.stereographic(52, 10, 4321000, 3210000, 1.0, 0); },
         is<Hvl::geo2::lambert_azimuthal_equal_area>(), 5.0, 50.0, true},
        {"Albers", 19, [](header_list& h) { h.lambert(29.5, 45.5, 23, -96, 0, 0, 1.0); },
         is<Hvl::geo2::albers_equal_area>(), -95.0, 35.0, true},
        {"LCC 1SP west", 20, [](header_list& h) { h.lambert(18, 0, 18, -77, 250000, 150000, 1.0); },
         is<Hvl::geo2::lambert_conic_conformal_1sp_west>(), -76.9, 17.9, true},
        {"LCC Belgium", 21, [](header_list& h) { h.lambert(49.8333339, 51.1666672, 90, 4.367486667, 150000.01, 5400088.44, 1.0); },
         is<Hvl::geo2::lambert_conic_conformal_2sp_belgium>(), 4.5, 50.5, true},
        {"LCC Michigan", 22, [](header_list& h) { h.lambert(44.1833333, 45.7, 43.3166667, -84.3333333, 609601.2192, 0, 1.0000382); },
         is<Hvl::geo2::lambert_conic_conformal_2sp_michigan>(), -84.0, 44.5, true},
        {"TM south", 23, [](header_list& h) { h.transverse_mercator(0, 25, 0, 0, 1.0); },
         is<Hvl::geo2::transverse_mercator_south>(), 25.5, -30.0, true},
    };
    return cases;
}

// Gives each caller a list of its own, so a test may hand it to code that wants a non-const list
// without touching another row.
header_list headers_for(const projection_case& c)
{
    header_list h;
    ed50(h);
    h.projection(c.kind, c.legend);
    c.parameters(h);
    return h;
}

// Checks the choice of class and the descriptive data only; the coordinates are left to the two
// SamePoint tests below.
TEST(HdbProjection, ClassOfEachKind)
{
    for (const projection_case& c : projection_cases()) {
        SCOPED_TRACE(c.legend);
        // Kept in a local because p is a raw pointer obtained from this manager and is read until
        // the end of the pass.
        const coordinate_manager m = manager_of(headers_for(c));
        const Hvl::geo2::map_projection* p = m.map_projection();
        // A fatal assertion leaves the whole test, so the rows after a failing one are not run;
        // the trace above says which row it was.
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(c.is_class(*p)) << typeid(*p).name();
        EXPECT_EQ(p->name(), c.legend);
        EXPECT_EQ(m.component_name(Hvl::geo2::selector_projection, false), c.legend);
        EXPECT_EQ(p->method_authority().name(), "EPSG");
        // Ties the two accessors together without naming a code. StereographicVariants pins actual
        // EPSG codes for kind 10.
        EXPECT_EQ(p->method_authority().code(), p->method_code());
        EXPECT_EQ(p->ellipsoid().name(), "International 1924");
    }
    // Kind 1000 is kept out of the table because it needs no parameter record: the datum and the
    // Projection record are enough to build it.
    header_list plate;
    ed50(plate);
    plate.projection(1000, "Plate");
    const coordinate_manager m = manager_of(plate);
    ASSERT_NE(m.map_projection(), nullptr);
    EXPECT_EQ(typeid(*m.map_projection()), typeid(Hvl::geo2::plate_carree));
}

TEST(HdbProjection, KindsWithoutProjection)
{
    // Values next to and away from the accepted ones: 0 and 24 lie on either side of the range 1
    // to 23, 999 is one short of 1000, and -1 is negative.
    for (int32_t kind : {0, 24, 999, -1}) {
        header_list h;
        ed50(h);
        h.projection(kind, "None");
        // A complete transverse Mercator record is present, so a null projection can only come
        // from the kind and not from a missing record.
        h.transverse_mercator(0, 3, 500000, 0, 0.9996);
        EXPECT_EQ(manager_of(h).map_projection(), nullptr) << kind;
    }
    // A parameter record missing, or shorter than its layout.
    header_list missing;
    ed50(missing);
    // Kind 5 needs a Lambert record. The transverse Mercator record that follows must not be taken
    // in its place.
    missing.projection(5, "No Lambert record");
    missing.transverse_mercator(0, 3, 500000, 0, 0.9996);
    EXPECT_EQ(manager_of(missing).map_projection(), nullptr);
    header_list cut;
    ed50(cut);
    cut.projection(1, "Short");
    // The scale factor of this layout starts at byte 56 and takes eight bytes, so a record of 60
    // bytes ends inside it. The outcome is a manager without projection and not an exception,
    // unlike a full record that holds a NaN.
    cut.add(17, std::vector<uint8_t>(60, 0));
    EXPECT_EQ(manager_of(cut).map_projection(), nullptr);
    // No datum: no projection.
    header_list nodatum;
    nodatum.projection(1, "UTM");
    nodatum.transverse_mercator(0, 3, 500000, 0, 0.9996);
    // Starts from an empty manager and calls the projection step directly, so nothing that
    // manager_of does beforehand can supply a datum.
    coordinate_manager m;
    const hdbtest::indexed_records records(nodatum);
    Hvl::geo2::db::set_map_projection(records.index, &m);
    EXPECT_EQ(m.map_projection(), nullptr);
}

// One point forward and back through the manager and through the older
// geodesy's set-up of the same header list.
TEST(HdbProjection, SamePointAsTheOlderGeodesy)
{
    // The manager's grid point is checked against the older result, then that same grid point is
    // taken back to degrees by both sides.
    for (const projection_case& c : projection_cases()) {
        if (!c.older_reads_it)
            continue;
        SCOPED_TRACE(c.legend);
        // A named, non-const copy, since the older class is given the address of its list and must
        // find it alive while it is in use.
        header_list headers = headers_for(c);
        coordinate_manager m = manager_of(headers);
        // A static call, so what it clears belongs to no single object. Without it a row could be
        // set up with what an earlier row left behind.
        CDatumTrafo::ClearDefaults();
        CDatumTrafo older(&headers.list, nullptr, -1, -1, 0);
        ASSERT_TRUE(older.IsBuilt());

        // The input goes in as longitude, latitude and height, in the order of vertex3.
        m.set_input(vertex3(c.lon, c.lat, 0.0), 0, proj_geographic_degrees);
        const vertex3 grid = m.get_output(0, proj_projected_metres);
        // The older geodesy takes latitude first for geographic points but returns the easting
        // first for grid points, so p[0] goes in as a latitude and comes out as the value compared
        // with grid.x.
        double p[3] = {c.lat, c.lon, 0.0};
        // Starts as FALSE so that a call that never sets the flag counts as a failure.
        BOOL ok = FALSE;
        // Works in place: the array holds degrees before the call and grid metres after it. The
        // arguments 0, 1 mean geographic to grid here, and 1, 0 below the way back.
        older.Transform(p, 0, 1, 0, 0, FALSE, &ok);
        ASSERT_TRUE(ok);
        EXPECT_NEAR(grid.x, p[0], proj_tol_m);
        EXPECT_NEAR(grid.y, p[1], proj_tol_m);

        // The unrounded forward result is the input, so the round trip is held to 1e-9 degree and
        // not to the millimetre of the comparison above.
        m.set_input(grid, 0, proj_projected_metres);
        const vertex3 back = m.get_output(0, proj_geographic_degrees);
        EXPECT_NEAR(back.x, c.lon, proj_tol_deg);
        EXPECT_NEAR(back.y, c.lat, proj_tol_deg);
        // Filled from the manager's grid point and not from p, so both inverses start from
        // identical coordinates and the forward difference does not enter the comparison.
        double q[3] = {grid.x, grid.y, 0.0};
        older.Transform(q, 1, 0, 0, 0, FALSE, &ok);
        ASSERT_TRUE(ok);
        // Latitude comes back in the first slot, hence the crossed comparison with c.lat and
        // c.lon.
        EXPECT_NEAR(q[0], c.lat, proj_tol_deg);
        EXPECT_NEAR(q[1], c.lon, proj_tol_deg);
    }
    // The last row's defaults would otherwise still be set when the next test runs.
    CDatumTrafo::ClearDefaults();
}

// tests/data/hdb_projections.txt: legend|lon lat|easting northing, from
// cs2cs with the +proj string of the record's values
// (make_hdb_projections.sh).
std::map<std::string, std::pair<vertex3, vertex3>> cs2cs_references()
{
    // Keyed by legend; the first vertex is the geographic point, the second its grid point.
    std::map<std::string, std::pair<vertex3, vertex3>> refs;
    // A file that cannot be opened raises nothing here: the loop reads no line and the map stays
    // empty, which the size check in SamePointAsProj reports.
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/hdb_projections.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string legend, geographic, grid;
        // The first two reads stop at a bar and the third takes the rest of the line. A line that
        // begins "TM|4.2 52.1|" gives the legend TM, the point 4.2 E, 52.1 N, and then the two
        // grid values.
        std::getline(fields, legend, '|');
        std::getline(fields, geographic, '|');
        std::getline(fields, grid);
        std::istringstream g(geographic), e(grid);
        vertex3 a, b;
        g >> a.x >> a.y;
        e >> b.x >> b.y;
        // A legend that occurs twice keeps its last line, and the map then has fewer entries than
        // the file has data lines.
        refs[legend] = {a, b};
    }
    return refs;
}

// Of the 24 rows in the table 17 have a reference, so seven are passed over. The two counts at the
// start and the end keep that from growing unnoticed.
TEST(HdbProjection, SamePointAsProj)
{
    const auto refs = cs2cs_references();
    // Catches a missing file as well as lost or repeated lines before any coordinate is compared.
    ASSERT_EQ(refs.size(), 17u);
    int compared = 0;
    for (const projection_case& c : projection_cases()) {
        const auto found = refs.find(c.legend);
        if (found == refs.end())
            continue;
        SCOPED_TRACE(c.legend);
        ++compared;
        coordinate_manager m = manager_of(headers_for(c));
        // Exact equality is meant: the same decimal digits read from the file and from the source
        // give the same double. A row whose longitude was changed without a new reference stops
        // here and not with a puzzling difference in metres.
        ASSERT_EQ(found->second.first.x, c.lon);
        m.set_input(vertex3(c.lon, c.lat, 0.0), 0, proj_geographic_degrees);
        const vertex3 grid = m.get_output(0, proj_projected_metres);
        EXPECT_NEAR(grid.x, found->second.second.x, proj_tol_m);
        EXPECT_NEAR(grid.y, found->second.second.y, proj_tol_m);
    }
    // The size of the map alone does not show a legend misspelled in the file: the map would still
    // hold 17 entries, but only 16 rows would find theirs.
    EXPECT_EQ(compared, 17);
}

// The manager is the caller's so that it outlives the returned pointer, which is valid only until
// m is assigned again or destroyed.
const Hvl::geo2::map_projection* mercator_of(header_list& h, coordinate_manager& m)
{
    m = manager_of(h);
    return m.map_projection();
}

// One record kind serves two variants, and the latitude and scale factor together decide which:
// variant C is expected only where the latitude is off the equator and the factor differs from 1.
TEST(HdbProjection, MercatorVariants)
{
    struct mercator_case {
        double latitude;
        double k0;
        int32_t variant; // 1 A, 3 C
    };
    const mercator_case cases[] = {{0.0, 0.9996, 1}, {10.0, 1.0, 1}, {10.0, 0.9996, 3}};
    for (const mercator_case& c : cases) {
        // The sum serves as a label only. It is 0.9996, 11 and 10.9996 for the three cases, so
        // each failure can still be told apart.
        SCOPED_TRACE(c.latitude + c.k0);
        header_list h;
        ed50(h);
        h.projection(7, "Mercator");
        // The false easting and northing are not zero, so the comparison with the older geodesy
        // covers them too.
        h.mercator(c.latitude, 3, 100000, 200000, c.k0);
        coordinate_manager m;
        const auto* p = mercator_of(h, m);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->variant(), c.variant);
        // The variant C case ends with the check of its number; its coordinates are not compared.
        if (c.variant == 1) {
            // Variant A on a parallel other than the equator: scaled as on
            // that parallel, which is how the older geodesy reads the record.
            CDatumTrafo::ClearDefaults();
            CDatumTrafo older(&h.list, nullptr, -1, -1, 0);
            ASSERT_TRUE(older.IsBuilt());
            // One degree east of the central meridian. At the equator's scale that is 111324 m,
            // but scaled to be true on the parallel of 10 degrees it is about 109644 m, so the
            // second case gives an easting near 209644 and not 211324.
            m.set_input(vertex3(4.0, 12.0, 0.0), 0, proj_geographic_degrees);
            const vertex3 grid = m.get_output(0, proj_projected_metres);
            double q[3] = {12.0, 4.0, 0.0};
            older.Transform(q, 0, 1, 0, 0, FALSE);
            EXPECT_NEAR(grid.x, q[0], proj_tol_m);
            EXPECT_NEAR(grid.y, q[1], proj_tol_m);
        }
    }
    CDatumTrafo::ClearDefaults();
}

// Follows how kind 10 is split by its record values, through the EPSG method code of the
// projection that results.
TEST(HdbProjection, StereographicVariants)
{
    struct stereo_case {
        double parallel;
        double k0;
        int32_t method;
    };
    // 9809 is the oblique stereographic, 9829 polar variant B and 9810 polar variant A. The last
    // two cases have the same parallel of -71: with a factor of 1 the parallel defines the scale,
    // with 0.994 the factor does.
    const stereo_case cases[] = {{0.0, 0.9999079, 9809}, {-71.0, 1.0, 9829}, {-71.0, 0.994, 9810}};
    for (const stereo_case& c : cases) {
        header_list h;
        ed50(h);
        h.projection(10, "Stereo");
        // A parallel of 0 marks the oblique case, which gets an origin at 52 degrees; the other
        // two are centred on the south pole. The comparison is exact because the value is copied
        // from the table above.
        h.stereographic(c.parallel == 0.0 ? 52.0 : -90.0, 5.0, 0, 0, c.k0, c.parallel);
        const coordinate_manager m = manager_of(h);
        ASSERT_NE(m.map_projection(), nullptr);
        EXPECT_EQ(m.map_projection()->method_code(), c.method) << c.parallel << " " << c.k0;
    }
}

// Kind 14 builds the same class as the oblique case of kind 10 and in addition sets the manager's
// shift grid.
TEST(HdbProjection, RdStereographicCarriesItsGrid)
{
    // The grid belongs to the kind itself: the model number in the Projection record, 0 or 5,
    // makes no difference to it.
    for (int16_t model : {0, 5}) {
        header_list h;
        ed50(h);
        h.projection(14, "RD", 1.0, model, 1);
        h.stereographic(52.15616056, 5.38763889, 155000, 463000, 0.9999079, 0);
        const coordinate_manager m = manager_of(h, false); // no RDNAPTRANS data to load
        ASSERT_NE(m.map_projection(), nullptr);
        EXPECT_EQ(typeid(*m.map_projection()), typeid(Hvl::geo2::stereographic));
        const auto* grid = dynamic_cast<const Hvl::geo2::shift_rdnaptrans*>(m.shift_grid());
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->x_file(), "RDNAPTRANSX2C.grd");
        EXPECT_EQ(grid->y_file(), "RDNAPTRANSY2C.grd");
    }
}

TEST(HdbProjection, CorrectionGridFromAShiftModel)
{
    // Stays in scope for the whole loop because the cases look up model 5 while their managers are
    // built. No model 6 is installed.
    const hdbtest::shift_models_installed models({hdbtest::shift_model(5, "KUWAIT", 0)});
    struct grid_case {
        int16_t model;
        int16_t second;
        bool grid;
    };
    // Only the first case names an installed model and has the second number set. The others each
    // break one condition: second number 0, model 0, model 6 that is not installed, and a negative
    // number that must not be read as 5.
    const grid_case cases[] = {{5, 1, true}, {5, 0, false}, {0, 1, false}, {6, 1, false}, {-5, 1, false}};
    for (const grid_case& c : cases) {
        header_list h;
        ed50(h);
        h.projection(1, "UTM 39N", 1.0, c.model, c.second);
        h.transverse_mercator(0, 51, 500000, 0, 0.9996);
        const coordinate_manager m = manager_of(h, false);
        // The projection has to exist in all five cases: a correction grid that cannot be found
        // does not cost the manager its projection.
        ASSERT_NE(m.map_projection(), nullptr);
        const auto* grid = dynamic_cast<const Hvl::geo2::shift_projected*>(m.shift_grid());
        ASSERT_EQ(grid != nullptr, c.grid) << c.model << " " << c.second;
        if (grid) {
            // The file names grow from the model's name with E for the easting and N for the
            // northing: KUWAIT gives KUWAITE.BIN and KUWAITN.BIN.
            EXPECT_EQ(grid->x_file(), "KUWAITE.BIN");
            EXPECT_EQ(grid->y_file(), "KUWAITN.BIN");
            EXPECT_EQ(grid->data_mask(), -999.0);
        }
    }
}

TEST(HdbProjection, ProjectionUnit)
{
    // A factor of 0 takes the survey unit: false easting and northing in feet.
    header_list feet;
    feet.survey_unit("foot", 0.3048);
    ed50(feet);
    feet.projection(1, "UTM in feet", 0.0);
    // 500000 / 0.3048 is about 1640419.95 feet, which the projection must report as 500000 m
    // again. The division and multiplication may round, hence the tolerance of 1e-6 below.
    feet.transverse_mercator(0, 3, 500000.0 / 0.3048, 1000.0 / 0.3048, 0.9996);
    const coordinate_manager f = manager_of(feet);
    ASSERT_NE(f.map_projection(), nullptr);
    EXPECT_NEAR(f.map_projection()->false_origin().x, 500000.0, 1e-6);
    EXPECT_NEAR(f.map_projection()->false_origin().y, 1000.0, 1e-6);
    EXPECT_EQ(f.map_projection()->linear_unit().factor(), 0.3048);
    // 9002 is EPSG's code of the international foot.
    EXPECT_EQ(f.map_projection()->linear_unit().authority_code(), 9002);

    // A factor of its own, unnamed.
    header_list own;
    ed50(own);
    own.projection(1, "UTM in links", 0.201168);
    // 1000 links of 0.201168 m make the 201.168 m expected below.
    own.transverse_mercator(0, 3, 1000.0, 0.0, 0.9996);
    const coordinate_manager o = manager_of(own);
    ASSERT_NE(o.map_projection(), nullptr);
    EXPECT_NEAR(o.map_projection()->false_origin().x, 201.168, 1e-9);
    EXPECT_DOUBLE_EQ(o.map_projection()->linear_unit().factor(), 0.201168);
}

// Kinds 15 and 16 carry a sphere radius in their record. It is stored as a parameter of the
// projection only where the datum does not already supply the same sphere.
TEST(HdbProjection, SphereRadiusOfTheRectangularKinds)
{
    struct radius_case {
        double datum_radius;
        double datum_inverse_flattening;
        double record_radius;
        bool parameter_set;
    };
    // The limit is tried from both sides: differences of 0.05 mm and 0.09 mm count as the datum's
    // sphere, 0.3 mm and 1 mm do not. In the last case the radius equals the semi-major axis, but
    // a flattened ellipsoid is no sphere, so the radius is still stored.
    const radius_case cases[] = {
        {6371007.0, 0.0, 6371007.00005, false}, // the datum's sphere within 0.1 mm
        {6371007.0, 0.0, 6371006.99991, false},
        // Beyond 0.1 mm the record's radius is the projection's own.
        {6371007.0, 0.0, 6371007.0003, true},
        {6371007.0, 0.0, 6371006.9997, true},
        {6371007.0, 0.0, 6371007.001, true},
        {6378388.0, 297.0, 6378388.0, true}, // an ellipsoid with flattening
    };
    for (int32_t kind : {15, 16})
        for (const radius_case& c : cases) {
            header_list h;
            h.datum(1, "Round", "Round", c.datum_radius, c.datum_inverse_flattening);
            h.projection(kind, "Rectangular");
            h.rectangular(0, 0, 0, 0, 1.0, 0, c.record_radius);
            const coordinate_manager m = manager_of(h, false);
            ASSERT_NE(m.map_projection(), nullptr);
            const auto* p = m.map_projection();
            EXPECT_EQ(p->is_parameter_set(Hvl::geo2::pp_parameter_17), c.parameter_set) << c.record_radius;
            if (c.parameter_set) {
                // Exact, because the radius has to arrive as it stands in the record, with no
                // rounding to the datum's axis.
                EXPECT_EQ(p->parameter_17(), c.record_radius);
            }
        }
}

} // namespace

// A forged or damaged record: a field that is no number, or a latitude beyond
// the pole, refuses the database with a message naming the field, before any
// projection is set up from it (the transverse Mercator's set-up would
// otherwise stop in a math library error).
TEST(HdbProjection, AFieldThatIsNoNumberRefusesTheDatabaseNamingIt)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A field of the (one) record of its type overwritten with raw bytes.
    auto patch = [](header_list& h, int32_t type, size_t offset, auto value) {
        // The entry is changed in place, so the record must already be in the list when patch is
        // called.
        sHdrEntry* e = h.list.GetEntry(type, 1);
        // A fatal assertion in a lambda leaves only the lambda. The test goes on with the
        // undamaged record and then also reports it as accepted.
        ASSERT_NE(e, nullptr);
        // Keeps the write inside the record. The width follows the type passed in: eight bytes for
        // a double, a whole sDms for an angle.
        ASSERT_LE(offset + sizeof value, static_cast<size_t>(e->nSize));
        std::memcpy(e->pData + offset, &value, sizeof value);
    };
    auto nan_seconds = [&](bool latitude) {
        // Starts from a valid angle of 10 degrees and spoils the seconds only, so the NaN has to
        // survive the conversion to decimal degrees before it can be noticed.
        sDms d = hdbtest::dms_of(10.0, latitude);
        d.seconds = std::numeric_limits<float>::quiet_NaN();
        return d;
    };
    auto degrees = [](int32_t whole) {
        // Minutes and seconds stay zero, so the message shows the whole number as given, for
        // example 95.
        sDms d = hdbtest::dms_of(0.0, true);
        d.degrees = whole;
        return d;
    };
    struct damaged_case {
        const char* legend;
        std::function<void(header_list&)> make;
        // A fragment that is searched for in the message, so some rows give only its end.
        const char* message;
    };
    const auto tm = [](header_list& h, int32_t kind) {
        h.projection(kind, "TM");
        h.transverse_mercator(0, 3, 500000, 0, 0.9996);
    };
    const damaged_case cases[] = {
        {"TM latitude of origin NaN",
         [&](header_list& h) {
             tm(h, 1);
             patch(h, Hvl::geo2::db::record_type::transverse_mercator, 4, nan_seconds(true));
         },
         "projection of kind 1: latitude of origin nan is no latitude"},
        {"TM latitude of origin 95",
         [&](header_list& h) {
             tm(h, 1);
             // A finite value, so a check for NaN and infinity alone would let it pass; the limit
             // of the pole has to catch it.
             patch(h, Hvl::geo2::db::record_type::transverse_mercator, 4, degrees(95));
         },
         "projection of kind 1: latitude of origin 95 is no latitude"},
        {"TM south latitude of origin NaN",
         [&](header_list& h) {
             // Kind 23 reads the same record layout as kinds 1 to 4, so the offset is the same and
             // only the kind in the message differs.
             tm(h, 23);
             patch(h, Hvl::geo2::db::record_type::transverse_mercator, 4, nan_seconds(true));
         },
         "projection of kind 23: latitude of origin nan is no latitude"},
        {"TM longitude of origin NaN",
         [&](header_list& h) {
             tm(h, 1);
             patch(h, Hvl::geo2::db::record_type::transverse_mercator, 20, nan_seconds(false));
         },
         "longitude of origin nan is no longitude"},
        {"TM false easting infinite",
         [&](header_list& h) {
             tm(h, 2);
             // In the record the northing at byte 40 comes before the easting at byte 48, the
             // reverse of the helper's argument order.
             patch(h, Hvl::geo2::db::record_type::transverse_mercator, 48, inf);
         },
         "projection of kind 2: false easting inf is no number"},
        {"TM false northing NaN",
         [&](header_list& h) {
             tm(h, 3);
             patch(h, Hvl::geo2::db::record_type::transverse_mercator, 40, nan);
         },
         "false northing nan is no number"},
        {"TM scale factor NaN",
         [&](header_list& h) {
             tm(h, 4);
             patch(h, Hvl::geo2::db::record_type::transverse_mercator, 56, nan);
         },
         "projection of kind 4: scale factor nan is no number"},
        {"LCC 2SP first parallel 100",
         [&](header_list& h) {
             h.projection(6, "LCC");
             h.lambert(49, 44, 46.5, 3, 700000, 6600000, 1.0);
             // The first parallel is at byte 0 and the second at byte 16, each an sDms.
             patch(h, Hvl::geo2::db::record_type::lambert, 0, degrees(100));
         },
         "projection of kind 6: first standard parallel 100 is no latitude"},
        {"Albers second parallel NaN",
         [&](header_list& h) {
             h.projection(19, "Albers");
             h.lambert(29.5, 45.5, 23, -96, 0, 0, 1.0);
             patch(h, Hvl::geo2::db::record_type::lambert, 16, nan_seconds(true));
         },
         "second standard parallel nan is no latitude"},
        {"Hotine azimuth NaN",
         [&](header_list& h) {
             h.projection(9, "Hotine");
             h.oblique_mercator(4, 102.25, 323.0257905, 323.1301024, 804671, 0, 0.99984);
             // The azimuth is overwritten as a plain double, unlike the latitudes and longitudes,
             // which are sDms values.
             patch(h, Hvl::geo2::db::record_type::oblique_mercator, 64, nan);
         },
         "projection of kind 9: azimuth nan is no number"},
        {"Polar stereographic parallel NaN",
         [&](header_list& h) {
             h.projection(10, "Polar");
             h.stereographic(-90, 70, 6000000, 6000000, 1.0, -71);
             patch(h, Hvl::geo2::db::record_type::stereographic, 56, nan_seconds(true));
         },
         "standard parallel nan is no latitude"},
        {"Tangent plane height NaN",
         [&](header_list& h) {
             h.projection(12, "Plane");
             h.tangent_plane(52, 4, 0, 0, 1000, 2000, 1.0);
             patch(h, Hvl::geo2::db::record_type::tangent_plane, 32, nan);
         },
         "projection of kind 12: height of origin nan is no number"},
        {"Rectangular radius infinite",
         [&](header_list& h) {
             h.projection(15, "Rectangular");
             h.rectangular(0, 0, 0, 0, 1.0, 0, 6371007.0);
             patch(h, Hvl::geo2::db::record_type::rectangular, 88, inf);
         },
         "sphere radius inf is no number"},
        {"datum semi-major axis NaN",
         [&](header_list& h) {
             tm(h, 1);
             // The projection records are intact here: the damage is in the datum, and the message
             // names the datum record and not a projection kind.
             patch(h, Hvl::geo2::db::record_type::datum_ellipsoid, 48, nan);
         },
         "datum record 1 (ED50): semi-major axis nan"},
        {"datum inverse flattening NaN",
         [&](header_list& h) {
             tm(h, 1);
             patch(h, Hvl::geo2::db::record_type::datum_ellipsoid, 64, nan);
         },
         "datum record 1 (ED50): semi-major axis 6378388 and inverse flattening nan give no ellipsoid"},
        {"datum semi-major axis negative",
         [&](header_list& h) {
             tm(h, 1);
             // A finite number again, refused because no ellipsoid has a negative axis.
             patch(h, Hvl::geo2::db::record_type::datum_ellipsoid, 48, -6378388.0);
         },
         "semi-major axis -6378388"},
    };
    for (const damaged_case& c : cases) {
        SCOPED_TRACE(c.legend);
        header_list h;
        // The datum goes in first, since the last three cases patch its record.
        ed50(h);
        c.make(h);
        try {
            (void)manager_of(h);
            // Reached only if no exception was thrown. It records the failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const Hvl::geo2::geo_error& e) {
            // Another exception type is not caught here and fails the test. The prefix shows that
            // the refusal came from reading the header records.
            EXPECT_NE(std::string(e.what()).find("hdb parser - "), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}
