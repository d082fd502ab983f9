// The whole WKT text of the shipped predefined definitions.
#include "geo2/registry/definition_wkt.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/model_descriptions.h"
#include "geo2/registry/tests/registry_test_support.h"
#include "geo2/wkt/wkt_object.h"

#include "geo2/registry/tests/dataset_registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <stdexcept>

namespace pst = Hvl::geo2::predefined;

namespace {


// The shipped definitions and model descriptions, without the settings.
struct shipped_definitions {
    pst::geoid_cache files{[] { return pst::read_geoid_model_files({regtest::shipped_file("Geoid")}); }};
    pst::geoid_cache legacy{[] { return pst::geoid_model_list{}; }};
    pst::geoid_model_store geoids{&files, &legacy};
    pst::shift_cache shift_list{[] { return pst::read_shift_model_files({regtest::shipped_file("Shift")}); }};
    pst::shift_model_store shifts{&shift_list};
    std::map<int32_t, Hvl::geo2::wkt::predefined_info> entries;

    shipped_definitions()
    {
        geoids.load();
        shifts.load();
        std::ifstream in(regtest::shipped_file("Setup/predefined_info.wkt"));
        std::string line;
        while (std::getline(in, line)) {
            Hvl::geo2::wkt::predefined_info entry;
            if (!line.empty() && line[0] != '#' && entry.parse_line(line))
                entries[entry.code] = entry;
        }
    }
    std::string text(int32_t code) const
    {
        return pst::definition_wkt(entries.at(code), regtest::guarded_dataset_registry(), geoids, shifts,
                                   [] { return std::time_t(1700000000); });
    }
};

size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(definition_wkt, the_crs_only_entry_is_the_registrys_text_and_metadata)
{
    ASSERT_TRUE(regtest::dataset_registry().is_loaded()) << regtest::dataset_registry().last_error();
    const shipped_definitions s;
    ASSERT_EQ(s.entries.size(), 5u);
    const std::string text = s.text(1);
    Hvl::geo2::wkt::wkt_object expected_crs;
    {
        const std::lock_guard lock(*regtest::guarded_dataset_registry().mutex);
        expected_crs.parse(regtest::dataset_registry().crs_wkt(32631, false, 0, nullptr));
    }
    expected_crs.underscores_to_spaces();
    const std::string crs = expected_crs.first_child()->to_wkt(false);
    EXPECT_EQ(text.substr(0, crs.size() + 1), crs + ",");
    EXPECT_NE(text.find("METADATA["), std::string::npos) << text;
    EXPECT_NE(text.find("\"HVL\""), std::string::npos);
    EXPECT_NE(text.find("WGS 84 / UTM zone 31N"), std::string::npos);
    EXPECT_NE(text.find("false_easting"), std::string::npos) << "parameter names keep their underscores";
    EXPECT_EQ(text, s.text(1)) << "the fixed clock makes the text repeatable";
}

TEST(definition_wkt, the_transformation_entry_appends_the_other_geographic_crs_and_the_transform)
{
    const shipped_definitions s;
    const std::string text = s.text(3);
    Hvl::geo2::wkt::wkt_object tree;
    ASSERT_TRUE(tree.parse(text)) << text;
    ASSERT_GE(tree.child_count(), 4u) << text;
    EXPECT_EQ(tree.child(0)->keyword(), "PROJCS");
    EXPECT_EQ(tree.child(1)->keyword(), "GEOGCS");
    EXPECT_EQ(tree.child(1)->name(), "ETRS89") << "DHDN is the CRS's own";
    EXPECT_EQ(tree.child(2)->keyword(), "TRANSFORM");
    ASSERT_GE(tree.child(2)->child_count(), 2u);
    EXPECT_EQ(tree.child(2)->child(0)->keyword(), "GEOGCS");
    EXPECT_EQ(tree.child(2)->child(1)->keyword(), "GEOGCS");
    EXPECT_EQ(tree.children().back().keyword(), "METADATA");
}

TEST(definition_wkt, model_entries_append_the_descriptions_export_texts)
{
    const shipped_definitions s;
    const std::string geoid = s.text(2);
    EXPECT_EQ(count_of(geoid, "TRANSFORM["), 1u) << geoid;
    EXPECT_NE(geoid.find("Geoid_Height_Model"), std::string::npos) << geoid;
    const std::string shift = s.text(4);
    EXPECT_EQ(count_of(shift, "TRANSFORM["), 1u) << shift;
    EXPECT_NE(shift.find("BETA2007"), std::string::npos) << shift;
}

TEST(definition_wkt, the_inline_entry_keeps_its_text_and_code_zero_gives_nothing)
{
    const shipped_definitions s;
    const std::string text = s.text(5);
    EXPECT_EQ(text.rfind("GEOGCS[\"WGS 84\",DATUM[\"World Geodetic System 1984\"", 0), 0u) << text;
    Hvl::geo2::wkt::predefined_info none;
    EXPECT_EQ(pst::definition_wkt(none, regtest::guarded_dataset_registry(), s.geoids, s.shifts), "");
}

TEST(definition_wkt, the_naming_style_is_set_back)
{
    const shipped_definitions s;
    Hvl::geo2::wkt_naming::set_style(regtest::dataset_registry(), 2);
    (void)s.text(3);
    EXPECT_EQ(regtest::dataset_registry().naming_prefixes().style, 2);
    Hvl::geo2::wkt_naming::set_style(regtest::dataset_registry(), 0);
}

TEST(definition_wkt, the_store_gives_the_text_by_code_and_by_name)
{
    shipped_definitions s;
    const auto shipped = s.entries;
    pst::predefined_info_cache entries{[shipped] {
        pst::predefined_info_cache::list list;
        for (const auto& [code, entry] : shipped)
            list.push_back(std::make_shared<Hvl::geo2::wkt::predefined_info>(entry));
        return list;
    }};
    pst::definition_store store(regtest::guarded_dataset_registry(), &s.geoids, &s.shifts, &entries);
    store.build_index();
    const std::string by_code = store.wkt_by_code(1);
    EXPECT_EQ(by_code.rfind("PROJCS[\"WGS 84 UTM zone 31N\"", 0), 0u) << by_code;
    const std::string by_name = store.wkt_by_name("WGS 84 / UTM zone 31N");
    EXPECT_EQ(by_name.substr(0, by_name.find("METADATA")), by_code.substr(0, by_code.find("METADATA")));
    EXPECT_EQ(store.wkt_by_code(99), "");
    EXPECT_EQ(store.wkt_by_name("none"), "");
}

TEST(definition_wkt, an_exception_passes_on_with_the_naming_style_set_back)
{
    const shipped_definitions s;
    Hvl::geo2::wkt_naming::set_style(regtest::dataset_registry(), 2);
    EXPECT_THROW(pst::definition_wkt(s.entries.at(3), regtest::guarded_dataset_registry(), s.geoids, s.shifts,
                                     [] { return std::numeric_limits<std::time_t>::max(); }),
                 std::runtime_error)
        << "no local time for the clock's value";
    EXPECT_EQ(regtest::dataset_registry().naming_prefixes().style, 2);
    Hvl::geo2::wkt_naming::set_style(regtest::dataset_registry(), 0);
}
