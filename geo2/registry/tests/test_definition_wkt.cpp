// The whole WKT text of the shipped predefined definitions.
#include "geo2/registry/definition_wkt.h"

#include "geo2/grids/shift.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/operations/coordinate_kind.h"
#include "geo2/operations/operation.h"
#include "geo2/operations/position_item.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/model_descriptions.h"
#include "geo2/registry/tests/registry_test_support.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/object_writer.h"
#include "geo2/wkt/tests/recording_manager.h"
#include "geo2/wkt/wkt_object.h"

#include "geo2/registry/tests/dataset_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace pst = Hvl::geo2::predefined;

namespace {


// The shipped definitions and model descriptions, without the settings.
struct shipped_definitions {
    // Members are built in declaration order, so each cache exists before the store that points to
    // it.
    pst::geoid_cache files{[] { return pst::read_geoid_model_files({regtest::shipped_file("Geoid")}); }};
    pst::geoid_cache legacy{[] { return pst::geoid_model_list{}; }};
    pst::geoid_model_store geoids{&files, &legacy};
    pst::shift_cache shift_list{[] { return pst::read_shift_model_files({regtest::shipped_file("Shift")}); }};
    pst::shift_model_store shifts{&shift_list};
    std::map<int32_t, Hvl::geo2::wkt::predefined_info> entries;

    // A definition file that cannot be opened gives no error here, only an empty map; the size
    // check in the first test catches that.
    shipped_definitions()
    {
        geoids.load();
        shifts.load();
        std::ifstream in(regtest::shipped_file("Setup/predefined_info.wkt"));
        std::string line;
        while (std::getline(in, line)) {
            Hvl::geo2::wkt::predefined_info entry;
            // Blank lines, comment lines and lines that do not parse are passed over; if a code
            // occurs twice, the later line replaces the earlier one.
            if (!line.empty() && line[0] != '#' && entry.parse_line(line))
                entries[entry.code] = entry;
        }
    }
    // An unknown code throws std::out_of_range from at(). The fixed clock keeps the METADATA
    // timestamp the same in each call, so whole texts can be compared.
    std::string text(int32_t code) const
    {
        return pst::definition_wkt(entries.at(code), regtest::guarded_dataset_registry(), geoids, shifts,
                                   [] { return std::time_t(1700000000); });
    }
};

// What the WKT builder makes of a text, in the recording manager.
struct built_definition {
    wkt_test::recording_manager manager;
    bool ok = false;
    std::string message;
};

// The result lives on the heap, so the manager inside it is never copied or moved once the builder
// has filled it. A failed build is still returned, with ok false and the builder's message, and
// the caller has to check it.
std::unique_ptr<built_definition> build_definition(const std::string& text)
{
    auto built = std::make_unique<built_definition>();
    Hvl::geo2::wkt::object_builder builder;
    built->ok = builder.build_coordinate_manager_from_text(text, built->manager, true);
    built->message = builder.message_text();
    return built;
}

// The manager written back as WKT (the projection and its parameters as the
// builder holds them).
Hvl::geo2::wkt::wkt_object written_back(built_definition& built)
{
    Hvl::geo2::wkt::object_writer writer;
    writer.metadata.timestamp = "2023-11-14T22:13:20";
    Hvl::geo2::wkt::wkt_object node;
    // EXPECT is used because ASSERT needs a function returning void. After a failed write the node
    // is still returned, and the caller's search for PROJCS then reports it.
    EXPECT_TRUE(writer.write_coordinate_manager(built.manager, node, false));
    return node;
}

// Evens out the spelling before a comparison: "World_Geodetic_System_1984" and "World Geodetic
// System 1984" become equal.
std::string spaced(std::string name)
{
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

// The definition's CRS as the builder makes it against PROJ's text of the
// code: datum, ellipsoid, meridian, units, projection and its parameters.
void expect_same_crs(built_definition& ours, built_definition& proj)
{
    // A failing ASSERT in this function leaves only this function; the calling loop goes on with
    // its next entry.
    const Hvl::geo2::geodetic_datum* a = ours.manager.current_datum();
    const Hvl::geo2::geodetic_datum* b = proj.manager.current_datum();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(spaced(a->name()), spaced(b->name()));
    EXPECT_EQ(a->ellipsoid().name(), b->ellipsoid().name());
    EXPECT_DOUBLE_EQ(a->ellipsoid().semi_major_axis(), b->ellipsoid().semi_major_axis());
    EXPECT_DOUBLE_EQ(a->ellipsoid().inverse_flattening(), b->ellipsoid().inverse_flattening());
    EXPECT_DOUBLE_EQ(a->meridian().longitude(), b->meridian().longitude());
    EXPECT_DOUBLE_EQ(ours.manager.angle_unit().factor(), proj.manager.angle_unit().factor());
    EXPECT_DOUBLE_EQ(ours.manager.length_unit().factor(), proj.manager.length_unit().factor());
    // Both sides must have a projection or both must have none. For a geographic CRS such as 4326
    // the comparison ends after this check.
    ASSERT_EQ(ours.manager.map_projection() != nullptr, proj.manager.map_projection() != nullptr);
    if (!proj.manager.map_projection())
        return;
    // Both managers go through the same writer, so projection and parameter names are compared as
    // the builder holds them and not as the two source texts spell them.
    const Hvl::geo2::wkt::wkt_object wa = written_back(ours);
    const Hvl::geo2::wkt::wkt_object wb = written_back(proj);
    const Hvl::geo2::wkt::wkt_object* pa = wa.find("PROJCS");
    const Hvl::geo2::wkt::wkt_object* pb = wb.find("PROJCS");
    ASSERT_NE(pa, nullptr) << wa.to_wkt(false);
    ASSERT_NE(pb, nullptr) << wb.to_wkt(false);
    ASSERT_NE(pa->find_child("PROJECTION"), nullptr);
    ASSERT_NE(pb->find_child("PROJECTION"), nullptr);
    EXPECT_EQ(pa->find_child("PROJECTION")->name(), pb->find_child("PROJECTION")->name());
    // Keyed by name, so the order in which the parameters were written does not matter. The values
    // are compared exactly, without the small tolerance of EXPECT_DOUBLE_EQ used above.
    std::map<std::string, double> parameters_a, parameters_b;
    for (const auto& node : pa->children())
        if (node.keyword() == "PARAMETER")
            parameters_a[node.name()] = node.value_as_double(1);
    for (const auto& node : pb->children())
        if (node.keyword() == "PARAMETER")
            parameters_b[node.name()] = node.value_as_double(1);
    // Without this, two texts that both lost their parameters would count as equal.
    EXPECT_FALSE(parameters_b.empty());
    EXPECT_EQ(parameters_a, parameters_b);
}

size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // The search moves on by one character after each hit, so overlapping hits count too: "aa"
    // occurs twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(definition_wkt, the_crs_only_entry_is_the_registrys_text_and_metadata)
{
    ASSERT_TRUE(regtest::dataset_registry().is_loaded()) << regtest::dataset_registry().last_error();
    const shipped_definitions s;
    // The tests below address entries 1 to 5 by code, so a change in the shipped file shows up
    // here first.
    ASSERT_EQ(s.entries.size(), 5u);
    const std::string text = s.text(1);
    Hvl::geo2::wkt::wkt_object expected_crs;
    {
        // The registry is called directly here, not through definition_wkt, so the test takes the
        // mutex itself.
        const std::lock_guard lock(*regtest::guarded_dataset_registry().mutex);
        expected_crs.parse(regtest::dataset_registry().crs_wkt(32631, false, 0, nullptr));
    }
    // The definition text has spaces in its names, so the registry's text needs the same
    // conversion before the two can match.
    expected_crs.underscores_to_spaces();
    // Parsing puts the top-level nodes under a root, so the CRS is the root's first child.
    const std::string crs = expected_crs.first_child()->to_wkt(false);
    // Including the comma proves that the CRS node ends there and that another top-level node
    // follows it directly.
    EXPECT_EQ(text.substr(0, crs.size() + 1), crs + ",");
    const Hvl::geo2::wkt::wkt_object tree(text);
    ASSERT_EQ(tree.child_count(), 2u) << text;
    const Hvl::geo2::wkt::wkt_object& metadata = tree.children().back();
    EXPECT_EQ(metadata.keyword(), "METADATA");
    EXPECT_EQ(metadata.name(), "WGS 84 / UTM zone 31N");
    // A missing parameter is reported and read as an empty text; for "version" std::stod then
    // throws, which also fails the test.
    const auto parameter = [&](const char* name) {
        const Hvl::geo2::wkt::wkt_object* node = metadata.find_child("PARAMETER", name);
        EXPECT_NE(node, nullptr) << name << " in " << metadata.to_wkt(false);
        return node ? node->value(1) : std::string();
    };
    EXPECT_EQ(std::stod(parameter("version")), 2.0);
    EXPECT_EQ(parameter("source"), "HVL");
    EXPECT_EQ(parameter("code"), "1");
    // The expected text comes from the same conversion instead of a literal, because local time
    // depends on the machine's time zone.
    EXPECT_EQ(parameter("timestamp"), Hvl::geo2::wkt::local_time_text(1700000000)) << "the given clock's time";
    EXPECT_NE(text.find("WGS 84 / UTM zone 31N"), std::string::npos);
    EXPECT_NE(text.find("false_easting"), std::string::npos) << "parameter names keep their underscores";
    EXPECT_EQ(text, s.text(1)) << "the fixed clock makes the text repeatable";
}

// The EPSG transformation (entry 3) and the shift model description
// (entry 4) alike: the other geographic CRS, then the TRANSFORM with both
// geographic CRS in front.
TEST(definition_wkt, the_transformation_entries_append_the_other_geographic_crs_and_the_transform)
{
    const shipped_definitions s;
    for (int32_t entry : {3, 4}) {
        SCOPED_TRACE(entry);
        const std::string text = s.text(entry);
        Hvl::geo2::wkt::wkt_object tree;
        ASSERT_TRUE(tree.parse(text)) << text;
        // The four nodes stand side by side at the top level: the projected CRS, the other
        // geographic CRS, the transformation and the metadata.
        ASSERT_EQ(tree.child_count(), 4u) << text;
        EXPECT_EQ(tree.child(0)->keyword(), "PROJCS");
        EXPECT_EQ(tree.child(1)->keyword(), "GEOGCS");
        EXPECT_EQ(tree.child(1)->name(), "ETRS89") << "DHDN is the CRS's own";
        EXPECT_EQ(tree.child(2)->keyword(), "TRANSFORM");
        // Guards the two child accesses below, which would otherwise dereference a missing node.
        ASSERT_GE(tree.child(2)->child_count(), 2u);
        EXPECT_EQ(tree.child(2)->child(0)->keyword(), "GEOGCS");
        EXPECT_EQ(tree.child(2)->child(0)->name(), "DHDN");
        EXPECT_EQ(tree.child(2)->child(1)->keyword(), "GEOGCS");
        EXPECT_EQ(tree.child(2)->child(1)->name(), "ETRS89");
        EXPECT_EQ(tree.child(3)->keyword(), "METADATA");
    }
}

TEST(definition_wkt, model_entries_append_the_descriptions_export_texts)
{
    const shipped_definitions s;
    const std::string geoid = s.text(2);
    EXPECT_EQ(count_of(geoid, "TRANSFORM["), 1u) << geoid;
    EXPECT_NE(geoid.find("Geoid_Height_Model"), std::string::npos) << geoid;
    EXPECT_EQ(count_of(geoid, "AUTHORITY[\"HVL\""), 0u) << "exported without the maker's authority";
    const Hvl::geo2::wkt::wkt_object tree(geoid);
    // One node fewer than for entries 3 and 4: a geoid entry appends no second geographic CRS.
    ASSERT_EQ(tree.child_count(), 3u) << geoid;
    EXPECT_EQ(tree.child(0)->keyword(), "GEOGCS");
    EXPECT_EQ(tree.child(1)->keyword(), "TRANSFORM");
    EXPECT_EQ(tree.child(2)->keyword(), "METADATA");
    const std::string shift = s.text(4);
    EXPECT_EQ(count_of(shift, "TRANSFORM["), 1u) << shift;
    EXPECT_NE(shift.find("BETA2007"), std::string::npos) << shift;
}

TEST(definition_wkt, the_inline_entry_keeps_its_text_and_code_zero_gives_nothing)
{
    const shipped_definitions s;
    const std::string text = s.text(5);
    // rfind with position 0 can match only at the start, so this is a prefix test. The rest of the
    // text is left open because METADATA follows.
    EXPECT_EQ(text.rfind("GEOGCS[\"WGS 84\",DATUM[\"World Geodetic System 1984\"", 0), 0u) << text;
    // A default-constructed entry has code zero, for which the result is an empty text and not an
    // exception.
    Hvl::geo2::wkt::predefined_info none;
    EXPECT_EQ(pst::definition_wkt(none, regtest::guarded_dataset_registry(), s.geoids, s.shifts), "");
}

TEST(definition_wkt, underscores_become_spaces_in_names_but_not_in_parameters)
{
    const shipped_definitions s;
    Hvl::geo2::wkt::predefined_info entry;
    // The fields are separated by '|'. This entry carries its CRS as WKT in the line itself, with
    // underscores in both the object names and the parameter names, so one text shows both
    // treatments.
    ASSERT_TRUE(entry.parse_line(
        "6|0|0|0|Amersfoort inline|PROJCS[\"Amersfoort_RD_New\",GEOGCS[\"GCS_Amersfoort\",DATUM[\"D_Amersfoort\","
        "SPHEROID[\"Bessel_1841\",6377397.155,299.1528128]],PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]],"
        "PROJECTION[\"Double_Stereographic\"],PARAMETER[\"False_Easting\",155000.0],PARAMETER[\"False_Northing\",463000.0],"
        "PARAMETER[\"Central_Meridian\",5.38763888888889],PARAMETER[\"Scale_Factor\",0.9999079],"
        "PARAMETER[\"Latitude_Of_Origin\",52.15616055555555],UNIT[\"Meter\",1.0]]|0|0"));
    const std::string text =
        pst::definition_wkt(entry, regtest::guarded_dataset_registry(), s.geoids, s.shifts, [] { return std::time_t(0); });
    const Hvl::geo2::wkt::wkt_object tree(text);
    const Hvl::geo2::wkt::wkt_object* crs = tree.find("PROJCS");
    ASSERT_NE(crs, nullptr) << text;
    EXPECT_EQ(crs->name(), "Amersfoort RD New");
    EXPECT_EQ(crs->find("GEOGCS")->name(), "GCS Amersfoort");
    EXPECT_EQ(crs->find("DATUM")->name(), "D Amersfoort");
    EXPECT_EQ(crs->find("SPHEROID")->name(), "Bessel 1841");
    // The search uses the names with underscores, so a parameter whose underscores had been
    // replaced would not be found.
    EXPECT_NE(crs->find_child("PARAMETER", "False_Easting"), nullptr) << text;
    EXPECT_NE(crs->find_child("PARAMETER", "Latitude_Of_Origin"), nullptr);
    // The metadata takes its name from the entry, not from the CRS, which is called "Amersfoort RD
    // New".
    EXPECT_EQ(tree.children().back().name(), "Amersfoort inline");
}

TEST(definition_wkt, the_naming_style_is_set_back)
{
    const shipped_definitions s;
    // The registry is shared by all tests of the program. Style 2 differs from the 0 put back at
    // the end, so a call that simply reset the style to 0 would be noticed.
    Hvl::geo2::wkt_naming::set_style(regtest::dataset_registry(), 2);
    (void)s.text(3);
    // EXPECT and not ASSERT, so that the reset on the next line runs even when the check fails;
    // otherwise style 2 would leak into later tests.
    EXPECT_EQ(regtest::dataset_registry().naming_prefixes().style, 2);
    Hvl::geo2::wkt_naming::set_style(regtest::dataset_registry(), 0);
}

TEST(definition_wkt, the_store_gives_the_text_by_code_and_by_name)
{
    shipped_definitions s;
    const auto shipped = s.entries;
    // The loader captures its own copy of the entries and wraps each in a shared pointer, so it
    // does not depend on the lifetime of the fixture's map.
    pst::predefined_info_cache entries{[shipped] {
        pst::predefined_info_cache::list list;
        for (const auto& [code, entry] : shipped)
            list.push_back(std::make_shared<Hvl::geo2::wkt::predefined_info>(entry));
        return list;
    }};
    pst::definition_store store(regtest::guarded_dataset_registry(), &s.geoids, &s.shifts, &entries);
    // The index is built from the entries before the first lookup by code or name.
    store.build_index();
    const std::string by_code = store.wkt_by_code(1);
    EXPECT_EQ(by_code.rfind("PROJCS[\"WGS 84 UTM zone 31N\"", 0), 0u) << by_code;
    // Lookup goes by the entry's name, which keeps the slash; the CRS name in the text above reads
    // "WGS 84 UTM zone 31N" without it.
    const std::string by_name = store.wkt_by_name("WGS 84 / UTM zone 31N");
    // This store is given no fixed clock, so the timestamps of two calls may differ; only the part
    // before METADATA is compared.
    EXPECT_EQ(by_name.substr(0, by_name.find("METADATA")), by_code.substr(0, by_code.find("METADATA")));
    // An unknown code or name gives an empty text, not an exception.
    EXPECT_EQ(store.wkt_by_code(99), "");
    EXPECT_EQ(store.wkt_by_name("none"), "");
}

TEST(definition_wkt, an_exception_passes_on_with_the_naming_style_set_back)
{
    const shipped_definitions s;
    Hvl::geo2::wkt_naming::set_style(regtest::dataset_registry(), 2);
    // The largest time value lies in a year too great for the calendar structure, so the
    // conversion to local time fails while the text is being made. A missing entry 3 could not
    // pass for this: at() throws std::out_of_range, which is not a std::runtime_error.
    EXPECT_THROW(pst::definition_wkt(s.entries.at(3), regtest::guarded_dataset_registry(), s.geoids, s.shifts,
                                     [] { return std::numeric_limits<std::time_t>::max(); }),
                 std::runtime_error)
        << "no local time for the clock's value";
    EXPECT_EQ(regtest::dataset_registry().naming_prefixes().style, 2);
    Hvl::geo2::wkt_naming::set_style(regtest::dataset_registry(), 0);
}

// Each whole text builds, and its CRS is what PROJ's text of the same code
// builds into (tests/data/projinfo_wkt1.txt).
TEST(definition_wkt, each_whole_text_builds_into_the_crs_of_projs_text)
{
    ASSERT_TRUE(regtest::dataset_registry().is_loaded()) << regtest::dataset_registry().last_error();
    const shipped_definitions s;
    const auto projinfo = regtest::projinfo_texts();
    // Pairs of entry code and EPSG code. Entries 2 and 5 share 4326, and 3 and 4 share 31467, so
    // different kinds of entry have to build into the same CRS.
    const std::pair<int32_t, int32_t> entries[] = {{1, 32631}, {2, 4326}, {3, 31467}, {4, 31467}, {5, 4326}};
    for (const auto& [entry, code] : entries) {
        SCOPED_TRACE("entry " + std::to_string(entry) + ", EPSG:" + std::to_string(code));
        const std::string text = s.text(entry);
        const auto ours = build_definition(text);
        ASSERT_TRUE(ours->ok) << ours->message << "\n" << text;
        // A code without a line in the reference file makes at() throw, which fails the test
        // instead of skipping the pair.
        const auto proj = build_definition(projinfo.at(code));
        ASSERT_TRUE(proj->ok) << proj->message;
        expect_same_crs(*ours, *proj);
    }
}

// The DHDN to ETRS89 transformation that the 31467 entries' texts build into
// shifts the points of PROJ's hgridshift on proj-data's BETA2007.gsb
// (geo2/grids/tests/data/hgridshift_BETA2007.txt).
TEST(definition_wkt, the_31467_entries_transformations_shift_as_hgridshift_does)
{
    REGTEST_REQUIRE_PROJ_GRID("BETA2007.gsb");
    const shipped_definitions s;
    std::vector<std::vector<double>> rows;
    {
        std::ifstream in(regtest::data_file("../../../grids/tests/data/hgridshift_BETA2007.txt"));
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#')
                continue;
            std::istringstream row(line);
            // Columns are longitude, latitude, height, then the shifted longitude and latitude, in
            // degrees. The values start at zero, so a short row leaves zeros in its missing
            // columns and fails the comparison below.
            std::vector<double> values(5);
            for (double& v : values)
                row >> v;
            rows.push_back(values);
        }
    }
    // A reference file that is missing or nearly empty would otherwise let the loops below pass
    // without testing anything.
    ASSERT_GT(rows.size(), 5u);
    for (int32_t entry : {3, 4}) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        const auto built = build_definition(s.text(entry));
        ASSERT_TRUE(built->ok) << built->message;
        const Hvl::geo2::transformation_grid* grid = nullptr;
        // Stops at the first grid transformation; the cast gives null for other kinds. The pointer
        // refers into the manager, so built has to live as long as grid is used.
        for (int32_t i = 0; i < built->manager.transformation_count() && !grid; ++i)
            grid = dynamic_cast<const Hvl::geo2::transformation_grid*>(
                built->manager.transformation_at_const(i)->get_transformation());
        ASSERT_NE(grid, nullptr) << "a grid transformation among " << built->manager.transformation_count();
        ASSERT_NE(grid->shift(), nullptr);
        EXPECT_EQ(grid->shift()->x_file(), "BETA2007.gsb");
        // The definition names only the bare file, and the grid is reached through a const
        // pointer. A clone can be given the full path of the installed grid while the built
        // definition stays as it is.
        auto on_file = grid->shift()->clone();
        on_file->set_file(regtest::proj_grid("BETA2007.gsb"));
        Hvl::geo2::operation* op = on_file->get_operation();
        ASSERT_NE(op, nullptr);
        // Pi divided by 180: the reference rows are in degrees, the operation works in radians.
        constexpr double degree = 0.017453292519943295;
        for (const auto& r : rows) { // lon lat h, forward lon lat
            // The height passed is always 0.0; the row's own height column is not used.
            const Hvl::geo2::position_item* out = op->forward(Hvl::geo2::position_item(
                "", Hvl::geo2::kind::geographic_radians, Hvl::geo2::vertex3(r[0] * degree, r[1] * degree, 0.0)));
            ASSERT_TRUE(out->is_valid()) << r[0] << " " << r[1];
            // The tolerance is an angle: 1e-11 times an earth radius of 6378137 m is about
            // 0.000064 m. Along a parallel the distance is smaller still, about 0.04 mm at 50
            // degrees latitude.
            EXPECT_NEAR(out->value().x, r[3] * degree, 1e-11); // about 0.06 mm
            EXPECT_NEAR(out->value().y, r[4] * degree, 1e-11);
        }
    }
}
