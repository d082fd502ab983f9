// Model evaluation: EGM96 from its GTX file against PROJ's vgridshift, the
// model grid file, the library model, the range test and the options.
#include "geoid/GeoidModel.h"

#include "geoid/tests/geoid_model_env.h"
#include "infrastructure/HLog.h"
#include "infrastructure/HeightModels.h"

#include <gtest/gtest.h>

#include <cmath>

#include <fstream>
#include <sstream>

namespace {

using geoid_test::CatalogueFile;

constexpr double kBetweenNodesTol_m = 1e-4; // 0.1 mm against vgridshift
constexpr double kNodeTol_m = 1e-6;         // the node's float

// Longitude comes first here, as in the reference file, while GetHeight takes the latitude first.
// Keep this in mind when passing the fields on.
struct Reference {
    double lon, lat, n;
};

// Reads one point per line and skips empty lines and those starting with #. A file that cannot be
// opened gives an empty vector, which the caller catches by asserting the number of points.
std::vector<Reference> Egm96References()
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/egm96_vgridshift.txt");
    std::vector<Reference> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        Reference r;
        s >> r.lon >> r.lat >> r.n;
        out.push_back(r);
    }
    return out;
}

bool OnNode(double v) { return std::fabs(v * 4.0 - std::round(v * 4.0)) < 1e-9; }

TEST_F(CatalogueFile, Egm96AgainstVgridshift)
{
    GEOID_REQUIRE_EGM96();
    geoid_test::InstallEgm96();
    // The factor 0.0 makes the model take its factor and offset from the catalogue. The last
    // argument TRUE asks for the data to be loaded at once.
    CGeoidModel model(20, -1, -1, nullptr, 0.0, 0.0, TRUE);
    ASSERT_TRUE(model.IsDataOpen());
    ASSERT_NE(model.m_pGrid, nullptr);
    EXPECT_FALSE(model.m_pGrid->HasValues()) << "a loaded grid is read from its file";
    EXPECT_EQ(model.m_pGrid->m_nByteOrder, -1);
    // A GTX header has four doubles and two 32-bit integers, 4 * 8 + 2 * 4 = 40 bytes, and the
    // values follow directly.
    EXPECT_EQ(model.m_pGrid->m_nDataOffset, 40u);
    const auto refs = Egm96References();
    ASSERT_EQ(refs.size(), 12u);
    for (const Reference& r : refs) {
        SCOPED_TRACE(std::to_string(r.lat) + " " + std::to_string(r.lon));
        // On a node the stored float comes back without interpolation, so the tighter tolerance
        // applies. Between nodes two separate interpolations are compared.
        const bool node = OnNode(r.lat) && OnNode(r.lon);
        const double n = model.GetHeight(r.lat, r.lon, 0.0);
        EXPECT_NEAR(n, r.n, node ? kNodeTol_m : kBetweenNodesTol_m);
        EXPECT_EQ(model.m_dLastValue, n);
        // Longitudes from 0 to 360 give the same values.
        if (r.lon < 0.0) {
            EXPECT_NEAR(model.GetHeight(r.lat, r.lon + 360.0, 0.0), r.n, node ? kNodeTol_m : kBetweenNodesTol_m);
        }
        // The reference height is subtracted.
        EXPECT_NEAR(model.GetHeight(r.lat, r.lon, 10.0), r.n - 10.0, kBetweenNodesTol_m);
    }
    // The spline option evaluates the same nodes.
    CGeoidModel spline(21, -1, -1, nullptr, 0.0, 0.0, TRUE);
    ASSERT_TRUE(spline.IsDataOpen());
    // At a node the spline must agree with the grid value. Between nodes it follows another
    // surface than the bilinear reference, hence the wide tolerance of 5 cm.
    EXPECT_NEAR(spline.GetHeight(52.25, 4.5, 0.0), 43.173267, kNodeTol_m);
    EXPECT_NEAR(spline.GetHeight(52.1234, 4.5678, 0.0), 43.294535, 0.05);
}

// The grid spacing is 0.25 degrees, so the margin is 0.0025 degrees. With the last column at
// 179.75, longitude 179.7524 still gets a value and 179.7526 gets -999. The strip from there to
// 180 is not bridged to the first column, so 179.9 has no value either.
TEST_F(CatalogueFile, RangeTestWithinOnePercentOfASpacing)
{
    GEOID_REQUIRE_EGM96();
    geoid_test::InstallEgm96();
    CGeoidModel model(20, -1, -1, nullptr, 0.0, 0.0, TRUE);
    ASSERT_TRUE(model.IsDataOpen());
    const double atEast = model.GetHeight(10.0, 179.75, 0.0);
    ASSERT_NE(atEast, -999.0);
    struct Case {
        double lat, lon;
        bool value;
    };
    const Case cases[] = {
        {10.0, 179.75 + 0.0024, true},  {10.0, 179.75 + 0.0026, false}, {90.0024, 0.0, true},
        {90.0026, 0.0, false},          {-90.0026, 0.0, false},         {10.0, 179.9, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(model.GetHeight(c.lat, c.lon, 0.0) != -999.0, c.value) << c.lat << " " << c.lon;
    // A point inside the margin is moved onto the edge and not extrapolated, so the result equals
    // the edge value exactly.
    EXPECT_EQ(model.GetHeight(10.0, 179.7524, 0.0), atEast);
}

// The counts follow from extent and spacing: 20 degrees of latitude in steps of 1 give 21 rows, 20
// degrees of longitude in steps of 2 give 11 columns.
TEST_F(CatalogueFile, ModelGridFileExample)
{
    geoid_test::InstallGeoidFile("grid_lldlld_21x11.bin");
    CGeoidModel model(40, -1, -1, nullptr, 0.0, 0.0, TRUE);
    ASSERT_TRUE(model.IsDataOpen());
    const CGeoidGrid& grid = *model.m_pGrid;
    EXPECT_EQ(grid.m_Extent.min1, -10.0);
    EXPECT_EQ(grid.m_Extent.max1, 10.0);
    EXPECT_EQ(grid.m_Extent.del1, 1.0);
    EXPECT_EQ(grid.m_Extent.max2, 20.0);
    EXPECT_EQ(grid.m_Extent.del2, 2.0);
    EXPECT_EQ(grid.m_nCount1, 21);
    EXPECT_EQ(grid.m_nCount2, 11);
    EXPECT_EQ(grid.m_nDataOffset, 24u);
    // Rows from the north: the first row of the file is latitude 10.
    EXPECT_EQ(model.GetHeight(10.0, 0.0, 0.0), 0.0);
    // The values tested fit 100 * row + column. Latitude -10 is row 20 and longitude 20 is column
    // 10, which gives 2010. Latitude 9.5 and longitude 1 lie halfway in the first cell, which
    // gives 50 + 0.5 = 50.5.
    EXPECT_EQ(model.GetHeight(-10.0, 20.0, 0.0), 2010.0);
    EXPECT_NEAR(model.GetHeight(9.5, 1.0, 0.0), 50.5, 1e-9);
}

TEST_F(CatalogueFile, GridFilesOfOtherFormats)
{
    struct Case {
        const char* fixture;
        int type;
        double factor;
        double lat, lon, value;
    };
    // The two VERTCON_E rows expect the same result for the factors 1.0 and -0.001: the file's
    // scale of -0.001 takes effect in both, and is not applied twice when the caller passes it as
    // well.
    const Case cases[] = {
        {"ngs_kind1.bin", 13, 1.0, 40.5, 10.5, 12.0},
        {"surfer_4x3.grd", 19, 1.0, 41.0, 10.5, 21.0},
        {"small_be.gtx", 28, 1.0, 0.0, 0.0, 12.0},
        {"VERTCON_E.gtx", 28, 1.0, 0.0, 0.0, 12.0 * -0.001},
        {"VERTCON_E.gtx", 28, -0.001, 0.0, 0.0, 12.0 * -0.001},
        // NRCan: values in 1/d metre, rows from the north; the middle node
        // is the raw no-data value 9999 * d.
        {"nrcan_d1000.byn", 17, 1.0, 46.0, -75.0, 0.0},
        {"nrcan_d1000.byn", 17, 1.0, 45.0, -74.0, 8.0},
        {"nrcan_d1000.byn", 17, 1.0, 45.5, -74.5, -999.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + std::to_string(c.lat) + " " + std::to_string(c.lon));
        const auto path = geoid_test::InstallGeoidFile(c.fixture);
        // The model is default constructed and given its id and option by hand, so file, format
        // type and factor come from the table and not from the catalogue.
        CGeoidModel model;
        model.m_nModelId = 6;
        model.m_nCalcOption = 10;
        ASSERT_TRUE(model.LoadModel(-1, 10, path.c_str(), c.factor, 0.0, c.type));
        EXPECT_NEAR(model.GetHeight(c.lat, c.lon, 0.0), c.value, 1e-9);
    }
}

TEST_F(CatalogueFile, LoadsThatFail)
{
    geoid_test::InstallGeoidFile("grid_lldlld_21x11.bin");
    // A format without a reader is refused instead of giving a model
    // without a single value.
    CGeoidModel noReader(41, -1, -1, nullptr, 0.0, 0.0, TRUE);
    EXPECT_FALSE(noReader.IsDataLoaded());
    // The id survives a failed load, so a caller can still tell which model was asked for.
    EXPECT_EQ(noReader.m_nModelId, 41);
    EXPECT_EQ(noReader.GetHeight(0.0, 0.0, 0.0), -999.0);

    struct Case {
        const char* fixture;
        int type;
    };
    for (const Case& c : {Case{"surfer_one_row.grd", 19}, Case{"ngs_kind0.bin", 13}, Case{"nga_4000.bin", 28},
                          Case{"missing.bin", 10}}) {
        SCOPED_TRACE(c.fixture);
        CGeoidModel model;
        model.m_nModelId = 6;
        model.m_nCalcOption = 10;
        const std::string path = (geoid_test::GeoidFolder() / c.fixture).string();
        // The last case is not installed, so its path points to no file. The other fixtures exist
        // and must be refused for their content.
        if (std::string(c.fixture) != "missing.bin")
            geoid_test::InstallGeoidFile(c.fixture);
        EXPECT_FALSE(model.LoadModel(-1, 10, path.c_str(), 1.0, 0.0, c.type));
        // A failed load must not leave a half-read grid behind, since a later evaluation could use
        // it.
        EXPECT_EQ(model.m_pGrid, nullptr);
    }
}

TEST_F(CatalogueFile, LibraryModelWithItsExtent)
{
    geoid_test::InstallUserLibrary();
    std::vector<std::string> logged;
    // Log level and flags are global. The setters return the old values, which are put back as
    // soon as the model is built.
    const int level = HLog::SetLevel(2);
    const unsigned flags = HLog::SetFlags(HLog::FlagSignal);
    auto subscription = HLog::Subscribe(
        [&](const CHVLTime&, HLog::eSeverity, const std::string& line) { logged.push_back(line); });
    CGeoidModel model(30, -1, -1, nullptr, 0.0, 0.0, TRUE);
    // The subscription's lambda writes to a local vector by reference, so it is disconnected
    // before that vector goes out of scope.
    subscription.Disconnect();
    HLog::SetFlags(flags);
    HLog::SetLevel(level);
    ASSERT_TRUE(model.IsDataOpen());
    // Every library loaded is logged with its path.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find((geoid_test::GeoidFolder() / "geoid_test_model.so").string()), std::string::npos);
    EXPECT_EQ(model.m_pDll->m_strFile.str(), (geoid_test::GeoidFolder() / "geoid_test_model.so").string());
    // Factor 0 in the catalogue: the library's values unscaled.
    EXPECT_DOUBLE_EQ(model.GetHeight(0.5, -0.5, 0.0), 10.0 + 0.5 - 1.0);
    EXPECT_EQ(model.GetHeight(1.0, 1.0, 0.0), -999.0);
    // The extent asked when the model was built bounds the evaluation.
    EXPECT_EQ(model.m_Info.m_Extent.max1, 1.0);
    // Latitude 1.005 is just outside the extent but within the margin, so it is evaluated at the
    // edge: 10 + 1 = 11. Latitude 1.02 is past the margin.
    EXPECT_EQ(model.GetHeight(1.005, 0.0, 0.0), 11.0);
    EXPECT_EQ(model.GetHeight(1.02, 0.0, 0.0), -999.0);
    EXPECT_EQ(model.GetHeight(0.0, -1.5, 0.0), -999.0);

    // A library found in no geodesy data folder is not loaded.
    geoid_test::Remove(geoid_test::GeoidFolder() / "geoid_test_model.so");
    // The first model is still alive here, but a new model searches for the file again and finds
    // nothing.
    CGeoidModel gone(30, -1, -1, nullptr, 0.0, 0.0, TRUE);
    EXPECT_FALSE(gone.IsDataLoaded());
}

TEST_F(CatalogueFile, ConstructionIdsOptionsAndFactors)
{
    struct Case {
        int idOrCode, kind;
        int id, modelKind;
    };
    const int code = MakeHeightModelCode(6, 1005);
    // A plain id settles the kind itself: 998 becomes kind 0 although 1 was passed, 999 becomes
    // kind 1 although 0 was passed. For a combined code the kind selects the half, 6 or 1005, and
    // kind -1 leaves the model without an id.
    const Case cases[] = {{-1, 0, -1, -1},  {998, 1, 998, 0},    {999, 0, 999, 1},  {1500, 0, 1500, 1},
                          {code, 0, 6, 0}, {code, 1, 1005, 1}, {code, -1, -1, -1}};
    for (const Case& c : cases) {
        CGeoidModel model(c.idOrCode, c.kind, -1, nullptr, 0.0, 0.0, FALSE);
        EXPECT_EQ(model.m_nModelId, c.id) << c.idOrCode << " kind " << c.kind;
        EXPECT_EQ(model.m_nKind, c.modelKind) << c.idOrCode << " kind " << c.kind;
    }
    // Factor 0 takes factor and offset from the catalogue.
    CGeoidModel manual(6, -1, -1, nullptr, 0.0, 7.0, TRUE);
    // The catalogue's offset 2.5 replaces the 7.0 that was passed, and the height is 2.5 - 0.5 =
    // 2.0 at any position. With factor 1.0 the passed offset counts: 0.5 - 0.25 = 0.25.
    EXPECT_EQ(manual.m_dOffset, 2.5);
    EXPECT_EQ(manual.GetHeight(52.0, 4.0, 0.5), 2.0);
    CGeoidModel given(6, -1, -1, nullptr, 1.0, 0.5, TRUE);
    EXPECT_EQ(given.GetHeight(0.0, 0.0, 0.25), 0.25);
    // Options without evaluation give no value, not the last one.
    for (const int option : {2, 12, 13}) {
        CGeoidModel other(6, -1, option, nullptr, 1.0, 0.5, FALSE);
        // A made-up last value is planted here, so a GetHeight that returned the stored value
        // would give 3.0 and fail the test.
        other.m_dLastValue = 3.0;
        EXPECT_FALSE(other.IsDataLoaded());
        EXPECT_EQ(other.GetHeight(0.0, 0.0, 0.0), -999.0) << option;
    }
    CGeoidModel empty;
    EXPECT_EQ(empty.GetHeight(0.0, 0.0, 0.0), -999.0);
    EXPECT_FALSE(empty.IsDataLoaded());
}

TEST(GeoidModelHelpers, ShortenPathAndLinkSettings)
{
    struct Case {
        const char* path;
        const char* shortened;
    };
    // Only the root and the file name are kept, with dots for the folders between them. A file
    // directly in the root loses the root as well, so there is nothing to abbreviate.
    const Case cases[] = {{"file.bin", "file.bin"},
                          {"C:\\file.bin", "file.bin"},
                          {"C:\\a\\b\\file.bin", "C:\\...\\file.bin"},
                          {"C:\\Data\\Geoid\\egm.bin", "C:\\...\\egm.bin"},
                          {"/home/u/geoid/egm.gtx", "/.../egm.gtx"}};
    for (const Case& c : cases)
        EXPECT_STREQ(CGeoidModel::ShortenPath(c.path), c.shortened) << c.path;

    CGeoidModel model;
    // Values out of range are corrected when set: the angle 50 and the distance 60 are both raised
    // to 100, and the two negative values become 0.
    model.SetLinkSettings(1, 50, 60, -5, -1);
    int option, angle, distance, v4, v5;
    model.GetLinkSettings(&option, &angle, &distance, &v4, &v5);
    EXPECT_EQ(angle, 100);
    EXPECT_EQ(distance, 100);
    EXPECT_EQ(v4, 0);
    EXPECT_EQ(v5, 0);
}

} // namespace
