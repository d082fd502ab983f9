// The CRS parameter helpers as tables, the TOWGS84 round trip through the
// WKT builder, and PROJ's TOWGS84 of EPSG:4133 for the coordinate-frame
// EPSG:1333 (geo2/wkt/tests/data/towgs84_signs.txt, where it is stored).
#include "geo2/manager/crs_parameters.h"

#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/crs_entry.h"
#include "geo2/manager/tests/manager_registry_support.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

namespace g = Hvl::geo2;
namespace w = Hvl::geo2::wkt;

// Given an empty text this yields a shell whose tree the tests then replace. Its identification
// and manager still belong to the empty entry, so such a shell only suits helpers that read the
// tree.
g::CrsEntry parameter_entry(const std::string& text) { return g::CrsEntry(mgrtest::guarded_registry(), text); }

// The parameters must be empty or end in a comma, since UNIT follows them directly. With none,
// PROJECTION["Mercator_1SP"] is followed at once by UNIT.
std::string projected_with(const std::string& projection, const std::string& parameters)
{
    return "PROJCS[\"p\",GEOGCS[\"g\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
           "UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"" +
           projection + "\"]," + parameters + "UNIT[\"metre\",1]]";
}

TEST(CrsParameters, ProjectionTests)
{
    MGRTEST_REQUIRE_DATASET();
    struct row {
        std::string projection;
        std::string parameters;
        bool polar;
        bool southern;
    };
    // Polar goes by the projection name, with blank or underscore and in either case, and
    // Stereographic_North_Pole does not count. The parameter that makes an origin southern depends
    // on the projection: a standard parallel of -30 does so for Lambert, while -5 on
    // Transverse_Mercator does not.
    const std::vector<row> rows = {
        {"Polar_Stereographic", "PARAMETER[\"latitude_of_origin\",-71],", true, true},
        {"Stereographic_North_Pole", "PARAMETER[\"standard_parallel_1\",71],", false, false},
        {"polar stereographic", "PARAMETER[\"standard_parallel_1\",-60],", true, true},
        {"Transverse_Mercator", "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"standard_parallel_1\",-5],", false,
         false},
        {"Lambert_Conformal_Conic_2SP", "PARAMETER[\"standard_parallel_1\",-30],", false, true},
        {"Mercator_1SP", "", false, false},
    };
    for (const row& r : rows) {
        w::wkt_object tree(projected_with(r.projection, r.parameters));
        g::CrsEntry e = parameter_entry("");
        // The tree is set directly so that neither the constructor's clean-ups nor the builder can
        // change or refuse these minimal definitions before the helpers see them.
        e.wkt = std::make_unique<w::wkt_object>(tree);
        EXPECT_EQ(g::IsPolar(e), r.polar) << r.projection;
        EXPECT_EQ(g::CrsHandle(&e).IsPolar(), r.polar) << r.projection;
        EXPECT_EQ(g::HasSouthernOrigin(e), r.southern) << r.projection;
    }
    const g::CrsEntry geographic = parameter_entry(mgrtest::crs_wkt(4326));
    EXPECT_FALSE(g::IsPolar(geographic));
    EXPECT_FALSE(g::HasSouthernOrigin(geographic));
    // A handle without an entry answers false instead of reading through a null pointer.
    EXPECT_FALSE(g::CrsHandle().IsPolar());
}

TEST(CrsParameters, PrimeMeridians)
{
    MGRTEST_REQUIRE_DATASET();
    // Paris from the registry (in grads there), an unknown meridian as written.
    const g::CrsEntry paris = parameter_entry(mgrtest::projinfo(4807));
    EXPECT_NEAR(g::PrimeMeridianDegrees(paris), 2.33722917, 1e-8);
    g::CrsEntry own = parameter_entry("");
    // The DATUM has no SPHEROID, which does not matter because only the tree is read here and no
    // manager is built from it. The meridian's name is unknown, so its written value counts.
    own.wkt = std::make_unique<w::wkt_object>("GEOGCS[\"g\",DATUM[\"d\"],PRIMEM[\"Nowhere special\",12.5]]");
    EXPECT_DOUBLE_EQ(g::PrimeMeridianDegrees(own), 12.5);
    own.wkt = std::make_unique<w::wkt_object>("GEOGCS[\"g\",DATUM[\"d\"]]");
    // A GEOGCS without PRIMEM counts as Greenwich, and so does the empty entry below, which has no
    // GEOGCS at all.
    EXPECT_EQ(g::PrimeMeridianDegrees(own), 0.0);
    EXPECT_EQ(g::PrimeMeridianDegrees(parameter_entry("")), 0.0);
}

TEST(CrsParameters, Towgs84ToTransform)
{
    MGRTEST_REQUIRE_DATASET();
    // The head stops inside the open DATUM and the tail begins with its closing bracket, so
    // whatever stands between them becomes part of the datum.
    const std::string head = "GEOGCS[\"My ED50\",DATUM[\"d\",SPHEROID[\"International 1924\",6378388,297],";
    const std::string tail = "],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";

    g::CrsEntry zeros = parameter_entry("");
    zeros.wkt = std::make_unique<w::wkt_object>(head + "TOWGS84[0,0,0,0,0,0,0]" + tail);
    // Seven zeros shift nothing, so the TOWGS84 is dropped and no TRANSFORM takes its place; the
    // GEOGCS remains the only node.
    ASSERT_TRUE(g::ConvertTowgs84ToTransform(zeros));
    EXPECT_EQ(zeros.wkt->find("TOWGS84"), nullptr);
    EXPECT_EQ(zeros.wkt->child_count(), 1u);

    g::CrsEntry seven = parameter_entry("");
    seven.wkt = std::make_unique<w::wkt_object>(head + "TOWGS84[-87,-98,-121.5,0.1,0.2,0.3,1.25]" + tail);
    ASSERT_TRUE(g::ConvertTowgs84ToTransform(seven));
    EXPECT_EQ(seven.wkt->find("TOWGS84"), nullptr);
    // Must hold before child(1) is read below.
    ASSERT_EQ(seven.wkt->child_count(), 2u);
    const w::wkt_object* transform = seven.wkt->child(1);
    EXPECT_EQ(transform->keyword(), "TRANSFORM");
    // Made of the GEOGCS name and the suffix "_to_WGS84".
    EXPECT_EQ(transform->name(), "My ED50_to_WGS84");
    ASSERT_EQ(transform->child_count(), 3u);
    // The source inside the TRANSFORM equals the cleaned GEOGCS, so the TOWGS84 is not carried
    // along in the nested copy and the shift is not stated twice.
    EXPECT_EQ(transform->child(0)->to_wkt(false), seven.wkt->child(0)->to_wkt(false));
    EXPECT_EQ(transform->child(1)->to_wkt(false), w::wkt_object(mgrtest::crs_wkt(4326)).child(0)->to_wkt(false));
    // The numbers go over in TOWGS84 order with unchanged signs: three shifts, three rotations,
    // then the scale. That only works under the position_vector method, as coordinate frame
    // rotations have the opposite sign.
    EXPECT_EQ(transform->child(2)->to_wkt(false),
              "PARAM_MT[\"position_vector\",PARAMETER[\"dx\",-87],PARAMETER[\"dy\",-98],PARAMETER[\"dz\",-121.5],"
              "PARAMETER[\"ex\",0.1],PARAMETER[\"ey\",0.2],PARAMETER[\"ez\",0.3],PARAMETER[\"ppm\",1.25]]");
    // The entry then builds with the transformation in place of the TOWGS84.
    g::coordinate_manager m;
    EXPECT_TRUE(w::object_builder().build_coordinate_manager(*seven.wkt, m, true));

    g::CrsEntry none = parameter_entry("");
    none.wkt = std::make_unique<w::wkt_object>(head + tail);
    // Having nothing to convert is a success and leaves the tree alone. False is for an entry
    // without any tree, as at the end of this test.
    EXPECT_TRUE(g::ConvertTowgs84ToTransform(none));
    EXPECT_EQ(none.wkt->child_count(), 1u);

    g::CrsEntry bad = parameter_entry("");
    bad.wkt = std::make_unique<w::wkt_object>(head + "TOWGS84[1,2,abc,0,0,0,0]" + tail);
    try {
        // Text that is not a number comes out as an exception and not as a false result, so
        // callers have to be ready for both. The try block is there because the message is checked
        // too.
        g::ConvertTowgs84ToTransform(bad);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stod argument");
    }
    // A tree read from text holds no number beyond double's range; values
    // set by hand may.
    bad.wkt = std::make_unique<w::wkt_object>(head + "TOWGS84[1,2,3,0,0,0,0]" + tail);
    // Points into the tree held by the entry, so the edit below acts on what the conversion will
    // read; replacing the tree would leave the pointer dangling.
    w::wkt_object* towgs84 = bad.wkt->find("TOWGS84");
    towgs84->clear();
    for (const char* text : {"1", "2", "1e999", "0", "0", "0", "0"})
        towgs84->add_number_text(text);
    // 1e999 is well formed but far above the largest double, about 1.8e308, so it raises
    // out_of_range where "abc" raised invalid_argument.
    EXPECT_THROW(g::ConvertTowgs84ToTransform(bad), std::out_of_range);

    g::CrsEntry treeless = parameter_entry("");
    treeless.wkt.reset();
    EXPECT_FALSE(g::ConvertTowgs84ToTransform(treeless));
}

TEST(CrsParameters, HelmertToTowgs84)
{
    MGRTEST_REQUIRE_DATASET();
    // The seven numbers back from the builder's Helmert.
    const std::array<double, 7> given = {-87.0, -98.0, -121.0, 0.5, -0.25, 0.125, 2.5};
    std::unique_ptr<g::transformation_matrix> helmert;
    w::object_builder builder;
    // The builder wants the TOWGS84 node and not the root above it. The temporary root lives until
    // the call returns, and the Helmert is handed back through the unique_ptr.
    ASSERT_TRUE(builder.build_towgs84(w::wkt_object("TOWGS84[-87,-98,-121,0.5,-0.25,0.125,2.5]").children()[0], helmert));
    std::array<double, 7> out{};
    ASSERT_TRUE(g::HelmertToTowgs84(helmert.get(), out));
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(out[i], given[i], 1e-9) << i;

    // EPSG:1333, coordinate frame: PROJ's TOWGS84 of EPSG:4133.
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/../../../wkt/tests/data/towgs84_signs.txt");
    std::string line;
    std::array<double, 7> proj{};
    bool found = false;
    while (std::getline(in, line))
        if (line.rfind("1333 ", 0) == 0) {
            // The seven numbers follow the first bar. On a line without one, find gives npos, npos
            // + 1 wraps to 0 and the whole line would be read.
            std::istringstream fields(line.substr(line.find('|') + 1));
            for (double& v : proj)
                fields >> v;
            found = true;
        }
    // A data file that cannot be opened also ends here, so the zeros proj starts with are not
    // taken for expected values.
    ASSERT_TRUE(found);
    g::CrsEntry est92(mgrtest::guarded_registry(), mgrtest::crs_wkt(4133));
    ASSERT_TRUE(est92.AttachTransformation(mgrtest::transformation_wkt(1333))) << est92.message;
    const auto t = est92.manager->transformation_to_wgs84();
    ASSERT_NE(t, nullptr);
    // Coordinate frame rotations have the opposite sign to TOWGS84's, so matching PROJ's numbers
    // shows that the signs are turned for this method; the round trip above could not show that.
    ASSERT_TRUE(g::HelmertToTowgs84(t.get(), out));
    for (size_t i = 0; i < 7; ++i)
        EXPECT_NEAR(out[i], proj[i], 1e-9) << i;

    EXPECT_FALSE(g::HelmertToTowgs84(nullptr, out));
}

TEST(CrsParameters, CodesKindsAndNames)
{
    MGRTEST_REQUIRE_DATASET();
    // In these four cases the low byte is kept and higher bits are added. 0x02 alone gives 0x0102,
    // 0x01 adds nothing, and 0x06, which is 0x02 with 0x04, gives 0x1106.
    EXPECT_EQ(g::KindFlagsFromByte(0x06), 0x1106);
    EXPECT_EQ(g::KindFlagsFromByte(0x20), 0x1020);
    EXPECT_EQ(g::KindFlagsFromByte(0x01), 0x0001);
    EXPECT_EQ(g::KindFlagsFromByte(0x02), 0x0102);
    // 4152 is NAD83(HARN), while plain NAD83, 4269, must not be taken for it.
    EXPECT_TRUE(g::IsHarnCode(4152));
    EXPECT_FALSE(g::IsHarnCode(4269));
    EXPECT_TRUE(g::IsBritishNationalGridCode(27700));
    // The compound of the grid with heights counts as the British National Grid too; 4277, the
    // geographic CRS under it, does not.
    EXPECT_TRUE(g::IsBritishNationalGridCode(7405));
    EXPECT_FALSE(g::IsBritishNationalGridCode(4277));

    EXPECT_EQ(g::Wgs84DatumName(nullptr), "");
    g::coordinate_manager wgs84;
    ASSERT_TRUE(w::object_builder().build_coordinate_manager_from_text(
        "GEOGCS[\"WGS_84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
        "UNIT[\"degree\",0.0174532925199433]]",
        wgs84, true));
    // The result is the GEOGCS name and not the DATUM name, which is WGS_1984 here. The next case
    // shows that a prefix on it is kept.
    EXPECT_EQ(g::Wgs84DatumName(&wgs84), "WGS_84");
    g::coordinate_manager prefixed;
    ASSERT_TRUE(w::object_builder().build_coordinate_manager_from_text(
        "GEOGCS[\"HG_WGS_84\",DATUM[\"HD_WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
        "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]",
        prefixed, true));
    EXPECT_EQ(g::Wgs84DatumName(&prefixed), "HG_WGS_84");
    g::coordinate_manager ed50;
    ASSERT_TRUE(w::object_builder().build_coordinate_manager_from_text(mgrtest::crs_wkt(4230), ed50, true));
    // For a manager that is not WGS 84 itself, the helper passes on the manager's own
    // wgs84_datum_name.
    EXPECT_EQ(g::Wgs84DatumName(&ed50), ed50.wgs84_datum_name());
    EXPECT_TRUE(g::ManagerIsPlain(ed50));

    // Bounds in England: OSGB 1936 to WGS 84 as the registry picks it for them.
    const auto registry = mgrtest::guarded_registry();
    // Minimum and maximum longitude, then minimum and maximum latitude, the order in which
    // set_user_defined_area gets them below.
    const std::array<double, 4> england = {-2.0, -1.0, 52.0, 53.0};
    const int64_t code = g::TransformationForBounds(registry, &england, 4277, 4326);
    std::string version;
    // The area is state kept in the registry and must be set before the search. Both calls stay
    // under one lock so that no other user of the registry can change the area between them.
    const int64_t expected = [&] {
        const std::lock_guard lock(*registry.mutex);
        registry.registry->set_user_defined_area(-2.0, -1.0, 52.0, 53.0);
        return registry.registry->find_transformation_for_overlap(4277, 4326, 100000, 0, version, 0.75);
    }();
    // 0 means that no transformation was found, so without this check two failed searches would
    // pass as equal.
    EXPECT_NE(code, 0);
    EXPECT_EQ(code, expected);
    // Without bounds there is no area to choose by, and the result is 0 even for a pair that has a
    // transformation.
    EXPECT_EQ(g::TransformationForBounds(registry, nullptr, 4277, 4326), 0);
}

} // namespace
