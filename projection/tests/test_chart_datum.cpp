// The chart datum: set-up forms and their if-changed rules, model building
// and status, heights in modes 0, 1 and 2, datum placeholders. Without the
// geoid library every model answers "no data"; where a value is needed a
// stand-in catalogue with constant models is installed for the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "infrastructure/HeightModels.h"
#include "projection/tests/projection_test_support.h"
#include "platform/imports/UnitLibrary.h"
#include "projection/ChartDatum.h"
#include "projection/GeoidInterface.h"
#include "projection/tests/chart_datum_setups.h"
#include "projection/tests/reference_file.h"

namespace {

using projection_test::kDeg;

using namespace chart_datum_test;

// Heights are sums of a few metres: anything beyond rounding is a fault.
constexpr double kHeightTol_m = 1e-9;

// A model with one value everywhere (or none), counting live objects and
// remembering where it was asked.
struct ModelLog {
    int live = 0;
    std::vector<std::pair<double, double>> asked;
};

class ConstantModel : public IGeoidModel {
public:
    ConstantModel(double value, bool answers, ModelLog& log) : m_value(value), m_answers(answers), m_log(log)
    {
        ++m_log.live;
    }
    ~ConstantModel() override { --m_log.live; }
    bool HasData() const override { return true; }
    bool GetHeight(double latitude, double longitude, double, double& value) const override
    {
        m_log.asked.emplace_back(latitude, longitude);
        value = m_answers ? m_value : -999.0;
        return m_answers;
    }

private:
    double m_value;
    bool m_answers;
    ModelLog& m_log;
};

struct FakeModel {
    double value;
    bool answers;
    int fileDatum;
    double standardDeviation;
};

// Catalogue of stand-in models: ids with data, their file datum and
// standard deviation; every data file counts as found.
class FakeGeoidServices : public IGeoidServices {
public:
    std::map<int, FakeModel> models;
    mutable ModelLog log;

    sGeoidModelEntry GetModelEntry(int id) const override
    {
        sGeoidModelEntry e;
        auto it = models.find(id);
        if (it != models.end()) {
            e.nFileDatum = it->second.fileDatum;
            e.dStandardDeviation = it->second.standardDeviation;
        }
        return e;
    }
    unsigned GetGeoidDataFilePath(int, CString&, const CProjectSettings*, int) const override { return 0; }
    std::unique_ptr<IGeoidModel> CreateModel(int code) const override
    {
        auto it = models.find(code);
        if (it == models.end())
            return std::make_unique<IGeoidModel>();
        return std::make_unique<ConstantModel>(it->second.value, it->second.answers, log);
    }
};

// Installs the stand-in for one test, then gives the previous one back.
class WithModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.models = {{5, {40.0, true, 0, 0.3}},    {6, {12.0, false, 0, 0.0}},  {7, {30.0, true, 1, 0.0}},
                           {1500, {2.5, true, 0, 0.4}}, {1600, {1.0, false, 0, 0.0}}};
        m_previous = SetGeoidServices(&services);
    }
    void TearDown() override
    {
        SetGeoidServices(m_previous);
        EXPECT_EQ(services.log.live, 0) << "a model outlived its chart datum";
    }
    FakeGeoidServices services;

private:
    const IGeoidServices* m_previous = nullptr;
};

sHeightModelRecord HeightModel(int reference, int geoidId, int levelId, double offset = 0.0)
{
    sHeightModelRecord r;
    InitHeightModelRecord(r, reference);
    r.nGeoidId = geoidId;
    r.nLevelId = levelId;
    r.dValue = offset;
    return r;
}

} // namespace

// Code, status and result of the set-up for the ids of a height-model
// record, without geoid library (every model has no data).
TEST(ChartDatumSetup, CodeStatusAndResultWithoutModelData)
{
    struct Case {
        const char* legend;
        int geoidId, levelId;
        int code;      // stored code
        DWORD status;  // after building
        int geoidLeft; // geoid id after building
        int levelLeft;
    };
    const Case cases[] = {
        {"driver's record: nothing", 0, 0, 0, 0, 0, 1000},
        {"no geoid drops the level model", 0, 1500, 0, 0, 0, 1000},
        {"negative geoid id is the code", -3, 1500, -3, 0, -3, 1000},
        {"catalogue geoid without data", 5, 1000, MakeHeightModelCode(5, 1000), 0x400, 0, 1000},
        {"local geoid without data", 900, 0, MakeHeightModelCode(900, 1000), 0x400, 0, 1000},
        {"geoid and level without data", 1, 1500, MakeHeightModelCode(1, 1500), 0xC00, 0, 1000},
        {"invalid geoid id", -999, 1000, -999, 0x400, -999, 1000},
    };
    const sGeodeticSetup setup = Wgs84Only();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CChartDatum chart(&setup, -1, -1);
        const sHeightModelRecord r = HeightModel(0, c.geoidId, c.levelId);
        const int result = chart.SetFromHeightModel(&r, true);
        EXPECT_EQ(chart.GetDefinition().nCode, c.code);
        EXPECT_EQ(chart.GetStatus(), c.status);
        EXPECT_EQ(chart.GetDefinition().nGeoidId, c.geoidLeft);
        EXPECT_EQ(chart.GetDefinition().nLevelId, c.levelLeft);
        EXPECT_EQ(result, c.status == 0 ? c.code : -999);
        EXPECT_EQ(chart.GetDefinition().pGeoidModel, nullptr);
        // Whatever the models, heights run on the datum changes alone.
        double p[3] = {52.0, 4.0, 7.5};
        EXPECT_EQ(chart.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, 1), 0.0);
        EXPECT_EQ(p[2], 7.5);
    }
}

// Mode 0, 1 and 2 through a geoid id whose model was not built: the object
// refuses heights and the wrappers fall back to the plain transformation.
TEST(ChartDatumHeights, GeoidIdWithoutModel)
{
    const sGeodeticSetup setup = Wgs84Only();
    CChartDatum chart(&setup, -1, -1);
    sChartDatumDef d = chart.GetDefinition();
    d.nGeoidId = 5;
    ASSERT_TRUE(chart.SetDefinitionRaw(&d));
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        double p[3] = {52.0, 4.0, 7.5};
        EXPECT_EQ(chart.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, mode), -999.0);
        EXPECT_EQ(p[0], 52.0);
        EXPECT_EQ(p[2], 7.5);
        double lat = 52.0, lon = 4.0, h = 7.5;
        EXPECT_EQ(chart.TransformHeights(&lat, &lon, &h, 0, 0, 0, 0, FALSE, mode), -999.0);
        EXPECT_EQ(h, 7.5);
    }
    // Grid to geographic all the same, through the fallback.
    double plain[3] = {500000.0, 5761038.2, 7.5};
    BOOL ok = FALSE;
    chart.Transform(plain, 1, 0, 0, 0, FALSE, &ok);
    ASSERT_TRUE(ok);
    ASSERT_GT(plain[0], 51.0);
    double grid[3] = {500000.0, 5761038.2, 7.5};
    EXPECT_EQ(chart.ChartToEllipsoid(grid, 1, 0, 0, 0, FALSE), 0.0);
    EXPECT_EQ(grid[0], plain[0]);
    EXPECT_EQ(grid[1], plain[1]);
    EXPECT_EQ(grid[2], 7.5);
    double e = 500000.0, n = 5761038.2;
    EXPECT_EQ(chart.EllipsoidToChart(&e, &n, nullptr, 1, 0, 0, 0, FALSE), 0.0);
    EXPECT_EQ(e, plain[0]);
    EXPECT_EQ(n, plain[1]);

    double lat = 52.0;
    EXPECT_EQ(chart.TransformHeights(&lat, nullptr, nullptr, 0, 0, 0, 0, FALSE, 1), -999.0);
    EXPECT_EQ(chart.ChartToEllipsoid(nullptr, 0, 0, 0, 0, FALSE), -999.0);
    CChartDatum empty;
    double p[3] = {52.0, 4.0, 1.0};
    EXPECT_EQ(empty.ChartToEllipsoid(p, 0, 0, 0, 0, FALSE), -999.0);
    EXPECT_EQ(empty.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, 0), -999.0);
}

// With all datums equal: mode 1 adds N + L, mode 2 subtracts them, mode 0
// leaves the height; the separation is N + L in every mode.
TEST_F(WithModels, ModesWithGeoidAndLevel)
{
    const sGeodeticSetup setup = Wgs84Only();
    CChartDatum chart(&setup, -1, -1);
    const sHeightModelRecord r = HeightModel(0, 5, 1500);
    ASSERT_EQ(chart.SetFromHeightModel(&r, true), MakeHeightModelCode(5, 1500));
    EXPECT_EQ(chart.GetStatus(), 0u);
    const struct {
        int mode;
        double height;
    } cases[] = {{0, 10.0}, {1, 10.0 + 42.5}, {2, 10.0 - 42.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        double p[3] = {52.0, 4.0, 10.0};
        EXPECT_NEAR(chart.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, c.mode), 42.5, kHeightTol_m);
        EXPECT_NEAR(p[2], c.height, kHeightTol_m);
        EXPECT_NEAR(p[0], 52.0, 1e-12);
        EXPECT_EQ(chart.GetLastGeoidValue(), 40.0);
        EXPECT_EQ(chart.GetLastLevelValue(), 2.5);
    }
    // The models are asked in radians on the reference datum.
    ASSERT_FALSE(services.log.asked.empty());
    EXPECT_NEAR(services.log.asked.back().first, 52.0 * kDeg, 1e-12);

    // The wrappers: mode 1 and 2 on the caller's values; mode 0 writes nothing.
    double lat = 52.0, lon = 4.0, h = 10.0;
    EXPECT_NEAR(chart.TransformHeights(&lat, &lon, &h, 0, 0, 0, 0, FALSE, 0), 42.5, kHeightTol_m);
    EXPECT_EQ(h, 10.0);
    EXPECT_NEAR(chart.TransformHeights(&lat, &lon, &h, 0, 0, 0, 0, FALSE, 1), 42.5, kHeightTol_m);
    EXPECT_NEAR(h, 52.5, kHeightTol_m);
    double p[3] = {52.0, 4.0, 52.5};
    EXPECT_NEAR(chart.EllipsoidToChart(p, 0, 0, 0, 0, FALSE), 42.5, kHeightTol_m);
    EXPECT_NEAR(p[2], 10.0, kHeightTol_m);
    double a = 52.0, b = 4.0;
    EXPECT_NEAR(chart.ChartToEllipsoid(&a, &b, nullptr, 0, 0, 0, 0, FALSE), 42.5, kHeightTol_m);
    EXPECT_NEAR(a, 52.0, 1e-12);
}

// A model without a value at the position: 0x4000 skips the level model
// and the ellipsoid correction; a level model without value sets 0x8000.
TEST_F(WithModels, ModelsWithoutValue)
{
    const sGeodeticSetup setup = Wgs84Only();
    CChartDatum chart(&setup, -1, -1);
    const sHeightModelRecord noGeoid = HeightModel(0, 6, 1500);
    ASSERT_EQ(chart.SetFromHeightModel(&noGeoid, true), MakeHeightModelCode(6, 1500));
    double p[3] = {52.0, 4.0, 10.0};
    services.log.asked.clear();
    EXPECT_EQ(chart.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, 1), 0.0);
    EXPECT_EQ(chart.GetStatus(), 0x4000u);
    EXPECT_EQ(p[2], 10.0);
    EXPECT_EQ(services.log.asked.size(), 1u) << "the level model was asked after the geoid gave nothing";
    EXPECT_EQ(chart.GetLastGeoidValue(), 0.0);

    const sHeightModelRecord noLevel = HeightModel(0, 5, 1600);
    ASSERT_EQ(chart.SetFromHeightModel(&noLevel, true), MakeHeightModelCode(5, 1600));
    double q[3] = {52.0, 4.0, 10.0};
    EXPECT_NEAR(chart.TransformWithChartDatum(q, 0, 0, 0, 0, FALSE, 2), 40.0, kHeightTol_m);
    EXPECT_EQ(chart.GetStatus(), 0x8000u);
    EXPECT_NEAR(q[2], -30.0, kHeightTol_m);
    // A new computation clears the bits of the last.
    const sHeightModelRecord both = HeightModel(0, 5, 1500);
    chart.SetFromHeightModel(&both, true);
    chart.TransformWithChartDatum(q, 0, 0, 0, 0, FALSE, 0);
    EXPECT_EQ(chart.GetStatus(), 0u);
}

// A geoid given on the second datum: the model is asked at the position on
// that datum, and the separation is corrected by the ellipsoid change there
// (more than 1 m between ED50 and WGS 84, so the second computation runs).
TEST_F(WithModels, GeoidOnAnotherDatum)
{
    const sGeodeticSetup setup = Ed50Wgs84();
    CChartDatum chart(&setup, -1, -1);
    const sHeightModelRecord r = HeightModel(0, 7, 1000);
    ASSERT_EQ(chart.SetFromHeightModel(&r, true), MakeHeightModelCode(7, 1000));
    ASSERT_EQ(chart.GetDefinition().nGeoidDatum, 1);
    const double chartHeight = 5.0;
    double p[3] = {52.0, 4.0, chartHeight};
    const double s = chart.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, 1);
    EXPECT_EQ(chart.GetStatus(), 0u);

    // The same by hand with the plain transformation.
    double onWgs[3] = {52.0 * kDeg, 4.0 * kDeg, chartHeight};
    const double dg = chart.Transform(onWgs, 0, 0, 0, 1, TRUE);
    ASSERT_GT(std::fabs(dg), 1.0);
    ASSERT_FALSE(services.log.asked.empty());
    EXPECT_NEAR(services.log.asked.front().first, onWgs[0], 1e-12);
    EXPECT_NEAR(services.log.asked.front().second, onWgs[1], 1e-12);
    double better[3] = {52.0 * kDeg, 4.0 * kDeg, 30.0 + chartHeight - dg};
    const double dg2 = chart.Transform(better, 0, 0, 0, 1, TRUE);
    EXPECT_NEAR(s, 30.0 - dg2, 1e-6);
    EXPECT_NEAR(p[2], chartHeight + s, 1e-6);
    EXPECT_NE(dg, dg2); // the second computation is the one that counts
}

// Every set-up form reads its own height-model record; the host forms
// refuse a missing record, the settings forms only build.
TEST_F(WithModels, SetupFormsReadTheirRecords)
{
    const sGeodeticSetup setup = Wgs84Only();
    sGeodeticSetup settings = setup;
    settings.chartDatum = HeightModel(0, 5, 1000, 1.25);
    settings.meanWaterLevel = HeightModel(0, 7, 1500, 2.5);
    sHeightModelPair pair;
    InitHeightModelPair(pair, 0);
    pair.first = HeightModel(0, 5, 1500, 3.0);
    pair.second = HeightModel(0, 7, 1000, 4.0);
    unsigned char host16[16 + 576] = {};
    unsigned char host32[32 + 576 + 8] = {};
    const sHeightModelRecord at16 = HeightModel(0, 5, 1500, 5.0), at32 = HeightModel(0, 7, 1000, 6.0);
    std::memcpy(host16 + 16, &at16, sizeof at16);
    std::memcpy(host32 + 32, &at32, sizeof at32);

    CChartDatum chart(&setup, -1, -1);
    struct Case {
        const char* legend;
        std::function<int()> set;
        int geoidId;
        int levelId;
        double offset;
    };
    const Case cases[] = {
        {"settings, chart datum", [&] { return chart.SetFromSettings(&settings, false, true); }, 5, 1000, 1.25},
        {"settings, mean water level", [&] { return chart.SetFromSettings(&settings, true, true); }, 7, 1500, 2.5},
        {"pair, first", [&] { return chart.SetFromPairRecord(&pair, false, true); }, 5, 1500, 3.0},
        {"pair, second", [&] { return chart.SetFromPairRecord(&pair, true, true); }, 7, 1000, 4.0},
        {"record at 16", [&] { return chart.SetFromRecord16(host16, true); }, 5, 1500, 5.0},
        {"record at 32", [&] { return chart.SetFromRecord32(host32, true); }, 7, 1000, 6.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        const int code = c.set();
        const sChartDatumDef& d = chart.GetDefinition();
        EXPECT_EQ(code, MakeHeightModelCode(c.geoidId, c.levelId));
        EXPECT_EQ(chart.GetStatus(), 0u);
        EXPECT_EQ(d.nGeoidId, c.geoidId);
        EXPECT_EQ(d.nLevelId, c.levelId);
        EXPECT_EQ(d.dGeoidOffset, c.offset);
        EXPECT_EQ(services.log.live, c.levelId > 1000 ? 2 : 1);
    }
    const int before = chart.GetDefinition().nCode;
    EXPECT_EQ(chart.SetFromPairRecord(nullptr, false, true), -999);
    EXPECT_EQ(chart.SetFromRecord16(nullptr, true), -999);
    EXPECT_EQ(chart.SetFromRecord32IfChanged(nullptr), -999);
    EXPECT_EQ(chart.SetDefinition(nullptr, true), -999);
    EXPECT_EQ(chart.GetDefinition().nCode, before);
    chart.SetFromSettings(&settings, false, true);
    EXPECT_EQ(chart.SetFromSettings(nullptr, false, false), MakeHeightModelCode(5, 1000));
}

// If-changed forms keep the built models for the same definition and
// rebuild for another; without the release flag the old models go all the
// same (none is lost, none stays with the new definition).
TEST_F(WithModels, IfChangedAndReleaseFlag)
{
    const sGeodeticSetup setup = Wgs84Only();
    CChartDatum chart(&setup, -1, -1);
    const sHeightModelRecord a = HeightModel(0, 5, 1500, 1.0), b = HeightModel(0, 7, 1500, 1.0);
    ASSERT_EQ(chart.SetFromHeightModel(&a, true), MakeHeightModelCode(5, 1500));
    const IGeoidModel* model = chart.GetDefinition().pGeoidModel;
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(chart.SetFromHeightModelIfChanged(&a), MakeHeightModelCode(5, 1500));
    EXPECT_EQ(chart.GetDefinition().pGeoidModel, model);
    EXPECT_EQ(chart.SetDefinitionIfChanged(&chart.GetDefinition()), MakeHeightModelCode(5, 1500));
    EXPECT_EQ(chart.SetHeightModelIfChanged(MakeHeightModelCode(5, 1500), 0, 1500, 0, 1.0, MetersToUnits(1.0), 0),
              MakeHeightModelCode(5, 1500));
    EXPECT_EQ(chart.GetDefinition().pGeoidModel, model);

    EXPECT_EQ(chart.SetFromHeightModelIfChanged(&b), MakeHeightModelCode(7, 1500));
    EXPECT_EQ(chart.GetDefinition().nGeoidId, 7);
    EXPECT_EQ(services.log.live, 2);

    // Without release: the old models are released, the new ones built.
    EXPECT_EQ(chart.SetFromHeightModel(&a, false), MakeHeightModelCode(5, 1500));
    EXPECT_EQ(services.log.live, 2);
    double p[3] = {52.0, 4.0, 0.0};
    EXPECT_NEAR(chart.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, 0), 42.5, kHeightTol_m);

    sChartDatumDef other = chart.GetDefinition();
    other.dGeoidOffset = 9.0;
    EXPECT_EQ(chart.SetDefinitionIfChanged(&other), MakeHeightModelCode(5, 1500));
    EXPECT_EQ(chart.GetDefinition().dGeoidOffset, 9.0);
    EXPECT_EQ(services.log.live, 2);

    // A raw definition builds nothing and keeps no model unreleased.
    EXPECT_TRUE(chart.SetDefinitionRaw(&other));
    EXPECT_EQ(services.log.live, 0);
    EXPECT_EQ(chart.BuildGeoidModel(), 5);
    EXPECT_EQ(chart.BuildLevelModel(), 1500);
    EXPECT_EQ(services.log.live, 2);
    // Building one model leaves the status alone.
    sChartDatumDef missing = other;
    missing.nGeoidId = 6;
    missing.nLevelId = 1900;
    chart.SetDefinitionRaw(&missing);
    const DWORD status = chart.GetStatus();
    EXPECT_EQ(chart.BuildLevelModel(), -999);
    EXPECT_EQ(chart.GetDefinition().nLevelId, 1000);
    EXPECT_EQ(chart.GetStatus(), status);
    EXPECT_EQ(chart.BuildGeoidModel(), 6); // model 6 has data, no values

    // SetHeightModel with a packed code keeps its level model.
    EXPECT_EQ(chart.SetHeightModel(MakeHeightModelCode(5, 1500), 0, MakeHeightModelCode(5, 1500), 0.0, 0, true),
              MakeHeightModelCode(5, 1500));
    EXPECT_EQ(chart.GetDefinition().nLevelId, 1500);
    ASSERT_NE(chart.GetDefinition().pLevelModel, nullptr);
}

namespace {

// Two datums on the WGS 84 ellipsoid, the second shifted by (dx, 3000, 0) m:
// at 0 N 0 E a height change of about dx + 0.7055 m that depends on the
// height, so that the second computation of the ellipsoid correction shows.
sGeodeticSetup NearOneMetre(double dx)
{
    CSetupRecordBuilder b;
    b.Utm(31, true);
    b.AddDatum("A", "WGS 84", kWgs84A, kWgs84Rf);
    const int slot = b.AddDatum("B", "WGS 84", kWgs84A, kWgs84Rf);
    b.Wgs84Slot(slot);
    b.ShiftFromSurvey(slot, 0, dx, 3000.0, 0.0);
    return b.Record();
}

} // namespace

// Heights through the chart datum over the input datum, the output datum and
// the mode, with a constant geoid on the reference datum (N = 40) or on the
// second one (N = 30), against the steps worked with PROJ's datum changes
// (tests/data/chart_datum, made by its script with cct). The "near1" rows
// put |d_g| just below and just above 1 m.
TEST_F(WithModels, HeightsOverDatumsAndModesMatchProj)
{
    services.models[8] = {40.0, true, 0, 0.0};
    const auto rows = projection_test::ReadReferenceRows("chart_datum/chart_datum_heights.txt");
    ASSERT_EQ(rows.size(), 30u);
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 13u);
        const bool ed50 = row[0] == "ed50";
        const double dx = std::stod(row[1]);
        const int geoidDatum = std::stoi(row[2]), input = std::stoi(row[3]), output = std::stoi(row[4]),
                  mode = std::stoi(row[5]);
        SCOPED_TRACE(::testing::Message() << row[0] << " dx " << dx << ", geoid on " << geoidDatum << ", datum "
                                          << input << " -> " << output << ", mode " << mode);
        // The ED50 rows hold PROJ's Helmert and its exact inverse: a few
        // micrometres from the set-up's; the translation rows agree to
        // rounding, well inside the 3 micrometres the second d_g makes.
        const double tol_m = ed50 ? 2e-6 : 1e-8;
        const sGeodeticSetup setup = ed50 ? Ed50Wgs84() : NearOneMetre(dx);
        CChartDatum chart(&setup, -1, -1);
        const sHeightModelRecord r = HeightModel(0, geoidDatum == 0 ? 8 : 7, 1000);
        ASSERT_EQ(chart.SetFromHeightModel(&r, true), MakeHeightModelCode(geoidDatum == 0 ? 8 : 7, 1000));
        ASSERT_EQ(chart.GetDefinition().nGeoidDatum, geoidDatum);
        double p[3] = {std::stod(row[6]), std::stod(row[7]), std::stod(row[8])};
        EXPECT_NEAR(chart.TransformWithChartDatum(p, 0, 0, input, output, FALSE, mode), std::stod(row[9]), tol_m);
        EXPECT_EQ(chart.GetStatus(), 0u);
        EXPECT_NEAR(p[0], std::stod(row[10]), 1e-9);
        EXPECT_NEAR(p[1], std::stod(row[11]), 1e-9);
        EXPECT_NEAR(p[2], std::stod(row[12]), tol_m);
    }
}

// |d_g| of exactly 1.0 does not start the second computation. The shift of
// the "near1" set-up whose height change at 0 N 0 E, 5 m, is exactly 1.0 m
// is found by bisection on its x translation; the second computation would
// take d_g again at 34 m, about 3 micrometres less.
TEST_F(WithModels, NoSecondEllipsoidCorrectionAtExactlyOneMetre)
{
    auto heightChange = [](double dx) {
        const sGeodeticSetup setup = NearOneMetre(dx);
        CDatumTrafo trafo(&setup, -1, -1);
        double p[3] = {0.0, 0.0, 5.0};
        return trafo.Transform(p, 0, 0, 0, 1, TRUE);
    };
    double lo = 0.28, hi = 0.31, dx = 0.0;
    ASSERT_LT(heightChange(lo), 1.0);
    ASSERT_GT(heightChange(hi), 1.0);
    while (dx == 0.0) {
        const double mid = 0.5 * (lo + hi);
        ASSERT_TRUE(mid != lo && mid != hi) << "no shift gives exactly 1 m";
        const double d = heightChange(mid);
        if (d == 1.0)
            dx = mid;
        else
            (d < 1.0 ? lo : hi) = mid;
    }
    const sGeodeticSetup setup = NearOneMetre(dx);
    CChartDatum chart(&setup, -1, -1);
    const sHeightModelRecord r = HeightModel(0, 7, 1000); // N = 30 on the second datum
    ASSERT_EQ(chart.SetFromHeightModel(&r, true), MakeHeightModelCode(7, 1000));
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        double p[3] = {0.0, 0.0, 5.0};
        EXPECT_NEAR(chart.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, mode), 29.0, 1e-9);
        EXPECT_NEAR(p[2], mode == 1 ? 34.0 : 5.0, 1e-9);
    }
}

// With a geoid id of 2 or more both datums come from the models' catalogue
// entries, the level id 1000 (no level model) included.
TEST_F(WithModels, LevelDatumOfTheCatalogueEntryForLevelIdThousand)
{
    const sGeodeticSetup setup = Ed50Wgs84();
    struct Case {
        const char* legend;
        int levelEntryDatum; // the catalogue entry of level id 1000
        int geoidId;
        int levelDatum;
    };
    const Case cases[] = {
        {"geoid on 1, level entry on 1", 1, 7, 1},
        {"geoid on 1, level entry on 0", 0, 7, 0},
        {"geoid on 0, level entry on 1", 1, 5, 1},
        {"geoid id 1: the reference datum", 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        services.models[1000] = {0.0, true, c.levelEntryDatum, 0.0};
        CChartDatum chart(&setup, -1, -1);
        const sHeightModelRecord r = HeightModel(0, c.geoidId, 1000);
        chart.SetFromHeightModel(&r, true);
        EXPECT_EQ(chart.GetDefinition().nLevelId, 1000);
        EXPECT_EQ(chart.GetDefinition().nLevelDatum, c.levelDatum);
        EXPECT_EQ(chart.GetDefinition().pLevelModel, nullptr);
    }
}

// The datum placeholders search the set-up's own datum indices.
TEST(ChartDatumSetup, Wgs84AndGrs80Datums)
{
    CSetupRecordBuilder slot2;
    slot2.Utm(31, true);
    slot2.AddDatum("ED50", "International 1924", kIntlA, kIntlRf);
    slot2.AddDatum("ETRS89", "GRS 1980", kGrs80A, kGrs80Rf);
    slot2.Wgs84Slot(slot2.AddDatum("WGS 84", "WGS 84", kWgs84A, kWgs84Rf));
    slot2.ShiftFromSurvey(1, 0, -87, -98, -121);
    slot2.ShiftFromSurvey(2, 0, -89.5, -93.8, -123.1);
    CSetupRecordBuilder etrs;
    etrs.Utm(31, true);
    etrs.AddDatum("ED50", "International 1924", kIntlA, kIntlRf);
    etrs.Wgs84Slot(etrs.AddDatum("ETRS89", "GRS 1980", kGrs80A, kGrs80Rf));
    etrs.ShiftFromSurvey(1, 0, -87, -98, -121);
    CSetupRecordBuilder ed50;
    ed50.Utm(31, true);
    ed50.AddDatum("ED50", "International 1924", kIntlA, kIntlRf);

    struct Case {
        const char* legend;
        sGeodeticSetup record;
        int second; // the set-up's second index
        int wgs84;
        int grs80;
    };
    const Case cases[] = {
        {"WGS 84 alone", Wgs84Only(), 0, 0, -999},
        {"ED50 and WGS 84", Ed50Wgs84(), 1, 1, -999},
        {"WGS 84 in slot 2", slot2.Record(), 2, 2, -999},
        {"ETRS89 rates 1 as WGS 84", etrs.Record(), 1, 1, 1},
        {"ED50 alone", ed50.Record(), 0, -1, -999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CChartDatum chart(&c.record, -1, -1);
        ASSERT_EQ(chart.GetSecondIndex(), c.second);
        EXPECT_EQ(chart.FindWgs84Datum(), c.wgs84);
        EXPECT_EQ(chart.FindGrs80Datum(), c.grs80);
        EXPECT_EQ(chart.GetModelDatumIndex(-3), c.grs80);
        int code = -3;
        EXPECT_EQ(chart.ResolveModelDatumCode(code), c.grs80 >= 0);
        EXPECT_EQ(code, c.grs80);
    }
    CChartDatum chart(&cases[1].record, -1, -1);
    const struct {
        int code, index;
        bool resolves;
    } codes[] = {{0, 0, true}, {-2, 1, true}, {-1, -999, false}, {3, -999, false}};
    for (const auto& c : codes) {
        EXPECT_EQ(chart.GetModelDatumIndex(c.code), c.index) << c.code;
        int code = c.code;
        EXPECT_EQ(chart.ResolveModelDatumCode(code), c.resolves) << c.code;
        EXPECT_EQ(code, c.code);
    }
    CChartDatum empty;
    EXPECT_EQ(empty.FindWgs84Datum(), -999);
    EXPECT_EQ(empty.FindGrs80Datum(), -999);
}
