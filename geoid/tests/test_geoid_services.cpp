// The projection classes reach this library only through their geoid
// interface; linking the library installs its implementation.
#include "projection/GeoidInterface.h"

#include "geoid/tests/geoid_test_env.h"

#include <gtest/gtest.h>

namespace {

// Nothing in this file names a function of the geoid library: the
// implementation must be there because the library is linked.
TEST(GeoidServices, LinkingTheLibraryInstallsItsImplementation)
{
    const IGeoidServices& services = GetGeoidServices();
    EXPECT_TRUE(services.IsGeoidLibrary());

    sSpheroidEntry entry;
    EXPECT_FALSE(services.FindSpheroidById(23, entry)); // no catalogue installed yet
    const auto installed = geoid_test::Install(25, "Shift", "SPHEROID.DAT", "SPHEROID.DAT");
    ASSERT_TRUE(services.FindSpheroidById(7030, entry));
    EXPECT_EQ(entry.nId, 23);
    EXPECT_STREQ(entry.strName, "WGS 84");
    ASSERT_TRUE(services.FindSpheroidByParameters(6378137.0, 298.257222101, entry));
    EXPECT_EQ(entry.nId, 24);
    EXPECT_EQ(services.ResolveGeoDataFile("C:\\x\\SPHEROID.DAT").str(), installed.string());
    EXPECT_EQ(services.FindGeoDataFile("SPHEROID.DAT", "").str(), installed.string());
    geoid_test::Remove(installed);
    EXPECT_STREQ(services.FindGeoDataFile("C:\\x\\SPHEROID.DAT", ""), "SPHEROID.DAT");
}

TEST(GeoidServices, ModelsAnswerAsWithoutCatalogueEntry)
{
    const IGeoidServices& services = GetGeoidServices();
    const sGeoidModelEntry entry = services.GetModelEntry(42);
    EXPECT_TRUE(entry.strDataFile.IsEmpty());
    EXPECT_EQ(entry.nFileDatum, 0);
    EXPECT_EQ(entry.dStandardDeviation, 0.0);
    auto model = services.CreateModel(42);
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->HasData());
    double value = 1.0;
    EXPECT_FALSE(model->GetHeight(0.9, 0.1, 0.0, value));
    EXPECT_EQ(value, 0.0);
}

TEST(GeoidServices, TheEmptyInstallationAnswersWhenNoneIsInstalled)
{
    const IGeoidServices* installed = SetGeoidServices(nullptr);
    ASSERT_NE(installed, nullptr);
    const IGeoidServices& empty = GetGeoidServices();
    EXPECT_FALSE(empty.IsGeoidLibrary());
    sSpheroidEntry entry;
    EXPECT_FALSE(empty.FindSpheroidById(23, entry));
    EXPECT_STREQ(empty.ResolveGeoDataFile("SPHEROID.DAT"), "");
    EXPECT_STREQ(empty.FindGeoDataFile("C:\\x/y\\SHIFTS.DAT", ""), "SHIFTS.DAT");
    CString file = "a.gtx";
    EXPECT_EQ(empty.GetGeoidDataFilePath(1, file, nullptr, 0), 0x400u);
    SetGeoidServices(installed);
    EXPECT_TRUE(GetGeoidServices().IsGeoidLibrary());
}

} // namespace
