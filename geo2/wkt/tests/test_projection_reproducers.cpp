// PROJ's WKT1 of real systems through the projection factory:
// the methods PROJ writes with EPSG parameter names (9826, 9830), the
// Cassini-Soldner inverse, methods no class here computes, the projection
// operation's check of inverse results, and every EPSG projected system of
// the supported methods against PROJ's coordinates. Fixtures and the
// commands that made them: tests/data/reproducers and tests/data/breadth.
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/operation.h"
#include "geo2/operations/projection_operation.h"
#include "geo2/operations/transformation.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/object_writer.h"
#include "geo2/wkt/tests/builder_support.h"
#include "geo2/wkt/tests/recording_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{

using namespace Hvl::geo2;
using namespace Hvl::geo2::wkt;
using wkt_builder_test::node_of;

constexpr double rp_deg = 0.017453292519943295;
constexpr double rp_tol_m = 1e-3;    // 1 mm
constexpr double rp_tol_rad = 1e-9;  // 6 mm on the ground
constexpr double rp_round_trip_rad = 1e-11; // 0.06 mm

std::string rp_data(const std::string& file)
{
    return std::string(HVL_TEST_DATA_DIR) + "/" + file;
}

// The lines of a fixture that are neither empty nor comments.
std::vector<std::string> rp_lines(const std::string& file)
{
    std::vector<std::string> out;
    std::ifstream in(rp_data(file));
    EXPECT_TRUE(in.good()) << file;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            out.push_back(line);
    return out;
}

// "<id>\t<text>" lines, by id.
std::map<std::string, std::string> rp_texts(const std::string& file)
{
    std::map<std::string, std::string> out;
    for (const std::string& line : rp_lines(file)) {
        const size_t tab = line.find('\t');
        out[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return out;
}

struct rp_point {
    double lon, lat, x, y; // degrees from the CRS's prime meridian; metres
};

struct rp_area {
    double south, north, west, east;
};

// The map projection of a PROJCS text, on its own GEOGCS; none with the
// builder's messages.
struct rp_built {
    std::unique_ptr<map_projection> projection;
    std::string message;
};

rp_built rp_build(const std::string& text)
{
    rp_built out;
    const wkt_object projcs = node_of(text);
    const wkt_object* geogcs = projcs.find_child("GEOGCS");
    if (!geogcs) {
        out.message = "no GEOGCS";
        return out;
    }
    object_builder builder;
    geodetic_datum datum;
    unit_of_measure angular;
    std::unique_ptr<transformation> to_wgs84;
    if (!builder.build_geodetic_datum(*geogcs, datum, angular, to_wgs84)) {
        out.message = builder.message_text();
        return out;
    }
    out.projection = builder.build_projection(projcs, datum.ellipsoid(), angular);
    out.message = builder.message_text();
    return out;
}

// Forward within 1 mm and back within the given tolerance; counts the
// points that agree.
int rp_expect_point(const map_projection& forward, const transform& reverse, const rp_point& p, double tol_m,
                    double tol_rad)
{
    const vertex3 grid = forward.apply(vertex3(p.lon * rp_deg, p.lat * rp_deg, 0.0));
    const vertex3 back = reverse.apply(vertex3(p.x, p.y, 0.0));
    const double dlon = std::remainder(back.x - p.lon * rp_deg, 2.0 * M_PI);
    EXPECT_NEAR(grid.x, p.x, tol_m);
    EXPECT_NEAR(grid.y, p.y, tol_m);
    EXPECT_NEAR(dlon, 0.0, tol_rad);
    EXPECT_NEAR(back.y, p.lat * rp_deg, tol_rad);
    return std::fabs(grid.x - p.x) <= tol_m && std::fabs(grid.y - p.y) <= tol_m && std::fabs(dlon) <= tol_rad &&
           std::fabs(back.y - p.lat * rp_deg) <= tol_rad;
}

class ProjectionReproducers : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        texts = rp_texts("reproducers/reproducer_wkt1.txt");
        for (const std::string& line : rp_lines("reproducers/reproducer_points.txt")) {
            std::istringstream row(line);
            std::string id;
            row >> id;
            if (id == "area") {
                rp_area a{};
                row >> id >> a.south >> a.north >> a.west >> a.east;
                areas[id] = a;
            } else {
                rp_point p{};
                row >> p.lon >> p.lat >> p.x >> p.y;
                points[id].push_back(p);
            }
        }
    }

    std::map<std::string, std::string> texts;
    std::map<std::string, std::vector<rp_point>> points;
    std::map<std::string, rp_area> areas;
};

// The methods PROJ writes with EPSG parameter names read those names: read
// as origin (0, 0), EPSG:3052 (9826) fails every forward, and with longitude 0
// and false origin (0, 0) EPSG:2985/2986 (9830) lie 5,000 km off; the
// Cassini-Soldner inverse lands on PROJ's point, not 5e-9 rad off.
TEST_F(ProjectionReproducers, SupportedMethodsGiveTheReferenceCoordinates)
{
    ASSERT_EQ(points.size(), 8u);
    for (const auto& [id, list] : points) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(texts.count(id));
        const rp_built built = rp_build(texts.at(id));
        ASSERT_NE(built.projection, nullptr) << built.message;
        const auto reverse = built.projection->inverse();
        // The guidance note gives centimetres: 5 mm, and the rounding's
        // 8e-10 rad on the way back.
        const bool note = id == "EPSG:2985" || id == "EPSG:31300" || id == "EPSG:4087";
        for (const rp_point& p : list)
            rp_expect_point(*built.projection, *reverse, p, note ? 5e-3 : rp_tol_m, note ? 2e-9 : rp_tol_rad);
    }
}

TEST_F(ProjectionReproducers, CassiniSoldnerRoundTripOverTheAreaOfUse)
{
    ASSERT_EQ(areas.size(), 3u);
    for (const auto& [id, area] : areas) {
        SCOPED_TRACE(id);
        const rp_built built = rp_build(texts.at(id));
        ASSERT_NE(built.projection, nullptr) << built.message;
        const auto reverse = built.projection->inverse();
        double worst = 0.0;
        constexpr int steps = 20;
        for (int i = 0; i <= steps; ++i)
            for (int j = 0; j <= steps; ++j) {
                const vertex3 g((area.west + (area.east - area.west) * i / steps) * rp_deg,
                                (area.south + (area.north - area.south) * j / steps) * rp_deg, 0.0);
                const vertex3 back = reverse->apply(built.projection->apply(g));
                worst = std::max({worst, std::fabs(back.x - g.x), std::fabs(back.y - g.y)});
            }
        EXPECT_LE(worst, rp_round_trip_rad);
    }
    // A point of EPSG:28191 whose latitude back is 0.554330143928 in PROJ.
    const rp_built palestine = rp_build(texts.at("EPSG:28191"));
    ASSERT_NE(palestine.projection, nullptr);
    const vertex3 back = palestine.projection->inverse()->apply(vertex3(554592.1622, 137001.5964, 0.0));
    EXPECT_NEAR(back.y, 0.554330143928, 1e-11);
}

// The whole text of EPSG:3052 built into a coordinate manager: its
// projection gives PROJ's coordinates, and a text without a needed
// parameter fails the whole build, handing no stand-in on.
TEST_F(ProjectionReproducers, WholeTextIntoTheCoordinateManager)
{
    const std::string text = texts.at("EPSG:3052");
    {
        wkt_test::recording_manager manager;
        object_builder builder;
        ASSERT_TRUE(builder.build_coordinate_manager_from_text(text, manager, true)) << builder.message_text();
        ASSERT_NE(manager.map_projection(), nullptr);
        const rp_point& p = points.at("EPSG:3052").front();
        const vertex3 grid = manager.map_projection()->apply(vertex3(p.lon * rp_deg, p.lat * rp_deg, 0.0));
        EXPECT_NEAR(grid.x, p.x, rp_tol_m);
        EXPECT_NEAR(grid.y, p.y, rp_tol_m);
    }
    std::string broken = text;
    const std::string removed = R"(PARAMETER["Latitude of natural origin",65],)";
    broken.erase(broken.find(removed), removed.size());
    wkt_test::recording_manager manager;
    object_builder builder;
    EXPECT_FALSE(builder.build_coordinate_manager_from_text(broken, manager, true));
    EXPECT_EQ(builder.message_text(),
              "Projection method Lambert_Conic_Conformal_(West_Orientated) needs the parameter latitude_of_origin. "
              "Projection could not be created. Projection could not be created. "
              "Creation of Projected Survey CRS failed. ");
    EXPECT_EQ(manager.map_projection(), nullptr);
}

// Each is refused, not built as a method it resembles (Laborde as Hotine,
// the near-conformal Lambert as LCC 1SP, the zoned TM as one TM on meridian
// 0, ESRI's two stereographics as the double stereographic).
TEST_F(ProjectionReproducers, UnsupportedMethodsAreRefused)
{
    const std::pair<const char*, const char*> cases[] = {
        {"EPSG:8441", "Laborde_Oblique_Mercator"},
        {"EPSG:29701", "Laborde_Oblique_Mercator"},
        {"EPSG:22700", "Lambert_Conic_Near-Conformal"},
        {"EPSG:32600", "Transverse_Mercator_Zoned_Grid_System"},
        {"EPSG:32700", "Transverse_Mercator_Zoned_Grid_System"},
        {"ESRI:54016", "Gall_Stereographic"},
        {"ESRI:53016", "Gall_Stereographic"},
        {"ESRI:54026", "Stereographic"},
    };
    for (const auto& [id, method] : cases) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(texts.count(id));
        const rp_built built = rp_build(texts.at(id));
        EXPECT_EQ(built.projection, nullptr);
        EXPECT_EQ(built.message,
                  "Projection method " + std::string(method) + " is not supported. Projection could not be created. ");
    }
}

// A needed parameter the text lacks refuses the PROJCS
// with the method and the parameter, under whichever name it is looked for.
TEST_F(ProjectionReproducers, MissingParameterNamesMethodAndParameter)
{
    const struct {
        const char* id;
        const char* removed;
        const char* parameter;
    } cases[] = {
        {"EPSG:3052", R"(PARAMETER["Latitude of natural origin",65],)", "latitude_of_origin"},
        {"EPSG:3052", R"(PARAMETER["Longitude of natural origin",-19.022125],)", "central_meridian"},
        {"EPSG:2985", R"(PARAMETER["Easting at false origin",300000],)", "false_easting"},
        {"EPSG:2985", R"(PARAMETER["Latitude of standard parallel",-67],)", "standard_parallel_1"},
        {"EPSG:28191", R"(PARAMETER["false_northing",126867.909],)", "false_northing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " without " + c.removed);
        std::string text = texts.at(c.id);
        const size_t at = text.find(c.removed);
        ASSERT_NE(at, std::string::npos);
        text.erase(at, std::string(c.removed).size());
        const rp_built built = rp_build(text);
        EXPECT_EQ(built.projection, nullptr);
        const std::string method = node_of(text).find_child("PROJECTION")->value(0);
        EXPECT_EQ(built.message, "Projection method " + method + " needs the parameter " + c.parameter +
                                     ". Projection could not be created. ");
    }
}

// EPSG:4087 (World Equidistant Cylindrical) beyond the pole gives a latitude
// beyond 90 degrees unchecked. The projection operation refuses inverse
// results that are no position, for every family, and keeps no value.
// ESRI:54028 (World_Cassini) refuses such a grid position itself.
TEST_F(ProjectionReproducers, InverseResultsThatAreNoPositionAreUndefined)
{
    const rp_built built = rp_build(texts.at("EPSG:4087"));
    ASSERT_NE(built.projection, nullptr) << built.message;
    projection_operation op(built.projection.get());
    op.set_names("World Equidistant Cylindrical");
    const vertex3 far_out(1.0e6, 1.5e7, 0.0);
    ASSERT_GT(std::fabs(op.inverse_projection()->apply(far_out).y), M_PI / 2); // what the formulas give
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call); // the second call must not take a cached value
        try {
            op.backward(position_item("World Equidistant Cylindrical", kind::projected_metres, far_out));
            ADD_FAILURE() << "no undefined_result";
        } catch (const undefined_result& e) {
            EXPECT_STREQ(e.what(), "geo2::error: result not defined");
            EXPECT_EQ(e.where(), far_out);
        }
        EXPECT_FALSE(op.source_end().is_valid());
    }
    // Within the domain the operation gives the position.
    const vertex3 g(10.0 * rp_deg, 45.0 * rp_deg, 0.0);
    const position_item* back = op.backward(
        position_item("World Equidistant Cylindrical", kind::projected_metres, built.projection->apply(g)));
    ASSERT_TRUE(back->is_valid());
    EXPECT_NEAR(back->value().y, g.y, 1e-11);

    const rp_built cassini = rp_build(texts.at("ESRI:54028"));
    ASSERT_NE(cassini.projection, nullptr) << cassini.message;
    const vertex3 beyond(9.0e6, 1.0e7, 0.0);
    try {
        cassini.projection->inverse()->apply(beyond);
        ADD_FAILURE() << "no undefined_result";
    } catch (const undefined_result& e) {
        EXPECT_STREQ(e.what(), "geo2::error: result not defined");
        EXPECT_EQ(e.where(), beyond);
    }

    EXPECT_TRUE(is_geographic_position(vertex3(M_PI, M_PI / 2 + 1e-12, 0.0)));
    EXPECT_FALSE(is_geographic_position(vertex3(0.0, M_PI / 2 + 1e-11, 0.0)));
    EXPECT_FALSE(is_geographic_position(vertex3(0.0, -61614.0, 0.0)));
    EXPECT_FALSE(is_geographic_position(vertex3(NAN, 0.0, 0.0)));
    EXPECT_FALSE(is_geographic_position(vertex3(0.0, 0.0, INFINITY)));
}

// Where PROJ 9.1 departs from the EPSG method; the reproducers check these
// against the guidance note's examples instead.
const char* const rp_proj_departures[] = {
    "31300", // 9803 Belgium converted as a plain LCC 2SP (745 m)
    "4087",  // 1028 Equidistant Cylindrical on a sphere, N = a phi (22 km)
};

// PROJ's points of the breadth list in file order: code, method, point.
struct rp_breadth_point {
    std::string code;
    int method;
    rp_point point;
};

std::vector<rp_breadth_point> rp_breadth_points()
{
    std::vector<rp_breadth_point> out;
    for (const std::string& line : rp_lines("breadth/proj_breadth_points.txt")) {
        std::istringstream row(line);
        rp_breadth_point b{};
        row >> b.code >> b.method >> b.point.lon >> b.point.lat >> b.point.x >> b.point.y;
        out.push_back(b);
    }
    return out;
}

struct rp_breadth_counts {
    int texts = 0, built = 0, with_points = 0, agreeing = 0;
};

// Each text built and, where PROJ's points are stored and PROJ follows the
// method, within 1 mm and 1e-9 rad of them; per method, the systems that
// agree of those with points.
rp_breadth_counts rp_breadth(const std::string& file, const char* legend)
{
    const auto texts = rp_texts(file);
    std::map<std::string, std::vector<std::pair<int, rp_point>>> points;
    for (const rp_breadth_point& b : rp_breadth_points())
        points[b.code].push_back({b.method, b.point});
    rp_breadth_counts n;
    n.texts = static_cast<int>(texts.size());
    std::map<int, std::pair<int, int>> by_method; // agreeing systems, systems with points
    for (const auto& [code, text] : texts) {
        SCOPED_TRACE(std::string(legend) + " EPSG:" + code);
        const rp_built b = rp_build(text);
        if (!b.projection) {
            ADD_FAILURE() << b.message;
            continue;
        }
        ++n.built;
        const auto it = points.find(code);
        if (it == points.end() || std::find(std::begin(rp_proj_departures), std::end(rp_proj_departures),
                                            code) != std::end(rp_proj_departures))
            continue;
        ++n.with_points;
        const auto reverse = b.projection->inverse();
        int ok = 0;
        for (const auto& [method, p] : it->second) {
            SCOPED_TRACE(std::to_string(p.lon) + " " + std::to_string(p.lat));
            ok += rp_expect_point(*b.projection, *reverse, p, rp_tol_m, rp_tol_rad);
            if (method == 9806) {
                // Cassini-Soldner comes back onto its own forward.
                const vertex3 g(p.lon * rp_deg, p.lat * rp_deg, 0.0);
                const vertex3 back = reverse->apply(b.projection->apply(g));
                EXPECT_NEAR(back.x, g.x, rp_round_trip_rad);
                EXPECT_NEAR(back.y, g.y, rp_round_trip_rad);
            }
        }
        const bool all = ok == static_cast<int>(it->second.size());
        n.agreeing += all;
        auto& m = by_method[it->second.front().first];
        m.first += all;
        ++m.second;
    }
    std::cout << legend << ": " << n.texts << " texts, " << n.built << " built, " << n.with_points
              << " with PROJ points, " << n.agreeing << " agreeing within 1 mm and 1e-9 rad\n";
    for (const auto& [method, counts] : by_method)
        std::cout << "  method " << method << ": " << counts.first << " of " << counts.second << "\n";
    return n;
}

// Every non-deprecated EPSG projected CRS of a supported method, as PROJ
// writes it, against PROJ's coordinates at three points of its area of use.
TEST(ProjectionBreadth, EveryEpsgSystemOfTheSupportedMethods)
{
    const rp_breadth_counts n = rp_breadth("breadth/proj_wkt1_breadth.txt", "WKT1_GDAL");
    EXPECT_EQ(n.texts, 4614);
    EXPECT_EQ(n.built, 4614);
    EXPECT_EQ(n.with_points, 4612);
}

// The library writes its projections back and reads them at start-up: the
// needed parameters are always among what the writer gives, for one system
// of each method of the breadth list (its first).
TEST(ProjectionBreadth, WrittenProjectionsReadBack)
{
    auto texts = rp_texts("breadth/proj_wkt1_breadth.txt");
    texts.merge(rp_texts("breadth/proj_wkt1_esri_breadth.txt")); // Michigan is only there
    std::map<int, std::pair<std::string, rp_point>> first_of_method;
    for (const rp_breadth_point& b : rp_breadth_points())
        first_of_method.emplace(b.method, std::make_pair(b.code, b.point));
    ASSERT_EQ(first_of_method.size(), 24u);
    const object_writer writer;
    for (const auto& [method, first] : first_of_method) {
        const auto& [code, point] = first;
        SCOPED_TRACE("method " + std::to_string(method) + ", EPSG:" + code);
        const rp_built b = rp_build(texts.at(code));
        ASSERT_NE(b.projection, nullptr) << b.message;
        const std::string written = writer.projection_to_text(*b.projection, true);
        object_builder builder;
        // The writer gives lengths in the PROJCS's unit, which the PROJCS writes.
        char unit[64];
        std::snprintf(unit, sizeof unit, ",UNIT[\"u\",%.17g]", b.projection->linear_unit().factor());
        const auto again = builder.build_projection(node_of("PROJCS[\"x\"," + written + unit + "]"),
                                                    b.projection->ellipsoid(), b.projection->angular_unit());
        ASSERT_NE(again, nullptr) << written << "\n" << builder.message_text();
        const map_projection& before = *b.projection;
        const map_projection& after = *again;
        EXPECT_EQ(typeid(after).name(), std::string(typeid(before).name())) << written;
        const vertex3 g(point.lon * rp_deg, point.lat * rp_deg, 0.0);
        const vertex3 p1 = b.projection->apply(g), p2 = again->apply(g);
        EXPECT_NEAR(p1.x, p2.x, 1e-6) << written;
        EXPECT_NEAR(p1.y, p2.y, 1e-6) << written;
    }
}

// ESRI's names and spellings of the same methods, ten systems of each, and
// of the Michigan systems (EPSG 1051), which PROJ writes only so.
TEST(ProjectionBreadth, EsriTextsOfTheSupportedMethods)
{
    const rp_breadth_counts n = rp_breadth("breadth/proj_wkt1_esri_breadth.txt", "WKT1_ESRI");
    EXPECT_EQ(n.texts, 158);
    EXPECT_EQ(n.built, 158);
    EXPECT_EQ(n.with_points, 156);
}

// PROJ's ESRI equidistant cylindrical systems on WGS 84, which PROJ converts
// by the spherical method on the sphere of the semi-major axis though their
// WKT1 names the ellipsoidal one, and Mercury's systems, whose inverse
// flattening (1075) is above 1000. Fixture and its commands:
// tests/data/esri_and_bodies.
TEST(ProjectionsAsProjReadsThem, EsriEquidistantCylindricalAndMercury)
{
    std::map<std::string, std::string> texts;
    std::map<std::string, std::vector<rp_point>> points;
    std::map<std::string, std::pair<double, double>> axes;
    for (const std::string& line : rp_lines("esri_and_bodies/esri_and_bodies.txt")) {
        std::istringstream row(line);
        std::string kind, id;
        row >> kind >> id;
        if (kind == "wkt") {
            std::getline(row >> std::ws, texts[id]);
        } else if (kind == "point") {
            rp_point p{};
            row >> p.lon >> p.lat >> p.x >> p.y;
            points[id].push_back(p);
        } else if (kind == "axes") {
            row >> axes[id].first >> axes[id].second;
        }
    }
    ASSERT_EQ(points.size(), 19u);
    ASSERT_EQ(axes.size(), 1u);
    int esri = 0;
    for (const auto& [id, list] : points) {
        SCOPED_TRACE(id);
        const rp_built built = rp_build(texts.at(id));
        ASSERT_NE(built.projection, nullptr) << built.message;
        esri += id.rfind("ESRI:", 0) == 0;
        const auto reverse = built.projection->inverse();
        for (const rp_point& p : list)
            rp_expect_point(*built.projection, *reverse, p, rp_tol_m, rp_tol_rad);
    }
    EXPECT_EQ(esri, 17);
    for (const auto& [id, ab] : axes) {
        SCOPED_TRACE(id);
        object_builder builder;
        geodetic_datum datum;
        unit_of_measure angular;
        std::unique_ptr<transformation> to_wgs84;
        ASSERT_TRUE(builder.build_geodetic_datum(node_of(texts.at(id)), datum, angular, to_wgs84))
            << builder.message_text();
        EXPECT_DOUBLE_EQ(datum.ellipsoid().semi_major_axis(), ab.first);
        EXPECT_NEAR(datum.ellipsoid().semi_minor_axis(), ab.second, 1e-6);
    }
    // Without the ESRI authority the same text is the ellipsoidal method, as
    // the EPSG dataset's systems of method 1028 are read.
    std::string text = texts.at("ESRI:54002");
    text.replace(text.rfind("AUTHORITY[\"ESRI\""), std::string("AUTHORITY[\"ESRI\",\"54002\"]").size(),
                 "AUTHORITY[\"EPSG\",\"0\"]");
    const rp_built ellipsoidal = rp_build(text);
    ASSERT_NE(ellipsoidal.projection, nullptr) << ellipsoidal.message;
    EXPECT_EQ(ellipsoidal.projection->method_code(), 1028);
    EXPECT_EQ(rp_build(texts.at("ESRI:54002")).projection->method_code(), 1029);
}

} // namespace
