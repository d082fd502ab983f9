// CRS on prime meridians other than Greenwich (ESRI's texts, whose datums
// do not name the meridian, by EPSG code, and texts on the WGS 84 datum or
// ellipsoid) and ESRI's geographic texts, moved on the route the build
// chooses and over the two coordinate managers, against cs2cs
// (tests/data/prime_meridian_reference.txt, make_prime_meridian_reference.py):
// the meridian is turned and the datum shifted on both routes, with status 0.
#include "geo2/manager/crs_transform.h"

#include "geo2/manager/process_transform_manager.h"
#include "geo2/manager/tests/catalogue_test_support.h"
#include "geo2/manager/tests/crs_transform_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace prime_meridian_routes {

namespace g = Hvl::geo2;

struct reference_row {
    double x = 0.0, y = 0.0, u = 0.0, v = 0.0;
    std::string source, target;
};

std::map<std::string, reference_row> reference_rows()
{
    std::map<std::string, reference_row> rows;
    std::ifstream in(mgrtest::data_path("prime_meridian_reference.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, point, moved;
        reference_row r;
        std::getline(fields, name, '\t');
        std::getline(fields, point, '\t');
        std::getline(fields, moved, '\t');
        std::getline(fields, r.source, '\t');
        std::getline(fields, r.target, '\t');
        std::istringstream(point) >> r.x >> r.y;
        std::istringstream(moved) >> r.u >> r.v;
        rows[name] = r;
    }
    return rows;
}

// Metres between two results: plain for a projected target.
double metres_apart(bool projected, double x1, double y1, double x2, double y2)
{
    return projected ? std::hypot(x1 - x2, y1 - y2) : mgrtest::metres_apart_in_degrees(x1, y1, x2, y2);
}

struct meridian_case {
    const char* name;
    double within; // metres from cs2cs
};

// Where the bound is more than 1 mm, the registry's code moves the point the
// same way: NTF (Paris) to RGF93 takes NTF to WGS 84 (1), EPSG:1193, where
// PROJ takes RGF93's NTv2 grid (0.67 m); MGI to WGS 84 (3), EPSG:1618, and
// NGO 1948 to WGS 84 (1), EPSG:1654, rotate by arc-seconds (2 mm and 5 mm);
// PROJ takes another regional Bogota 1975 transformation there (0.45 m).
const meridian_case cases[] = {
    {"ntf_lambert_ii_to_lambert_93", 0.7},
    {"ntf_lambert_ii_to_lambert_93_by_code", 0.7},
    {"ntf_paris_to_ntf", 1e-3},
    {"ntf_paris_to_ntf_by_code", 1e-3},
    {"ntf_paris_to_wgs84", 1.0},
    {"monte_mario_rome", 1e-3},
    {"monte_mario_rome_to_wgs84", 1e-3},
    {"lisbon_lisbon", 1e-3},
    {"lisbon_lisbon_to_wgs84", 1e-3},
    {"mgi_ferro", 1e-3},
    {"mgi_ferro_to_wgs84", 3e-3},
    {"ngo_1948_oslo", 1e-3},
    {"ngo_1948_oslo_to_wgs84", 6e-3},
    {"bogota_bogota", 1e-3},
    {"bogota_bogota_to_wgs84", 0.5},
    {"batavia_jakarta", 1e-3},
    {"batavia_jakarta_to_wgs84", 1e-3},
    {"wgs84_paris", 1e-3},
    {"unknown_datum_paris", 1e-3},
    {"wgs84_local_paris", 1e-3},
    {"tm_on_wgs84_paris", 1e-3},
    {"ntf_paris_to_ed50", 1e-3},
    {"ntf_paris_lambert_centre_to_ed50", 1e-3},
    {"ch1903_to_etrs89", 1e-3},
    {"reunion_1947_to_wgs84", 1e-3},
    {"tokyo_to_wgs84", 1e-3},
    {"psad56_to_wgs84", 1e-3},
};

class PrimeMeridianRoutes : public mgrtest::crs_transform_fixture {};

TEST_F(PrimeMeridianRoutes, MeridianAndShiftOnBothRoutes)
{
    const std::map<std::string, reference_row> rows = reference_rows();
    for (const meridian_case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = rows.find(c.name);
        ASSERT_NE(found, rows.end());
        const reference_row& r = found->second;
        const auto source = mgrtest::entry_of_definition(r.source);
        const auto target = mgrtest::entry_of_definition(r.target);
        ASSERT_TRUE(source->ok) << source->message;
        ASSERT_TRUE(target->ok) << target->message;
        for (int route = 0; route < 2; ++route) {
            SCOPED_TRACE(mgrtest::route_name(route));
            double x = r.x;
            double y = r.y;
            const auto t = mgrtest::moved_on_route(source.get(), target.get(), route, x, y);
            ASSERT_TRUE(t->valid) << t->message;
            EXPECT_EQ(t->Status(), 0) << t->point_message;
            EXPECT_EQ(t->point_message, "");
            EXPECT_LE(metres_apart(target->projected, x, y, r.u, r.v), c.within)
                << "(" << x << ", " << y << "), cs2cs (" << r.u << ", " << r.v << ")";
        }
    }
}

// The ESRI text moves as the registry's text of its code does, the meridian
// turned before the datum shift, on both routes.
TEST_F(PrimeMeridianRoutes, EsriTextMovesAsItsCode)
{
    const std::map<std::string, reference_row> rows = reference_rows();
    const reference_row& esri = rows.at("ntf_lambert_ii_to_lambert_93");
    const reference_row& coded = rows.at("ntf_lambert_ii_to_lambert_93_by_code");
    const auto esri_source = mgrtest::entry_of_definition(esri.source);
    const auto esri_target = mgrtest::entry_of_definition(esri.target);
    const auto code_source = mgrtest::entry_of_definition(coded.source);
    const auto code_target = mgrtest::entry_of_definition(coded.target);
    for (int route = 0; route < 2; ++route) {
        SCOPED_TRACE(mgrtest::route_name(route));
        const auto by_text = mgrtest::on_route(esri_source.get(), esri_target.get(), route);
        const auto by_code = mgrtest::on_route(code_source.get(), code_target.get(), route);
        double x1 = esri.x, y1 = esri.y, x2 = coded.x, y2 = coded.y;
        by_text->Transform2D(x1, y1);
        by_code->Transform2D(x2, y2);
        EXPECT_NEAR(x1, x2, 1e-3);
        EXPECT_NEAR(y1, y2, 1e-3);
    }
}

// The texts of a French user's .prj files, registered in one transform
// manager in either order (its catalogue brings them into its own form): the
// Paris meridian is turned (NTF to WGS 84 (1) beside PROJ's grid: 0.67 m).
TEST_F(PrimeMeridianRoutes, RegisteredEsriTextsKeepTheMeridian)
{
    const std::map<std::string, reference_row> rows = reference_rows();
    const reference_row& r = rows.at("ntf_lambert_ii_to_lambert_93");
    for (int order = 0; order < 2; ++order) {
        SCOPED_TRACE(order == 0 ? "source first" : "target first");
        cattest::temporary_folder folder;
        const auto catalogue = cattest::make_catalogue(folder);
        g::TransformManager manager(mgrtest::guarded_registry(), nullptr, catalogue.get());
        g::CrsHandle from;
        g::CrsHandle to;
        ASSERT_TRUE(order == 0 ? manager.RegisterCrs(r.source, from) && manager.RegisterCrs(r.target, to)
                               : manager.RegisterCrs(r.target, to) && manager.RegisterCrs(r.source, from));
        g::CrsTransform* t = manager.GetTransform(from, to);
        ASSERT_NE(t, nullptr);
        double x = r.x;
        double y = r.y;
        t->Transform2D(x, y);
        EXPECT_EQ(t->Status(), 0) << t->point_message;
        EXPECT_LE(std::hypot(x - r.u, y - r.v), 0.7) << "(" << x << ", " << y << ")";
    }
}

} // namespace prime_meridian_routes
