/*
 * Checks how a height model catalogue in XML becomes a list of entries, each a set of integer keys
 * with text values. One test compares a stored catalogue with its full expected content, while
 * others write small catalogues into scratch folders to try foreign and broken input. The
 * remaining tests cover the two parts that loading depends on: the mapping from field names to
 * keys, and the access functions that read and replace values in an entry.
 */
#include "infrastructure/HeightModelCatalogue.h"

#include "scratch_folders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{

using Entry = HeightModelEntry;

std::string CatalogueFixture()
{
    return std::string(HVL_TEST_DATA_DIR) + "/geoid/GEOIDMODELS.xml";
}

// The file name is fixed, so each caller passes its own stem to get a separate folder.
std::string WriteCatalogue(const std::string& stem, const std::string& text)
{
    const auto path = scratch::NewFolder(stem) / "GEOIDMODELS.xml";
    std::ofstream(path) << text;
    return path.string();
}

} // namespace

// Key 27 holds the kind of model and key 0 the id; the other keys come from the named fields.
TEST(HeightModelCatalogue, FixtureEntries)
{
    const std::vector<Entry> expected = {
        {{27, "Geoid_Height_Model"},
         {0, "2"},
         {4, "5773"},
         {1, "EGM96"},
         {14, "egm96_15.gtx"},
         {7, "WGS 84"},
         {26, "0.5"}},
        {{27, "Geoid_Height_Model"}, {0, "5"}, {1, "N"}, {14, "F"}},
        // An empty field sets nothing, a second Mask replaces the first in
        // its place, an unknown name is dropped and the nested CalcOption is
        // a field of its own.
        {{27, "Geoid_Height_Model"},
         {0, "998"},
         {6, "grid"},
         {2, "test"},
         {20, "second"},
         {15, "opt"},
         {18, "inner"}},
        {{27, "Height_Correction_Model"},
         {0, "1001"},
         {4, "5709"},
         {2, "active"},
         {1, "NAP"},
         {11, "Amsterdam"},
         {16, "m"}},
        {{27, "Height_Correction_Model"}, {0, "1998"}, {18, "project"}},
    };
    EXPECT_EQ(LoadHeightModelEntries(CatalogueFixture()), expected);
}

// Loading reports no reason for an empty result. The foreign file does contain a GeoidModel
// element, so it is the root element that rules it out.
TEST(HeightModelCatalogue, MissingEmptyAndForeignFiles)
{
    EXPECT_TRUE(LoadHeightModelEntries("").empty());
    EXPECT_TRUE(
        LoadHeightModelEntries((scratch::NewFolder("catalogue_missing") / "none.xml").string()).empty());
    EXPECT_TRUE(
        LoadHeightModelEntries(WriteCatalogue("catalogue_foreign", "<OTHER><GeoidModel id=\"3\"/></OTHER>"))
            .empty());
}

TEST(HeightModelCatalogue, MalformedCatalogueKeepsEntriesReadBefore)
{
    const std::string path = WriteCatalogue(
        "catalogue_malformed",
        "<GEOIDMODELS><GeoidModel id=\"3\"><GeoidName>a</GeoidName></GeoidModel>"
        "<GeoidModel id=\"4\"><GeoidName>b</Wrong></GeoidModel><GeoidModel id=\"6\"/></GEOIDMODELS>");
    // Declared outside the assertion, because the assignment happens inside its block and the
    // result is needed afterwards.
    std::vector<Entry> entries;
    ASSERT_NO_THROW(entries = LoadHeightModelEntries(path));
    // Protects entries[0]. Just a lower bound is set, which leaves open whether the half-read
    // second entry is kept.
    ASSERT_GE(entries.size(), 1u);
    EXPECT_EQ(entries[0], (Entry{{27, "Geoid_Height_Model"}, {0, "3"}, {1, "a"}}));
    for (const Entry& e : entries)
        EXPECT_NE(Hvl::xml::dom::get_attribute(e, 0), "6"); // nothing after the fault
}

// Names are compared with case, so "geoidname" is unknown and gives -1. "id" gives -1 as well,
// although entries carry the id under key 0: this mapping does not supply it.
TEST(HeightModelCatalogue, FieldKeys)
{
    const struct {
        const char* name;
        int key;
    } cases[] = {
        {"GeoidName", 1},  {"status", 2},     {"epsg", 4},        {"method", 6},     {"FileDatum", 7},
        {"DatumName", 11}, {"GeoidFile", 14}, {"FileOption", 15}, {"FileUnit", 16},  {"CalcOption", 18},
        {"Mask", 20},      {"StDev", 26},     {"id", -1},         {"geoidname", -1}, {"", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeightModelFieldKey(c.name), c.key) << c.name;
}

// Setting a key again replaces its value in place, so key 7 stays ahead of key 0. The integer read
// uses key 0 when no key is passed and gives 0 both for a missing value and for text that is no
// number.
TEST(HeightModelCatalogue, EntryAccess)
{
    Entry entry;
    EXPECT_EQ(Hvl::xml::dom::get_attribute(entry, 7), "");
    EXPECT_EQ(Hvl::xml::dom::get_attribute_int(entry), 0);
    Hvl::xml::dom::set_attribute(entry, 7, "ETRS89");
    Hvl::xml::dom::set_attribute(entry, 0, "1017");
    Hvl::xml::dom::set_attribute(entry, 7, "RD");
    EXPECT_EQ(entry, (Entry{{7, "RD"}, {0, "1017"}}));
    EXPECT_EQ(Hvl::xml::dom::get_attribute_int(entry), 1017);
    Hvl::xml::dom::set_attribute(entry, 0, "x");
    EXPECT_EQ(Hvl::xml::dom::get_attribute_int(entry), 0);
}
