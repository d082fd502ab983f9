// The WKT texts of EPSG CRS: byte for byte against reviewed golden texts,
// as objects against PROJ's WKT1 of the same codes (read back through the
// library's builder), their TOWGS84 against PROJ's bound CRS, and the
// writers' messages.
#include "epsg_test_support.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include "geo2/wkt/tests/recording_manager.h"
#include "geo2/grids/vertical_datum.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using namespace Hvl::geo2;
using epsg_test::shared_registry;

namespace {

// Radians per degree, pi/180. It turns the listed points into the radians that apply() is given,
// and it is the factor that the angle units of built texts are expected to have.
constexpr double cw_degree = 0.017453292519943295;
// Four steps up from the EPSG test data and down into the data of the wkt tests, so the path
// depends on where both directories stand.
const std::string cw_wkt_data = epsg_test::data_dir + "/../../../../wkt/tests/data";

// code -> text of a file of "code<TAB>text" lines.
std::map<epsg_code, std::string> cw_texts(const std::string& path)
{
    // The map is ordered by code and holds one text for each code, so its size counts distinct
    // codes and not lines.
    std::map<epsg_code, std::string> out;
    std::ifstream in(path);
    // EXPECT_TRUE does not end the function. An unreadable file records a failure and gives an
    // empty map, which the callers' counts then miss as well.
    EXPECT_TRUE(in.good()) << path;
    std::string line;
    while (std::getline(in, line)) {
        // Blank lines and # lines are passed over before the code is parsed, because std::stoll
        // throws on text that does not begin with a number.
        if (line.empty() || line[0] == '#')
            continue;
        // Only the first tab separates code from text, so a text may itself hold tabs.
        const size_t tab = line.find('\t');
        // Assignment through the index means that a code listed twice keeps its last text.
        out[std::stoll(line.substr(0, tab))] = line.substr(tab + 1);
    }
    return out;
}

// One control point: lon and lat in degrees, x and y the grid coordinates expected there.
struct cw_point {
    double lon, lat, x, y;
};

std::map<epsg_code, std::vector<cw_point>> cw_points(const std::string& path)
{
    std::map<epsg_code, std::vector<cw_point>> out;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // The row is split on white space, so tabs and blanks both separate its fields. The order
        // is code, lon, lat, x, y.
        std::istringstream row(line);
        epsg_code code = 0;
        cw_point p{};
        row >> code >> p.lon >> p.lat >> p.x >> p.y;
        // A code may have several rows. They are collected under it in the order of the file.
        out[code].push_back(p);
    }
    return out;
}

// The outcome of reading one text. The manager is kept beside the flag and the message because the
// tests go on to read the datum, the units and the projection from it.
struct cw_build {
    bool ok = false;
    std::string message;
    wkt_test::recording_manager manager;
};

// Builds the text into the manager of a new cw_build. The result lives on the heap, so the manager
// that the builder filled keeps its address when the result is handed to the caller, and no copy
// of it is made.
std::unique_ptr<cw_build> cw_build_text(const std::string& text)
{
    auto b = std::make_unique<cw_build>();
    wkt::object_builder builder;
    b->ok = builder.build_coordinate_manager_from_text(text, b->manager, true);
    // The message is fetched on success as well as on failure, while the builder, local to this
    // function, still exists.
    b->message = builder.message_text();
    return b;
}

// Returns the numbers of the TOWGS84 node in their written order. A text without the node gives an
// empty vector, so a caller that checks for 7 values can tell a missing node from seven zeros.
std::vector<double> cw_towgs84_values(const std::string& text)
{
    std::vector<double> values;
    const wkt::wkt_object tree(text);
    const wkt::wkt_object* node = tree.find("TOWGS84");
    if (node != nullptr)
        for (size_t i = 0; i < node->value_count(); ++i)
            values.push_back(node->value_as_double(i));
    return values;
}

TEST(EpsgCrsWkt, GoldenTexts)
{
    // This test has a registry of its own because set_style changes the object it is given, and
    // the one from shared_registry() is used by other tests too.
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    std::ifstream in(epsg_test::data_dir + "/epsg_crs_golden.txt");
    std::string line;
    // The stream is not checked on opening. A file that cannot be read leaves this count at 0, and
    // the comparison with 9 after the loop reports it.
    int count = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        epsg_code code = 0;
        int style = 0;
        std::string text;
        fields >> code >> style;
        // Extraction with >> stops in front of the separator after the style. Exactly one
        // character is dropped, so that getline takes the rest of the line byte for byte.
        fields.ignore(1);
        std::getline(fields, text);
        SCOPED_TRACE(std::to_string(code) + " style " + std::to_string(style));
        // The style belongs to the registry and not to the call, so it has to be set before the
        // text is written.
        wkt_naming::set_style(registry, style);
        std::string err;
        // Style 0 goes with naming argument 0 and every other style with 1. The later tests that
        // walk through the styles pair them in the same way.
        EXPECT_EQ(registry.crs_wkt(code, false, style != 0 ? 1 : 0, &err), text);
        EXPECT_EQ(err, "");
        // The golden text itself is built, so a stored text that the library's own reader refuses
        // fails here even if the writer reproduces it.
        const auto built = cw_build_text(text);
        EXPECT_TRUE(built->ok) << built->message;
        ++count;
    }
    EXPECT_EQ(count, 9);
}

// The names EPSG changed after v9.6, which PROJ's newer database has.
bool cw_renamed_since(epsg_code code)
{
    // For these codes the comparison leaves out the GEOGCS name and the name of the outermost
    // object. Ellipsoid, prime meridian, units and projection are still compared.
    return code == 4277 || code == 27700 || code == 4171 || code == 2154 || code == 5972 || code == 3035;
}

TEST(EpsgCrsWkt, SameObjectsAsProj)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::map<epsg_code, std::string> proj = cw_texts(cw_wkt_data + "/proj_wkt1.txt");
    proj.erase(5514); // Krovak: written, but the builder has no Krovak
    const auto compound = cw_texts(cw_wkt_data + "/proj_wkt1_compound.txt");
    const auto more = cw_texts(epsg_test::data_dir + "/epsg_proj_crs_wkt1.txt");
    // insert() leaves a code that is already present as it is, so the text of the first file wins.
    // The 32 checked below are distinct codes, counted after 5514 has been dropped.
    proj.insert(compound.begin(), compound.end());
    proj.insert(more.begin(), more.end());
    ASSERT_EQ(proj.size(), 32u);
    auto points = cw_points(cw_wkt_data + "/proj_wkt1_points.txt");
    // Here assignment replaces the whole list: a code found in both point files is checked at the
    // points of the second one only.
    for (const auto& [code, list] : cw_points(epsg_test::data_dir + "/epsg_proj_crs_points.txt"))
        points[code] = list;
    int projected = 0;
    for (const auto& [code, proj_text] : proj) {
        SCOPED_TRACE("EPSG:" + std::to_string(code));
        std::string err;
        const std::string ours = registry.crs_wkt(code, false, 0, &err);
        ASSERT_FALSE(ours.empty()) << err;
        // Both texts pass through the same builder, so a difference between the objects comes from
        // the texts and not from two ways of reading them.
        const auto a = cw_build_text(ours);
        const auto b = cw_build_text(proj_text);
        // ASSERT ends the whole test at the first text that does not build, because the lines
        // below read through pointers taken from both managers.
        ASSERT_TRUE(a->ok) << a->message << "\n" << ours;
        ASSERT_TRUE(b->ok) << b->message;
        const geodetic_datum* da = a->manager.current_datum();
        const geodetic_datum* db = b->manager.current_datum();
        ASSERT_NE(da, nullptr);
        ASSERT_NE(db, nullptr);
        // The tolerances let the two texts differ in their last written digits while a different
        // ellipsoid still fails.
        EXPECT_NEAR(da->ellipsoid().semi_major_axis(), db->ellipsoid().semi_major_axis(), 1e-6);
        EXPECT_NEAR(da->ellipsoid().inverse_flattening(), db->ellipsoid().inverse_flattening(), 1e-9);
        EXPECT_NEAR(da->meridian().longitude(), db->meridian().longitude(), 1e-12);
        EXPECT_NEAR(a->manager.angle_unit().factor(), b->manager.angle_unit().factor(), 1e-15);
        if (!cw_renamed_since(code)) {
            const wkt::wkt_object ta(ours);
            const wkt::wkt_object tb(proj_text);
            EXPECT_EQ(ta.find("GEOGCS")->name(), tb.find("GEOGCS")->name());
            // Projected and compound names are written in identifier form;
            // PROJ marks a deprecated CRS's name, the dataset does not.
            const wkt::wkt_object* top = tb.child(0);
            // For a plain geographic CRS the outermost object is the GEOGCS, whose name has just
            // been compared as written.
            if (top->keyword() != "GEOGCS") {
                std::string name = top->name();
                const std::string mark = " (deprecated)";
                // The size is tested first so that the subtraction cannot wrap below zero. The
                // mark has 13 characters: "ABC (deprecated)" has 16, is compared from position 3
                // and becomes "ABC".
                if (name.size() > mark.size() && name.compare(name.size() - mark.size(), mark.size(), mark) == 0)
                    name.erase(name.size() - mark.size());
                EXPECT_EQ(ta.child(0)->name(), epsg_registry::identifier_form("", name, 0));
            }
        }
        EXPECT_NEAR(a->manager.length_unit().factor(), b->manager.length_unit().factor(), 1e-15);
        const map_projection* pa = a->manager.map_projection();
        const map_projection* pb = b->manager.map_projection();
        // Either both texts give a projection or neither does. After this check, testing pa alone
        // is enough to skip the CRS that have none.
        ASSERT_EQ(pa != nullptr, pb != nullptr);
        if (pa == nullptr)
            continue;
        ++projected;
        // The compound 5972 is checked at the points of 25832, the projected CRS that it is built
        // on.
        const auto listed = points.find(code == 5972 ? 25832 : code);
        ASSERT_NE(listed, points.end());
        for (const cw_point& p : listed->second) {
            SCOPED_TRACE(std::to_string(p.lon) + " " + std::to_string(p.lat));
            // The projection is given radians, longitude first. Only the projection from our text
            // is applied: the expected x and y come from the file, and pb served only for the
            // check that both exist.
            const vertex3 grid = pa->apply(vertex3(p.lon * cw_degree, p.lat * cw_degree, 0.0));
            EXPECT_NEAR(grid.x, p.x, 1e-3);
            EXPECT_NEAR(grid.y, p.y, 1e-3);
        }
    }
    // Of the 32 texts, 27 must have reached the point check. Without this count, texts that lost
    // their projection on both sides would be skipped unseen.
    EXPECT_EQ(projected, 27);
}

// Every projected CRS of the dataset whose method is one of those of the
// CRS compared with PROJ above builds into a map projection.
TEST(EpsgCrsWkt, EveryProjectedCrsOfTheComparedMethodsBuilds)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    // Goes from a CRS to its projection method in two steps: column 7 of the CRS row gives the
    // key, and the conversion table gives the method for it. The index 7 depends on the column
    // order of the query behind crs_row_by_code.
    const auto method_of = [&](epsg_code crs) {
        const statement_handle row = registry.crs_row_by_code(crs);
        const auto it = row ? registry.conversion_method_table().find(sqlite3_column_int(row.get(), 7))
                            : registry.conversion_method_table().end();
        // Code 0 stands for no method, both for an unknown CRS and for a key that the table lacks.
        return it != registry.conversion_method_table().end() ? it->second : epsg_code{0};
    };
    epsg_code_set methods;
    // The methods are collected from the CRS of the PROJ file. Geographic entries are left out by
    // the projected test, and 5514 because the builder cannot read its projection.
    for (const auto& [code, text] : cw_texts(cw_wkt_data + "/proj_wkt1.txt"))
        if (code != 5514 && registry.is_projected_crs_code(code))
            methods.insert(method_of(code));
    // Only proj_wkt1.txt is scanned above, so the method of 27572 is added by its code.
    methods.insert(method_of(27572));
    // A lower bound on the methods found. With an empty or short set the loop below would skip
    // most CRS and prove little.
    ASSERT_GE(methods.size(), 12u);
    int built = 0;
    for (const epsg_code code : registry.projected_crs_set()) {
        if (methods.count(method_of(code)) == 0)
            continue;
        std::string err;
        const std::string text = registry.crs_wkt(code, false, 0, &err);
        const auto b = cw_build_text(text);
        // A successful build is not enough, since a text may build without giving a projection.
        // The written and the built messages are both shown with the code.
        EXPECT_TRUE(b->ok && b->manager.map_projection() != nullptr) << code << " " << err << b->message;
        ++built;
    }
    // This keeps the test from passing on an empty CRS set or on one where nearly everything was
    // skipped.
    EXPECT_GT(built, 4000);
}

TEST(EpsgCrsWkt, Towgs84AgainstProjsBoundCrs)
{
    epsg_registry& registry = epsg_test::searching_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::map<epsg_code, std::vector<double>> expected;
    // The expected values are taken from PROJ's texts by the same helper that reads ours, so both
    // sides go through one parser.
    for (const auto& [code, text] : cw_texts(epsg_test::data_dir + "/epsg_proj_towgs84.txt"))
        expected[code] = cw_towgs84_values(text);
    // PROJ's bound CRS of 21781 takes 1766 (1.5 m); ours is 1753 (1 m, the
    // same area), its centesimal-second rotations in arc-seconds with the
    // Coordinate Frame signs turned: the rotations of PROJ's pipeline of
    // 1753 (projinfo -k operation EPSG:1753), negated.
    expected[21781] = {660.077, 13.551, 369.344, -0.804815999999999, -0.577691999999999, -0.952235999999999, 5.66};
    // With 8842's 1077.618 m and 186.0647 ppm among them (3303, 4688).
    ASSERT_EQ(expected.size(), 15u);
    for (const auto& [code, values] : expected) {
        SCOPED_TRACE("EPSG:" + std::to_string(code));
        std::string err;
        const std::vector<double> ours = cw_towgs84_values(registry.crs_wkt(code, true, 0, &err));
        EXPECT_EQ(err, "");
        // Both sizes are asserted before the loop indexes them, since a text without TOWGS84 gives
        // an empty vector.
        ASSERT_EQ(ours.size(), 7u);
        ASSERT_EQ(values.size(), 7u);
        // The allowance is relative with a small absolute part. For 660.077 it is about 6.6e-9;
        // for a value of 0, where the relative part vanishes, 1e-12 remains.
        for (size_t i = 0; i < 7; ++i) // every digit PROJ writes
            EXPECT_NEAR(ours[i], values[i], 1e-11 * std::fabs(values[i]) + 1e-12) << i;
    }
    std::string err;
    const std::string wgs84 = registry.crs_wkt(4326, true, 0, &err);
    // Finding no TOWGS84 is reported through the message, and the node is left out of the text,
    // not filled with zeros.
    EXPECT_EQ(err, "No TOWGS84 found. ");
    EXPECT_EQ(wgs84.find("TOWGS84"), std::string::npos);
    // The TOWGS84 stands between the datum's name and its SPHEROID.
    const std::string rd = registry.crs_wkt(28992, true, 0, &err);
    EXPECT_NE(rd.find("DATUM[\"Amersfoort\",TOWGS84["), std::string::npos);
}

TEST(EpsgCrsWkt, MessagesOnTheDataset)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string err;
    // A code the dataset lacks is named; so is a kind without a WKT1 text.
    EXPECT_EQ(registry.crs_wkt(1, true, 0, &err), "");
    EXPECT_EQ(err, "EPSG code 1 is not a coordinate reference system of the dataset. ");
    // Messages are appended to the string and do not replace it, so it is emptied before each case
    // that compares the message.
    err.clear();
    EXPECT_EQ(registry.crs_wkt(5800, false, 0, &err), "");
    // Only the code is looked for here, so the wording of this message may change without failing
    // the test.
    EXPECT_NE(err.find("5800"), std::string::npos) << err;
    // Tananarive / Laborde Grid: no projection of the library.
    for (const epsg_code code : {8441, 29701}) {
        err.clear();
        EXPECT_EQ(registry.crs_wkt(code, false, 0, &err), "") << code;
        EXPECT_EQ(err, "projection not supported. ") << code;
    }
    err.clear();
    EXPECT_EQ(registry.unit_wkt(1, &err), "");
    EXPECT_EQ(err, "Could not find units code. ");
    err.clear();
    EXPECT_EQ(registry.parameters_wkt({}, &err, true), "");
    EXPECT_EQ(err, "No parameters. ");
    // The 3.5 given for grid_file does not appear: that parameter is written with an empty quoted
    // value. The number of the UNIT entry is a unit code, and 9001 becomes the UNIT node of the
    // metre. The text ends in a comma, so another node can follow it directly.
    EXPECT_EQ(registry.parameters_wkt({{"grid_file", 3.5}, {"UNIT", 9001}}, &err, true),
              "PARAMETER[\"grid_file\",\"\"],UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]],");
    // With the last argument false the UNIT entry is passed over, and only the PARAMETER is
    // written.
    EXPECT_EQ(registry.parameters_wkt({{"scale_factor", 0.9996}, {"UNIT", 9001}}, &err, false),
              "PARAMETER[\"scale_factor\",0.9996],");
    // A null error text takes no message.
    EXPECT_EQ(registry.crs_wkt(8441, false, 0, nullptr), "");
    // A geocentric CRS: a GEOCCS in the axes' unit on WKT1's axes, as PROJ
    // writes it (projinfo -o WKT1_GDAL EPSG:4978); as the end of a
    // transformation, the GEOGCS of its datum.
    {
        // The handle is held for the whole block because the call below is given the raw statement
        // out of it.
        const statement_handle row = registry.crs_row_by_code(4978);
        ASSERT_TRUE(row);
        const std::string geocentric = registry.geocentric_crs_wkt(4978, 0, false, row.get(), nullptr);
        // 16 is the length of the prefix GEOCCS["WGS_84", so this compares the start of the text
        // only.
        EXPECT_EQ(geocentric.compare(0, 16, "GEOCCS[\"WGS_84\","), 0) << geocentric;
        EXPECT_NE(geocentric.find("PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"meter\",1,AUTHORITY[\"EPSG\","
                                  "\"9001\"]],AXIS[\"Geocentric X\",OTHER],AXIS[\"Geocentric Y\",OTHER],AXIS[\"Geocentric "
                                  "Z\",NORTH],AUTHORITY[\"EPSG\",\"4978\"]]"),
                  std::string::npos)
            << geocentric;
        // The general entry point must give the same text as the direct call, which shows that it
        // passes a geocentric code on to that writer.
        EXPECT_EQ(registry.crs_wkt(4978, false, 0, nullptr), geocentric);
        const std::string end = registry.transformation_end_crs_wkt(4978, 0, nullptr);
        EXPECT_EQ(end.compare(0, 7, "GEOGCS["), 0) << end;
        EXPECT_NE(end.find("UNIT[\"degree\""), std::string::npos) << end;
        // For a geographic 2D CRS the end of a transformation is the CRS itself, so both calls
        // agree.
        EXPECT_EQ(registry.transformation_end_crs_wkt(4326, 0, nullptr), registry.crs_wkt(4326, false, 0, nullptr));
    }
    // The naming argument: underscore projection names.
    const std::string utm = registry.crs_wkt(32631, false, 1, nullptr);
    EXPECT_NE(utm.find("PROJECTION[\"Transverse_Mercator\",AUTHORITY[\"EPSG\",\"9807\"]]"), std::string::npos);
}

TEST(EpsgCrsWkt, EveryGeographicCrsIsInDegreesOrGrads)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    int count = 0;
    for (const epsg_code code : registry.geographic_crs_set()) {
        // The set holds geographic 3D CRS as well, so the kind is asked for each code and only the
        // 2D ones are checked.
        if (registry.crs_kind(code) != "geographic 2D")
            continue;
        const std::string text = registry.crs_wkt(code, false, 0, nullptr);
        EXPECT_NE(text.find("DATUM["), std::string::npos) << code << " " << text;
        const bool degree = text.find("UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9102\"]]") !=
                            std::string::npos;
        const bool grad = text.find("UNIT[\"grad\",0.0157079632679489,AUTHORITY[\"EPSG\",\"9105\"]]") !=
                          std::string::npos;
        // Exactly one of the two units must be present. A text with both fails just like a text
        // with neither.
        EXPECT_TRUE(degree != grad) << code << " " << text;
        ++count;
    }
    EXPECT_GT(count, 500);
}

TEST(EpsgCrsWkt, MessagesOnAFixture)
{
    epsg_test::crs_fixture_registry fixture;
    ASSERT_TRUE(fixture.built);
    // The registry is a member of the fixture, so this reference is good only as long as the
    // fixture lives.
    epsg_registry& registry = fixture.registry;
    EPSG_REQUIRE_LOADED(registry);
    // This text is a building block of the expected rows below, so they test how it is embedded
    // and not how 4326 itself is written.
    const std::string wgs84 = registry.crs_wkt(4326, false, 0, nullptr);
    ASSERT_FALSE(wgs84.empty());
    struct row {
        epsg_code code;
        std::string text;
        const char* message;
    };
    // 31001 gives a message and no text, while 31002 gives both: the compound is written with its
    // horizontal part alone. For 31003 the last bracket of the WGS 84 text is cut off and put
    // back, so the expected PROJCS holds a whole GEOGCS and its authority but no PROJECTION,
    // PARAMETER or UNIT of its own.
    const row rows[] = {
        {31001, "", "No horizontal system added - may be an unsupported 3D CRS."},
        {31002, "COMPD_CS[\"Synthetic_compound_without_vertical\"," + wgs84 + ",AUTHORITY[\"EPSG\",\"31002\"]]",
         "Vertical system not found."},
        {31003,
         "PROJCS[\"Synthetic_unnamed_method\"," + wgs84.substr(0, wgs84.size() - 1) +
             "],AUTHORITY[\"EPSG\",\"31003\"]]",
         ""},
        {31007,
         "VERT_CS[\"Synthetic_chart_depth\",VERT_DATUM[\"Synthetic_chart_datum\",2006,AUTHORITY[\"EPSG\",\"31501\"]],"
         "AXIS[\"height\",UP],UNIT[\"meter\",1,AUTHORITY[\"EPSG\",\"9001\"]],AUTHORITY[\"EPSG\",\"31007\"]]",
         ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.code);
        // A new string for each row, since a message left from the row before would stand in front
        // of the next one.
        std::string err;
        EXPECT_EQ(registry.crs_wkt(r.code, false, 0, &err), r.text);
        EXPECT_EQ(err, r.message);
    }
    std::string err;
    EXPECT_EQ(registry.vertical_datum_wkt(31502, &err),
              "VERT_DATUM[\"Synthetic_lower_case_scope\",2005,AUTHORITY[\"EPSG\",\"31502\"]]");
    EXPECT_EQ(registry.vertical_datum_wkt(5109, &err),
              "VERT_DATUM[\"Normaal_Amsterdams_Peil\",2005,AUTHORITY[\"EPSG\",\"5109\"]]");
    // An unknown vertical datum gives an empty text and no message, unlike an unknown CRS code in
    // crs_wkt.
    EXPECT_EQ(registry.vertical_datum_wkt(1, &err), "");
    EXPECT_EQ(err, "");
}

TEST(EpsgCrsWkt, KeptTextsRepeatTheirMessagesAndFollowTheStyle)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    // The second round repeats a request that has already been answered. It must append the same
    // message again, even if the answer was kept from the first round.
    for (int i = 0; i < 2; ++i) {
        // The string starts filled to show that a message is added behind what the caller already
        // had.
        std::string err = "before. ";
        EXPECT_EQ(registry.crs_wkt(8441, false, 0, &err), "");
        EXPECT_EQ(err, "before. projection not supported. ");
    }
    const std::string plain = registry.crs_wkt(4326, false, 1, nullptr);
    wkt_naming::set_style(registry, 2);
    // The arguments are the same as in the call before and only the style differs, so a text kept
    // under its arguments alone would come back in the old style here.
    EXPECT_NE(registry.crs_wkt(4326, false, 1, nullptr).find("GCS_WGS_84"), std::string::npos);
    wkt_naming::set_style(registry, 1);
    EXPECT_NE(registry.crs_wkt(4326, false, 1, nullptr).find("HG_WGS_84"), std::string::npos);
    wkt_naming::set_style(registry, 0);
    // Going back to style 0 must give the first text again, byte for byte.
    EXPECT_EQ(registry.crs_wkt(4326, false, 1, nullptr), plain);
    // A closed dataset has no texts, kept or not.
    registry.close();
    EXPECT_EQ(registry.crs_wkt(4326, false, 1, nullptr), "");
}

TEST(EpsgCrsWkt, Axes)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    struct row {
        const char* name;
        const char* text;
        epsg_code unit;
    };
    // Names and orientations are paired by position, and a name ends at its first blank:
    // "gravity-related height (H)" becomes "gravity-related". Surplus orientations are dropped, so
    // one axis with three orientations gives one AXIS. Without a list of axes there is no text,
    // though the unit is still read. Of two lists the last one counts, and an empty unit gives 0.
    const row rows[] = {
        {"Cartesian 2D CS. Axes: easting, northing (E,N). Orientations: east, north. UoM: m.",
         "AXIS[\"easting\",EAST],AXIS[\"northing\",NORTH],", 9001},
        {"Vertical CS. Axis: gravity-related height (H). Orientation: up. UoM: m.",
         "AXIS[\"gravity-related\",UP],", 9001},
        {"Cartesian 2D CS. Orientations: east, north. UoM: m.", "", 9001},
        {"Cartesian 2D CS. Axes: x (E). Orientations: east, north, up. UoM: metres.", "AXIS[\"x\",EAST],", 9001},
        {"Ellipsoidal 2D CS. Axes: latitude, longitude. Orientations: north, east. UoM: radians.",
         "AXIS[\"latitude\",NORTH],AXIS[\"longitude\",EAST],", 9101},
        {"Ellipsoidal 2D CS. Axes: latitude, longitude. Orientations: north, east. UoM: grads.",
         "AXIS[\"latitude\",NORTH],AXIS[\"longitude\",EAST],", 9105},
        {"Cartesian 2D CS. Axes: x, y. Orientations: east, north. UoM: ftUS.",
         "AXIS[\"x\",EAST],AXIS[\"y\",NORTH],", 9003},
        {"Axes: a. Axes: b. Orientations: up. UoM: .", "AXIS[\"b\",UP],", 0},
        {"", "", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // The start value -1 is expected by no row, so each call has to write the unit, including
        // the 0 for a name without one.
        epsg_code unit = -1;
        EXPECT_EQ(registry.axes_wkt(r.name, unit, nullptr), r.text);
        EXPECT_EQ(unit, r.unit);
    }
}

// The dataset's CRS in other angle representations name no datum of their
// own ("Pointe Noire (deg)", "WGS 84 (DMS)", "GDA94 (3D deg)"): written with
// their source CRS's datum and prime meridian, in degrees, in every style,
// and built by the library's reader on that ellipsoid.
TEST(EpsgCrsWkt, CrsWithoutDatumRowTakeTheirSourcesDatum)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    epsg_test::dataset_reader reader;
    EPSG_REQUIRE_READER(reader);
    // Pairs of a CRS code and its source CRS code, read from the dataset by SQL and so independent
    // of the registry under test.
    std::vector<std::pair<epsg_code, epsg_code>> codes;
    reader.rows("SELECT coord_ref_sys_code,source_geogcrs_code FROM epsg_coordinatereferencesystem WHERE datum_code "
                "IS NULL AND coord_ref_sys_kind LIKE 'geographic%' ORDER BY 1;",
                [&](sqlite3_stmt* row) { codes.emplace_back(sqlite3_column_int(row, 0), sqlite3_column_int(row, 1)); });
    // An exact count that belongs to this dataset. Another edition of the data would need another
    // number.
    ASSERT_EQ(codes.size(), 295u);
    // Writes the whole DATUM node back to text, so that name, ellipsoid and authority are compared
    // in one step. A text without the node gives an empty string.
    const auto datum_of = [](const std::string& text) {
        const wkt::wkt_object tree(text);
        const wkt::wkt_object* datum = tree.find("DATUM");
        return datum != nullptr ? datum->to_wkt(false) : std::string();
    };
    for (const int style : {0, 1, 2}) {
        wkt_naming::set_style(registry, style);
        for (const auto& [code, source] : codes) {
            const std::string label = std::to_string(code) + " style " + std::to_string(style);
            std::string err;
            const std::string text = registry.crs_wkt(code, false, style != 0 ? 1 : 0, &err);
            const std::string twin = registry.crs_wkt(source, false, style != 0 ? 1 : 0, &err);
            // Checked before the comparison, because two texts that both lacked a datum would
            // compare equal as empty strings.
            ASSERT_FALSE(datum_of(text).empty()) << label << ": " << text;
            EXPECT_EQ(datum_of(text), datum_of(twin)) << label;
            EXPECT_NE(text.find("UNIT[\"degree\",0.0174532925199433"), std::string::npos) << label << ": " << text;
            const auto built = cw_build_text(text);
            const auto built_twin = cw_build_text(twin);
            ASSERT_TRUE(built->ok) << label << ": " << built->message;
            ASSERT_TRUE(built_twin->ok) << label << ": " << built_twin->message;
            const geodetic_datum* datum = built->manager.current_datum();
            const geodetic_datum* expected = built_twin->manager.current_datum();
            ASSERT_NE(datum, nullptr) << label;
            ASSERT_NE(expected, nullptr) << label;
            // Exact equality is meant here, unlike the comparison with PROJ: both texts come from
            // the same writer and are read by the same builder.
            EXPECT_EQ(datum->ellipsoid().semi_major_axis(), expected->ellipsoid().semi_major_axis()) << label;
            EXPECT_EQ(datum->ellipsoid().inverse_flattening(), expected->ellipsoid().inverse_flattening()) << label;
            EXPECT_EQ(datum->meridian().longitude(), expected->meridian().longitude()) << label;
            EXPECT_NEAR(built->manager.angle_unit().factor(), cw_degree, 1e-15) << label;
        }
    }
    // The loop ends in style 2. The style goes back to 0 so that the text below is written with
    // the unprefixed names.
    wkt_naming::set_style(registry, 0);
    // Pointe Noire (deg) is on Clarke 1880 (IGN), 257 m from WGS 84 there.
    const auto pointe_noire = cw_build_text(registry.crs_wkt(62826405, false, 0, nullptr));
    ASSERT_TRUE(pointe_noire->ok);
    EXPECT_DOUBLE_EQ(pointe_noire->manager.current_datum()->ellipsoid().semi_major_axis(), 6378249.2);
}

// A geographic 3D CRS is written in every style as GDAL writes it: the
// compound of its GEOGCS and an ellipsoidal VERT_CS (VERT_DATUM type 2002) in
// the height's unit. cs2cs moves a point 10 m up from the EPSG code (for the 32
// that PROJ lacks, from their source CRS) into every such text (stored beside
// the tests with the text it read) and keeps its height. The library's reader
// and identification take each text as the GEOGCS with three axes that
// stored texts may hold: the same CRS on the CRS's ellipsoid, no vertical datum,
// the 3D code.
TEST(EpsgCrsWkt, GeographicThreeDimensionalTextsKeepTheirHeight)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    int read = 0;
    int kept = 0;
    for (const std::string& line : epsg_test::data_rows("epsg_cs2cs_geographic_3d.txt")) {
        std::istringstream fields(line);
        // Each row has four fields separated by tabs: code, style, the cs2cs result and the text
        // it was measured on. The last getline takes the rest of the line.
        std::string code_text, style_text, result, stored;
        std::getline(fields, code_text, '\t');
        std::getline(fields, style_text, '\t');
        std::getline(fields, result, '\t');
        std::getline(fields, stored);
        const epsg_code code = std::stoll(code_text);
        const int style = std::stoi(style_text);
        const std::string label = code_text + " style " + style_text;
        wkt_naming::set_style(registry, style);
        std::string err;
        const std::string text = registry.crs_wkt(code, false, style != 0 ? 1 : 0, &err);
        // Reset at once, since the three-axes text and the identification further down are meant
        // to run in style 0 whatever the row's style is.
        wkt_naming::set_style(registry, 0);
        // The stored figures are those of today's text.
        ASSERT_EQ(text, stored) << label;
        ++read;
        const wkt::wkt_object tree(text);
        ASSERT_NE(tree.first_child(), nullptr) << label;
        EXPECT_EQ(tree.first_child()->keyword(), "COMPD_CS") << label;
        const wkt::wkt_object* vertical_datum = tree.find("VERT_DATUM");
        ASSERT_NE(vertical_datum, nullptr) << label;
        // Value 0 of the node is its name and value 1 its datum type.
        EXPECT_EQ(vertical_datum->value(1), "2002") << label;
        // The horizontal part carries no AXIS, so the third axis is expressed by the VERT_CS
        // alone.
        EXPECT_EQ(tree.find("GEOGCS")->count_keyword("AXIS"), 0) << label;
        // A refused row has no figures to read. It counts as read but not as kept, so the last
        // line of the test fails if even one such row is in the file.
        if (result != "refused") {
            std::istringstream values(result);
            double lon = 0.0, lat = 0.0, height = 0.0;
            values >> lon >> lat >> height;
            EXPECT_NEAR(height, 10.0, 1e-3) << label;
            ++kept;
        }
        const auto built = cw_build_text(text);
        ASSERT_TRUE(built->ok) << label << ": " << built->message;
        const geodetic_datum* datum = built->manager.current_datum();
        ASSERT_NE(datum, nullptr) << label;
        datum_ellipsoid ellipsoid;
        // The expected ellipsoid is looked up in the dataset, from the CRS to its datum and on to
        // the ellipsoid, without using the written text.
        const epsg_code ellipsoid_code = registry.select_code("datum_code", registry.datum_code_of_crs(code),
                                                              "ellipsoid_code", "epsg_datum", "");
        ASSERT_TRUE(registry.ellipsoid_by_code(ellipsoid_code, std::string(), ellipsoid)) << label;
        EXPECT_NEAR(datum->ellipsoid().semi_major_axis(), ellipsoid.semi_major_axis(), 1e-6) << label;
        EXPECT_NEAR(built->manager.angle_unit().factor(), cw_degree, 1e-15) << label;
        // The ellipsoidal VERT_CS must leave no vertical record in the manager, although the text
        // is a compound.
        EXPECT_EQ(built->manager.vertical_record_count(), 0) << label;

        // The GEOGCS with three axes builds and identifies alike.
        const std::string three_axes = registry.transformation_end_crs_wkt(code, 0, nullptr);
        ASSERT_EQ(wkt::wkt_object(three_axes).find("GEOGCS")->count_keyword("AXIS"), 3u) << label;
        const auto built_axes = cw_build_text(three_axes);
        ASSERT_TRUE(built_axes->ok) << label << ": " << built_axes->message;
        const geodetic_datum* axes_datum = built_axes->manager.current_datum();
        ASSERT_NE(axes_datum, nullptr) << label;
        // The names of styles 1 and 2 carry their prefixes.
        if (style == 0) {
            EXPECT_EQ(datum->name(), axes_datum->name()) << label;
            EXPECT_EQ(built->manager.name(), built_axes->manager.name()) << label;
        }
        EXPECT_EQ(datum->ellipsoid().semi_major_axis(), axes_datum->ellipsoid().semi_major_axis()) << label;
        EXPECT_EQ(datum->ellipsoid().inverse_flattening(), axes_datum->ellipsoid().inverse_flattening()) << label;
        EXPECT_EQ(datum->meridian().longitude(), axes_datum->meridian().longitude()) << label;
        EXPECT_EQ(built->manager.vertical_record_count(), built_axes->manager.vertical_record_count()) << label;
        epsg_crs_codes codes, axes_codes;
        registry.identify_crs_text(text, codes);
        registry.identify_crs_text(three_axes, axes_codes);
        // The identification must give the 3D code itself as the geographic code. Compound and
        // vertical stay 0, although the outermost object is a COMPD_CS.
        EXPECT_EQ(codes.geographic, code) << label;
        EXPECT_EQ(codes.geographic, axes_codes.geographic) << label;
        EXPECT_EQ(codes.compound, 0) << label;
        EXPECT_EQ(codes.vertical, 0) << label;
        EXPECT_EQ(codes.valid, axes_codes.valid) << label;
        EXPECT_EQ(codes.geodetic_datum, axes_codes.geodetic_datum) << label;
    }
    // 217 CRS in three styles make 651 rows, so a row missing from the file is noticed.
    EXPECT_EQ(read, 217 * 3);
    EXPECT_EQ(kept, read);
}

} // namespace
