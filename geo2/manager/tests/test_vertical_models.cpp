// Vertical models added to and found in a datum's vertical record through
// the manager; the units a definition leaves unnamed.
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/tests/ed50_manager_fixture.h"

#include <gtest/gtest.h>

namespace {

using Hvl::geo2::coordinate_manager;
using Hvl::geo2::unit_of_measure;

// The steps share one manager and build on each other, so their order matters: the sums checked
// further down include the offsets added earlier.
TEST(CoordinateManagerVerticalModels, FixedOffsetsAddedFoundAndReplaced)
{
    coordinate_manager m = ed50_fixture::ed50_utm_manager();
    EXPECT_EQ(m.vertical_models("ED50"), nullptr);
    EXPECT_EQ(m.add_fixed_offset(0.0, "ED50"), nullptr);  // no offset
    EXPECT_EQ(m.add_fixed_offset(1.0, "Tokyo"), nullptr);  // no datum
    // A refused add leaves no empty record behind, even for ED50, which the manager does know.
    EXPECT_EQ(m.vertical_record_count(), 0);

    // The datum is found whatever the case of the name, and the record takes the datum's own
    // spelling, as the check on the reference name shows.
    ASSERT_NE(m.add_fixed_offset(1.5, "ed50"), nullptr);  // the record made on the way
    ASSERT_EQ(m.vertical_record_count(), 1);
    EXPECT_EQ(m.find_vertical_record(0)->model_reference_name(), "ED50");
    ASSERT_NE(m.vertical_models(), nullptr);
    EXPECT_EQ(m.vertical_models("ED50")->size(), 1u);
    EXPECT_EQ(m.vertical_models(1), nullptr);
    EXPECT_NE(m.find_fixed_offset_model(1.5, "ED50"), nullptr);
    EXPECT_EQ(m.find_fixed_offset_model(0.0, "ED50"), nullptr);
    EXPECT_EQ(m.find_fixed_offset_model(1.5, "WGS 84"), nullptr);

    // Index -1 reaches the same record as index 0 here: the offset added through it shows up in
    // the sums read with either index.
    ASSERT_NE(m.add_fixed_vertical_offset(2.0, unit_of_measure::foot(), -1), nullptr);
    // An offset this close to zero is refused just as an exact zero is.
    EXPECT_EQ(m.add_fixed_vertical_offset(1e-17, unit_of_measure::foot(), 0), nullptr);
    // Offsets in one record add up in metres whatever unit each was given in: 1.5 m and 2 ft
    // (0.6096 m) make 2.1096 m.
    EXPECT_NEAR(m.fixed_offsets(-1), 1.5 + 0.6096, 1e-12);
    EXPECT_NEAR(m.fixed_offset_value(0, unit_of_measure::foot()), (1.5 + 0.6096) / 0.3048, 1e-9);
    EXPECT_NE(m.find_fixed_offset_model(2.0, unit_of_measure::foot(), "ED50"), nullptr);

    // Only the 1.5 m offset is exchanged; the 2 ft one stays, so the sum becomes 3.6096 m.
    EXPECT_TRUE(m.replace_fixed_offset("ED50", 1.5, 3.0));
    EXPECT_NEAR(m.fixed_offsets(0), 3.0 + 0.6096, 1e-12);
    EXPECT_FALSE(m.replace_fixed_offset("WGS 84", 1.5, 3.0));  // no record
    EXPECT_FALSE(m.set_fixed_offset("Tokyo", 1.0));            // no datum

    // set removes every offset first.
    EXPECT_TRUE(m.set_fixed_offset("ED50", 4.0));
    EXPECT_NEAR(m.fixed_offsets(0), 4.0, 1e-12);
    // Setting zero succeeds, where adding zero returns null.
    EXPECT_TRUE(m.set_fixed_offset("ED50", 0.0));
    EXPECT_TRUE(m.set_fixed_offset("ED50", 1.0, unit_of_measure::foot()));
    EXPECT_NEAR(m.fixed_offsets(0), 0.3048, 1e-12);
    // An index with no record sums to zero.
    EXPECT_EQ(m.fixed_offsets(1), 0.0);
}

TEST(CoordinateManagerVerticalModels, AFixedOffsetMovesTheModelHeight)
{
    coordinate_manager m = ed50_fixture::ed50_utm_manager();
    ASSERT_NE(m.add_fixed_offset(1.5, "ED50"), nullptr);
    m.prepare_operations();
    // The result is the shift alone, 1.5, not the point's height of 10 with the shift added.
    EXPECT_NEAR(m.height_offset({2.5, 48.5, 10.0}, "ED50", 0x1212, false), 1.5, 1e-9);
}

TEST(CoordinateManagerVerticalModels, GeoidModelsNeedAGeoidAndADatum)
{
    coordinate_manager m = ed50_fixture::ed50_utm_manager();
    EXPECT_EQ(m.add_geoid_model(nullptr, 0), nullptr);
    EXPECT_EQ(m.add_geoid_model_by_name(nullptr, "ED50"), nullptr);
    EXPECT_EQ(m.find_geoid_model(nullptr, "ED50"), nullptr);
    EXPECT_EQ(m.find_vertical_model(1, "", "ED50"), nullptr);
    // Failed geoid adds and lookups must not create ED50's record, although a valid fixed offset
    // would.
    EXPECT_EQ(m.vertical_record_count(), 0);
}

TEST(CoordinateManagerVerticalModels, UnnamedUnitsTakeTheDefinitionsUnits)
{
    coordinate_manager m = ed50_fixture::ed50_utm_manager();
    // The central meridian is given in radians, here 3 degrees east.
    Hvl::geo2::transverse_mercator tm(ed50_fixture::international_1924(),
                                      {3.0 * ed50_fixture::radians_per_degree, 0.0}, {500000.0, 0.0}, 0.9996);
    tm.set_linear_unit(unit_of_measure::meter());
    m.set_map_projection(&tm, true);
    m.set_linear_unit(unit_of_measure());
    m.resolve_linear_unit();
    // The unnamed default unit takes both name and authority code from the projection's metre.
    EXPECT_EQ(m.linear_unit().name(), unit_of_measure::meter().name());
    EXPECT_EQ(m.linear_unit().authority_code(), unit_of_measure::meter().authority_code());

    // A named unit stays.
    m.set_linear_unit(unit_of_measure::foot());
    m.resolve_linear_unit();
    EXPECT_EQ(m.linear_unit().name(), unit_of_measure::foot().name());
    // An unnamed unit of another factor stays.
    m.set_linear_unit(unit_of_measure(0.5));
    m.resolve_linear_unit();
    EXPECT_TRUE(m.linear_unit().name().empty());
}

} // namespace
