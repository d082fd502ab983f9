// The writer's texts build back into the definition they were written from:
// for a sample of the dataset's projected CRS of every conversion method,
// of its geographic 2D CRS, and of ESRI's projected CRS as PROJ writes them
// (tests/data/esri_projinfo.txt, by make_esri_projinfo.sh), the coordinate
// manager built from the text is written by the WKT writer, built again,
// and both project the same points of the CRS's area of use.
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/tests/manager_registry_support.h"
#include "geo2/objects/area_of_use.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/projections/map_projection.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/object_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

namespace g = Hvl::geo2;

// Tests that writing a CRS as WKT loses nothing that matters for computing with it. Sample
// collectors pair each text with points in radians, and one comparison function builds a manager
// from the text, writes it, builds a second manager from the result and compares datum, unit,
// projection method and projected points. Texts that cannot be read at first are skipped, so both
// tests count the completed comparisons and demand a minimum.
constexpr double degree = M_PI / 180.0;

// One CRS to be checked; the label serves only to identify it in failure messages.
struct sample {
    std::string label;
    std::string text;
    std::vector<g::vertex3> points; // longitude, latitude in radians
};

// Points inside the area's box: its centre and two points between the
// centre and the corners.
std::vector<g::vertex3> area_points(g::epsg_registry& r, int64_t crs)
{
    namespace u = Hvl::unit;
    // The area starts as the whole world and is then filled in by the registry. Where that fails,
    // the single point 0, 0 is used instead.
    g::degree_area area(std::string(), u::degrees(-180.0), u::degrees(180.0), u::degrees(-90.0), u::degrees(90.0));
    if (!r.load_area(r.crs_area_code(crs), area))
        return {g::vertex3(0.0, 0.0, 0.0)};
    const double west = area.west().value();
    // An east limit smaller than the west one means that the area crosses the 180 degree meridian.
    // West 170 and east -170 become 170 to 190; the fraction 0.7 gives 184, which is brought back
    // to -176 below.
    const double east = area.east().value() < west ? area.east().value() + 360.0 : area.east().value();
    const double south = area.south().value();
    const double north = area.north().value();
    std::vector<g::vertex3> out;
    for (const auto& [f, h] : {std::pair{0.5, 0.5}, std::pair{0.3, 0.7}, std::pair{0.7, 0.25}}) {
        double lon = west + (east - west) * f;
        if (lon > 180.0)
            lon -= 360.0;
        out.emplace_back(lon * degree, (south + (north - south) * h) * degree, 0.0);
    }
    return out;
}

std::vector<sample> registry_samples(int& methods)
{
    auto guarded = mgrtest::guarded_registry();
    // The lock is held until the whole sample is collected, because the lambda and area_points
    // work on the bare registry reference without locking.
    const std::lock_guard lock(*guarded.mutex);
    g::epsg_registry& r = *guarded.registry;
    std::vector<sample> out;
    std::vector<g::epsg_code> method_codes;
    r.codes_of_query("SELECT DISTINCT o.coord_op_method_code FROM epsg_coordoperation o JOIN "
                     "epsg_coordinatereferencesystem c ON o.coord_op_code=c.projection_conv_code WHERE "
                     "c.coord_ref_sys_kind='projected' AND c.deprecated=0 ORDER BY 1;",
                     method_codes);
    methods = static_cast<int>(method_codes.size());
    // A CRS for which the registry gives no text is dropped here, so the sample can be smaller
    // than the number of codes queried.
    const auto add = [&](g::epsg_code code, const std::string& kind) {
        const std::string text = r.crs_wkt(code, false, 0, nullptr);
        if (!text.empty())
            out.push_back({kind + " EPSG:" + std::to_string(code), text, area_points(r, code)});
    };
    for (const g::epsg_code method : method_codes) {
        const std::string from = "SELECT c.coord_ref_sys_code FROM epsg_coordinatereferencesystem c JOIN "
                                 "epsg_coordoperation o ON o.coord_op_code=c.projection_conv_code WHERE "
                                 "c.coord_ref_sys_kind='projected' AND c.deprecated=0 AND o.coord_op_method_code=" +
                                 std::to_string(method);
        std::vector<g::epsg_code> first, last;
        r.codes_of_query(from + " ORDER BY 1 LIMIT 3;", first);
        r.codes_of_query(from + " ORDER BY 1 DESC LIMIT 2;", last);
        // Three codes from the low end and two from the high end spread the sample. The two lists
        // overlap for a method with fewer than five CRS: with two codes both occur twice, and are
        // counted twice.
        first.insert(first.end(), last.begin(), last.end());
        for (const g::epsg_code code : first)
            add(code, "method " + std::to_string(method));
    }
    std::vector<g::epsg_code> geographic;
    // The remainder test thins the list in a repeatable way: 4301 is 23 times 187 and qualifies,
    // while 4326 leaves a remainder of 2 and does not.
    r.codes_of_query("SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem WHERE "
                     "coord_ref_sys_kind='geographic 2D' AND deprecated=0 AND coord_ref_sys_code % 23 = 0 ORDER BY 1;",
                     geographic);
    for (const g::epsg_code code : geographic)
        add(code, "geographic");
    return out;
}

std::vector<sample> esri_samples()
{
    std::vector<sample> out;
    for (const auto& [code, text] : mgrtest::keyed_lines("esri_projinfo.txt")) {
        // Every one of them is within 60 degrees of its origin here.
        out.push_back({"ESRI:" + code, text,
                       {g::vertex3(10 * degree, 20 * degree, 0.0), g::vertex3(-30 * degree, 55 * degree, 0.0),
                        g::vertex3(-95 * degree, 38 * degree, 0.0)}});
    }
    return out;
}

// Reads a text in list brackets into the manager. Success also requires a current datum, since the
// comparison dereferences it without asking again.
bool build(const std::string& text, g::coordinate_manager& m, std::string& why)
{
    g::wkt::object_builder builder;
    const bool ok = builder.build_coordinate_manager_from_text("[" + text + "]", m, true);
    why = builder.message_text();
    return ok && m.current_datum();
}

// Projected coordinates of the point, or none where the projection refuses it.
bool forward(const g::coordinate_manager& m, const g::vertex3& p, g::vertex3& out)
{
    // Without a projection the point is returned as it came, so for geographic CRS the points
    // agree by construction and the datum comparisons do the real work.
    if (!m.map_projection()) {
        out = p;
        return true;
    }
    try {
        out = m.map_projection()->apply(p);
    } catch (const std::exception&) {
        return false;
    }
    // A projection may also refuse a point by giving infinity or NaN instead of throwing; both
    // ways count as a refusal.
    return std::isfinite(out.x) && std::isfinite(out.y);
}

// The ASSERT macros return from this function alone, so a failure ends the current sample, leaves
// it uncounted, and the caller's loop goes on with the next one.
void expect_same_definition(const sample& s, int& compared)
{
    g::coordinate_manager first;
    std::string why;
    if (!build(s.text, first, why))
        return; // a text the library does not read: the writer writes none
    g::wkt::object_writer writer;
    const std::string written = writer.crs_to_text(first, *first.current_datum(), nullptr, false);
    ASSERT_FALSE(written.empty()) << s.label;
    g::coordinate_manager again;
    // Once the first text has been read, failing to read the written one is an error and no longer
    // a reason to skip.
    ASSERT_TRUE(build(written, again, why)) << s.label << ": " << why << "\n" << written;
    const std::string context = s.label + "\nread:    " + s.text + "\nwritten: " + written;
    const g::geodetic_datum& a = *first.current_datum();
    const g::geodetic_datum& b = *again.current_datum();
    EXPECT_NEAR(a.ellipsoid().semi_major_axis(), b.ellipsoid().semi_major_axis(), 1e-6) << context;
    EXPECT_NEAR(a.ellipsoid().semi_minor_axis(), b.ellipsoid().semi_minor_axis(), 1e-6) << context;
    EXPECT_NEAR(a.meridian().longitude(), b.meridian().longitude(), 1e-12) << context;
    EXPECT_NEAR(first.length_unit().factor(), again.length_unit().factor(), 1e-12) << context;
    // Both managers must agree on whether a projection exists; this stops the function because the
    // second pointer is dereferenced right below.
    ASSERT_EQ(first.map_projection() != nullptr, again.map_projection() != nullptr) << context;
    if (first.map_projection()) {
        EXPECT_EQ(static_cast<const g::transform&>(*first.map_projection()).method_code(),
                  static_cast<const g::transform&>(*again.map_projection()).method_code())
            << context;
    }
    for (const g::vertex3& p : s.points) {
        g::vertex3 x, y;
        // A point that the first projection refuses says nothing and is skipped, but a point it
        // accepts must be accepted by the second as well.
        if (!forward(first, p, x))
            continue;
        ASSERT_TRUE(forward(again, p, y)) << context;
        EXPECT_NEAR(x.x, y.x, 1e-6) << context << "\nat " << p.x / degree << " " << p.y / degree;
        EXPECT_NEAR(x.y, y.y, 1e-6) << context << "\nat " << p.x / degree << " " << p.y / degree;
    }
    ++compared;
}

TEST(WriterRoundTrip, TheRegistrysProjectedAndGeographicCrsOfEveryMethod)
{
    if (!mgrtest::dataset_registry().is_loaded())
        GTEST_FAIL() << "EPSG dataset cannot be opened";
    int methods = 0;
    const std::vector<sample> samples = registry_samples(methods);
    ASSERT_GT(methods, 30);
    // The minimum is computed in integers: for 182 samples, 182 * 2 / 3 is 121, so 126 completed
    // comparisons are enough.
    int compared = 0;
    for (const sample& s : samples)
        expect_same_definition(s, compared);
    // Two thirds of the sample is read: the rest are methods the library
    // lacks (126 of 182 on the committed dataset).
    EXPECT_GT(compared, static_cast<int>(samples.size()) * 2 / 3) << compared << " of " << samples.size();
}

TEST(WriterRoundTrip, EsrisProjectedCrsAsProjWritesThem)
{
    const std::vector<sample> samples = esri_samples();
    ASSERT_GE(samples.size(), 30u);
    int compared = 0;
    for (const sample& s : samples)
        expect_same_definition(s, compared);
    // A fixed minimum, so texts that the builder stops reading show up here instead of vanishing
    // as skipped samples.
    EXPECT_GE(compared, 28) << compared << " of " << samples.size();
}

} // namespace
