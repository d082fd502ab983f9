// Ellipsoid catalogue.
#include "geoid/SpheroidList.h"

#include "geoid/tests/geoid_test_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

namespace {

// Binary mode writes line ends and NUL bytes unchanged. A repeated name replaces the earlier
// catalogue, and the stream is closed before the path is returned.
std::string WriteCatalogue(const std::string& name, const std::string& text)
{
    const auto path = geoid_test::Root() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

TEST(SpheroidCatalogue, VersionOneRecordWithAlternativeCode)
{
    CSpheroidList list;
    ASSERT_TRUE(list.Load(WriteCatalogue("v1.dat", "V1\n# comment\n\n23*WGS 84*6378137.0*298.257223563*7030\n"
                                                   "24*GRS 1980*6378137.0*298.257222101*7019\n")));
    EXPECT_EQ(GetSpheroidFileVersion(), 1);
    // The comment and the blank line after the header do not count as records.
    ASSERT_EQ(list.GetCount(), 2);
    const CSpheroidInfo* wgs = list.FindById(23);
    ASSERT_NE(wgs, nullptr);
    // One lookup serves both numberings: the record's own id 23 and its alternative code 7030 lead
    // to the same object.
    EXPECT_EQ(list.FindById(7030), wgs);
    EXPECT_STREQ(wgs->m_strName, "WGS 84");
    EXPECT_EQ(wgs->m_dA, 6378137.0);
    EXPECT_EQ(wgs->m_dInverseFlattening, 298.257223563);
    EXPECT_DOUBLE_EQ(wgs->m_dB, 6378137.0 * (1.0 - 1.0 / 298.257223563));
    EXPECT_EQ(wgs->m_nAlternativeCode, 7030);
    EXPECT_EQ(wgs->m_dUnitFactor, 1.0);
    EXPECT_EQ(list.FindById(-1), nullptr); // an unset alternative code matches nothing
    EXPECT_EQ(list.FindByParameters(6378137.0, 298.257223563), wgs);
    // Both records share the axis and differ by about 0.0000015 in inverse flattening. A
    // first-match search with a wider tolerance would stop at record 23 here.
    EXPECT_EQ(list.FindByParameters(6378137.0, 298.257222101), list.FindById(24));
    EXPECT_EQ(list.FindByParameters(6378137.1, 298.257223563), nullptr);
    // Case and outer blanks are ignored, but the blank inside the name counts, so "WGS84" finds
    // nothing.
    EXPECT_EQ(list.FindByName("  wgs 84 "), wgs);
    EXPECT_EQ(list.FindByName("WGS84"), nullptr);
}

TEST(SpheroidCatalogue, HeaderAndVersions)
{
    struct Case {
        const char* legend;
        const char* text;
        int version;
        int count;
        int firstId;
        const char* firstName;
        double firstA;
    };
    // Without a version in the header the records carry no id and are numbered from 1, the
    // consumed first line not being counted: Bessel becomes 1. After "v1" the version is 0 as
    // well, so "5*X*1*2" reads as name "5" with "X" as its axis, which gives 0.0.
    const Case cases[] = {
        {"no header: the first record is lost, running numbers", "Airy 1830*6377563.396*299.3249646\n"
                                                                 "Bessel 1841*6377397.155*299.1528128\n",
         0, 1, 1, "Bessel 1841", 6377397.155},
        {"version 0 header", "V0\nAiry 1830*6377563.396*299.3249646*7001\n", 0, 1, 1, "Airy 1830", 6377563.396},
        {"negative version: ids only", "V-1\nAiry 1830*6377563.396*299.3249646\n", -1, 1, 1, "", 0.0},
        {"lower-case v is no header version", "v1\n5*X*1*2\n", 0, 1, 1, "5", 0.0},
        {"CR LF line ends", "V1\r\n7*International 1924*6378388*297\r\n", 1, 1, 7, "International 1924", 6378388.0},
        {"header only", "V1\n", 1, 0, 0, "", 0.0},
        {"empty file", "", 0, 0, 0, "", 0.0},
    };
    for (const Case& c : cases) {
        CSpheroidList list;
        ASSERT_TRUE(list.Load(WriteCatalogue("versions.dat", c.text))) << c.legend;
        // The version is read through a free function that takes no list, so it has to be checked
        // before another catalogue is loaded.
        EXPECT_EQ(GetSpheroidFileVersion(), c.version) << c.legend;
        ASSERT_EQ(list.GetCount(), c.count) << c.legend;
        // An empty list has no head to inspect, so the first-record columns of those cases are
        // placeholders.
        if (c.count) {
            const auto* first = static_cast<CSpheroidInfo*>(list.GetHead());
            EXPECT_EQ(first->m_nId, c.firstId) << c.legend;
            EXPECT_STREQ(first->m_strName, c.firstName) << c.legend;
            EXPECT_EQ(first->m_dA, c.firstA) << c.legend;
        }
    }
}

TEST(SpheroidCatalogue, DamagedRecordsReadAsFarAsTheyGo)
{
    std::string text = "V1\n";
    text += "9*Sphere*6371000*1500\n";            // inverse flattening above 1000: a sphere
    text += "10*Short\n";                         // missing fields: zeros, b = a
    // An array rather than a pointer, so that sizeof covers the NUL inside. Each escape is
    // followed by a backslash or an asterisk, which keeps it from absorbing the next character.
    const char binaryLine[] = "11*Bin\0\x01\xff*x*y\n"; // binary bytes
    text += std::string(binaryLine, sizeof binaryLine - 1);
    text += "12*" + std::string(100000, 'N') + "*6378137*298.257223563\n"; // overlong line
    // A record whose fields after the id are all empty still counts, which makes five.
    text += "13***\n";
    CSpheroidList list;
    ASSERT_TRUE(list.Load(WriteCatalogue("damaged.dat", text)));
    ASSERT_EQ(list.GetCount(), 5);
    const CSpheroidInfo* sphere = list.FindById(9);
    ASSERT_NE(sphere, nullptr);
    // The 1500 in the file is replaced by 0, not kept, and the semi-minor axis then equals the
    // semi-major one.
    EXPECT_EQ(sphere->m_dInverseFlattening, 0.0);
    EXPECT_EQ(sphere->m_dB, 6371000.0);
    const CSpheroidInfo* shortOne = list.FindById(10);
    ASSERT_NE(shortOne, nullptr);
    EXPECT_EQ(shortOne->m_dA, 0.0);
    EXPECT_EQ(shortOne->m_nAlternativeCode, -1);
    const CSpheroidInfo* binary = list.FindById(11);
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(binary->m_dA, 0.0);
    const CSpheroidInfo* longName = list.FindById(12);
    ASSERT_NE(longName, nullptr);
    // The name must arrive whole and the axis behind it must still be read, so a fixed line buffer
    // would fail here.
    EXPECT_EQ(longName->m_strName.GetLength(), 100000);
    EXPECT_EQ(longName->m_dA, 6378137.0);
    // Two spheres match (0/0 passes), so does a zero record with zero values.
    EXPECT_TRUE(sphere->Matches(6371000.0, 0.0, 1.0));
    // Record 10 has no flattening either, but its axis is 0, so the axis keeps it from matching.
    EXPECT_EQ(list.FindByParameters(6371000.0, 0.0), sphere);
}

TEST(SpheroidCatalogue, UnitFactorDividesTheGivenAxis)
{
    CSpheroidInfo info;
    info.ParseLine("23*WGS 84*6378137.0*298.257223563*7030", 1, 1);
    // The factor passed in multiplies the given axis and the record's own factor divides it. Here
    // 20925646.33 * 0.3048 / 1 gives 6378137; below, 2 * 6378137 * 1 / 2 gives the same.
    EXPECT_TRUE(info.Matches(6378137.0 / 0.3048, 298.257223563, 0.3048));
    info.m_dUnitFactor = 2.0;
    EXPECT_TRUE(info.Matches(2.0 * 6378137.0, 298.257223563, 1.0));
}

TEST(SpheroidCatalogue, MissingFileLeavesTheListEmpty)
{
    CSpheroidList list;
    // A good load comes first so that there is a record for the failing load to clear.
    ASSERT_TRUE(list.Load(WriteCatalogue("one.dat", "V1\n1*A*1*2\n")));
    EXPECT_FALSE(list.Load((geoid_test::Root() / "absent.dat").string().c_str()));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_FALSE(list.Load(geoid_test::Root().string().c_str())); // a folder is no catalogue
    EXPECT_FALSE(list.Load(""));
}

TEST(SpheroidCatalogue, DefaultCatalogueComesFromTheDataFoldersOnly)
{
    // A catalogue in the current directory is never read.
    const auto cwd = std::filesystem::current_path();
    // The planted folder stays current until the end of the test, so the checks after the
    // installation also show that the data folder's file is the one read. EXPECT is used
    // throughout so that a failure does not skip restoring the directory.
    const auto planted = geoid_test::Root() / "cwd";
    std::filesystem::create_directories(planted);
    std::ofstream(planted / "SPHEROID.DAT") << "V1\n99*Planted*1*2\n";
    std::filesystem::current_path(planted);
    CSpheroidList list;
    EXPECT_FALSE(CSpheroidList::DefaultFileExists());
    EXPECT_FALSE(list.LoadDefault());
    // With no catalogue to read, the name lookup gives an empty string rather than an error.
    EXPECT_EQ(GetSpheroidName(99), CString());

    const auto installed = geoid_test::Install(25, "Shift", "SPHEROID.DAT", "SPHEROID.DAT");
    EXPECT_TRUE(CSpheroidList::DefaultFileExists());
    EXPECT_TRUE(list.LoadDefault());
    EXPECT_EQ(list.FindById(99), nullptr);
    EXPECT_STREQ(GetSpheroidName(30), "Airy Modified 1849");
    // The name lookup accepts the alternative code as well as the catalogue id.
    EXPECT_STREQ(GetSpheroidName(7022), "International 1924");
    EXPECT_EQ(GetSpheroidName(1000), CString());
    std::filesystem::current_path(cwd);
    geoid_test::Remove(installed);
}

TEST(SpheroidCatalogue, FixtureHoldsTheNumbersOfTheBuiltInShifts)
{
    CSpheroidList list;
    ASSERT_TRUE(list.Load((std::string(HVL_TEST_DATA_DIR) + "/SPHEROID.DAT").c_str()));
    // Pairs of catalogue id and alternative code that must stay together in the fixture; changing
    // its numbering breaks the lookups by either number.
    const struct {
        int id, epsg;
        const char* name;
    } rows[] = {{1, 7001, "Airy 1830"},   {2, 7004, "Bessel 1841"}, {7, 7022, "International 1924"},
                {23, 7030, "WGS 84"},     {24, 7019, "GRS 1980"},   {30, 7002, "Airy Modified 1849"}};
    for (const auto& row : rows) {
        const CSpheroidInfo* info = list.FindById(row.id);
        ASSERT_NE(info, nullptr) << row.id;
        EXPECT_STREQ(info->m_strName, row.name);
        EXPECT_EQ(info->m_nAlternativeCode, row.epsg);
        // Comparing pointers shows that both numbers reach one record, not two with equal
        // contents.
        EXPECT_EQ(list.FindById(row.epsg), info);
    }
}

TEST(PathTitle, BothSeparatorsAndTheLastDot)
{
    // The title starts after the last separator of either kind, and the extension is cut at the
    // last dot within that title. So "model.v2.gsb" loses just ".gsb", and the dot in
    // "dir.d/noext" is left out of account.
    const struct {
        const char* path;
        bool strip;
        const char* title;
    } rows[] = {
        {"C:\\geo\\model.v2.gsb", true, "model.v2"}, {"C:\\geo\\model.v2.gsb", false, "model.v2.gsb"},
        {"/usr/share/a.b", true, "a"},              {"plain", true, "plain"},
        {"plain.txt", true, "plain"},               {"dir.d/noext", true, "noext"},
        {"mixed/dir\\file.x", false, "file.x"},     {"", true, ""},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(GetPathTitle(row.path, row.strip), row.title) << row.path;
}

TEST(SpheroidHelpers, AxesAndFlattening)
{
    // Inverse flattening 0 encodes a sphere in both directions: it gives b = a, and equal axes
    // give 0 instead of a division by a - b = 0.
    EXPECT_EQ(SpheroidSemiMinorAxis(6371000.0, 0.0), 6371000.0);
    EXPECT_DOUBLE_EQ(SpheroidSemiMinorAxis(6378137.0, 298.257223563), 6356752.314245179);
    EXPECT_EQ(SpheroidInverseFlattening(5.0, 5.0), 0.0);
    // Subtracting two nearly equal axes cancels leading digits, so the way back is compared with a
    // tolerance.
    EXPECT_NEAR(SpheroidInverseFlattening(6378137.0, 6356752.314245179), 298.257223563, 1e-8);
}

} // namespace
