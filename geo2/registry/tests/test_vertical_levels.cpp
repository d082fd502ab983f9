// The vertical reference levels and their vertical CRS texts.
#include "geo2/registry/vertical_levels.h"

#include "geo2/registry/tests/dataset_registry.h"

#include <gtest/gtest.h>

namespace pst = Hvl::geo2::predefined;

namespace {

const pst::vertical_level_table& levels()
{
    static const pst::vertical_level_table table(regtest::guarded_dataset_registry());
    return table;
}

} // namespace

TEST(vertical_levels, the_table_its_finds_and_lists)
{
    ASSERT_EQ(levels().size(), 38u);
    EXPECT_EQ(levels().at(0).abbreviation, "ALAT");
    EXPECT_EQ(levels().at(37).abbreviation, "UNCORRECTED");
    EXPECT_THROW(levels().at(38), std::out_of_range);
    for (size_t i = 0; i < levels().size(); ++i)
        EXPECT_EQ(levels().at(i).is_epsg, levels().at(i).id >= 1024) << levels().at(i).name;
    ASSERT_NE(levels().find("LAT"), nullptr);
    EXPECT_EQ(levels().find("LAT")->id, 1080);
    EXPECT_EQ(levels().find("Lowest Astronomical Tide"), levels().find("LAT"));
    EXPECT_EQ(levels().find("lat"), nullptr);
    ASSERT_NE(levels().find_by_id(5113), nullptr);
    EXPECT_EQ(levels().find_by_id(5113)->name, "Instantaneous Water Level");
    EXPECT_EQ(levels().find_by_id(8), nullptr);
    EXPECT_EQ(levels().find("MSL")->name, "Mean Sea");
    EXPECT_EQ(levels().names(0).size(), 38u);
    EXPECT_EQ(levels().names(1).size(), 16u);
    EXPECT_EQ(levels().names(1), levels().names(2));
    EXPECT_TRUE(levels().names(3).empty());
    EXPECT_EQ(levels().abbreviations(2).size(), 16u);
}

TEST(vertical_levels, the_16_epsg_ids_are_vertical_datums_of_the_dataset)
{
    ASSERT_TRUE(regtest::dataset_registry().is_loaded());
    const std::lock_guard lock(*regtest::guarded_dataset_registry().mutex);
    for (size_t i = 0; i < levels().size(); ++i) {
        const pst::vertical_level& level = levels().at(i);
        if (level.is_epsg) {
            EXPECT_NE(regtest::dataset_registry().vertical_datum_wkt(level.id, nullptr), "") << level.id;
        }
    }
}

TEST(vertical_levels, vertical_crs_from_the_dataset_or_built)
{
    std::string dataset_text;
    {
        const std::lock_guard lock(*regtest::guarded_dataset_registry().mutex);
        dataset_text = regtest::dataset_registry().vertical_crs_wkt(5861, nullptr);
    }
    EXPECT_EQ(levels().vertical_crs_wkt("LAT", 9001, false, false, "", 0, 0), dataset_text);
    EXPECT_NE(dataset_text.find("AUTHORITY[\"EPSG\",\"5861\"]]"), std::string::npos) << dataset_text;
    const std::string msl_ft = levels().vertical_crs_wkt("MSL", 9002, true, false, "", 0, 0);
    EXPECT_NE(msl_ft.find("AUTHORITY[\"EPSG\",\"8050\"]"), std::string::npos) << msl_ft;

    const std::string lat_height = levels().vertical_crs_wkt("LAT", 9001, true, false, "", 0, 0);
    EXPECT_EQ(lat_height.rfind("VERT_CS[\"Lowest Astronomical Tide height\",VERT_DATUM[", 0), 0u) << lat_height;
    EXPECT_NE(lat_height.find("AUTHORITY[\"EPSG\",\"1080\"]"), std::string::npos) << "the dataset's datum";

    const std::string mlwn = levels().vertical_crs_wkt("MLWN", 9001, true, false, "", 0, 0);
    std::string metre;
    {
        const std::lock_guard lock(*regtest::guarded_dataset_registry().mutex);
        metre = regtest::dataset_registry().unit_wkt(9001, nullptr);
    }
    EXPECT_EQ(mlwn, "VERT_CS[\"Mean Low Water Neaps height\",VERT_DATUM[\"Mean Low Water Neaps\",2006,"
                    "AUTHORITY[\"HVL\",\"32\"]]," + metre + ",AXIS[\"height\",UP]]");
    EXPECT_EQ(levels().vertical_crs_wkt("mlwn", 9001, true, false, "", 0, 0), "");
}

TEST(vertical_levels, crs_names)
{
    EXPECT_EQ(levels().vertical_crs_name("Mean Low Water Springs", 9003, false, false, "Europoort", 1983, 19),
              "Mean Low Water Springs depth at Europoort1983-2001 (ftUS)");
    std::string identifier = "Mean Low Water Springs depth at Europoort1983-2001 (ftUS)";
    Hvl::geo2::make_identifier_name(std::string(), identifier, 0);
    EXPECT_EQ(levels().vertical_crs_name("Mean Low Water Springs", 9003, false, true, "Europoort", 1983, 19),
              identifier);
    EXPECT_EQ(levels().vertical_crs_name("Low Water", 9002, true, false, "", 0, 0), "Low Water height (ft)");
    EXPECT_EQ(levels().vertical_crs_name("Low Water", 1, true, false, "", 0, 0), "Low Water height")
        << "an unknown unit adds no suffix";
}
