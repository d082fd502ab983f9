// The WKT builder filling the real manager: PROJ's WKT1 texts and PROJ's
// projections of sample points, both kept with geo2/wkt's tests.
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/tests/manager_registry_support.h"

#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Hvl::geo2::coordinate_manager;

// Runs WKT1 texts through the object builder into real coordinate managers and checks the numbers,
// the rewritten text and the containers that hold the managers. The loaders below turn data files
// into maps keyed by EPSG code, and the tests pick their texts and sample points from those maps.
// One test compares projected coordinates both ways, another compares the writer's output with
// that of a recording manager, and the last two go through a transform manager and a coordinate
// transform.
std::string wkt_data_file(const std::string& name)
{
    // The files belong to a neighbouring folder tree, so the path climbs three levels from this
    // test's own data directory before going down again. Moving either folder breaks it.
    return std::string(HVL_TEST_DATA_DIR) + "/../../../wkt/tests/data/" + name;
}

// The "code, tab, text" lines of one of geo2/wkt's text files.
std::map<int, std::string> manager_wkt1_texts(const std::string& file = "proj_wkt1.txt")
{
    std::map<int, std::string> out;
    // Keys must be numeric, since stoi throws on anything else; for a code that occurs twice the
    // later line wins.
    for (const auto& [code, text] : mgrtest::keyed_lines(wkt_data_file(file)))
        out[std::stoi(code)] = text;
    return out;
}

// A sample position in degrees with its expected projection, x and y being in the CRS's own unit.
struct manager_proj_point {
    double lon, lat, x, y;
};

std::map<int, std::vector<manager_proj_point>> manager_proj_points()
{
    std::map<int, std::vector<manager_proj_point>> out;
    std::ifstream in(wkt_data_file("proj_wkt1_points.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream row(line);
        int code = 0;
        manager_proj_point p{};
        row >> code >> p.lon >> p.lat >> p.x >> p.y;
        // A code may have several lines; its points are collected in file order under the one key.
        out[code].push_back(p);
    }
    return out;
}

TEST(CoordinateManagerWkt, ProjWkt1TextsConvertAsProjDoes)
{
    constexpr uint16_t geographic_degrees = 0x1212;
    constexpr uint16_t projected_own_unit = 0x8014;
    const auto texts = manager_wkt1_texts();
    const auto points = manager_proj_points();
    ASSERT_FALSE(texts.empty());
    ASSERT_EQ(points.size(), 21u);
    int converted = 0;
    for (const auto& [code, text] : texts) {
        // Texts without sample points are passed over in silence, which is why the number actually
        // converted is counted and checked at the end.
        if (!points.count(code))
            continue;
        SCOPED_TRACE("EPSG:" + std::to_string(code));
        coordinate_manager m;
        Hvl::geo2::wkt::object_builder builder;
        ASSERT_TRUE(builder.build_coordinate_manager_from_text(text, m, true)) << builder.message_text();
        ASSERT_TRUE(m.is_prepared());
        // The same datum index serves as source and target below, so the figures test the
        // projection alone, without a datum shift.
        const int32_t current = m.find_current_datum_index();
        ASSERT_GE(current, 0);
        for (const auto& p : points.at(code)) {
            SCOPED_TRACE(std::to_string(p.lon) + " " + std::to_string(p.lat));
            m.set_input({p.lon, p.lat, 0.0}, current, geographic_degrees);
            const Hvl::geo2::vertex3 grid = m.get_output(current, projected_own_unit);
            EXPECT_NEAR(grid.x, p.x, 1e-3);
            EXPECT_NEAR(grid.y, p.y, 1e-3);
            // The way back starts from the expected x and y and not from the computed grid, so an
            // error in the forward direction cannot cancel itself out here.
            m.set_input({p.x, p.y, 0.0}, current, projected_own_unit);
            const Hvl::geo2::vertex3 back = m.get_output(current, geographic_degrees);
            // The tolerance is 1e-9 radians expressed in degrees, about 5.7e-8, or some 6 mm on
            // the ground.
            EXPECT_NEAR(back.x, p.lon, 1e-9 * 57.29577951308232);
            EXPECT_NEAR(back.y, p.lat, 1e-9 * 57.29577951308232);
        }
        ++converted;
    }
    EXPECT_GE(converted, 10);
}

} // namespace

#include "geo2/wkt/object_writer.h"
#include "geo2/wkt/tests/recording_manager.h"

namespace {

// Joins the single and the compound texts into one map; a compound replaces a single text of the
// same code.
std::map<int, std::string> manager_wkt1_texts_and_compounds()
{
    std::map<int, std::string> texts = manager_wkt1_texts();
    texts.erase(5514);  // Krovak: no projection of the library reads it
    for (const auto& [code, text] : manager_wkt1_texts("proj_wkt1_compound.txt"))
        texts[code] = text;
    return texts;
}

// Written in the full form from the real manager, the texts are the bytes
// the recording manager gives, unless preparing derived a WGS 84 record
// (the derived record and its null link are then written too). The TOWGS84
// form differs where the current datum is the WGS 84 record: the real
// manager answers the identity there, which is written as zeros. Built
// again into the real manager, both forms are written again alike.
TEST(CoordinateManagerWkt, WriterGivesTheRecordingManagersBytes)
{
    const auto texts = manager_wkt1_texts_and_compounds();
    ASSERT_GT(texts.size(), 10u);
    for (const auto& [code, text] : texts) {
        SCOPED_TRACE(code);
        wkt_test::recording_manager recording;
        coordinate_manager real;
        Hvl::geo2::wkt::object_builder b1, b2;
        ASSERT_TRUE(b1.build_coordinate_manager_from_text(text, recording, true)) << b1.message_text();
        ASSERT_TRUE(b2.build_coordinate_manager_from_text(text, real, true)) << b2.message_text();
        // Both forms are written from the same two managers, so writing the first must not disturb
        // what the second reads.
        for (bool towgs84 : {false, true}) {
            SCOPED_TRACE(towgs84 ? "TOWGS84 form" : "full form");
            Hvl::geo2::wkt::object_writer w1, w2;
            const std::string expected = w1.coordinate_manager_to_text(recording, towgs84);
            const std::string written = w2.coordinate_manager_to_text(real, towgs84);
            // Differing counts mean that the real manager holds a derived record. The texts cannot
            // be equal then, and the check is instead that its WGS 84 record is a built-in one.
            if (real.datum_count() != recording.datum_count()) {
                EXPECT_TRUE(real.datum_at(real.wgs84_datum_index())->is_built_in());
            } else if (!towgs84) {
                EXPECT_EQ(written, expected);
            }
            coordinate_manager again;
            Hvl::geo2::wkt::object_builder b3;
            ASSERT_TRUE(b3.build_coordinate_manager_from_text(written, again, true)) << b3.message_text();
            Hvl::geo2::wkt::object_writer w3;
            // This holds for both forms and also where the comparison with the recording manager
            // was left out: text to manager to text has to reproduce itself exactly.
            EXPECT_EQ(w3.coordinate_manager_to_text(again, towgs84), written);
        }
    }
}

} // namespace

#include "geo2/manager/transform_manager.h"

namespace {

// Successful builds are appended in call order, so the UTM text is found at index 0 and 4277 at
// index 1, and the indexes just outside that range answer null.
TEST(CoordinateManagerWkt, TryBuildFillsARealTransformManager)
{
    const auto texts = manager_wkt1_texts();
    Hvl::geo2::transform_manager transforms;
    Hvl::geo2::wkt::object_builder builder;
    ASSERT_TRUE(builder.try_build_coordinate_manager_from_text(texts.at(32631), transforms, true))
        << builder.message_text();
    ASSERT_TRUE(builder.try_build_coordinate_manager_from_text(texts.at(4277), transforms, true));
    ASSERT_EQ(transforms.count(), 2);
    EXPECT_TRUE(transforms.all_initialized());
    EXPECT_EQ(transforms.manager_at(-1), nullptr);
    EXPECT_EQ(transforms.manager_at(2), nullptr);
    coordinate_manager* utm = transforms.manager_at(0);
    ASSERT_NE(utm, nullptr);
    EXPECT_EQ(utm->component_name(Hvl::geo2::selector_crs, true), "WGS 84 / UTM zone 31N");
    EXPECT_TRUE(utm->is_prepared());

    // A failing text adds nothing.
    EXPECT_FALSE(builder.try_build_coordinate_manager_from_text("PROJCS[", transforms, true));
    EXPECT_EQ(transforms.count(), 2);

    // Copies convert on their own managers.
    Hvl::geo2::transform_manager copy = transforms;
    // Emptying the source before the copy is used shows that the copy does not lean on the
    // managers of the original.
    transforms.clear();
    ASSERT_EQ(copy.count(), 2);
    coordinate_manager* m = copy.manager_at(0);
    const int32_t current = m->find_current_datum_index();
    m->set_input({2.35, 48.85, 0.0}, current, 0x1212);
    const Hvl::geo2::vertex3 grid = m->get_output(current, 0x1014);
    EXPECT_NEAR(grid.x, 452314.891234, 1e-3);  // proj_wkt1_points.txt
    EXPECT_NEAR(grid.y, 5410984.887604, 1e-3);

    Hvl::geo2::transform_manager none;
    // Assigning an empty list must discard the two managers held so far. An empty list reports
    // that it is not initialised, although no member of it fails.
    copy = none;
    EXPECT_EQ(copy.count(), 0);
    EXPECT_FALSE(copy.all_initialized());
}

} // namespace

#include "geo2/manager/coordinate_transform.h"

namespace {

TEST(CoordinateManagerWkt, CoordinateTransformWorksWithABuiltList)
{
    const auto texts = manager_wkt1_texts();
    Hvl::geo2::transform_manager transforms;
    Hvl::geo2::wkt::object_builder builder;
    ASSERT_TRUE(builder.try_build_coordinate_manager_from_text(texts.at(32631), transforms, true));
    Hvl::geo2::coordinate_transform t;
    ASSERT_NE(t.set_manager(transforms), nullptr);
    EXPECT_EQ(t.working_index(), 0);
    // The direction is chosen before the first conversion: forward then takes longitude and
    // latitude in degrees to the grid, and reverse undoes it.
    ASSERT_TRUE(t.set_geographic_to_grid());
    const Hvl::geo2::vertex3 grid = t.forward({2.35, 48.85, 0.0});
    EXPECT_NEAR(grid.x, 452314.891234, 1e-3);  // proj_wkt1_points.txt
    EXPECT_NEAR(grid.y, 5410984.887604, 1e-3);
    // Reverse is fed the computed grid, so this checks that the two directions agree with each
    // other to 1e-9 degrees, while the expected figures above check the projection itself.
    const Hvl::geo2::vertex3 back = t.reverse(grid);
    EXPECT_NEAR(back.x, 2.35, 1e-9);
    EXPECT_NEAR(back.y, 48.85, 1e-9);
}

} // namespace
