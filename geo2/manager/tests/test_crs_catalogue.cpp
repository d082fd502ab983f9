// The coordinate-system catalogue's files (catalogue, user and export file,
// the format byte for byte) and its look-ups, with the files in a
// temporary folder and the EPSG texts from the committed dataset.
#include "geo2/manager/crs_catalogue.h"

#include "geo2/manager/tests/catalogue_test_support.h"
#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace crscat_test {

namespace g = Hvl::geo2;
using cattest::header;
using cattest::one_line;
using Catalogue = g::CrsCatalogue;

// The text has no AUTHORITY, so an entry made from it has no code and needs a key from the
// catalogue itself. The tests use it as the typical user-defined system.
const std::string local_tm =
    "PROJCS[\"Harbour Grid\",GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
    "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",4.25],PARAMETER[\"scale_factor\",1],"
    "PARAMETER[\"false_easting\",150000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]";

// Our catalogue file: two directories of our own, one of them nested, and a
// top-level user block that the catalogue file may not contribute.
std::string catalogue_fixture()
{
    // 4326 is also in the common list, so its entry should end up in two directories and not be
    // made twice. The last block has the name of the user directory and must be ignored when it
    // comes from this file.
    return header() + "<dir=\"World\">\n  <dir=\"Geographic\">\n    " + one_line(4326) + "\n    " + one_line(4230) +
           "\n  </dir>\n  <dir=\"Projected\">\n    " + one_line(23031) + "\n  </dir>\n</dir>\n" +
           "<dir=\"User-Defined Coordinate Systems\">\n  " + local_tm + "\n</dir>\n";
}

// Builds the user file as the catalogue has to write it, for comparison byte for byte. The three
// blocks are there even when empty, and the common lines follow the order of common_codes(). A
// user_block has to bring its own indentation of two spaces and its line ends.
std::string expected_user_file(const std::string& user_block = std::string())
{
    std::string text = header() + "<dir=\"Common Coordinate Systems\">\n";
    for (int64_t code : cattest::common_codes())
        text += "  " + one_line(code) + "\n";
    text += "</dir>\n<dir=\"User-Defined Coordinate Systems\">\n" + user_block +
            "</dir>\n<dir=\"User-Defined Vertical Datums\">\n</dir>\n";
    return text;
}

TEST(CrsCatalogueFiles, FirstStartWritesTheUserFileAndTheSecondTheSameBytes)
{
    MGRTEST_REQUIRE_DATASET();
    cattest::temporary_folder folder;
    cattest::write_file(folder.file("hm_coords.wkt"), catalogue_fixture());
    {
        auto catalogue = cattest::make_catalogue(folder);
        EXPECT_TRUE(catalogue->CommonLoaded());
        // The user block of the catalogue file is not read.
        EXPECT_EQ(catalogue->UserCrsDirectory(), nullptr);
        EXPECT_EQ(catalogue->LoadUserCatalogue(), -1); // no user file yet
        EXPECT_EQ(catalogue->CommonCrsCount(), 129);
        EXPECT_EQ(catalogue->UserCrsCount(), 0);
        EXPECT_EQ(catalogue->CommonVerticalDatumCount(), 5);
        EXPECT_EQ(cattest::read_file(folder.file("user_coords.dat")), expected_user_file());
        // 4326 of the catalogue file and of the common list is one entry in two directories.
        const Catalogue::Entry* wgs84 = catalogue->FindEntryByCode(4326);
        ASSERT_NE(wgs84, nullptr);
        EXPECT_EQ(wgs84->directories.size(), 2u);
        EXPECT_EQ(Catalogue::DirectoryPath(wgs84->directories[0], '/'), "World/Geographic");
    }
    // The bytes are kept before the second start, because loading writes the file again and would
    // otherwise be compared with itself.
    const std::string first = cattest::read_file(folder.file("user_coords.dat"));
    auto again = Catalogue::CreateLike(*cattest::make_catalogue(folder));
    EXPECT_EQ(again->UserPath(), folder.file("user_coords.dat"));
    // The file exists now, so the load returns 0 where the first start returned -1. Its entries
    // must not be added a second time: the count stays 129.
    EXPECT_EQ(again->LoadUserCatalogue(), 0);
    EXPECT_EQ(again->CommonCrsCount(), 129);
    EXPECT_EQ(cattest::read_file(folder.file("user_coords.dat")), first);
}

TEST(CrsCatalogueFiles, VersionGates)
{
    MGRTEST_REQUIRE_DATASET();
    // "which" chooses the file: 1 is the catalogue file hm_coords.wkt, 2 the user file
    // user_coords.dat. "expected" is the result of reading it, 0 for accepted and -1 for refused.
    struct row {
        std::string version;
        int which;
        int expected;
    };
    // Each file has its own limit, and the limit itself still passes: 2.000000 is read as a
    // catalogue file and 2.000001 is not, while a user file stops after 1.000000. Version 2 is
    // therefore good for one file and too new for the other.
    const std::vector<row> rows = {
        {"2.000000", 1, 0}, {"2.000001", 1, -1}, {"1.000000", 2, 0}, {"1.5", 2, -1}, {"2.0", 2, -1},
    };
    for (const row& r : rows) {
        cattest::temporary_folder folder;
        const std::string text = "<Hollowmire Coordinate System File Version - Version " + r.version +
                                 ">\n<dir=\"" + (r.which == 1 ? "World" : "User-Defined Coordinate Systems") +
                                 "\">\n  " + local_tm + "\n</dir>\n";
        cattest::write_file(folder.file(r.which == 1 ? "hm_coords.wkt" : "user_coords.dat"), text);
        auto catalogue = cattest::make_catalogue(folder);
        EXPECT_EQ(catalogue->ReadCatalogueFile(r.which), r.expected) << r.version;
        if (r.which == 2 && r.expected == -1) {
            // A newer user file is neither read nor written over.
            catalogue->LoadUserCatalogue();
            EXPECT_EQ(catalogue->UserCrsCount(), 0);
            // The refusal has to outlast the load. A save at this point would replace entries that
            // were never read with an almost empty user block.
            EXPECT_EQ(catalogue->SaveUserCatalogue(), -1);
            EXPECT_EQ(cattest::read_file(folder.file("user_coords.dat")), text) << r.version;
        }
    }
}

TEST(CrsCatalogueFiles, LineEndsIndentationAndAFirstLineThatIsNoHeader)
{
    cattest::temporary_folder folder;
    const std::string clean = header() + "<dir=\"Local\">\n  " + local_tm + "\n</dir>\n";
    // The last character of the header, its line feed, is cut off so that the line can end in CR
    // LF instead. Blank lines, tabs and trailing blanks are mixed in around the same content.
    const std::string messy = header().substr(0, header().size() - 1) + "\r\n\r\n\t<dir=\"Local\">  \r\n \t " +
                              local_tm + " \t \r\n\n   </dir>\r\n";
    std::vector<std::string> texts;
    // In the third text the first line is no header. It does not stop the reading, and the
    // directory after it gives the same single entry.
    for (const std::string& file : {clean, messy, "GEOGCS[\"lost\"]\n<dir=\"Local\">\n" + local_tm + "\n</dir>\n"}) {
        cattest::write_file(folder.file("hm_coords.wkt"), file);
        auto catalogue = cattest::make_catalogue(folder);
        ASSERT_TRUE(catalogue->CommonLoaded());
        const Catalogue::Directory* root = catalogue->Root();
        ASSERT_NE(root, nullptr);
        ASSERT_EQ(root->child_count, 2); // "Common Vertical Datums", "Local"
        // Child 0 is the directory the catalogue makes itself, so directories from the file start
        // at 1.
        const Catalogue::Directory* local = root->children[1].get();
        EXPECT_EQ(local->name, "Local");
        ASSERT_EQ(local->entry_count, 1);
        texts.push_back(local->entries[0]->wkt);
    }
    // An entry holds the text as wkt_object writes it and not the characters of the file, which is
    // why all three layouts end in the same string.
    EXPECT_EQ(texts[0], g::wkt::wkt_object(local_tm).to_wkt(false));
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(texts[2], texts[0]);
}

TEST(CrsCatalogueFiles, DeepNestingStopsAtTheDeepestDirectory)
{
    cattest::temporary_folder folder;
    std::string text = header();
    // Far more levels than the catalogue keeps, so a reader that added a directory for each
    // opening line would fail the depth check below.
    for (int level = 0; level < 5000; ++level)
        text += "<dir=\"d" + std::to_string(level) + "\">\n";
    text += local_tm + "\n";
    for (int level = 0; level < 5000; ++level)
        text += "</dir>\n";
    text += "<dir=\"After\">\n" + local_tm + "\n</dir>\n";
    cattest::write_file(folder.file("hm_coords.wkt"), text);
    auto catalogue = cattest::make_catalogue(folder);
    int depth = 0;
    const Catalogue::Directory* d = catalogue->Root()->children[1].get();
    while (d->child_count > 0) {
        d = d->children[0].get();
        ++depth;
    }
    // The walk starts at d0 with depth 0, so 63 steps mean 64 nested directories below the root.
    // The entry written inside level 4999 is not lost: it lands in the deepest directory that was
    // made.
    EXPECT_EQ(depth, 63);
    EXPECT_EQ(d->entry_count, 1);
    // The closing lines bring the reader back to the top.
    EXPECT_EQ(catalogue->Root()->child_count, 3);
    EXPECT_EQ(catalogue->Root()->children[2]->name, "After");
}

TEST(CrsCatalogueFiles, UserFileRules)
{
    MGRTEST_REQUIRE_DATASET();
    cattest::temporary_folder folder;
    std::string upper = local_tm;
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    // An ordinary geographic system in its structure; this is the line that causes the "Trivial
    // CRS" message and is left out of the user directory.
    const std::string trivial = "GEOGCS[\"Stereographic\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                                "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
    // The authority HVL is not EPSG, but its number still serves as the key: the entry is found
    // under 40001 and gets no generated one.
    const std::string with_hvl = "GEOGCS[\"Site\",DATUM[\"Site datum\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                                 "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433],AUTHORITY[\"HVL\",\"40001\"]]";
    cattest::write_file(folder.file("user_coords.dat"),
                        "<Hollowmire Coordinate System File Version - Version 1.0>\n"
                        "<dir=\"Projected Coordinate Systems\">\n  " +
                            one_line(23031) + "\n</dir>\n<dir=\"User-Defined Coordinate Systems\">\n  " + local_tm +
                            "\n  " + upper + "\n  " + trivial + "\n  " + with_hvl + "\n</dir>\n");
    auto catalogue = cattest::make_catalogue(folder);
    // Dropping lines is not a failure: the load returns 0 and only leaves a message.
    EXPECT_EQ(catalogue->LoadUserCatalogue(), 0);
    EXPECT_EQ(catalogue->LastMessage(), "Trivial CRS found in User-Defined section");
    // Four lines give two entries. The upper-case copy is taken as a repetition of "Harbour Grid",
    // so case does not make a system different, and the trivial one is dropped.
    ASSERT_EQ(catalogue->UserCrsCount(), 2);
    EXPECT_EQ(catalogue->UserCrsAt(0)->name, "Harbour Grid");
    EXPECT_EQ(catalogue->UserCrsAt(0)->key, 32767u);
    EXPECT_EQ(catalogue->UserCrsAt(1)->key, 40001u);
    // The "Projected Coordinate Systems" block of the user file is not read.
    EXPECT_EQ(catalogue->FindEntryByCode(23031), nullptr);
    // The rewritten file holds the user block, the repeated and trivial lines dropped.
    const std::string user_block = "  " + g::wkt::wkt_object(local_tm).to_wkt(false) + "\n  " +
                                   g::wkt::wkt_object(with_hvl).to_wkt(false) + "\n";
    EXPECT_EQ(cattest::read_file(folder.file("user_coords.dat")), expected_user_file(user_block));
}

TEST(CrsCatalogueFiles, KeysOfEntriesWithoutCode)
{
    cattest::temporary_folder folder;
    auto catalogue = cattest::make_catalogue(folder);
    // There is no user file, so the return value is not looked at. The call is needed because it
    // makes the user directories and the common vertical datums that the test relies on.
    catalogue->LoadUserCatalogue();
    const auto& keys = catalogue->KeyMap();
    // The last four keys are 50000 plus the EPSG code of the length unit: the foot, 9002, gives
    // 59002 and the metre, 9001, gives 59001.
    for (uint32_t key : {50000u, 59001u, 59002u, 59003u, 59014u})
        EXPECT_EQ(keys.count(key), 1u) << key;
    Catalogue::Directory* user = catalogue->UserCrsDirectory();
    Catalogue::Directory* vertical = catalogue->UserVerticalDatumDirectory();
    const Catalogue::Entry* first = catalogue->AddEntry(local_tm, user, true, false);
    ASSERT_NE(first, nullptr);
    // Generated keys start at 32767 and count upwards; the next system without a code takes 32768.
    EXPECT_EQ(first->key, 32767u);
    const std::string feet = "VDATUM[\"MSL\",UNIT[\"foot\",0.3048,AUTHORITY[\"EPSG\",\"9002\"]]]";
    const std::string with_height = "GEOGCS[\"Site\",DATUM[\"Site datum\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                                    "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]," + feet;
    const Catalogue::Entry* second = catalogue->AddEntry(with_height, user, true, false);
    ASSERT_NE(second, nullptr);
    // A system with a height packs two numbers into one key: the low 16 bits hold its own number,
    // 32768, and the high 16 bits the key of the vertical datum in feet, 59002. The sum 3866787840
    // fits 32 unsigned bits but not 32 signed ones, hence the u suffixes.
    EXPECT_EQ(second->key, 32768u + 59002u * 65536u);
    // An empty text gets 1 and not the next number of the series above.
    EXPECT_EQ(catalogue->NextSyntheticKey(""), 1u);
    // A second vertical datum in metres is filed but its key stays the first's.
    const Catalogue::Entry* metres = catalogue->AddEntry("VDATUM[\"Other\",UNIT[\"metre\",1]]", vertical, true, false);
    ASSERT_NE(metres, nullptr);
    EXPECT_EQ(metres->key, 59001u);
    // The map keeps the first owner of a key, so this entry can be reached only through its
    // directory. Code that walks the key map alone misses it.
    EXPECT_NE(keys.at(59001).get(), metres);
    EXPECT_EQ(catalogue->UserVerticalDatumCount(), 1);
    EXPECT_EQ(catalogue->AddEntry("not wkt [", user, true, false), nullptr);
    // Without a directory to file it in, a valid text is refused too.
    EXPECT_EQ(catalogue->AddEntry(local_tm, nullptr, true, false), nullptr);
    // The entry and directory pointers taken above must not be used after this call.
    catalogue->Clear(); // frees the unmapped entry too (LeakSanitizer)
    EXPECT_TRUE(catalogue->KeyMap().empty());
    EXPECT_EQ(catalogue->Root(), nullptr);
}

TEST(CrsCatalogueFiles, BlocksEntriesInTwoDirectoriesAndUnsavedEntries)
{
    MGRTEST_REQUIRE_DATASET();
    cattest::temporary_folder folder;
    auto catalogue = cattest::make_catalogue(folder);
    catalogue->LoadUserCatalogue();
    // The system is already in the common list, so the same entry is returned and just gains a
    // second directory.
    Catalogue::Entry* wgs84 = catalogue->AddToUserDefined(mgrtest::crs_wkt(4326));
    ASSERT_NE(wgs84, nullptr);
    EXPECT_EQ(wgs84, catalogue->FindEntryByCode(4326));
    // The third argument is false, so the entry is filed in the directory but marked as not to be
    // saved. The file written next must not contain it.
    Catalogue::Entry* hidden = catalogue->AddEntry(local_tm, catalogue->UserCrsDirectory(), false, false);
    ASSERT_NE(hidden, nullptr);
    ASSERT_EQ(catalogue->SaveUserCatalogue(), 0);
    EXPECT_EQ(cattest::read_file(folder.file("user_coords.dat")), expected_user_file("  " + one_line(4326) + "\n"));

    // Out of one directory it stays saved, out of both it is not.
    catalogue->RemoveEntry(wgs84, catalogue->UserCrsDirectory());
    EXPECT_TRUE(wgs84->saved);
    catalogue->RemoveEntry(wgs84, catalogue->CommonCrsDirectory());
    // The mark goes only with the last directory. The entry itself stays in the key map, so the
    // pointer remains valid after both removals.
    EXPECT_FALSE(wgs84->saved);
    EXPECT_EQ(catalogue->KeyMap().count(4326), 1u);
    EXPECT_EQ(catalogue->CommonCrsCount(), 128);
}

TEST(CrsCatalogueFiles, AUserFileThatCannotBeReplacedKeepsItsContent)
{
    cattest::temporary_folder folder;
    // The text has only the user block. A written file would also have the common and the vertical
    // block, so any write, even one made during the load, would change these bytes.
    const std::string before = header() + "<dir=\"User-Defined Coordinate Systems\">\n  " +
                               g::wkt::wkt_object(local_tm).to_wkt(false) + "\n</dir>\n";
    cattest::write_file(folder.file("user_coords.dat"), before);
    auto catalogue = cattest::make_catalogue(folder);
    // The new file cannot be made beside the old one: a folder stands in its place.
    cattest::fs::create_directory(folder.file("user_coords.dat.new"));
    catalogue->LoadUserCatalogue();
    catalogue->AddToUserDefined(mgrtest::crs_wkt(4230));
    // The new content goes to a second file first, so failing to make that file leaves the old one
    // as it was.
    EXPECT_EQ(catalogue->SaveUserCatalogue(), -1);
    EXPECT_EQ(cattest::read_file(folder.file("user_coords.dat")), before);
    cattest::fs::remove(folder.file("user_coords.dat.new"));
    if (::geteuid() != 0) {
        // A folder without write permission (which does not stop root).
        cattest::fs::permissions(folder.path(), cattest::fs::perms::owner_read | cattest::fs::perms::owner_exec);
        EXPECT_EQ(catalogue->SaveUserCatalogue(), -1);
        // The permissions are given back before anything else, since the later save has to write
        // into this folder again.
        cattest::fs::permissions(folder.path(), cattest::fs::perms::owner_all);
        EXPECT_EQ(cattest::read_file(folder.file("user_coords.dat")), before);
    }
    // Replaceable again, the save replaces the file and keeps its permissions.
    const auto mode = cattest::fs::perms::owner_read | cattest::fs::perms::owner_write | cattest::fs::perms::group_read;
    cattest::fs::permissions(folder.file("user_coords.dat"), mode);
    EXPECT_EQ(catalogue->SaveUserCatalogue(), 0);
    // The file is replaced by a new one, which would have default permissions if the save did not
    // carry over those of the old file.
    EXPECT_EQ(cattest::fs::status(folder.file("user_coords.dat")).permissions(), mode);
    EXPECT_NE(cattest::read_file(folder.file("user_coords.dat")).find("ED50"), std::string::npos);
    // A leftover second file would mean that the replacement stopped half way.
    EXPECT_FALSE(cattest::fs::exists(folder.file("user_coords.dat.new")));
}

TEST(CrsCatalogueFiles, ExportWithPrefixedNames)
{
    MGRTEST_REQUIRE_DATASET();
    cattest::temporary_folder folder;
    auto catalogue = cattest::make_catalogue(folder);
    catalogue->LoadUserCatalogue();
    catalogue->AddToUserDefined(local_tm);
    // The result counts the common systems only; the user-defined one is written but not included
    // in the 129.
    EXPECT_EQ(catalogue->ExportCatalogue(), 129);
    const std::string text = cattest::read_file(folder.file("hm_user_coords.dat"));
    EXPECT_EQ(text.compare(0, header().size(), header()), 0);
    // Common systems get prefixed names with underscores for blanks and slashes, HG_ for
    // geographic and HP_ for projected ones. The user's own system is expected below with its text
    // unchanged.
    EXPECT_NE(text.find("GEOGCS[\"HG_WGS_84\""), std::string::npos);
    EXPECT_NE(text.find("\"HP_WGS_84_UTM_zone_31N\""), std::string::npos);
    EXPECT_NE(text.find("  " + g::wkt::wkt_object(local_tm).to_wkt(false) + "\n"), std::string::npos);
    size_t lines = 0;
    for (char ch : text)
        lines += ch == '\n';
    // The header, two lines around the 129 common entries, three for the user block with its one
    // entry, and two for the empty vertical block: 137 in all.
    EXPECT_EQ(lines, 1u + 2u + 129u + 3u + 2u);
    // The registry writes plain names again afterwards.
    EXPECT_EQ(mgrtest::dataset_registry().naming_prefixes().style, 0);
}

TEST(CrsCatalogueFiles, TheInstallationCatalogueHoldsTheRegistrysTexts)
{
    MGRTEST_REQUIRE_DATASET();
    // geo2/registry/data/Setup/make_hm_coords.sh writes it.
    const std::string installed = std::string(HVL_TEST_DATA_DIR) + "/../../../registry/data/Setup/hm_coords.wkt";
    ASSERT_TRUE(cattest::fs::exists(installed));
    cattest::temporary_folder folder;
    // The test works on a copy, so the catalogue cannot write into the installation's folder.
    cattest::fs::copy_file(installed, folder.file("hm_coords.wkt"));
    auto catalogue = cattest::make_catalogue(folder);
    ASSERT_TRUE(catalogue->CommonLoaded());
    ASSERT_NE(catalogue->VerticalCrsDirectory(), nullptr);
    EXPECT_EQ(catalogue->VerticalCrsDirectory()->entry_count, 4);
    size_t entries = 0;
    // The file is a stored copy of registry texts. If the registry's output changes, this loop
    // fails until the file is written again. Entries must also be complete, that is, not stubs
    // that still need the registry.
    for (const auto& [key, entry] : catalogue->KeyMap()) {
        EXPECT_EQ(entry->wkt, one_line(key)) << key;
        EXPECT_TRUE(entry->complete) << key;
        ++entries;
    }
    // The count keeps an empty or partly read map from passing the loop unnoticed.
    EXPECT_EQ(entries, 34u);
    const Catalogue::Entry* polar = catalogue->KeyMap().at(3413).get();
    EXPECT_EQ(Catalogue::DirectoryPath(polar->directories.at(0), '/'), "Projected Coordinate Systems/Polar");
}

// ---- look-ups ---------------------------------------------------------------------

TEST(CrsCatalogueLookups, EffectiveEpsgCode)
{
    // The most inclusive code wins: compound 9999 before projected 32631 before geographic 4326.
    // Without the valid flag the answer is 0, whatever codes are filled in.
    g::epsg_crs_codes codes;
    codes.geographic = 4326;
    codes.projected = 32631;
    codes.valid = true;
    EXPECT_EQ(Catalogue::EffectiveEpsgCode(codes), 32631);
    codes.compound = 9999;
    EXPECT_EQ(Catalogue::EffectiveEpsgCode(codes), 9999);
    codes.valid = false;
    EXPECT_EQ(Catalogue::EffectiveEpsgCode(codes), 0);
}

TEST(CrsCatalogueLookups, NamesIdentifierFormsAndUtmZoneNames)
{
    MGRTEST_REQUIRE_DATASET();
    cattest::temporary_folder folder;
    g::wkt::wkt_object renamed(mgrtest::crs_wkt(32601));
    // Only the name changes, to the form with underscores; the EPSG code stays in the text. The
    // search by the name with blanks must still find it.
    renamed.child(0)->set_text_value(0, "WGS_84_UTM_zone_1N");
    cattest::write_file(folder.file("hm_coords.wkt"), header() + "<dir=\"Identifiers\">\n  <dir=\"UTM\">\n    " +
                                                          renamed.to_wkt(false) + "\n  </dir>\n</dir>\n");
    auto catalogue = cattest::make_catalogue(folder);
    Catalogue::Directory* identifiers = catalogue->Root()->children[1].get();
    // The entry lies one level down, in "UTM". The last argument decides whether subdirectories
    // are searched, so the same call with false finds nothing.
    const Catalogue::Entry* zone = catalogue->FindEntryInDirectory("WGS 84 UTM zone 1N", identifiers, true);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->epsg_code, 32601u);
    EXPECT_EQ(catalogue->FindEntryInDirectory("WGS 84 UTM zone 1N", identifiers, false), nullptr);
    EXPECT_EQ(Catalogue::DirectoryPath(identifiers->children[0].get(), '/'), "Identifiers/UTM");

    // "HG_WGS_84" is looked for as "WGS_84": no entry has that name, the
    // registry's code for it does.
    const Catalogue::Entry* wgs84 = catalogue->FindEntryByName("HG_WGS_84");
    ASSERT_NE(wgs84, nullptr);
    EXPECT_EQ(wgs84->epsg_code, 4326u);
    EXPECT_EQ(catalogue->FindEntryByName("WGS 84 / UTM zone 31N")->epsg_code, 32631u);
    EXPECT_EQ(catalogue->FindEntryByName("no such CRS anywhere"), nullptr);
    EXPECT_EQ(catalogue->WktByName("HG_WGS_84"), wgs84->wkt);

    // The last argument means north only when it is 1; both 0 and 2 give a southern zone. The zone
    // number is written without a leading zero.
    EXPECT_EQ(Catalogue::UtmZoneName("WGS_84", 1, 1), "WGS_84_UTM_zone_1N");
    EXPECT_EQ(Catalogue::UtmZoneName("WGS_84", 1, 0), "WGS_84_UTM_zone_1S");
    EXPECT_EQ(Catalogue::UtmZoneName("WGS_84", 1, 2), "WGS_84_UTM_zone_1S");
}

TEST(CrsCatalogueLookups, CompletionWithAreaOfUse)
{
    MGRTEST_REQUIRE_DATASET();
    cattest::temporary_folder folder;
    cattest::write_file(folder.file("hm_coords.wkt"),
                        header() + "<dir=\"Codes\">\n  PROJCS[\"WGS 84 / UTM zone 32N\",AUTHORITY[\"EPSG\",\"32632\"]]\n</dir>\n");
    auto catalogue = cattest::make_catalogue(folder);
    // The entry is taken straight from the key map, because FindEntryByCode would complete it and
    // there would be no stub left to check.
    const Catalogue::Entry* stub = catalogue->KeyMap().at(32632).get();
    EXPECT_FALSE(stub->complete);
    const Catalogue::Entry* entry = catalogue->FindEntryByCode(32632);
    // Completion fills the existing entry and does not replace it, so pointers taken earlier stay
    // good.
    ASSERT_EQ(entry, stub);
    EXPECT_TRUE(entry->complete);
    EXPECT_NE(entry->wkt.find("Transverse"), std::string::npos) << entry->wkt;
    // UTM zone 32 spans 6 to 12 degrees east, and the northern zone reaches from the equator to 84
    // degrees. The stub had none of this; it comes with the completion.
    EXPECT_DOUBLE_EQ(entry->west, 6.0);
    EXPECT_DOUBLE_EQ(entry->east, 12.0);
    EXPECT_DOUBLE_EQ(entry->south, 0.0);
    EXPECT_DOUBLE_EQ(entry->north, 84.0);
}

TEST(CrsCatalogueLookups, WordSearchScoresAndEmptyWords)
{
    cattest::temporary_folder folder;
    // A name this long pushes the score below zero, which must not drop the entry from the result.
    const std::string long_tail(250, 'x');
    auto named = [](const std::string& name) {
        return "LOCAL_CS[\"" + name + "\",LOCAL_DATUM[\"d\",0],UNIT[\"metre\",1]]";
    };
    cattest::write_file(folder.file("hm_coords.wkt"),
                        header() + "<dir=\"Search\">\n  " + named("harbour grid") + "\n  " + named("harbour") +
                            "\n  " + named("grid " + long_tail) + "\n  " + named("river") + "\n</dir>\n");
    auto catalogue = cattest::make_catalogue(folder);
    std::vector<Catalogue::Entry*> found;
    ASSERT_EQ(catalogue->SearchEntries("Harbour Grid", found), 3);
    EXPECT_EQ(found[0]->name, "harbour grid");
    // All three scores fit 100 for each word found plus 100, less the letters of the name that no
    // word covers. "harbour grid" has 12 characters, 11 of them covered: 300 - 1. "harbour" is
    // covered fully: 200 - 0. The long name has 255 characters and "grid" covers 4: 200 - 251 =
    // -51. The best score comes first.
    EXPECT_EQ(found[0]->score, 300 - 1);
    EXPECT_EQ(found[1]->name, "harbour");
    EXPECT_EQ(found[1]->score, 200 - 0);
    EXPECT_EQ(found[2]->score, 200 - 251);
    // Two spaces make no empty word that every name would hold.
    ASSERT_EQ(catalogue->SearchEntries("river  x", found), 2);
    // Blanks alone give no words at all, and no words match nothing rather than everything.
    EXPECT_EQ(catalogue->SearchEntries("   ", found), 0);
    // The scoring itself respects case, so "Grid" is not found in "harbour grid". A caller has to
    // even out the case first; the search above does find "harbour grid" for "Harbour Grid".
    EXPECT_EQ(Catalogue::WordScore({"Grid"}, "harbour grid"), 0);
}

} // namespace crscat_test
