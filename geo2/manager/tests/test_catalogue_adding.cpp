// Adding CRSs from WKT to the catalogue in the forms the system meets:
// PROJ's WKT1, WKT1_ESRI and WKT2 texts (tests/data/make_catalogue_projinfo.sh),
// texts with TOWGS84 and foreign prefixes, and a local CRS of our own.
#include "geo2/manager/crs_catalogue.h"

#include "geo2/manager/crs_entry.h"
#include "geo2/manager/tests/catalogue_test_support.h"
#include "geo2/wkt/wkt_object.h"

#include "geo2/registry/epsg/epsg_registry.h"

#include <gtest/gtest.h>

#include <mutex>

#include <string>
#include <vector>

namespace catadd_test {

namespace g = Hvl::geo2;
using cattest::one_line;
using Catalogue = g::CrsCatalogue;

// Keys have the form code.format, with ".indented" added for the multi-line texts. An unknown key
// throws from at(). Each replacement shortens the text by one character, and the search resumes
// just after the inserted line end.
std::string projinfo(const std::string& key)
{
    std::string text = mgrtest::keyed_lines("catalogue_projinfo.txt").at(key);
    // The indented rows keep their line ends as "\n".
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
        text.replace(at, 2, "\n");
    return text;
}

// The projected CRS itself has no AUTHORITY, only its parts do, so no code of its own can be read
// from it. Several tests make a different definition by replacing the text "150000", the false
// easting, which must therefore occur in it just once.
const std::string harbour_grid =
    "PROJCS[\"Harbour Grid\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,"
    "AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,AUTHORITY[\"EPSG\",\"8901\"]],"
    "UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"4326\"]],"
    "PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",4.25],"
    "PARAMETER[\"scale_factor\",1],PARAMETER[\"false_easting\",150000],PARAMETER[\"false_northing\",0],"
    "UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]]]";

// The anchor ends in two brackets, the first closing AUTHORITY and the second DATUM. Inserting at
// its length minus one lands between them, so TOWGS84 becomes the last element inside DATUM. The
// text must contain the EPSG 6326 datum.
std::string with_towgs84(std::string text, const std::string& parameters)
{
    const std::string anchor = "AUTHORITY[\"EPSG\",\"6326\"]]";
    const size_t at = text.find(anchor);
    text.insert(at + anchor.size() - 1, ",TOWGS84[" + parameters + "]");
    return text;
}

class CatalogueAdding : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected texts come from the EPSG dataset, so without it there is nothing to compare
        // with and the test is skipped.
        if (!mgrtest::dataset_registry().is_loaded())
            HVL_SKIP_WITHOUT_REFERENCE("EPSG dataset cannot be opened: " << HVL_EPSG_DATASET);
        catalogue = cattest::make_catalogue(folder);
        catalogue->LoadUserCatalogue();
    }

    // The folder is declared before the catalogue, so it is destroyed after it and outlives
    // anything the catalogue does with its files.
    cattest::temporary_folder folder;
    std::unique_ptr<Catalogue> catalogue;
};

TEST_F(CatalogueAdding, EpsgFormsGiveTheStoredText)
{
    struct row {
        std::string key;
        std::string expected;
    };
    // The 3D CRS 4937 is expected to come back as its 2D counterpart 4258. The other rows are
    // various spellings of 32631, which must all end in the same stored line.
    const std::vector<row> rows = {
        {"32631.WKT1_GDAL", one_line(32631)},
        {"32631.WKT1_GDAL.indented", one_line(32631)},
        {"32631.WKT2_2019", one_line(32631)},
        {"4937.WKT2_2015", one_line(4258)},
        {"32631.WKT1_ESRI", one_line(32631)},
    };
    for (const row& r : rows)
        EXPECT_EQ(catalogue->AddCrsFromWkt(projinfo(r.key), 0), r.expected) << r.key;

    // A foreign prefix keeps the search by code in spite of the TOWGS84.
    std::string prefixed = with_towgs84(projinfo("32631.WKT1_GDAL"), "0,0,0,0,0,0,0");
    // The number 21 is the length of "WGS 84 / UTM zone 31N". The first occurrence is the name of
    // the projected CRS, so only that name changes.
    prefixed.replace(prefixed.find("WGS 84 / UTM zone 31N"), 21, "HP_WGS_84_UTM_zone_31N");
    EXPECT_EQ(catalogue->AddCrsFromWkt(prefixed, 0), one_line(32631));
    // None of the additions above may have left an entry among the user's CRSs, as each was
    // answered from the registry.
    EXPECT_EQ(catalogue->UserCrsCount(), 0);
}

TEST_F(CatalogueAdding, TheGeocentricFormIsAddedAsGeographic)
{
    const std::string result = catalogue->AddCrsFromWkt(projinfo("4978.WKT1_GDAL"), 0);
    ASSERT_FALSE(result.empty()) << catalogue->LastMessage();
    // Calling rfind with position 0 matches only at the very start, so this tests the prefix
    // without searching the rest of the text.
    EXPECT_EQ(result.rfind("GEOGCS[", 0), 0u) << result;
    EXPECT_NE(catalogue->LastNotes().find("Geocentric CRS was changed"), std::string::npos);
}

TEST_F(CatalogueAdding, Wkt2OfAGeographic3dCrsTakesItsBase)
{
    // The registry names 4326 as the base of 4979 (the dataset has two CRSs
    // with 4979 as their source, 4326 and a topocentric example).
    {
        // The premise is checked on the registry itself, so a change in the dataset is not
        // mistaken for an error in the catalogue. The braces release the mutex before the addition
        // below runs.
        const auto r = mgrtest::guarded_registry();
        const std::lock_guard lock(*r.mutex);
        ASSERT_EQ(r.registry->base_geographic_crs(4979, "geographic 3D"), 4326);
    }
    EXPECT_EQ(catalogue->AddCrsFromWkt(projinfo("4979.WKT2_2015"), 0), one_line(4326));
    EXPECT_NE(catalogue->LastNotes().find("Converted from WKT2. "), std::string::npos);
}

TEST_F(CatalogueAdding, TowgsWithoutPrefixIsUserDefined)
{
    // Compare the prefixed text of the first test, where a TOWGS84 did not prevent the match by
    // code. With the plain name the shift of 1, 2, 3 makes it a CRS of its own, and its parameters
    // have to survive in the result.
    const std::string text = with_towgs84(projinfo("32631.WKT1_GDAL"), "1,2,3,0,0,0,0");
    const std::string result = catalogue->AddCrsFromWkt(text, 0);
    ASSERT_FALSE(result.empty()) << catalogue->LastMessage();
    EXPECT_NE(result, one_line(32631));
    EXPECT_NE(result.find("TOWGS84"), std::string::npos);
    EXPECT_EQ(catalogue->UserCrsCount(), 1);
    // Not saved: the user file does not list it.
    EXPECT_EQ(cattest::read_file(folder.file("user_coords.dat")).find("TOWGS84"), std::string::npos);
}

TEST_F(CatalogueAdding, ANewCrsIsFiledOnceAndCached)
{
    const std::string first = catalogue->AddCrsFromWkt(harbour_grid, Catalogue::SaveUserDefined);
    ASSERT_FALSE(first.empty()) << catalogue->LastMessage();
    ASSERT_EQ(catalogue->UserCrsCount(), 1);
    const Catalogue::Entry* entry = catalogue->UserCrsAt(0);
    EXPECT_EQ(entry->wkt, first);
    EXPECT_TRUE(entry->saved);
    // The name the normalisation through the EPSG dataset gives it.
    const std::string name = entry->name;
    // The text's own name "Harbour Grid" is replaced by one made of the base CRS and the method.
    // The changed copies below have the same base and method, which is why they compete for this
    // name.
    EXPECT_EQ(name, "WGS 84 / Transverse Mercator");
    EXPECT_NE(cattest::read_file(folder.file("user_coords.dat")).find("  " + first + "\n"), std::string::npos);

    // The same call, and the text handed back, are answered from the cache.
    EXPECT_EQ(catalogue->AddCrsFromWkt(harbour_grid, Catalogue::SaveUserDefined), first);
    EXPECT_EQ(catalogue->AddCrsFromWkt(first, Catalogue::SaveUserDefined), first);

    // A re-indented copy finds the stored entry.
    const std::string indented = g::wkt::wkt_object(harbour_grid).to_wkt(true);
    // If indenting changed nothing, the cache would answer the next call and the search among the
    // stored entries would go untested.
    ASSERT_NE(indented, harbour_grid);
    EXPECT_EQ(catalogue->AddCrsFromWkt(indented, Catalogue::SaveUserDefined), first);
    EXPECT_EQ(catalogue->UserCrsCount(), 1);

    // Another definition under the same name is filed as "name 2".
    std::string moved = harbour_grid;
    // Only the false easting differs, so the name stays the same while the definition does not.
    moved.replace(moved.find("150000"), 6, "250000");
    const std::string second = catalogue->AddCrsFromWkt(moved, Catalogue::SaveUserDefined);
    ASSERT_EQ(catalogue->UserCrsCount(), 2);
    EXPECT_EQ(catalogue->UserCrsAt(1)->name, name + " 2");
    EXPECT_EQ(second, catalogue->UserCrsAt(1)->wkt);
    EXPECT_NE(cattest::read_file(folder.file("user_coords.dat")).find(name + " 2"), std::string::npos);
    // With false the name comes back unchanged although it is taken. With true the first free
    // number is appended: the plain name and "2" are in use, so it is 3.
    EXPECT_EQ(catalogue->MakeUniqueName(name, false), name);
    EXPECT_EQ(catalogue->MakeUniqueName(name, true), name + " 3");

    // Without SaveUserDefined the entry is filed unsaved under its own name.
    moved.replace(moved.find("250000"), 6, "450000");
    catalogue->AddCrsFromWkt(moved, 0);
    ASSERT_EQ(catalogue->UserCrsCount(), 3);
    EXPECT_EQ(catalogue->UserCrsAt(2)->name, name);
    EXPECT_FALSE(catalogue->UserCrsAt(2)->saved);
}

TEST_F(CatalogueAdding, EmptyAndInvalidTexts)
{
    EXPECT_EQ(catalogue->AddCrsFromWkt(" \n\t ", 0), "");
    // The blank text is cached under its exact original characters, not under a trimmed form.
    EXPECT_EQ(catalogue->Cache().count(" \n\t "), 1u);
    // Everything from PROJECTION on is replaced, and the last bracket closes PROJCS again. The
    // brackets stay balanced, so the unknown method is the only reason for the refusal.
    const std::string unknown_method =
        harbour_grid.substr(0, harbour_grid.find("PROJECTION")) + "PROJECTION[\"No_Such_Method\"],UNIT[\"metre\",1]]";
    EXPECT_EQ(catalogue->AddCrsFromWkt(unknown_method, 0), "");
    EXPECT_EQ(catalogue->LastMessage().rfind(
                  "Could not add Coordinate Reference System. It may be an invalid WKT string. ", 0),
              0u);
    // The message has to be longer than the fixed sentence, so some detail on the cause must
    // follow it.
    EXPECT_GT(catalogue->LastMessage().size(),
              std::string("Could not add Coordinate Reference System. It may be an invalid WKT string. ").size());
    EXPECT_EQ(catalogue->UserCrsCount(), 0);
}

// A vertical CRS without a name is the catalogue's "Unnamed Vert CS": the
// text with the empty name and the one with that name are one entry, and
// neither keeps the empty name.
TEST_F(CatalogueAdding, AnEmptyVerticalNameIsUnnamedVertCs)
{
    const auto compound = [](const std::string& vertical_name) {
        return "COMPD_CS[\"Site + height\"," + harbour_grid + ",VERT_CS[\"" + vertical_name +
               "\",VERT_DATUM[\"Site level\",2005],UNIT[\"metre\",1],AXIS[\"Up\",UP]]]";
    };
    const std::string first = catalogue->AddCrsFromWkt(compound(""), 0);
    ASSERT_FALSE(first.empty()) << catalogue->LastMessage();
    EXPECT_NE(first.find("VERT_CS[\"Unnamed Vert CS\""), std::string::npos) << first;
    EXPECT_EQ(first.find("VERT_CS[\"\""), std::string::npos) << first;
    // Getting the same text back, with the count still at 1 below, shows that both spellings lead
    // to one entry.
    EXPECT_EQ(catalogue->AddCrsFromWkt(compound("Unnamed Vert CS"), 0), first);
    EXPECT_EQ(catalogue->UserCrsCount(), 1);
}

TEST_F(CatalogueAdding, AUserCrsIdentifiedAsAnEpsgCodeLendsItsText)
{
    // ED50 with a TOWGS84 of its own still identifies as 4230.
    const std::string ed50 = projinfo("4230.WKT1_GDAL");
    std::string own = ed50;
    const std::string anchor = "AUTHORITY[\"EPSG\",\"6230\"]]";
    // As in with_towgs84, the insertion point lies just before the bracket that closes DATUM, here
    // for the ED50 datum 6230.
    own.insert(own.find(anchor) + anchor.size() - 1, ",TOWGS84[-87,-98,-121,0,0,0,0]");
    const std::string stored = catalogue->AddCrsFromWkt(own, Catalogue::SaveUserDefined);
    ASSERT_FALSE(stored.empty()) << catalogue->LastMessage();
    ASSERT_EQ(catalogue->UserCrsCount(), 1);
    const std::string indented = g::wkt::wkt_object(own).to_wkt(true);
    EXPECT_EQ(catalogue->AddCrsFromWkt(indented, Catalogue::SaveUserDefined), stored);
    // The catalogue's 4230 takes the user's text.
    const Catalogue::Entry* epsg = catalogue->FindEntryByCode(4230);
    ASSERT_NE(epsg, nullptr);
    EXPECT_EQ(epsg->wkt, stored);
}

TEST_F(CatalogueAdding, UserKeys)
{
    // An empty text gets the fixed key 1 and adds no entry, as the count of 1 below shows. Keys of
    // user CRSs start at 32767, above codes such as 32631, and the same text always gets the same
    // key back.
    EXPECT_EQ(catalogue->AddUserCrs(""), 1u);
    const uint32_t key = catalogue->AddUserCrs(harbour_grid);
    EXPECT_GE(key, 32767u);
    EXPECT_EQ(catalogue->AddUserCrs(harbour_grid), key);
    EXPECT_EQ(catalogue->UserCrsCount(), 1);
    // Unlike AddCrsFromWkt, this way keeps the definition as given, merely written on one line, so
    // the name is still "Harbour Grid".
    EXPECT_EQ(catalogue->WktByKey(key), g::wkt::wkt_object(harbour_grid).to_wkt(false));
}

TEST(CatalogueAddingFiles, ANewerUserFileStaysAsItWasAfterAnAddition)
{
    // The test does without the fixture because the user file must exist before the catalogue is
    // made.
    MGRTEST_REQUIRE_DATASET();
    cattest::temporary_folder folder;
    const std::string newer = "<Hollowmire Coordinate System File Version - Version 2.0>\n"
                              "<dir=\"User-Defined Coordinate Systems\">\n  " +
                              harbour_grid + "\n</dir>\n";
    cattest::write_file(folder.file("user_coords.dat"), newer);
    auto catalogue = cattest::make_catalogue(folder);
    std::string moved = harbour_grid;
    moved.replace(moved.find("150000"), 6, "350000");
    // The addition still succeeds in memory and returns its text. Only the file is left alone,
    // byte for byte, because its header names version 2.0.
    EXPECT_FALSE(catalogue->AddCrsFromWkt(moved, Catalogue::SaveUserDefined).empty());
    EXPECT_EQ(cattest::read_file(folder.file("user_coords.dat")), newer);
}

} // namespace catadd_test
