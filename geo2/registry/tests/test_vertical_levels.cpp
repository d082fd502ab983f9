// The vertical reference levels and their vertical CRS texts.
#include "geo2/registry/vertical_levels.h"

#include "geo2/registry/tests/dataset_registry.h"
#include "geo2/registry/tests/registry_test_support.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace pst = Hvl::geo2::predefined;

namespace {

// One table serves all the tests and is built at the first call. It works on the same guarded
// registry that some tests also query directly, and those must take its mutex themselves.
const pst::vertical_level_table& levels()
{
    static const pst::vertical_level_table table(regtest::guarded_dataset_registry());
    return table;
}

} // namespace

// Covers access by index, the finds by text and by id, and the three selections of the lists.
TEST(vertical_levels, the_table_its_finds_and_lists)
{
    ASSERT_EQ(levels().size(), 38u);
    EXPECT_EQ(levels().at(0).abbreviation, "ALAT");
    EXPECT_EQ(levels().at(37).abbreviation, "UNCORRECTED");
    // The valid indexes run from 0 to 37, and the first one past the end must throw.
    EXPECT_THROW(levels().at(38), std::out_of_range);
    // Ids from 1024 up are EPSG's and smaller ones are the table's own. The code that builds CRS
    // texts picks the source of the datum by this limit, so flag and id must agree in every row.
    for (size_t i = 0; i < levels().size(); ++i)
        EXPECT_EQ(levels().at(i).is_epsg, levels().at(i).id >= 1024) << levels().at(i).name;
    ASSERT_NE(levels().find("LAT"), nullptr);
    EXPECT_EQ(levels().find("LAT")->id, 1080);
    // Comparing the pointers shows that the full name and the abbreviation lead to the same row;
    // the lower-case text finds none.
    EXPECT_EQ(levels().find("Lowest Astronomical Tide"), levels().find("LAT"));
    EXPECT_EQ(levels().find("lat"), nullptr);
    ASSERT_NE(levels().find_by_id(5113), nullptr);
    EXPECT_EQ(levels().find_by_id(5113)->name, "Instantaneous Water Level");
    // 8 lies in a gap of the table's own ids, which go from 7 to 10.
    EXPECT_EQ(levels().find_by_id(8), nullptr);
    EXPECT_EQ(levels().find("MSL")->name, "Mean Sea");
    // Selection 0 gives all rows, 1 those with ids from 1024 up and 2 those flagged as EPSG. The
    // last two agree because flag and limit agree, and another number gives an empty list.
    EXPECT_EQ(levels().names(0).size(), 38u);
    EXPECT_EQ(levels().names(1).size(), 16u);
    EXPECT_EQ(levels().names(1), levels().names(2));
    EXPECT_TRUE(levels().names(3).empty());
    EXPECT_EQ(levels().abbreviations(2).size(), 16u);
}

// A second copy of the rows, so that a changed id or text or a moved row shows up here. The order
// is alphabetical by abbreviation, and callers can see it through at() and the lists.
TEST(vertical_levels, the_rows_in_their_order)
{
    const struct {
        int64_t id;
        const char* name;
        const char* abbreviation;
    } rows[] = {{2, "Approximate Lowest Astronomical Tide", "ALAT"},
                {3, "Approximate Mean Low Water Springs", "AMLS"},
                {4, "Approximate Mean Low Water Tide", "AMLT"},
                {5, "Approximate Mean Low Water", "AMLW"},
                {6, "Approximate Mean Sea Level", "AMSL"},
                {7, "Equinoctial Spring Low Water", "ESLW"},
                {1082, "Highest Astronomical Tide", "HAT"},
                {1084, "Higher High Water Large Tide", "HHLT"},
                {10, "Highest Normal High Water", "HNHR"},
                {11, "Higher High Water", "HRHW"},
                {12, "Highest High Water", "HTHW"},
                {1094, "High Water", "HW"},
                {14, "High Water Springs", "HWS"},
                {15, "Indian Spring High Water", "ISHW"},
                {1085, "Indian Spring Low Water", "ISLW"},
                {1080, "Lowest Astronomical Tide", "LAT"},
                {1083, "Lower Low Water Large Tide", "LLLT"},
                {19, "Lowest Low Water Springs", "LLWS"},
                {20, "Lower Low Water", "LRLW"},
                {21, "Lowest Low Water", "LTLW"},
                {1093, "Low Water", "LW"},
                {23, "Low Water Springs", "LWS"},
                {1090, "Mean Higher High Water", "MHHW"},
                {25, "Mean Higher Water", "MHRW"},
                {1092, "Mean High Water", "MHW"},
                {27, "Mean High Water Neaps", "MHWN"},
                {1088, "Mean High Water Springs", "MHWS"},
                {1086, "Mean Lower Low Water Springs", "MLLS"},
                {1089, "Mean Lower Low Water", "MLLW"},
                {1091, "Mean Low Water", "MLW"},
                {32, "Mean Low Water Neaps", "MLWN"},
                {1087, "Mean Low Water Springs", "MLWS"},
                {5100, "Mean Sea", "MSL"},
                {35, "Mean Tide Level", "MTL"},
                {36, "Nearly Lowest Low Water", "NLLW"},
                {37, "Neap Tide", "NT"},
                {38, "Spring Tide", "ST"},
                {5113, "Instantaneous Water Level", "UNCORRECTED"}};
    // The sizes must agree before the loop, as at() would throw on a table that is too short.
    ASSERT_EQ(levels().size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(levels().at(i).id, rows[i].id) << i;
        EXPECT_EQ(levels().at(i).name, rows[i].name) << i;
        EXPECT_EQ(levels().at(i).abbreviation, rows[i].abbreviation) << i;
    }
}

// tests/data/vertical_level_datums.txt holds the dataset's rows of the
// table's EPSG ids (the query in its first line).
TEST(vertical_levels, the_epsg_ids_are_the_vertical_datums_the_dataset_lists)
{
    // Maps keyed by id make the comparison independent of the order of the rows in the file and in
    // the table.
    std::map<int64_t, std::string> stored;
    std::ifstream in(regtest::data_file("vertical_level_datums.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // The id stands before the first bar and the type after the last one, so the fields
        // between them do not matter: 1080|some name|vertical gives 1080 and vertical. The type is
        // compared as it stands, trailing blanks included.
        const size_t first = line.find('|');
        const size_t second = line.rfind('|');
        stored[std::stoll(line.substr(0, first))] = line.substr(second + 1);
    }
    std::map<int64_t, std::string> listed;
    for (size_t i = 0; i < levels().size(); ++i)
        if (levels().at(i).is_epsg)
            listed[levels().at(i).id] = "vertical";
    // The map merges equal ids, so an EPSG id entered twice in the table would make this count
    // fall below 16.
    EXPECT_EQ(listed.size(), 16u);
    EXPECT_EQ(listed, stored);
}

TEST(vertical_levels, the_16_epsg_ids_are_vertical_datums_of_the_dataset)
{
    ASSERT_TRUE(regtest::dataset_registry().is_loaded());
    // The registry is called directly here and not through the table, so the test holds the mutex
    // itself for the whole loop.
    const std::lock_guard lock(*regtest::guarded_dataset_registry().mutex);
    for (size_t i = 0; i < levels().size(); ++i) {
        const pst::vertical_level& level = levels().at(i);
        if (level.is_epsg) {
            EXPECT_NE(regtest::dataset_registry().vertical_datum_wkt(level.id, nullptr), "") << level.id;
        }
    }
}

// Goes through the three sources of a text: a CRS stored in the dataset, one built around a
// dataset datum, and one built around a datum of the table's own.
TEST(vertical_levels, vertical_crs_from_the_dataset_or_built)
{
    std::string dataset_text;
    {
        // The inner block releases the mutex before the table is asked, because vertical_crs_wkt()
        // locks the registry's mutex itself.
        const std::lock_guard lock(*regtest::guarded_dataset_registry().mutex);
        dataset_text = regtest::dataset_registry().vertical_crs_wkt(5861, nullptr);
    }
    EXPECT_EQ(levels().vertical_crs_wkt("LAT", 9001, false, false, "", 0, 0), dataset_text);
    EXPECT_NE(dataset_text.find("AUTHORITY[\"EPSG\",\"5861\"]]"), std::string::npos) << dataset_text;
    // Unit 9002 with a height selects a stored CRS by level, unit and direction together, here
    // 8050 for mean sea level in feet.
    const std::string msl_ft = levels().vertical_crs_wkt("MSL", 9002, true, false, "", 0, 0);
    EXPECT_NE(msl_ft.find("AUTHORITY[\"EPSG\",\"8050\"]"), std::string::npos) << msl_ft;

    // Names (the registry writes them in identifier form), datum code, unit
    // and axis direction as projinfo gives them; EPSG has since renamed
    // datum 1080 (v9.6: "Lowest Astronomic Tide").
    const auto projinfo = regtest::projinfo_texts();
    const auto identifier = [](const std::string& name) {
        return Hvl::geo2::epsg_registry::identifier_form("", name, 0);
    };
    for (const auto& [text, code] : {std::pair<std::string, int32_t>{dataset_text, 5861}, {msl_ft, 8050}}) {
        SCOPED_TRACE(code);
        const Hvl::geo2::wkt::wkt_object ours(text);
        const Hvl::geo2::wkt::wkt_object reference(projinfo.at(code));
        const auto* a = ours.find("VERT_CS");
        const auto* b = reference.find("VERT_CS");
        ASSERT_NE(a, nullptr) << text;
        ASSERT_NE(b, nullptr);
        // The reference carries the plain name, so it is converted before the comparison with the
        // registry's text.
        EXPECT_EQ(a->name(), identifier(b->name()));
        const auto* datum_a = a->find_child("VERT_DATUM");
        const auto* datum_b = b->find_child("VERT_DATUM");
        EXPECT_EQ(datum_a->find_child("AUTHORITY")->value(1), datum_b->find_child("AUTHORITY")->value(1));
        if (code != 5861) {
            EXPECT_EQ(datum_a->name(), identifier(datum_b->name()));
        }
        EXPECT_EQ(a->find_child("UNIT")->find_child("AUTHORITY")->value(1),
                  b->find_child("UNIT")->find_child("AUTHORITY")->value(1));
        // The entry at index 1 is the conversion factor in UNIT, the direction in AXIS and the
        // code in AUTHORITY.
        EXPECT_DOUBLE_EQ(a->find_child("UNIT")->value_as_double(1), b->find_child("UNIT")->value_as_double(1));
        EXPECT_EQ(a->find_child("AXIS")->value(1), b->find_child("AXIS")->value(1));
        EXPECT_EQ(a->find_child("AUTHORITY")->value(1), std::to_string(code));
    }

    // The same level and unit as the stored 5861, but as a height: the direction alone decides
    // that no stored CRS fits.
    const std::string lat_height = levels().vertical_crs_wkt("LAT", 9001, true, false, "", 0, 0);
    std::string lat_datum, metre;
    {
        // Datum and unit are fetched with the calls the table uses, so the comparison below checks
        // how the parts are put together and not the dataset's wording.
        const std::lock_guard lock(*regtest::guarded_dataset_registry().mutex);
        lat_datum = regtest::dataset_registry().vertical_datum_wkt(1080, nullptr);
        metre = regtest::dataset_registry().unit_wkt(9001, nullptr);
    }
    EXPECT_NE(lat_datum.find("AUTHORITY[\"EPSG\",\"1080\"]"), std::string::npos) << lat_datum;
    EXPECT_EQ(lat_height, "VERT_CS[\"Lowest Astronomical Tide height\"," + lat_datum + "," + metre +
                              ",AXIS[\"height\",UP]]")
        << "no such CRS in v9.6: built around the dataset's datum";

    // Id 32 is below 1024, so the datum is written with the HVL authority and only the unit comes
    // from the dataset.
    const std::string mlwn = levels().vertical_crs_wkt("MLWN", 9001, true, false, "", 0, 0);
    EXPECT_EQ(mlwn, "VERT_CS[\"Mean Low Water Neaps height\",VERT_DATUM[\"Mean Low Water Neaps\",2006,"
                    "AUTHORITY[\"HVL\",\"32\"]]," + metre + ",AXIS[\"height\",UP]]");
    // An unknown level gives an empty text and not a partial CRS; the lower-case abbreviation
    // counts as unknown.
    EXPECT_EQ(levels().vertical_crs_wkt("mlwn", 9001, true, false, "", 0, 0), "");
}

TEST(vertical_levels, crs_names)
{
    // The period includes both end years, so 19 years from 1983 end in 2001. It follows the
    // location without a blank.
    EXPECT_EQ(levels().vertical_crs_name("Mean Low Water Springs", 9003, false, false, "Europoort", 1983, 19),
              "Mean Low Water Springs depth at Europoort1983-2001 (ftUS)");
    // make_identifier_name() changes its second argument in place, so the variable holds the
    // expected result after the call.
    std::string identifier = "Mean Low Water Springs depth at Europoort1983-2001 (ftUS)";
    Hvl::geo2::make_identifier_name(std::string(), identifier, 0);
    EXPECT_EQ(levels().vertical_crs_name("Mean Low Water Springs", 9003, false, true, "Europoort", 1983, 19),
              identifier);
    EXPECT_EQ(levels().vertical_crs_name("Low Water", 9002, true, false, "", 0, 0), "Low Water height (ft)");
    EXPECT_EQ(levels().vertical_crs_name("Low Water", 1, true, false, "", 0, 0), "Low Water height")
        << "an unknown unit adds no suffix";
}
