// The legacy shift kinds of the EPSG transformation methods.
#include "geo2/registry/legacy_shift_kind.h"

#include <gtest/gtest.h>

using Hvl::geo2::db::legacy_shift_kind;

// Pins how legacy_shift_kind turns a method code and a grid file name into a number, its last
// argument choosing between two numberings. The first test holds the file name fixed, so the
// method alone decides; the second varies the name for methods 9633 and 9613, where it changes the
// answer.
TEST(legacy_shift_kind, every_row_in_both_numberings)
{
    // -1 means that a numbering has no entry: 1613 and 9603 lack both numbers, while 9615 gives 12
    // in one and -1 in the other.
    const struct {
        int method;
        int number;
        int type;
    } rows[] = {
        {0, 0, 0},        {1031, 0, 0},     {1032, 0, 0},   {1033, 0, 0},   {1034, 10, 100}, {1061, 10, 100},
        {1041, 7, 54},    {9648, 7, 54},    {1053, 20, 60}, {1056, 20, 60}, {1066, 4, 51},   {1450, 1, 1},
        {1612, 1, 201},   {4831, 8, 58},    {7952, 6, 53},  {7953, 16, 55}, {8653, 1, 101},  {9281, 19, 159},
        {9282, 9, 59},    {9605, 11, 61},   {9615, 12, -1}, {15740, 5, 52}, {1613, -1, -1},  {9603, -1, -1},
        {-1, -1, -1},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(legacy_shift_kind(row.method, "grid.gsb", true), row.number) << row.method;
        EXPECT_EQ(legacy_shift_kind(row.method, "grid.gsb", false), row.type) << row.method;
    }
}

TEST(legacy_shift_kind, grid_names_choose_ostn_and_harn)
{
    EXPECT_EQ(legacy_shift_kind(9633, "OSTN02_NTv2.gsb", true), 6);
    EXPECT_EQ(legacy_shift_kind(9633, "OSTN02_NTv2.gsb", false), 53);
    EXPECT_EQ(legacy_shift_kind(9633, "ostn02.gsb", true), 6) << "case ignored";
    EXPECT_EQ(legacy_shift_kind(9633, "OSTN15_NTv2_OSGBtoETRS.gsb", true), 16);
    EXPECT_EQ(legacy_shift_kind(9633, "OSTN15_NTv2_OSGBtoETRS.gsb", false), 55);
    // An empty name gives 16, the same as the OSTN15 file.
    EXPECT_EQ(legacy_shift_kind(9633, "", true), 16);
    for (const char* name : {"hpgn.las", "FLHPGN.LAS", "wohpgn"})
        EXPECT_EQ(legacy_shift_kind(9613, name, true), 3) << name;
    // Without "hpgn" anywhere in the name, 9613 gives 2 instead of 3.
    EXPECT_EQ(legacy_shift_kind(9613, "conus.las", true), 2);
    EXPECT_EQ(legacy_shift_kind(9613, "hpgn.las", false), -1);
    EXPECT_EQ(legacy_shift_kind(9615, "BETA2007.gsb", false), -1);
}
