// The chart datum with real models: EGM96 from the catalogue as its geoid
// model, a small level grid, and models that give no data.
#include "geoid/GeoidModel.h"

#include "geoid/tests/geoid_model_env.h"
#include "infrastructure/HeightModels.h"
#include "platform/imports/UnitLibrary.h"
#include "projection/ChartDatum.h"
#include "projection/tests/chart_datum_setups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

using geoid_test::CatalogueFile;

constexpr double kHeightTol_m = 1e-4; // 0.1 mm against vgridshift
constexpr double kDeg = 3.14159265358979323846 / 180.0;

sHeightModelRecord ChartRecord(int geoidId, int levelId)
{
    sHeightModelRecord r;
    InitHeightModelRecord(r, 0);
    r.nGeoidId = geoidId;
    r.nLevelId = levelId;
    return r;
}

class ChartDatumModels : public CatalogueFile {
protected:
    void SetUp() override
    {
        CatalogueFile::SetUp();
        geoid_test::InstallEgm96();
        geoid_test::InstallGeoidFile("small_le.gtx");
        geoid_test::InstallGeoidFile("grid_lldlld_21x11.bin");
    }
};

TEST_F(ChartDatumModels, DriverRecordBuildsEgm96)
{
    GEOID_REQUIRE_EGM96();
    CSetupRecordBuilder b;
    b.Utm(31, true);
    b.AddDatum("WGS 84", "WGS 84", chart_datum_test::kWgs84A, chart_datum_test::kWgs84Rf);
    b.Wgs84Slot(0);
    b.ChartDatum(0, 20, 1000);
    const sGeodeticSetup setup = b.Record();
    CChartDatum chart(&setup, -1, -1);
    EXPECT_EQ(chart.GetStatus(), 0u);
    ASSERT_NE(chart.GetDefinition().pGeoidModel, nullptr);
    EXPECT_EQ(chart.GetDefinition().pLevelModel, nullptr);

    // h + N (mode 1) and h - N (mode 2) on one datum, at the reference
    // positions of PROJ's vgridshift.
    struct Case {
        double lat, lon, n;
    };
    const Case cases[] = {{52.1234, 4.5678, 43.294535}, {-33.9, 18.4, 31.061885}, {10.05, -75.13, -4.625355}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lat);
        double p[3] = {c.lat, c.lon, 5.0};
        EXPECT_NEAR(chart.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, 1), c.n, kHeightTol_m);
        EXPECT_NEAR(p[2], 5.0 + c.n, kHeightTol_m);
        EXPECT_NEAR(p[0], c.lat, 1e-12);
        double q[3] = {c.lat, c.lon, 5.0};
        chart.TransformWithChartDatum(q, 0, 0, 0, 0, FALSE, 2);
        EXPECT_NEAR(q[2], 5.0 - c.n, kHeightTol_m);
        EXPECT_EQ(chart.GetStatus(), 0u);
    }
}

// The forms of SetHeightModelIfChanged without file names compare no file
// names: with EGM96 built from its real file the definition holds that
// file's full path, and the same arguments again keep the built model.
TEST_F(ChartDatumModels, ShortIfChangedFormsKeepTheModelBuiltFromItsFile)
{
    GEOID_REQUIRE_EGM96();
    const sGeodeticSetup setup = chart_datum_test::Wgs84Only();
    CChartDatum chart(&setup, -1, -1);
    const int code = MakeHeightModelCode(20, 1000);
    ASSERT_EQ(chart.SetHeightModel(code, 0, 1000, 0, 0.0, MetersToUnits(1.0), 0, true), code);
    ASSERT_EQ(chart.GetStatus(), 0u);
    const IGeoidModel* model = chart.GetDefinition().pGeoidModel;
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(std::filesystem::path(chart.GetDefinition().szGeoidFile).filename(), "egm96_15.gtx");
    ASSERT_TRUE(std::filesystem::path(chart.GetDefinition().szGeoidFile).is_absolute());

    EXPECT_EQ(chart.SetHeightModelIfChanged(code, 0, 1000, 0, 0.0, MetersToUnits(1.0), 0), code);
    EXPECT_EQ(chart.GetDefinition().pGeoidModel, model) << "rebuilt for an unchanged definition";
    EXPECT_EQ(chart.SetHeightModelIfChanged(code, 0, 1000, 0, 0.0, MetersToUnits(1.0), 0), code);
    EXPECT_EQ(chart.GetDefinition().pGeoidModel, model);

    // Another offset is another definition.
    EXPECT_EQ(chart.SetHeightModelIfChanged(code, 0, 1000, 0, 2.0, MetersToUnits(1.0), 0), code);
    EXPECT_EQ(chart.GetDefinition().dGeoidOffset, 2.0);
    double p[3] = {52.1234, 4.5678, 5.0};
    EXPECT_NEAR(chart.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, 0), 43.294535 + 2.0, kHeightTol_m);
}

TEST_F(ChartDatumModels, GeoidOnTheSecondDatum)
{
    GEOID_REQUIRE_EGM96();
    const sGeodeticSetup setup = chart_datum_test::Ed50Wgs84();
    CChartDatum chart(&setup, -1, -1);
    const sHeightModelRecord r = ChartRecord(20, 1000);
    ASSERT_EQ(chart.SetFromHeightModel(&r, true), MakeHeightModelCode(20, 1000));
    ASSERT_EQ(chart.GetDefinition().nGeoidDatum, 1) << "the model's WGS84 file datum";
    double p[3] = {52.0, 4.0, 5.0};
    const double s = chart.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, 1);
    EXPECT_EQ(chart.GetStatus(), 0u);

    // By hand: EGM96 at the position on WGS 84, the ellipsoid change there
    // (more than 1 m, so it is computed again at the corrected height).
    double onWgs[3] = {52.0 * kDeg, 4.0 * kDeg, 5.0};
    const double dg = chart.Transform(onWgs, 0, 0, 0, 1, TRUE);
    ASSERT_GT(std::fabs(dg), 1.0);
    CGeoidModel egm96(20, -1, -1, nullptr, 0.0, 0.0, TRUE);
    const double n = egm96.GetHeight(onWgs[0] / kDeg, onWgs[1] / kDeg, 0.0);
    double again[3] = {52.0 * kDeg, 4.0 * kDeg, n + 5.0 - dg};
    const double dg2 = chart.Transform(again, 0, 0, 0, 1, TRUE);
    EXPECT_NEAR(s, n - dg2, 1e-6);
    EXPECT_NEAR(p[2], 5.0 + s, 1e-6);
}

TEST_F(ChartDatumModels, LevelGridAndItsExtent)
{
    GEOID_REQUIRE_EGM96();
    const sGeodeticSetup setup = chart_datum_test::Wgs84Only();
    CChartDatum chart(&setup, -1, -1);
    const sHeightModelRecord r = ChartRecord(20, 1010);
    ASSERT_EQ(chart.SetFromHeightModel(&r, true), MakeHeightModelCode(20, 1010));
    ASSERT_NE(chart.GetDefinition().pLevelModel, nullptr);
    // Inside the level grid: node (1, 2) of the 3 x 4 grid, 12 * 0.01.
    double p[3] = {0.0, 0.0, 0.0};
    const double s = chart.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, 0);
    EXPECT_EQ(chart.GetStatus(), 0u);
    EXPECT_NEAR(s, 17.161579 + 0.12, kHeightTol_m);
    EXPECT_NEAR(chart.GetLastLevelValue(), 0.12, 1e-6);
    // Outside it: the geoid alone, and 0x8000.
    double q[3] = {52.25, 4.5, 0.0};
    EXPECT_NEAR(chart.TransformWithChartDatum(q, 0, 0, 0, 0, FALSE, 0), 43.173267, kHeightTol_m);
    EXPECT_EQ(chart.GetStatus(), 0x8000u);
}

// A level model on grid coordinates is asked at the position's easting and
// northing on the set-up's projection.
TEST_F(ChartDatumModels, LevelModelOnGridCoordinates)
{
    geoid_test::InstallGeoidFile("grid_eednnd_utm31.bin");
    const sGeodeticSetup setup = chart_datum_test::Wgs84Only();
    CChartDatum chart(&setup, -1, -1);
    const sHeightModelRecord r = ChartRecord(6, 1020);
    ASSERT_EQ(chart.SetFromHeightModel(&r, true), MakeHeightModelCode(6, 1020));
    EXPECT_EQ(chart.GetDefinition().nLevelForm, 1);
    EXPECT_EQ(chart.GetDefinition().nGeoidForm, 0);
    double grid[3] = {52.0 * kDeg, 4.0 * kDeg, 0.0};
    chart.Transform(grid, 0, 1, 0, 0, TRUE);
    const double plane = 1 + 1e-5 * (grid[0] - 400000) + 2e-5 * (grid[1] - 5700000);
    double p[3] = {52.0, 4.0, 0.0};
    // Float nodes of the plane: a few micrometres.
    EXPECT_NEAR(chart.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, 0), 2.5 + plane, 1e-5);
    EXPECT_EQ(chart.GetStatus(), 0u);
}

TEST_F(ChartDatumModels, ModelsWithoutDataSetTheUnavailableBits)
{
    struct Case {
        const char* legend;
        int geoidId, levelId;
        DWORD status;
    };
    const Case cases[] = {
        {"a geoid format without reader", 41, 1000, 0x400},
        {"a geoid id without catalogue entry", 77, 1000, 0x400},
        {"a disabled geoid model", 5, 1000, 0x400},
        {"a level id without catalogue entry", 6, 1077, 0x800},
        {"both", 77, 1077, 0xC00},
        {"a manual geoid model has data", 6, 1000, 0},
    };
    const sGeodeticSetup setup = chart_datum_test::Wgs84Only();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CChartDatum chart(&setup, -1, -1);
        const sHeightModelRecord r = ChartRecord(c.geoidId, c.levelId);
        chart.SetFromHeightModel(&r, true);
        EXPECT_EQ(chart.GetStatus(), c.status);
    }
}

// A library model as the chart datum's geoid model: the catalogue's library
// name is the shared object found in the data folders.
TEST_F(ChartDatumModels, LibraryModel)
{
    const auto library = geoid_test::InstallUserLibrary();
    EXPECT_EQ(CGeoidInfo(30).m_strGeoidFile.str(), library.string());
    EXPECT_TRUE(CGeoidInfo(30).IsUsable());
    const sGeodeticSetup setup = chart_datum_test::Wgs84Only();
    CChartDatum chart(&setup, -1, -1);
    const sHeightModelRecord r = ChartRecord(30, 1000);
    ASSERT_EQ(chart.SetFromHeightModel(&r, true), MakeHeightModelCode(30, 1000));
    EXPECT_EQ(chart.GetStatus(), 0u);
    double p[3] = {0.5, -0.5, 1.0};
    EXPECT_NEAR(chart.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, 1), 10.0 + 0.5 - 1.0, 1e-9);
    // Outside the library's extent: no geoid value.
    double q[3] = {52.0, 4.0, 1.0};
    chart.TransformWithChartDatum(q, 0, 0, 0, 0, FALSE, 1);
    EXPECT_EQ(chart.GetStatus(), 0x4000u);
    geoid_test::Remove(library);
    EXPECT_FALSE(CGeoidInfo(30).IsUsable());
}

// The offset of the height-model record goes to the geoid model (the
// manual offset model has nothing else), beside the catalogue's offset.
TEST_F(ChartDatumModels, RecordOffsetAndCatalogueOffset)
{
    const sGeodeticSetup setup = chart_datum_test::Wgs84Only();
    struct Case {
        int geoidId;
        double recordOffset, separation;
    };
    for (const Case& c : {Case{1, 3.25, 3.25}, Case{6, 0.0, 2.5}, Case{6, -1.0, 1.5}}) {
        CChartDatum chart(&setup, -1, -1);
        sHeightModelRecord r = ChartRecord(c.geoidId, 1000);
        r.dValue = c.recordOffset;
        chart.SetFromHeightModel(&r, true);
        double p[3] = {52.0, 4.0, 1.0};
        EXPECT_NEAR(chart.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, 1), c.separation, 1e-12) << c.geoidId;
        EXPECT_NEAR(p[2], 1.0 + c.separation, 1e-12);
    }
}

} // namespace
