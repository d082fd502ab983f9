// The set-up from the geodetic set-up record and the driver's two calls of
// the position transformation, on synthetic records against PROJ values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/ui/ComboBox.h"
#include "projection/tests/chart_datum_setups.h"
#include "projection/ChartDatum.h"
#include "projection/DatumShift.h"
#include "projection/DatumTrafo.h"
#include "projection/tests/reference_file.h"
#include "tools/setup-record/SetupRecordBuilder.h"

namespace {

using chart_datum_test::kWgs84A;
using chart_datum_test::kWgs84Rf;
using chart_datum_test::kIntlA;
using chart_datum_test::kIntlRf;
using chart_datum_test::kGrs80A;
using chart_datum_test::kGrs80Rf;

using projection_test::ReadReferenceNumbers;

constexpr double kClarkeIgnA = 6378249.2, kClarkeIgnRf = 293.4660212936269; // EPSG:7011
// 1 mm on the ground is about 9e-9 degrees of latitude.
constexpr double kMillimetreDeg = 9e-9;
constexpr double kRoundTripDeg = 1e-9;

CSetupRecordBuilder Wgs84Utm31()
{
    CSetupRecordBuilder b;
    b.Utm(31, true);
    b.AddDatum("WGS 84", "WGS 84", kWgs84A, kWgs84Rf);
    b.Wgs84Slot(0);
    return b;
}

// ED50 as Survey Datum, WGS 84 in slot 1 with the EPSG:1133-like shift.
CSetupRecordBuilder Ed50Wgs84(int rotationModel)
{
    CSetupRecordBuilder b;
    b.Utm(31, true);
    b.AddDatum("ED50", "International 1924", kIntlA, kIntlRf);
    const int slot = b.AddDatum("WGS 84", "WGS 84", kWgs84A, kWgs84Rf);
    b.Wgs84Slot(slot);
    b.ShiftFromSurvey(slot, 0, -89.5, -93.8, -123.1, 0.0, 0.0, -0.156, 1.2, false, rotationModel);
    return b;
}

struct Road {
    const char* name;
    CSetupRecordBuilder builder;
    const char* reference;
    double toleranceDeg;
};

// Grid on the Survey Datum to WGS 84 (the sentence fields), then back.
void CheckRoad(const Road& road)
{
    SCOPED_TRACE(road.name);
    const auto rows = ReadReferenceNumbers(std::string("datum_trafo/") + road.reference);
    ASSERT_FALSE(rows.empty());
    const sGeodeticSetup record = road.builder.Record();
    CChartDatum chart(&record, -1, -1);
    for (const auto& row : rows) {
        double p[3] = {row[0], row[1], 0.0};
        BOOL ok = FALSE;
        chart.Transform(p, 1, 0, 0, -2, FALSE, &ok);
        ASSERT_TRUE(ok);
        EXPECT_NEAR(p[0], row[3], road.toleranceDeg);
        EXPECT_NEAR(p[1], row[2], road.toleranceDeg);
        // A WGS 84 position back to the grid and once more to WGS 84.
        const double lat = p[0], lon = p[1];
        chart.Transform(p, 0, 1, -2, 0, FALSE, &ok);
        ASSERT_TRUE(ok);
        chart.Transform(p, 1, 0, 0, -2, FALSE, &ok);
        EXPECT_NEAR(p[0], lat, kRoundTripDeg);
        EXPECT_NEAR(p[1], lon, kRoundTripDeg);
    }
}

} // namespace

TEST(DatumTrafoRoad, GridToWgs84AgainstCs2cs)
{
    CSetupRecordBuilder paris;
    paris.Utm(31, true);
    paris.AddDatum("NTF (Paris)", "Clarke 1880 (IGN)", kClarkeIgnA, kClarkeIgnRf);
    paris.AttachShift(0, 8903, 8900);
    paris.Wgs84Slot(paris.AddDatum("WGS 84", "WGS 84", kWgs84A, kWgs84Rf));
    paris.ShiftFromSurvey(1, 0, -168.0, -60.0, 320.0);

    CSetupRecordBuilder molodensky;
    molodensky.Utm(31, true);
    molodensky.AddDatum("ED50", "International 1924", kIntlA, kIntlRf);
    molodensky.Wgs84Slot(molodensky.AddDatum("WGS 84", "WGS 84", kWgs84A, kWgs84Rf));
    molodensky.ShiftFromSurvey(1, 11, -87.0, -98.0, -121.0, 0, 0, 0, 0, false, 1);

    const Road roads[] = {
        {"UTM 31 on WGS 84 alone", Wgs84Utm31(), "wgs84_utm31.txt", kMillimetreDeg},
        {"ED50 seven parameters, rotation model 0", Ed50Wgs84(0), "ed50_utm31_to_wgs84.txt", kMillimetreDeg},
        {"ED50 seven parameters, rotation model 1", Ed50Wgs84(1), "ed50_utm31_to_wgs84.txt", kMillimetreDeg},
        {"NTF with the Paris meridian", paris, "ntf_paris_utm31.txt", kMillimetreDeg},
        // The averaged variant differs from the abridged formulas by about a centimetre.
        {"ED50 Molodensky", molodensky, "ed50_utm31_molodensky.txt", 1.5e-7},
    };
    for (const Road& road : roads)
        CheckRoad(road);
}

TEST(DatumTrafoRoad, IndicesAndShiftOfTheDriversObject)
{
    // One datum: plain projection on the Survey Datum.
    {
        const sGeodeticSetup record = Wgs84Utm31().Record();
        CDatumTrafo trafo(&record, -1, -1);
        EXPECT_EQ(trafo.GetDatumCount(), 1);
        EXPECT_EQ(trafo.GetDatumShift(), nullptr);
        EXPECT_EQ(trafo.m_secondGrid.GetProjection(), trafo.m_firstGrid.GetProjection());
        EXPECT_TRUE(trafo.HasWgs84Side());
    }
    // WGS 84 in slot 2: second index 2, shift slot 1.
    {
        CSetupRecordBuilder b;
        b.Utm(31, true);
        b.AddDatum("ED50", "International 1924", kIntlA, kIntlRf);
        b.AddDatum("ETRS89", "GRS 1980", kGrs80A, kGrs80Rf);
        b.Wgs84Slot(b.AddDatum("WGS 84", "WGS 84", kWgs84A, kWgs84Rf));
        b.ShiftFromSurvey(1, 0, -87, -98, -121);
        b.ShiftFromSurvey(2, 0, -89.5, -93.8, -123.1, 0.0, 0.0, -0.156, 1.2);
        const sGeodeticSetup record = b.Record();
        CDatumTrafo trafo(&record, -1, -1);
        EXPECT_EQ(trafo.GetFirstIndex(), 0);
        EXPECT_EQ(trafo.GetSecondIndex(), 2);
        ASSERT_NE(trafo.GetDatumShift(), nullptr);
        // The seven-parameter slot, not the three-parameter one.
        const auto rows = ReadReferenceNumbers("datum_trafo/ed50_utm31_to_wgs84.txt");
        double p[3] = {rows[0][0], rows[0][1], 0.0};
        trafo.Transform(p, 1, 0, 0, -2, FALSE);
        EXPECT_NEAR(p[0], rows[0][3], kMillimetreDeg);
        EXPECT_NEAR(p[1], rows[0][2], kMillimetreDeg);
    }
}

TEST(DatumTrafoRoad, WithoutWgs84SideSelectorMinusTwoStaysOnTheSurveyDatum)
{
    CSetupRecordBuilder b;
    b.Utm(31, true);
    b.AddDatum("ED50", "International 1924", kIntlA, kIntlRf);
    b.AddDatum("ED87", "International 1924", kIntlA, kIntlRf);
    b.ShiftFromSurvey(1, 0, 1.0, 2.0, 3.0);
    const sGeodeticSetup record = b.Record();
    CDatumTrafo trafo(&record, -1, -1);
    EXPECT_EQ(trafo.GetDatumCount(), 2);
    EXPECT_FALSE(trafo.HasWgs84Side());
    EXPECT_EQ(trafo.SelectDatum(-2), 0);
    // No datum change: the Survey Datum's own latitude and longitude.
    double viaTrafo[3] = {500123.456, 5712345.678, 0.0};
    trafo.Transform(viaTrafo, 1, 0, 0, -2, FALSE);
    double direct[3] = {500123.456, 5712345.678, 0.0};
    trafo.Transform(direct, 1, 0, 0, 0, FALSE);
    EXPECT_DOUBLE_EQ(viaTrafo[0], direct[0]);
    EXPECT_DOUBLE_EQ(viaTrafo[1], direct[1]);
    // Selector 1 reaches the second datum and shifts.
    double shifted[3] = {500123.456, 5712345.678, 0.0};
    trafo.Transform(shifted, 1, 0, 0, 1, FALSE);
    EXPECT_NE(shifted[0], direct[0]);
}

TEST(DatumTrafoRoad, RefusalsLeaveThePositionAndReportIt)
{
    const double start[3] = {500123.456, 5712345.678, 12.5};
    auto refused = [&](CDatumTrafo& trafo, int from, int to, int fromSel, int toSel) {
        double p[3] = {start[0], start[1], start[2]};
        BOOL ok = TRUE;
        const double dh = trafo.Transform(p, from, to, fromSel, toSel, FALSE, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(dh, 0.0);
        EXPECT_EQ(std::memcmp(p, start, sizeof p), 0);
    };
    // Built from nothing, and from a zero-filled record (a = 0 in slot 0).
    CDatumTrafo empty;
    refused(empty, 1, 0, 0, -2);
    sGeodeticSetup zero;
    std::memset(&zero, 0, sizeof zero);
    CChartDatum zeroChart(&zero, -1, -1);
    EXPECT_FALSE(zeroChart.IsBuilt());
    refused(zeroChart, 1, 0, 0, -2);
    refused(zeroChart, 0, 1, -2, 0);

    // A record without projection: grid forms have nothing to go through.
    CSetupRecordBuilder noProjection;
    noProjection.AddDatum("WGS 84", "WGS 84", kWgs84A, kWgs84Rf);
    const sGeodeticSetup np = noProjection.Record();
    CDatumTrafo geographicOnly(&np, -1, -1);
    ASSERT_TRUE(geographicOnly.IsBuilt());
    refused(geographicOnly, 1, 0, 0, -2);
    refused(geographicOnly, 0, 9, 0, 0);
    double g[3] = {52.0, 4.0, 0.0};
    BOOL ok = FALSE;
    geographicOnly.Transform(g, 0, 2, 0, 0, FALSE, &ok);
    EXPECT_TRUE(ok);

    // Two datums whose method has no class: no shift object, no conversion.
    CSetupRecordBuilder noClass = Ed50Wgs84(0);
    sGeodeticSetup nc = noClass.Record();
    nc.shifts[0].nShiftMethod = 13;
    CDatumTrafo withoutShift(&nc, -1, -1);
    EXPECT_EQ(withoutShift.GetDatumShift(), nullptr);
    refused(withoutShift, 1, 0, 0, -2);
    refused(withoutShift, 1, 0, 0, -2);
    // Without a datum change it still converts.
    double same[3] = {start[0], start[1], start[2]};
    withoutShift.Transform(same, 1, 0, 0, 0, FALSE, &ok);
    EXPECT_TRUE(ok);

    // Unknown forms and form-9 chains without a local grid.
    const sGeodeticSetup utm = Wgs84Utm31().Record();
    CDatumTrafo plain(&utm, -1, -1);
    refused(plain, 5, 0, 0, 0);
    refused(plain, 1, 5, 0, 0);
    refused(plain, 1, 9, 0, 0);
    refused(plain, 9, 1, 0, 0);
    // Nothing to convert is no refusal.
    double p[3] = {start[0], start[1], start[2]};
    EXPECT_EQ(plain.Transform(p, 1, 1, 0, 0, FALSE, &ok), 0.0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(std::memcmp(p, start, sizeof p), 0);
}

TEST(DatumTrafoRoad, FormRulesOnOneDatum)
{
    const sGeodeticSetup record = Wgs84Utm31().Record();
    CDatumTrafo trafo(&record, -1, -1);
    // A longitude of 190 degrees is -170.
    double a[3] = {10.0, 190.0, 0.0};
    trafo.Transform(a, 0, 0, 0, 0, FALSE);
    EXPECT_NEAR(a[1], -170.0, 1e-12);
    // Near the centre, X becomes the semi-major axis for the first datum.
    double c[3] = {0.05, 0.0, 0.0};
    trafo.Transform(c, 2, 0, 0, 0, FALSE);
    EXPECT_NEAR(c[0], 0.0, 1e-12);
    EXPECT_NEAR(c[1], 0.0, 1e-12);
    EXPECT_NEAR(c[2], 0.0, 1e-6);
    // Geographic to geocentric and back; the height change is returned.
    double g[3] = {53.809394444, 2.129550000, 73.0};
    const double dh = trafo.Transform(g, 0, 2, 0, 0, FALSE);
    EXPECT_NEAR(g[0], 3771793.968, 2e-3); // cs2cs EPSG:4979 to EPSG:4978, GN 7-2 example
    EXPECT_NEAR(g[1], 140253.342, 2e-3);
    EXPECT_NEAR(g[2], 5124304.349, 2e-3);
    EXPECT_NEAR(dh, g[2] - 73.0, 1e-9);
}

TEST(DatumTrafoSetup, DatumIndicesFromSelectors)
{
    CSetupRecordBuilder b;
    b.Utm(31, true);
    b.AddDatum("ED50", "International 1924", kIntlA, kIntlRf);
    b.AddDatum("ED87", "International 1924", kIntlA, kIntlRf);
    b.Wgs84Slot(b.AddDatum("WGS 84", "WGS 84", kWgs84A, kWgs84Rf));
    const sGeodeticSetup record = b.Record();
    struct Case {
        int first, second, wantFirst, wantSecond;
    } cases[] = {
        {-1, -1, 0, 2}, {0, 1, 0, 1}, {1, 0, 1, 0}, {-2, -1, 2, 2}, {7, 7, 0, 2}, {2, -2, 2, 2}, {-3, 1, 0, 1},
    };
    for (const Case& c : cases) {
        CDatumTrafo trafo(&record, c.first, c.second);
        EXPECT_EQ(trafo.GetFirstIndex(), c.wantFirst) << c.first << " " << c.second;
        EXPECT_EQ(trafo.GetSecondIndex(), c.wantSecond) << c.first << " " << c.second;
    }
    CDatumTrafo trafo(&record, -1, -1);
    EXPECT_EQ(trafo.SelectDatum(-2), 2);
    EXPECT_EQ(trafo.SelectDatum(1), 0); // neither side: the first datum
    EXPECT_EQ(trafo.SelectDatum(-1), 0); // no satellite navigation flag
    EXPECT_EQ(trafo.SelectDatum(-9), 0);
    sGeodeticSetup gnss = record;
    gnss.nFlags = 1;
    CDatumTrafo withGnss(&gnss, -1, -1);
    EXPECT_EQ(withGnss.SelectDatum(-1), 2);
}

TEST(DatumTrafoSetup, RebuildDefaultAndAssignment)
{
    const sGeodeticSetup record = Ed50Wgs84(0).Record();
    CDatumTrafo trafo(&record, 1, 0);
    EXPECT_EQ(trafo.GetFirstIndex(), 1);
    trafo.RebuildDefault();
    EXPECT_EQ(trafo.GetFirstIndex(), 0);
    EXPECT_EQ(trafo.GetSecondIndex(), 1);
    EXPECT_TRUE(trafo.IsSameSetup(&record));

    CDatumTrafo copy;
    copy = trafo;
    EXPECT_TRUE(copy.IsEqual(trafo));
    const auto rows = ReadReferenceNumbers("datum_trafo/ed50_utm31_to_wgs84.txt");
    double p[3] = {rows[1][0], rows[1][1], 0.0};
    copy.Transform(p, 1, 0, 0, -2, FALSE);
    EXPECT_NEAR(p[0], rows[1][3], kMillimetreDeg);
    // Swapped sides convert the same way round through the prepared slot.
    CDatumTrafo swapped(&record, 1, 0);
    double q[3] = {rows[1][0], rows[1][1], 0.0};
    BOOL ok = FALSE;
    swapped.Transform(q, 1, 0, 0, 1, FALSE, &ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(q[0], rows[1][3], kMillimetreDeg);
    EXPECT_NEAR(q[1], rows[1][2], kMillimetreDeg);
}

TEST(ChartDatumRoad, DefinitionFromTheRecord)
{
    const sGeodeticSetup record = Ed50Wgs84(0).Record();
    CChartDatum chart(&record, -1, -1);
    EXPECT_EQ(chart.GetDefinition().nCode, 0);
    EXPECT_EQ(chart.GetStatus(), 0u);
    EXPECT_EQ(chart.GetDefinition().nGeoidDatum, 0);
    EXPECT_EQ(chart.GetDefinition().nLevelDatum, 0);
    double p[3] = {51.5, 3.0, 10.0};
    EXPECT_EQ(chart.TransformWithChartDatum(p, 0, 0, 0, 0, FALSE, 1), 0.0);
    EXPECT_EQ(p[2], 10.0);

    // A geoid model without data: 0x400, horizontal conversion all the same.
    CSetupRecordBuilder withGeoid = Ed50Wgs84(0);
    withGeoid.ChartDatum(0, 5, 1000);
    const sGeodeticSetup gr = withGeoid.Record();
    CChartDatum geoid(&gr, -1, -1);
    EXPECT_EQ(geoid.GetStatus() & 0x400u, 0x400u);
    EXPECT_EQ(geoid.GetDefinition().nGeoidId, 0);
    const auto rows = ReadReferenceNumbers("datum_trafo/ed50_utm31_to_wgs84.txt");
    double q[3] = {rows[0][0], rows[0][1], 0.0};
    BOOL ok = FALSE;
    geoid.Transform(q, 1, 0, 0, -2, FALSE, &ok);
    EXPECT_TRUE(ok);
    EXPECT_NEAR(q[0], rows[0][3], kMillimetreDeg);
}

TEST(ChartDatumRecords, IdsDatumsAndComparison)
{
    int geoid = 0, level = 1500;
    double offset = 2.0;
    EXPECT_EQ(CChartDatum::NormalizeHeightModelIds(geoid, level, offset), 0);
    EXPECT_EQ(level, 1000);
    EXPECT_EQ(offset, 0.0);

    // A negative geoid id keeps the heights on the reference datum.
    sHeightModelRecord r;
    InitHeightModelRecord(r, -2);
    int g = -1, gd = 7, l = 0, ld = 7;
    double o = 1.0;
    EXPECT_EQ(CChartDatum::ResolveModelDatums(g, gd, l, ld, o, &r), -1);
    EXPECT_EQ(gd, -2);
    EXPECT_EQ(ld, -2);

    sChartDatumDef a;
    std::memset(&a, 0, sizeof a);
    sChartDatumDef b = a;
    b.pGeoidModel = reinterpret_cast<IGeoidModel*>(&b);
    EXPECT_TRUE(CChartDatum::CompareChartDatumDefs(&a, &a, true));
    EXPECT_TRUE(CChartDatum::CompareChartDatumDefs(&a, &b, false));
    EXPECT_FALSE(CChartDatum::CompareChartDatumDefs(&a, &b, true));
    EXPECT_FALSE(CChartDatum::CompareChartDatumDefs(&a, nullptr, false));
    sChartDatumDef c;
    EXPECT_TRUE(CChartDatum::CopyChartDatumDef(&b, &c, false));
    EXPECT_EQ(c.pGeoidModel, nullptr);

    char field[261];
    const std::string longName(300, 'x');
    EXPECT_TRUE(CChartDatum::CopyPathToField(field, longName.c_str()));
    EXPECT_EQ(std::strlen(field), 260u);
    EXPECT_FALSE(CChartDatum::CopyPathToField(field, ""));
    EXPECT_EQ(field[0], '\0');
}

TEST(DatumTrafoNames, TypeNamesQualifiedNamesAndFillers)
{
    EXPECT_STREQ(CDatumTrafo::GetProjectionTypeName(1000), "Geographical Grid (Lat/Lon)");
    EXPECT_STREQ(CDatumTrafo::GetProjectionTypeName(28), "");
    EXPECT_STREQ(CDatumTrafo::GetProjectionTypeName(15), "Plate Carr\xE9" "e (Spherical Earth)");
    EXPECT_STREQ(CDatumTrafo::GetProjectionTypeName(1003), "Local Grid (P6 Seismic Bin Grid)");
    EXPECT_STREQ(CDatumTrafo::FormatQualified("ED50  ", "NTv2", 3), "ED50 [NTv2]");
    EXPECT_STREQ(CDatumTrafo::FormatQualified("ED50  ", "", 3), "ED50");
    EXPECT_STREQ(CDatumTrafo::FormatQualified("ED50", "x", 2), "ED50 <x>");
    EXPECT_STREQ(CDatumTrafo::FormatQualified("ED50", "x", 0), "ED50 (x)");
    EXPECT_EQ(CDatumTrafo::ProjectionTypeAtPosition(5), 23);
    EXPECT_EQ(CDatumTrafo::ProjectionTypeAtPosition(0), -1);
    EXPECT_EQ(CDatumTrafo::ProjectionTypeAtPosition(24), -1);

    const sGeodeticSetup record = Ed50Wgs84(0).Record();
    EXPECT_STREQ(CDatumTrafo::GetDatumDisplayName(&record, 1), "WGS 84");
    EXPECT_STREQ(CDatumTrafo::GetDatumDisplayName(&record, 3), "Survey Datum");
    EXPECT_STREQ(CDatumTrafo::GetEllipsoidDisplayName(&record, 0), "International 1924");
    EXPECT_STREQ(CDatumTrafo::GetShiftDisplayName(&record, 0), "WGS 84 to ED50");
    EXPECT_STREQ(CDatumTrafo::GetShiftDisplayName(&record, 2), "Undefined");
    EXPECT_STREQ(CDatumTrafo::GetProjectionNameDisplayName(&record, ""), "UTM zone 31N");

    CComboBox box;
    EXPECT_TRUE(CDatumTrafo::FillDatumList(box, &record));
    ASSERT_EQ(box.GetCount(), 2);
    EXPECT_EQ(box.GetItemData(1), 1u);
    EXPECT_TRUE(CDatumTrafo::FillProjectionTypeList(box));
    EXPECT_EQ(box.GetCount(), 23);
    EXPECT_EQ(box.GetItemData(4), 23u);
    EXPECT_TRUE(CDatumTrafo::FillLocalGridList(box));
    EXPECT_EQ(box.GetItemData(2), 1002u);
    EXPECT_TRUE(CDatumTrafo::FillProjectionList(box, &record));
    ASSERT_EQ(box.GetCount(), 1);
    EXPECT_EQ(box.GetItemData(0), 1u);
    EXPECT_EQ(box.GetCurSel(), 0);
    sGeodeticSetup local = record;
    local.nLocalGridKind = 1001;
    EXPECT_TRUE(CDatumTrafo::FillProjectionList(box, &local));
    ASSERT_EQ(box.GetCount(), 2);
    EXPECT_EQ(box.GetItemData(1), 9u);
    EXPECT_TRUE(CDatumTrafo::FillDatumList(box, nullptr));
    CString text;
    box.GetLBText(0, text);
    EXPECT_STREQ(text, "Survey Datum");
    EXPECT_EQ(CDatumTrafo::FindItemByData(box, 0), 0);
    EXPECT_EQ(CDatumTrafo::FindItemByData(box, 4), -1);
}
