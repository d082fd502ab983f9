// Geodesy data folders and file resolution.
#include "geoid/GeoDataFolders.h"

#include "geoid/tests/geoid_test_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const CString& text)
{
    std::vector<std::string> lines;
    std::string s = text.str();
    for (size_t pos = 0, end; (end = s.find('\n', pos)) != std::string::npos; pos = end + 1)
        lines.push_back(s.substr(pos, end - pos));
    return lines;
}

std::string In(int kind, const std::string& folder, const std::string& name)
{
    return geoid_test::SuiteFolder(kind) + "/" + folder + "/" + name;
}

TEST(GeoDataFolders, SuiteSearchOrderAndItsRecord)
{
    CString tried;
    EXPECT_STREQ(FindSuiteGeoidFile("C:\\old\\nowhere.gtx", tried, ""), "nowhere.gtx");
    const auto lines = Lines(tried);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], In(25, "Geoid", "nowhere.gtx"));
    EXPECT_EQ(lines[1], In(23, "Geoid", "nowhere.gtx"));
    EXPECT_EQ(lines[2], In(22, "Geoid", "nowhere.gtx"));

    const auto in23 = geoid_test::Install(23, "Geoid", "SPHEROID.DAT", "model.gtx");
    tried.Empty();
    EXPECT_EQ(FindSuiteGeoidFile("D:/elsewhere/model.gtx", tried, "\\Geoid\\").str(), in23.string());
    EXPECT_EQ(Lines(tried).size(), 1u); // kind 25 was tried first
    const auto in25 = geoid_test::Install(25, "Geoid", "SPHEROID.DAT", "model.gtx");
    EXPECT_EQ(FindSuiteGeoidFile("model.gtx", "").str(), in25.string());
    geoid_test::Remove(in23);
    geoid_test::Remove(in25);
}

TEST(GeoDataFolders, LibrariesAreNotLookedFor)
{
    CString tried;
    EXPECT_STREQ(FindSuiteGeoidFile("C:\\old\\EGM.dll", tried, ""), "EGM.dll");
    EXPECT_STREQ(FindSuiteGeoidFile("C:\\old\\EGM.DLL", tried, ""), "EGM.DLL");
    EXPECT_TRUE(tried.IsEmpty());
    EXPECT_STREQ(FindSuiteGeoidFile("C:\\old\\egm.Dll", tried, ""), "egm.Dll");
    EXPECT_EQ(Lines(tried).size(), 3u);
    EXPECT_STREQ(FindSuiteGeoidFile("", tried, ""), "");
}

TEST(GeoDataFolders, ResolveWithoutProjectNeverTakesTheBareName)
{
    // The same name in the current directory is not a find.
    const auto cwd = std::filesystem::current_path();
    const auto planted = geoid_test::Root() / "cwd_models";
    std::filesystem::create_directories(planted);
    std::ofstream(planted / "model.zmtvom") << "x";
    std::ofstream(planted / "SHIFTS.DAT") << "x";
    std::filesystem::current_path(planted);

    CString tried;
    EXPECT_STREQ(ResolveGeoidFile("model.zmtvom", tried, nullptr), "");
    const auto lines = Lines(tried);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "model.zmtvom");
    EXPECT_STREQ(ResolveGeoDataFile("SHIFTS.DAT"), "");
    EXPECT_STREQ(FindGeoDataFile("SHIFTS.DAT", ""), "SHIFTS.DAT");
    EXPECT_STREQ(ResolveGeoidFile("", tried, nullptr), "");

    const auto installed = geoid_test::Install(25, "Geoid", "SPHEROID.DAT", "model.zmtvom");
    EXPECT_EQ(ResolveGeoidFile("C:\\x\\model.zmtvom", nullptr).str(), installed.string());
    std::filesystem::current_path(cwd);
    geoid_test::Remove(installed);
}

TEST(GeoDataFolders, DataFilesByExtension)
{
    const auto grid = geoid_test::Install(23, "NadCon", "SPHEROID.DAT", "conus.LAS");
    const auto shifts = geoid_test::Install(25, "Shift", "SPHEROID.DAT", "SHIFTS.DAT");
    EXPECT_EQ(FindGeoDataFile("C:\\nadcon\\conus.LAS", "").str(), grid.string());
    EXPECT_EQ(ResolveGeoDataFile("conus.LAS").str(), grid.string());
    EXPECT_EQ(FindGeoDataFile("SHIFTS.DAT", "").str(), shifts.string());
    EXPECT_STREQ(FindGeoDataFile("SHIFTS.DAT", "NadCon"), "SHIFTS.DAT");
    // A full path to an existing file outside the suite folders is not taken.
    EXPECT_STREQ(ResolveGeoDataFile((std::string(HVL_TEST_DATA_DIR) + "/SPHEROID.DAT").c_str()), "");
    geoid_test::Remove(grid);
    geoid_test::Remove(shifts);
}

TEST(GeoDataFolders, ModelFileOfTheProject)
{
    CString file = "C:\\models\\model.pro";
    EXPECT_EQ(GetGeoidDataFilePath(5, file, nullptr, 0), kModelFileNotFound);
    EXPECT_STREQ(file, "C:\\models\\model.zmtvom");
    file = "model.PRO";
    EXPECT_EQ(GetGeoidDataFilePath(5, file, nullptr, 0), kModelFileNotFound);
    EXPECT_STREQ(file, "model.ZMTVOM");
    file.Empty();
    EXPECT_EQ(GetGeoidDataFilePath(5, file, nullptr, 0), 0u);

    const auto installed = geoid_test::Install(23, "Geoid", "SPHEROID.DAT", "egm.gtx");
    file = "\\\\server\\share\\egm.gtx";
    EXPECT_EQ(GetGeoidDataFilePath(5, file, nullptr, 0), 0u);
    EXPECT_EQ(file.str(), installed.string());
    geoid_test::Remove(installed);
}

TEST(GeoDataFolders, NamesAndExtensions)
{
    const struct {
        const char* name;
        const char* shiftFolder;
        BOOL project, tin;
    } rows[] = {
        {"a.las", "NadCon", FALSE, FALSE}, {"a.LOS", "NadCon", FALSE, FALSE}, {"a.gsb", "Shift", FALSE, FALSE},
        {"a.bn", "Shift", FALSE, FALSE},   {"noext", "Shift", FALSE, FALSE},  {"m.PRO", "Shift", TRUE, TRUE},
        {"m.zmt", "Shift", FALSE, TRUE},   {"m.ZmtVom", "Shift", FALSE, TRUE}, {"", "Shift", FALSE, FALSE},
    };
    for (const auto& row : rows) {
        EXPECT_STREQ(GetShiftFolderName(row.name), row.shiftFolder) << row.name;
        EXPECT_EQ(IsProjectFileName(row.name), row.project) << row.name;
        EXPECT_EQ(IsTinModelFileName(row.name), row.tin) << row.name;
        EXPECT_STREQ(GetGeoidFolderName(row.name), "Geoid");
    }
    EXPECT_STREQ(GetPathTitleWithExtension("C:\\a\\b.c.pro", ""), "b.c.pro");
    EXPECT_STREQ(GetPathTitleWithExtension("C:\\a\\b.c.pro", ".zmt"), "b.c.zmt");
    EXPECT_STREQ(GetPathTitleWithExtension("/a/b.pro", "zmtvom"), "b.zmtvom");
    EXPECT_STREQ(GetProjectGeoidFileExt(), "zmtvom");
    EXPECT_STREQ(GetProjectShiftFileExt(), "zmthom");
}

} // namespace
