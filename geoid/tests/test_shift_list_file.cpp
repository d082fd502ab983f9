// The datum-shift list on its file source, and catalogue numbers of geo2
// ellipsoids, with the catalogue files in the suite's data folders.
#include "projection/ShiftList.h"

#include "geo2/objects/datum_ellipsoid.h"
#include "geoid/tests/geoid_test_env.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The array reference keeps N, so NUL bytes inside the literal are counted, and N - 1 drops just
// the closing terminator. Built from a plain pointer, the "binary bytes" case would end after
// "7,".
template <size_t N> std::string Bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

class FileSource : public ::testing::Test {
protected:
    // The source setting outlives a single test, so TearDown puts source 1 back for whatever runs
    // next in the same process.
    void SetUp() override { SetShiftListSource(0); }
    void TearDown() override
    {
        SetShiftListSource(1);
        // m_installed is still an empty path here when a test has installed nothing.
        geoid_test::Remove(m_installed);
    }
    void Write(const std::string& text)
    {
        // Each call overwrites the same file, so a loop over many texts leaves one file for
        // TearDown to delete. Binary mode keeps CR LF and control bytes as given, and the
        // temporary stream is closed before the caller loads the file.
        const auto dir = std::filesystem::path(geoid_test::SuiteFolder(25)) / "Shift";
        std::filesystem::create_directories(dir);
        m_installed = dir / "SHIFTS.DAT";
        std::ofstream(m_installed, std::ios::binary) << text;
    }
    std::filesystem::path m_installed;
};

TEST_F(FileSource, ReadsTheFixture)
{
    m_installed = geoid_test::Install(25, "Shift", "SHIFTS.DAT", "SHIFTS.DAT");
    CShiftList list;
    EXPECT_TRUE(list.SourceExists());
    ASSERT_TRUE(list.Load());
    EXPECT_EQ(list.GetCount(), 5);
    const CShiftInfo* file = list.FindById(300);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->m_nMethod, 0);
    EXPECT_EQ(file->m_dAccuracy, 3.5);
    const CShiftInfo* grid = list.FindById(302);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->m_nProjectionType, 6);
    EXPECT_EQ(grid->m_nEllipsoid2, 0);
    EXPECT_EQ(grid->m_nType, 2);
    EXPECT_NEAR(list.FindById(8903)->m_dAccuracy, 2.337222222222, 1e-9);
    // Only the file answers: built-in ids missing from it are unknown.
    EXPECT_EQ(list.FindById(158), nullptr);
    // The failed lookup must not have added an entry.
    EXPECT_EQ(list.GetCount(), 5);
}

TEST_F(FileSource, HeaderRulesAndDamagedLines)
{
    struct Case {
        const char* legend;
        std::string text;
        int count;
        int firstId, firstMethod;
    };
    // The first line that is not a comment is taken as the header whatever it holds. Version 0
    // records have no method field, so record 5 reports -1, whereas under V1 the third field is
    // the method, as in "9,A,11", which gives 11.
    const Case cases[] = {
        {"no header: the first record is lost, version 0", "1,A,7,23,,first,1\n5,A,7,23,g,name,1.5\n", 1, 5, -1},
        {"comments before the header", "#a\n#b\nV1\n5,A,0,7,23,,x,1\n", 1, 5, 0},
        {"header only", "V1\n", 0, 0, 0},
        {"empty file", "", 0, 0, 0},
        {"only comments", "#a\n#b\n", 0, 0, 0},
        {"binary bytes", Bytes("V1\n7,\0\xff\x01,0,1,2\n"), 1, 7, 0},
        {"overlong line", "V1\n8,A,0,1,2,," + std::string(200000, 'n') + ",1\n", 1, 8, 0},
        {"CR LF", "V1\r\n9,A,11,7,23,,m,0\r\n", 1, 9, 11},
    };
    for (const Case& c : cases) {
        Write(c.text);
        CShiftList list;
        // Loading succeeds even for an empty file; the count, not the return value, tells whether
        // there were records.
        ASSERT_TRUE(list.LoadFile()) << c.legend;
        ASSERT_EQ(list.GetCount(), c.count) << c.legend;
        if (c.count) {
            const auto* first = static_cast<CShiftInfo*>(list.GetHead());
            EXPECT_EQ(first->m_nId, c.firstId) << c.legend;
            EXPECT_EQ(first->m_nMethod, c.firstMethod) << c.legend;
        }
    }
}

TEST_F(FileSource, NeverFromTheCurrentDirectory)
{
    // The current directory belongs to the whole process. The checks below are EXPECT, not ASSERT,
    // so a failure still reaches the line that restores it.
    const auto cwd = std::filesystem::current_path();
    const auto planted = geoid_test::Root() / "cwd_shifts";
    std::filesystem::create_directories(planted);
    std::ofstream(planted / "SHIFTS.DAT") << "V1\n5,A,0,7,23,,planted,1\n";
    std::filesystem::current_path(planted);
    CShiftList list;
    EXPECT_FALSE(list.SourceExists());
    EXPECT_FALSE(list.Load());
    EXPECT_EQ(list.GetCount(), 0);
    std::filesystem::current_path(cwd);
}

TEST(EllipsoidCatalogueNumber, OfGeo2Ellipsoids)
{
    // The same ellipsoid is asked for before and after the installation, so a miss must not be
    // remembered: -1 has to become 23.
    EXPECT_EQ(EllipsoidIdOf(Hvl::geo2::datum_ellipsoid::from_epsg_code(7030)), -1); // no catalogue yet
    const auto installed = geoid_test::Install(25, "Shift", "SPHEROID.DAT", "SPHEROID.DAT");
    EXPECT_EQ(EllipsoidIdOf(Hvl::geo2::datum_ellipsoid::from_epsg_code(7030)), 23);
    EXPECT_EQ(EllipsoidIdOf(Hvl::geo2::datum_ellipsoid::from_epsg_code(7019)), 24);
    EXPECT_EQ(EllipsoidIdOf(Hvl::geo2::datum_ellipsoid::from_epsg_code(7022)), 7);
    // Without a code: by its numbers.
    EXPECT_EQ(EllipsoidIdOf(Hvl::geo2::datum_ellipsoid("unnamed", 6377397.155, 299.1528128)), 2);
    // An inverse flattening of 0 stands for a sphere and is matched like any other value.
    EXPECT_EQ(EllipsoidIdOf(Hvl::geo2::datum_ellipsoid("unnamed", 6371000.0, 0.0)), 40);
    // Neither code nor numbers catalogued.
    EXPECT_EQ(EllipsoidIdOf(Hvl::geo2::datum_ellipsoid("odd", 6378000.0, 300.0)), -1);
    geoid_test::Remove(installed);
}

} // namespace
