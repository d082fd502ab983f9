// The North Sea and Irish polynomial shifts against the EPSG dataset's
// operations ("ED50 to ED87 (1)", "TM75 to ETRS89 (1)", "ED87 to WGS 84 (1)",
// "ED50 to ED87 (2)"), read here from the shared dataset.
#include "projection/PolynomialShifts.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "infrastructure/HeightModels.h"
#include "projection/Coord.h"
#include "projection/tests/projection_test_support.h"

using projection_test::Geo;
using projection_test::Intl1924;
using projection_test::kDeg;

namespace
{

// Parameter values of one EPSG operation by parameter name.
std::map<std::string, double> EpsgParameters(const char* operationName)
{
    // Stays empty when the dataset is missing, cannot be opened or queried, or has no such
    // operation. Callers must test for that before they use at(), which throws on an absent name.
    std::map<std::string, double> values;
    const std::string path = HVL_EPSG_DATASET;
    sqlite3* db = nullptr;
    if (!std::filesystem::exists(path) ||
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite wants the handle closed even after a failed open. If the file does not exist, the
        // open is never tried and db is still null, which sqlite3_close accepts.
        sqlite3_close(db);
        return values;
    }
    // Operation names are not keys: a deprecated operation may carry the same name, and its values
    // would mix with the current ones in the map.
    const char* sql = "select p.parameter_name, v.parameter_value from epsg_coordoperationparamvalue v "
                      "join epsg_coordoperationparam p on p.parameter_code = v.parameter_code "
                      "join epsg_coordoperation o on o.coord_op_code = v.coord_op_code "
                      "where o.coord_op_name = ?1 and o.deprecated = 0";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        // SQLITE_STATIC makes no copy of the name, so the caller's string must live until the
        // statement is finalized, which happens before the return.
        sqlite3_bind_text(statement, 1, operationName, -1, SQLITE_STATIC);
        // The column text is valid only until the next step; the map's key makes its own copy of
        // it.
        while (sqlite3_step(statement) == SQLITE_ROW)
            values[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] =
                sqlite3_column_double(statement, 1);
    }
    // The statement goes before the connection, as sqlite3_close refuses while statements are
    // open. After a failed prepare the pointer is null, which is allowed.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return values;
}

// The general polynomial of an EPSG operation: "A0".."A8" in the order
// 1, u, v, u2, uv, v2, u3, u2v, uv2, and "Au<i>v<j>" for the rest.
double EpsgPolynomial(const std::map<std::string, double>& values, char letter, double u, double v)
{
    // Row n holds the exponents of u and v for the coefficient numbered n: row 4 is {1, 1}, so
    // "A4" multiplies uv.
    static const int order[9][2] = {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}, {3, 0}, {2, 1}, {1, 2}};
    double sum = 0.0;
    for (const auto& [name, value] : values) {
        // The map also holds the evaluation point and the scaling factors; the letter and the
        // scans below sort these out.
        if (name.empty() || name[0] != letter)
            continue;
        int i = -1, j = -1, index = -1;
        // The long form is tried first: "Au3v1" gives i = 3 and j = 1 directly. "A4" fails at the
        // missing u and is read as an index into the table. Names that fit neither form are
        // skipped, as are indices above 8.
        if (std::sscanf(name.c_str() + 1, "u%dv%d", &i, &j) != 2) {
            if (std::sscanf(name.c_str() + 1, "%d", &index) != 1 || index < 0 || index > 8)
                continue;
            i = order[index][0];
            j = order[index][1];
        }
        // std::pow(0, 0) is 1, so the constant term survives at the evaluation point, where u and
        // v are both zero.
        sum += value * std::pow(u, i) * std::pow(v, j);
    }
    return sum;
}

// A seven-parameter shift from an EPSG position-vector operation
// (translations in metres, rotations in micro-radians, scale in ppm).
void LoadEpsgHelmert(CDatumShift& shift, const std::map<std::string, double>& p)
{
    shift.SetTranslation(p.at("X-axis translation"), p.at("Y-axis translation"), p.at("Z-axis translation"));
    shift.SetRotationRadians(0, p.at("X-axis rotation") * 1e-6, p.at("Y-axis rotation") * 1e-6,
                             p.at("Z-axis rotation") * 1e-6);
    // The dataset gives the scale as a difference in ppm, the shift keeps it as a factor near 1.
    shift.SetScale(1.0 + p.at("Scale difference") * 1e-6);
}


// The Irish tests rely on COSIOSNIShift recognising this ellipsoid as its Irish side.
std::unique_ptr<CDatumEllipsoid> Airy1849()
{
    return std::make_unique<CDatumEllipsoid>("Airy Modified 1849", 6377340.189, 0.0, 299.3249646, 1.0, 1.0);
}

} // namespace

// Recomputes the corrections from the dataset's own coefficients, then checks that the Helmert
// sets are loaded with the right signs for either order of the datums.
TEST(NorthSeaShift, PolynomialAndSetsAgainstEpsg)
{
    const auto polynomial = EpsgParameters("ED50 to ED87 (1)");
    const auto ed87Wgs84 = EpsgParameters("ED87 to WGS 84 (1)");
    const auto ed50Ed87 = EpsgParameters("ED50 to ED87 (2)");
    // A missing operation fails the test rather than skipping it, and leaves it before at() can
    // throw.
    if (polynomial.empty() || ed87Wgs84.empty() || ed50Ed87.empty())
        GTEST_FAIL() << "EPSG dataset cannot be opened: " << HVL_EPSG_DATASET;
    // The offsets u and v below are taken from 55 and 0 degrees; this ties those numbers to the
    // dataset.
    EXPECT_EQ(polynomial.at("Ordinate 1 of evaluation point"), 55.0);
    EXPECT_EQ(polynomial.at("Ordinate 2 of evaluation point"), 0.0);

    // The dataset's polynomial runs from ED50 to ED87: ours, added, runs
    // back, so every coefficient has the other sign.
    const double points[][2] = {{55.0, 0.0}, {52.1, 3.7}, {61.9, -2.4}, {57.3, 8.8}, {50.5, -4.0}};
    for (const auto& p : points) {
        double lat = p[0] * kDeg, lon = p[1] * kDeg;
        // With false the function goes from ED87 to ED50, with true from ED50 to ED87. It changes
        // its arguments in place, in radians, while the coefficients work in degrees.
        CED50WGS84Sea::ApplyPolynomial(lat, lon, false);
        const double u = p[0] - 55.0, v = p[1];
        EXPECT_NEAR((lat - p[0] * kDeg) / kDeg, -EpsgPolynomial(polynomial, 'A', u, v), 1e-13) << p[0];
        EXPECT_NEAR((lon - p[1] * kDeg) / kDeg, -EpsgPolynomial(polynomial, 'B', u, v), 1e-13) << p[1];
    }
    // At the evaluation point only the constant terms.
    double lat = 55.0 * kDeg, lon = 0.0;
    CED50WGS84Sea::ApplyPolynomial(lat, lon, false);
    EXPECT_NEAR(lat / kDeg - 55.0, 5.56098e-6, 1e-15);
    EXPECT_NEAR(lon / kDeg, -1.48944e-5, 1e-15);
    // The polynomial is evaluated at the shifted point, not the original one, so the way back is
    // not exact. The remainder must stay below 1e-10 degrees, about 0.01 mm.
    CED50WGS84Sea::ApplyPolynomial(lat, lon, true); // evaluated at the moved point
    EXPECT_NEAR(lat / kDeg, 55.0, 1e-10);

    // Sets 1a and 2 are the dataset's operations; 1b is 1a's inverse.
    auto wgs84 = projection_test::Wgs84();
    auto ed50 = Intl1924();
    for (const bool wgsSecond : {true, false}) {
        CED50WGS84Sea shift;
        if (wgsSecond)
            shift.SetDatums(ed50.get(), wgs84.get());
        else
            shift.SetDatums(wgs84.get(), ed50.get());
        // Datums and id are set before Initialize, and its result is checked before the roles are
        // read. The WGS 84 and ED50 sides must be found whichever slot they are in.
        shift.SetShiftId(1);
        ASSERT_EQ(shift.Initialize(), 1);
        EXPECT_EQ(shift.GetWgs84Datum(), wgs84.get());
        EXPECT_EQ(shift.GetEd50Datum(), ed50.get());
        // The first set follows the order of the datums: with WGS 84 second it is the published
        // ED87 to WGS 84 set, otherwise every value changes sign. For such small rotations and
        // scales that is the inverse to first order.
        const double sign = wgsSecond ? 1.0 : -1.0;
        EXPECT_NEAR(shift.m_dTx, sign * ed87Wgs84.at("X-axis translation"), 1e-4);
        EXPECT_NEAR(shift.m_dRz, sign * ed87Wgs84.at("Z-axis rotation") * 1e-6, 1e-15);
        EXPECT_NEAR(shift.m_dScale - 1.0, sign * ed87Wgs84.at("Scale difference") * 1e-6, 1e-13);
        // The second set runs from ED50 to the internal ED87 datum in both orders, so its expected
        // values take no sign.
        const CDatumShift& second = shift.GetSecondShift();
        EXPECT_EQ(second.m_dTy, ed50Ed87.at("Y-axis translation"));
        EXPECT_NEAR(second.m_dRy, ed50Ed87.at("Y-axis rotation") * 1e-6, 1e-18);
        EXPECT_NEAR(second.m_dScale, 1.0 + ed50Ed87.at("Scale difference") * 1e-6, 1e-15);
        EXPECT_EQ(second.GetFirstDatum(), ed50.get());
        EXPECT_EQ(second.GetSecondDatum(), shift.GetInternalDatum());
    }
}

// Compares the whole transformation with a chain assembled here from the dataset, for each
// latitude zone and variant, and then runs most cases back to ED50.
TEST(NorthSeaShift, VariantsPolynomialNorthernSetsAndBlend)
{
    const auto ed87Wgs84 = EpsgParameters("ED87 to WGS 84 (1)");
    const auto ed50Ed87 = EpsgParameters("ED50 to ED87 (2)");
    if (ed87Wgs84.empty() || ed50Ed87.empty())
        GTEST_FAIL() << "EPSG dataset cannot be opened: " << HVL_EPSG_DATASET;
    auto wgs84 = projection_test::Wgs84();
    auto ed50 = Intl1924();
    // A separate object even though ED50 uses the same ellipsoid: datums are compared by address,
    // and the chain has to keep ED87 apart from ED50.
    CDatumEllipsoid ed87("International 1924", 6378388.0, 0.0, 297.0, 1.0, 1.0);

    // The reference chain, built from the dataset: ED50 to ED87 by the
    // polynomial (backwards) or by set 2, then ED87 to WGS 84.
    CDatumShift toWgs;
    toWgs.SetDatums(&ed87, wgs84.get());
    LoadEpsgHelmert(toWgs, ed87Wgs84);
    CDatumShift northern;
    northern.SetDatums(ed50.get(), &ed87);
    LoadEpsgHelmert(northern, ed50Ed87);
    // Takes an ED50 position in degrees and returns it on ED87. The polynomial changes latitude
    // and longitude only; the height passes through unchanged.
    const auto viaPolynomial = [&](double latDeg, double lonDeg, double h) {
        double lat = latDeg * kDeg, lon = lonDeg * kDeg;
        CED50WGS84Sea::ApplyPolynomial(lat, lon, true);
        CGeographicCoord g(&ed87);
        g.Set(lat, lon, h, &ed87);
        return g;
    };
    // The same step by the Helmert set, through cartesian coordinates, so the height may change as
    // well.
    const auto viaNorthern = [&](double latDeg, double lonDeg, double h) {
        CCartesianCoord c;
        northern.TransformCartesian(CCartesianCoord(Geo(ed50.get(), latDeg, lonDeg, h)), c);
        return CGeographicCoord(c);
    };
    const auto toWgs84 = [&](const CGeographicCoord& onEd87) {
        CCartesianCoord c;
        toWgs.TransformCartesian(CCartesianCoord(onEd87), c);
        return CGeographicCoord(c);
    };

    const double lon = 2.5, h = 30.0;
    const auto a62 = viaPolynomial(62.0, lon, h);
    const auto b65 = viaNorthern(65.0, lon, h);
    // Between 62 and 65 degrees the two edge corrections are blended, at 63.5 half and half. The
    // edge latitudes themselves average to 63.5, so the mean of the two shifted points is the
    // input plus the mean correction. This short cut holds only at the midpoint; another latitude
    // would need its own weights.
    CGeographicCoord mean(&ed87);
    mean.Set(0.5 * (a62.m_dLatitude + b65.m_dLatitude), 0.5 * (a62.m_dLongitude + b65.m_dLongitude),
             0.5 * (a62.m_dHeight + b65.m_dHeight), &ed87);
    // Id 1 uses the polynomial up to 62 degrees, the blend above it and the Helmert set from 65.
    // Id 101 keeps to the polynomial at 63.5 and 68 as well, and id 201 still uses it at exactly
    // 62.
    const struct {
        int id;
        double lat;
        CGeographicCoord expected;
    } cases[] = {
        {1, 55.0, viaPolynomial(55.0, lon, h)},
        {1, 62.0, a62},
        {1, 63.5, mean},
        {1, 65.0, b65},
        {1, 68.0, viaNorthern(68.0, lon, h)},
        {101, 68.0, viaPolynomial(68.0, lon, h)},
        {101, 63.5, viaPolynomial(63.5, lon, h)},
        {201, 62.0, a62},
    };
    // The object's ED87 has b = 6356911.946 m, the reference's 1/f = 297
    // (0.13 mm apart): about 2e-11 rad and 0.1 mm of height.
    constexpr double kAngle = 5e-11, kHeight = 3e-4;
    for (const auto& c : cases) {
        CED50WGS84Sea shift;
        shift.SetDatums(ed50.get(), wgs84.get());
        shift.SetShiftId(c.id);
        ASSERT_EQ(shift.Initialize(), 1);
        // The expected points are still on ED87; this adds the common last step to WGS 84.
        const CGeographicCoord expected = toWgs84(c.expected);
        CGeographicCoord out;
        shift.TransformGeographic(Geo(ed50.get(), c.lat, lon, h), out);
        EXPECT_FALSE(shift.HasFailed());
        EXPECT_EQ(out.GetDatum(), wgs84.get()) << c.id << " " << c.lat;
        EXPECT_NEAR(out.m_dLatitude, expected.m_dLatitude, kAngle) << c.id << " " << c.lat;
        EXPECT_NEAR(out.m_dLongitude, expected.m_dLongitude, kAngle) << c.id << " " << c.lat;
        EXPECT_NEAR(out.m_dHeight, expected.m_dHeight, kHeight) << c.id << " " << c.lat;

        // And back onto ED50 within a few millimetres (the blend and the
        // polynomial are not exact inverses of themselves). Id 201 has a
        // step at 62 deg: its ED87 point lies north of it and comes back
        // through the third set.
        if (c.id == 201)
            continue;
        CGeographicCoord back;
        // No direction is passed: out carries the WGS 84 datum, which makes the object run
        // backwards.
        shift.TransformGeographic(out, back);
        EXPECT_EQ(back.GetDatum(), ed50.get());
        EXPECT_NEAR(back.m_dLatitude / kDeg, c.lat, 1e-6) << c.id << " " << c.lat;
    }
    // Id 201 north of 62 deg takes the third set, not the second.
    CED50WGS84Sea third;
    third.SetDatums(ed50.get(), wgs84.get());
    third.SetShiftId(201);
    third.Initialize();
    CGeographicCoord out;
    // Only 0.0001 degrees, about 11 m, beyond the limit, so the change of set must happen right at
    // 62 degrees.
    third.TransformGeographic(Geo(ed50.get(), 62.0001, lon, h), out);
    const CGeographicCoord viaSecond = toWgs84(viaNorthern(62.0001, lon, h));
    // 1e-7 radians is about 0.6 m of latitude, far above the tolerance kAngle, so the two sets
    // cannot be mistaken for each other.
    EXPECT_GT(std::fabs(out.m_dLatitude - viaSecond.m_dLatitude), 1e-7);
}

TEST(NorthSeaShift, UnrecognisedDatumRefuses)
{
    auto wgs84 = projection_test::Wgs84();
    auto bessel = std::make_unique<CDatumEllipsoid>("Bessel 1841", 6377397.155, 0.0, 299.1528128, 1.0, 1.0);
    sDatumShiftRecord record{};
    // Create still returns an object for a datum the shift does not know. The refusal shows in
    // Initialize returning 0 and in HasFailed after a transformation.
    auto shift =
        CDatumShift::Create(1, 1, &record, nullptr, nullptr, nullptr, bessel.get(), wgs84.get(), nullptr);
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(shift->Initialize(), 0);
    CGeographicCoord out = Geo(bessel.get(), 1.0, 1.0);
    // The input is on WGS 84, the side that would be recognised; the unknown partner alone is
    // enough to refuse, and the output keeps its start value.
    shift->TransformGeographic(Geo(wgs84.get(), 56.0, 2.0), out);
    EXPECT_TRUE(shift->HasFailed());
    EXPECT_EQ(out.m_dLatitude, 1.0 * kDeg);
}

TEST(IrishShift, PolynomialAgainstEpsgAndTheClampBox)
{
    const auto tm75 = EpsgParameters("TM75 to ETRS89 (1)");
    if (tm75.empty())
        GTEST_FAIL() << "EPSG dataset cannot be opened: " << HVL_EPSG_DATASET;
    // These four values are written out as numbers in the formulas below, so a dataset with other
    // conventions is caught here first.
    EXPECT_EQ(tm75.at("Ordinate 1 of evaluation point in source CRS"), 53.5);
    EXPECT_EQ(tm75.at("Ordinate 2 of evaluation point in source CRS"), -7.7);
    EXPECT_EQ(tm75.at("Scaling factor for source CRS coord differences"), 0.1);
    EXPECT_EQ(tm75.at("Scaling factor for target CRS coord differences"), 3600.0);
    // All five points lie inside the clamp box; otherwise the plain polynomial would not be the
    // right reference.
    const double points[][2] = {{53.5, -7.7}, {54.2, -6.1}, {51.9, -9.8}, {55.2, -8.4}, {52.7, -5.6}};
    for (const auto& p : points) {
        double lat = p[0] * kDeg, lon = p[1] * kDeg;
        COSIOSNIShift::ApplyPolynomial(lat, lon);
        // Offsets from the evaluation point in tens of degrees: 54.2 and -6.1 give u = 0.07 and v
        // = 0.16. The polynomial then yields seconds of arc, so the measured change is turned from
        // radians into seconds as well.
        const double u = 0.1 * (p[0] - 53.5), v = 0.1 * (p[1] + 7.7);
        EXPECT_NEAR((lat - p[0] * kDeg) / kDeg * 3600.0, EpsgPolynomial(tm75, 'A', u, v), 1e-9) << p[0];
        EXPECT_NEAR((lon - p[1] * kDeg) / kDeg * 3600.0, EpsgPolynomial(tm75, 'B', u, v), 1e-9) << p[1];
    }
    // At the evaluation point 0.763" and -2.81".
    double lat = 53.5 * kDeg, lon = -7.7 * kDeg;
    COSIOSNIShift::ApplyPolynomial(lat, lon);
    EXPECT_NEAR((lat / kDeg - 53.5) * 3600.0, 0.763, 1e-9);
    EXPECT_NEAR((lon / kDeg + 7.7) * 3600.0, -2.81, 1e-9);
    // Outside the box: the corrections of its nearest edge (51 deg 23').
    const auto correction = [](double latDeg, double lonDeg) {
        double la = latDeg * kDeg, lo = lonDeg * kDeg;
        COSIOSNIShift::ApplyPolynomial(la, lo);
        return std::pair<double, double>(la - latDeg * kDeg, lo - lonDeg * kDeg);
    };
    // The clamp acts on the place where the polynomial is evaluated, not on the result: the point
    // at 50 degrees stays there and receives the correction of the edge.
    EXPECT_NEAR(correction(50.0, -7.0).first, correction(51.38333333333333, -7.0).first, 1e-16);
    EXPECT_NEAR(correction(53.0, -12.0).second, correction(53.0, -10.55).second, 1e-16);
    // With both coordinates outside, each is clamped by itself, which leads to the corner of the
    // box.
    EXPECT_NEAR(correction(56.0, -4.0).first, correction(55.416666666666664, -5.333333333333333).first,
                1e-16);
}

TEST(IrishShift, BothWaysHeightsAndRefusals)
{
    auto grs80 = projection_test::Grs80();
    auto irish = Airy1849();
    // All zeros, the scale in ppm included, means no Helmert movement. The shift takes this as
    // variant 0, polynomial only.
    sDatumShiftRecord identity{};
    auto shift =
        CDatumShift::Create(54, 7, &identity, nullptr, nullptr, nullptr, irish.get(), grs80.get(), nullptr);
    auto* osi = dynamic_cast<COSIOSNIShift*>(shift.get());
    ASSERT_NE(osi, nullptr);
    EXPECT_EQ(osi->GetIrishDatum(), irish.get());
    EXPECT_EQ(osi->GetGrs80Datum(), grs80.get());
    EXPECT_EQ(shift->m_nVariant, 0);

    CGeographicCoord out;
    shift->TransformGeographic(Geo(irish.get(), 53.5, -7.7, 80.0), out);
    EXPECT_EQ(out.GetDatum(), grs80.get());
    EXPECT_NEAR((out.m_dLatitude / kDeg - 53.5) * 3600.0, 0.763, 1e-9);
    EXPECT_EQ(out.m_dHeight, 80.0); // the identity keeps the height
    CGeographicCoord back;
    // The input is on GRS80 now, so the polynomial has to be undone. 1e-9 degrees is about 0.1 mm.
    shift->TransformGeographic(out, back);
    EXPECT_EQ(back.GetDatum(), irish.get());
    EXPECT_NEAR(back.m_dLatitude / kDeg, 53.5, 1e-9);
    EXPECT_NEAR(back.m_dLongitude / kDeg, -7.7, 1e-9);

    // A record that is not the identity moves the height only, half of the
    // round trip's difference added back.
    sDatumShiftRecord helmert{};
    helmert.dX = 482.5;
    helmert.dY = -130.6;
    helmert.dZ = 564.6;
    auto withHeight =
        CDatumShift::Create(54, 7, &helmert, nullptr, nullptr, nullptr, irish.get(), grs80.get(), nullptr);
    // Any translation makes the record differ from the identity and selects the variant that also
    // works out a height.
    EXPECT_EQ(withHeight->m_nVariant, 1);
    CGeographicCoord moved;
    withHeight->TransformGeographic(Geo(irish.get(), 53.5, -7.7, 80.0), moved);
    // Latitude must match the identity case: the Helmert set contributes to the height alone, and
    // the horizontal position still comes from the polynomial.
    EXPECT_NEAR(moved.m_dLatitude, out.m_dLatitude, 1e-15);
    EXPECT_GT(std::fabs(moved.m_dHeight - 80.0), 1.0);

    // An unrecognised datum: refused.
    auto other = std::make_unique<CDatumEllipsoid>("Bessel 1841", 6377397.155, 0.0, 299.1528128, 1.0, 1.0);
    auto refused =
        CDatumShift::Create(54, 7, &identity, nullptr, nullptr, nullptr, other.get(), grs80.get(), nullptr);
    CGeographicCoord kept = Geo(other.get(), 1.0, 1.0);
    // The GRS80 side is known, but without a recognised Irish datum the shift refuses and leaves
    // the output at its start value.
    refused->TransformGeographic(Geo(grs80.get(), 53.5, -7.7), kept);
    EXPECT_TRUE(refused->HasFailed());
    EXPECT_EQ(kept.m_dLatitude, 1.0 * kDeg);
}
