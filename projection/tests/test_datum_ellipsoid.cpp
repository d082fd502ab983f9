/*
 * Checks the ellipsoid class through its derived constants, its curvature radii and the
 * conversions that coordinate values make with it, then the tables of shift methods and geodesy
 * messages. Geographic and geocentric values point to an ellipsoid, and building one from the
 * other uses its axes and any attached prime meridian. Reference coordinates come from a table
 * file and from one worked point, so forward and backward conversions are not only checked against
 * each other. The survey unit is process-wide state read when an ellipsoid is built, so it has to
 * be set first and put back afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <numbers>
#include <sstream>

#include "infrastructure/HeightModels.h"
#include "projection/tests/projection_test_support.h"
#include "platform/imports/UnitLibrary.h"
#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"
#include "reference_file.h"

namespace {

using projection_test::kDeg;

constexpr double kMillimetre = 1e-3; // the tolerance for geocentric values

CDatumEllipsoid Wgs84Ellipsoid()
{
    // The 0 for the semi-minor axis makes the constructor derive it from the inverse flattening:
    // 6378137 * (1 - 1 / 298.257223563) is about 6356752.3142.
    return CDatumEllipsoid("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0); // EPSG:7030
}

// Restores the process's survey unit after a test that changes it.
struct ScopedUnit {
    explicit ScopedUnit(int code) { SetUnit(code); }
    // Goes back to metres, not to the unit found on entry, so a nested use would not give the
    // outer one its unit back. As a destructor it also runs when an ASSERT leaves the test early.
    ~ScopedUnit() { SetUnit(UNIT_METERS); }
};

TEST(DatumEllipsoid, GeographicToGeocentricAgainstCs2cs)
{
    CDatumEllipsoid wgs84 = Wgs84Ellipsoid();
    const auto rows = projection_test::ReadReferenceNumbers("wgs84_geocentric.txt");
    // Without a minimum count, an empty or shortened table would let the loop pass with little or
    // nothing checked.
    ASSERT_GE(rows.size(), 10u);
    for (const auto& r : rows) {
        CGeographicCoord geographic(&wgs84);
        // Each row holds latitude and longitude in degrees, then height, X, Y and Z in metres; the
        // classes take angles in radians.
        geographic.Set(r[0] * kDeg, r[1] * kDeg, r[2], &wgs84);
        CCartesianCoord cartesian(geographic);
        EXPECT_NEAR(cartesian.m_dX, r[3], kMillimetre) << r[0] << " " << r[1];
        EXPECT_NEAR(cartesian.m_dY, r[4], kMillimetre) << r[0] << " " << r[1];
        EXPECT_NEAR(cartesian.m_dZ, r[5], kMillimetre) << r[0] << " " << r[1];
        EXPECT_EQ(cartesian.GetDatum(), &wgs84);

        // Back from the reference values; near the axis the 1e-6 m of the
        // table's X and Y decide the longitude, so it has that tolerance.
        CCartesianCoord reference(r[3], r[4], r[5]);
        // The three numbers say nothing about their ellipsoid, so the datum must be set before the
        // conversion in the next line.
        reference.SetDatum(&wgs84);
        CGeographicCoord back(reference);
        // The distance from the rotation axis turns an error in X and Y into an angle: at 1 m, the
        // allowed 2e-6 m becomes 2e-6 rad. Beyond 20000 m the fixed 1e-10 is the larger tolerance
        // and applies.
        const double p = std::hypot(r[3], r[4]);
        // 1e-10 rad is 0.6 mm on the earth.
        EXPECT_NEAR(back.m_dLatitude, r[0] * kDeg, 1e-10) << r[0] << " " << r[1];
        // The remainder folds the difference into half a turn either way, so a result of -180
        // degrees agrees with a table value of 180.
        EXPECT_NEAR(std::remainder(back.m_dLongitude - r[1] * kDeg, 2 * std::numbers::pi), 0.0,
                    std::max(1e-10, 2e-6 / p))
            << r[0] << " " << r[1];
        EXPECT_NEAR(back.m_dHeight, r[2], kMillimetre) << r[0] << " " << r[1];

        // This starts from the computed X, Y and Z, which do not carry the table's rounding, so
        // the limits can be tighter: 1e-11 rad is about 0.06 mm on the ground.
        CGeographicCoord roundTrip(cartesian);
        EXPECT_NEAR(roundTrip.m_dLatitude, r[0] * kDeg, 1e-11) << r[0] << " " << r[1];
        EXPECT_NEAR(roundTrip.m_dHeight, r[2], 1e-4) << r[0] << " " << r[1];
    }
}

TEST(DatumEllipsoid, GuidanceNotePointToTheMillimetre)
{
    CDatumEllipsoid wgs84 = Wgs84Ellipsoid();
    // 53 degrees 48' 33.820" is 53.8093944 degrees, and 2 degrees 7' 46.380" is 2.12955 degrees.
    const double latitude = (53.0 + 48.0 / 60 + 33.820 / 3600) * kDeg;
    const double longitude = (2.0 + 7.0 / 60 + 46.380 / 3600) * kDeg;
    CGeographicCoord geographic(latitude, longitude, 73.0);
    geographic.SetDatum(&wgs84);
    CCartesianCoord cartesian(geographic);
    EXPECT_NEAR(cartesian.m_dX, 3771793.968, kMillimetre);
    EXPECT_NEAR(cartesian.m_dY, 140253.342, kMillimetre);
    EXPECT_NEAR(cartesian.m_dZ, 5124304.349, kMillimetre);
}

TEST(DatumEllipsoid, PoleAndCentreOnTheAxis)
{
    CDatumEllipsoid wgs84 = Wgs84Ellipsoid();
    struct Case {
        double z, latitude, height;
    };
    const double b = wgs84.m_dSemiMinorAxis;
    // The first two cases lie near the poles, where the height is measured from the semi-minor
    // axis: z = b + 10 gives 10, and z = -(b - 5) gives -5. The last two lie at the centre, where
    // the latitude is set to 0 and the height is minus the semi-major axis.
    const Case cases[] = {
        {b + 10.0, std::numbers::pi / 2, 10.0},
        {-(b - 5.0), -std::numbers::pi / 2, -5.0},
        {0.0005, 0.0, -6378137.0},
        {0.0, 0.0, -6378137.0},
    };
    for (const Case& c : cases) {
        // X and Y put the point about 0.014 m from the axis, close enough to be treated as on it.
        // The longitude is therefore exactly 0 and not the -45 degrees that the arctangent of
        // these two values would give.
        CCartesianCoord cartesian(0.01, -0.01, c.z);
        cartesian.SetDatum(&wgs84);
        CGeographicCoord geographic(cartesian);
        EXPECT_DOUBLE_EQ(geographic.m_dLatitude, c.latitude) << c.z;
        EXPECT_EQ(geographic.m_dLongitude, 0.0) << c.z;
        EXPECT_NEAR(geographic.m_dHeight, c.height, 1e-9) << c.z;
    }
}

TEST(DatumEllipsoid, ParisMeridianRotatesLongitudesAndXY)
{
    CDatumEllipsoid greenwich = Wgs84Ellipsoid();
    CDatumEllipsoid paris = Wgs84Ellipsoid();
    // The ellipsoid takes ownership of the meridian. The offset is given in degrees, while the
    // comparison below needs it in radians.
    paris.SetPrimeMeridian(std::make_unique<CPrimeMeridian>("Paris", 2.33722917, 8900));
    const double parisLongitude = 2.33722917 * 0.017453292519943295;

    // Longitude 1 degree east of Paris is 3.33722917 degrees east of Greenwich.
    CGeographicCoord onParis(0.85, 1.0 * kDeg, 120.0);
    onParis.SetDatum(&paris);
    // The conversion adds the meridian's offset, so X and Y come out in the Greenwich frame;
    // without it they would be turned by 2.337 degrees about the Z axis.
    CCartesianCoord viaParis(onParis);
    CGeographicCoord onGreenwich(0.85, 1.0 * kDeg + parisLongitude, 120.0);
    onGreenwich.SetDatum(&greenwich);
    CCartesianCoord viaGreenwich(onGreenwich);
    EXPECT_NEAR(viaParis.m_dX, viaGreenwich.m_dX, 1e-6);
    EXPECT_NEAR(viaParis.m_dY, viaGreenwich.m_dY, 1e-6);
    EXPECT_NEAR(viaParis.m_dZ, viaGreenwich.m_dZ, 1e-6);

    // The way back takes the offset off again, so the longitude is once more counted from Paris.
    CGeographicCoord back(viaParis);
    EXPECT_NEAR(back.m_dLongitude, 1.0 * kDeg, 1e-12);
    EXPECT_NEAR(back.m_dLatitude, 0.85, 1e-12);

    // X, Y in the Paris frame turn into the Greenwich frame and back.
    CGeographicCoord frame(0.85, 1.0 * kDeg, 120.0);
    frame.SetDatum(&greenwich);
    CCartesianCoord parisFrame(frame);
    // Setting the datum only relabels the value and leaves X and Y alone. They were computed
    // without any offset, which makes them coordinates in a frame whose zero meridian is Paris, as
    // RotateToGreenwich expects.
    parisFrame.SetDatum(&paris);
    parisFrame.RotateToGreenwich();
    EXPECT_NEAR(parisFrame.m_dX, viaGreenwich.m_dX, 1e-6);
    EXPECT_NEAR(parisFrame.m_dY, viaGreenwich.m_dY, 1e-6);
    parisFrame.RotateFromGreenwich();
    CCartesianCoord unrotated(frame);
    EXPECT_NEAR(parisFrame.m_dX, unrotated.m_dX, 1e-6);
    EXPECT_NEAR(parisFrame.m_dY, unrotated.m_dY, 1e-6);

    // Greenwich itself and a datum without meridian do not turn.
    CCartesianCoord plain(1.0, 2.0, 3.0);
    plain.SetDatum(&greenwich);
    plain.RotateToGreenwich();
    // Exact equality holds because no turn is applied at all to a datum without a meridian.
    EXPECT_EQ(plain.m_dX, 1.0);
    EXPECT_EQ(plain.m_dY, 2.0);

    // The default meridian has an offset of 0, so a longitude passes through unchanged.
    CPrimeMeridian defaultMeridian;
    EXPECT_EQ(defaultMeridian.m_nCode, -1);
    EXPECT_STREQ(defaultMeridian.m_strName, "Greenwich");
    EXPECT_EQ(defaultMeridian.ToGreenwich(0.5), 0.5);
}

TEST(DatumEllipsoid, AxesInUsSurveyFeet)
{
    ScopedUnit unit(UNIT_US_SURVEY_FEET);
    const double foot = 1200.0 / 3937.0;
    // The fifth argument is the length in metres of the unit the axes are given in. With 1.0 and a
    // survey foot of about 0.3048006 m, the constructor turns 6378137 m into about 20925646.325
    // feet.
    CDatumEllipsoid wgs84("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 0.0);
    EXPECT_NEAR(wgs84.m_dSemiMajorAxis, 6378137.0 / foot, 1e-6);
    EXPECT_NEAR(wgs84.m_dUnitFactor, foot, 1e-15);
    // The flattening is a ratio, so the change of unit must not touch it.
    EXPECT_NEAR(wgs84.m_dFlattening, 1.0 / 298.257223563, 1e-18);
    EXPECT_EQ(wgs84.MatchWgs84(), 2); // the matcher compares metres

    // Axes already in the survey unit stay as given.
    CDatumEllipsoid inFeet("WGS 84", 20925646.325, 0.0, 298.257223563, foot, 0.0);
    // The factor given equals the survey unit, so the axis is kept to the last bit and not
    // multiplied and divided again.
    EXPECT_EQ(inFeet.m_dSemiMajorAxis, 20925646.325);

    // Heights are in the survey unit too: 73 m goes in as about 239.5 feet. The resulting X and Z
    // are in feet and are multiplied by the foot to compare with the metric reference.
    CGeographicCoord point((53.0 + 48.0 / 60 + 33.820 / 3600) * kDeg, (2.0 + 7.0 / 60 + 46.380 / 3600) * kDeg,
                           73.0 / foot);
    point.SetDatum(&wgs84);
    CCartesianCoord cartesian(point);
    EXPECT_NEAR(cartesian.m_dX * foot, 3771793.968, kMillimetre);
    EXPECT_NEAR(cartesian.m_dZ * foot, 5124304.349, kMillimetre);
}

TEST(DatumEllipsoid, ConstructorsAndValidation)
{
    // Given both axes, the constructor works the other way round and derives the flattening as (a
    // - b) / a, here 1 / 299.1528128.
    CDatumEllipsoid byAxes("Bessel 1841", 6377397.155, 6356078.962818189, 1.0);
    EXPECT_NEAR(1.0 / byAxes.m_dFlattening, 299.1528128, 1e-6);
    EXPECT_NEAR(byAxes.m_dE2, 1.0 - std::pow(6356078.962818189 / 6377397.155, 2), 1e-15);
    EXPECT_NEAR(byAxes.m_dEp2, byAxes.m_dE2 / (1.0 - byAxes.m_dE2), 1e-15);

    // With neither a semi-minor axis nor an inverse flattening the body is a sphere: the minor
    // axis is set equal to the major one and both eccentricities are 0, with no division by the
    // zero flattening.
    CDatumEllipsoid sphere("Sphere", 6371000.0, 0.0, 0.0, 1.0, 1.0);
    EXPECT_EQ(sphere.m_dSemiMinorAxis, 6371000.0);
    EXPECT_EQ(sphere.m_dFlattening, 0.0);
    EXPECT_EQ(sphere.m_dE2, 0.0);
    EXPECT_EQ(sphere.m_dEp2, 0.0);
    // Validate reports on standard output, so the text is captured. Each capture must be fetched
    // before the next begins, as googletest allows one at a time.
    testing::internal::CaptureStdout();
    // A sphere is usable in calculations yet fails validation, since an eccentricity of 0 counts
    // as invalid.
    EXPECT_FALSE(sphere.Validate());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid First Eccentricity\nInvalid Second Eccentricity\n");

    // One call reports all the faults, one line each; it does not stop at the first.
    CDatumEllipsoid nothing(nullptr, 0.0, 0.0, 0.0, 1.0, 1.0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(nothing.Validate());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Invalid Name\nInvalid SemiMajor Axis\nInvalid SemiMinor Axis\nInvalid First Eccentricity\n"
              "Invalid Second Eccentricity\n");

    testing::internal::CaptureStdout();
    EXPECT_TRUE(Wgs84Ellipsoid().Validate());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    // A damaged unit factor does not scale the axes to 0.
    CDatumEllipsoid zeroUnit("WGS 84", 6378137.0, 0.0, 298.257223563, 0.0, 1.0);
    EXPECT_EQ(zeroUnit.m_dSemiMajorAxis, 6378137.0);

    std::ostringstream dump;
    Wgs84Ellipsoid().Dump(dump);
    // The dump uses the stream's default six significant digits, so 6378137 appears as 6.37814e+06
    // and the text cannot be used to restore the axes.
    EXPECT_EQ(dump.str(), "Datum ellipsoid: WGS 84\nSemi-major axis: 6.37814e+06\nSemi-minor axis: 6.35675e+06\n");
}

TEST(DatumEllipsoid, FromSetupDatumEntry)
{
    sDatumRecord entry{};
    entry.nId = 1;
    std::memcpy(entry.szEllipsoidName, "International 1924 (Hayford) x", 25); // runs into the shift id
    entry.dSemiMajorAxis = 6378388.0;
    entry.dAxisUnitFactor = 1.0;
    entry.dInverseFlattening = 297.0;
    CDatumEllipsoid cut(entry);
    // The name field has no terminating null here, so reading stops at its 20 characters. What is
    // left, "International 1924 (", is still enough for the full match score below.
    EXPECT_STREQ(cut.GetName(), "International 1924 (");
    EXPECT_EQ(cut.MatchInternational1924(), 2);

    // The ten characters copied next bring no terminating null of their own; the zeros written
    // here end the name and remove the rest of the longer one.
    std::memset(entry.szEllipsoidName, 0, sizeof entry.szEllipsoidName);
    std::memcpy(entry.szEllipsoidName, "WGS 84   \t", 10);
    entry.dSemiMajorAxis = 6378137.0;
    entry.dInverseFlattening = 298.257223563;
    CDatumEllipsoid trimmed(entry);
    // Trailing spaces and the tab are removed, so padded names from a record compare equal to
    // plain ones.
    EXPECT_STREQ(trimmed.GetName(), "WGS 84");
    EXPECT_NEAR(trimmed.m_dSemiMinorAxis, 6356752.314245179, 1e-6);
}

TEST(DatumEllipsoid, CopiesLeaveAttachedObjectsWithTheirOwner)
{
    CDatumEllipsoid paris = Wgs84Ellipsoid();
    paris.SetPrimeMeridian(std::make_unique<CPrimeMeridian>("Paris", 2.33722917, 8900));
    CDatumEllipsoid copy(paris);
    // The meridian has a single owner, so a copy starts without one. A longitude converted with
    // the copy is therefore counted from Greenwich, not Paris.
    EXPECT_EQ(copy.GetPrimeMeridian(), nullptr);
    EXPECT_STREQ(copy.GetName(), "WGS 84");
    EXPECT_NE(copy.GetName(), paris.GetName());

    CDatumEllipsoid other("Other", 1.0, 1.0, 1.0);
    other.SetPrimeMeridian(std::make_unique<CPrimeMeridian>());
    // Assignment copies the name and the figures but leaves the target's own meridian attached:
    // its code stays -1 and does not become 8900.
    other = paris;
    ASSERT_NE(other.GetPrimeMeridian(), nullptr);
    EXPECT_EQ(other.GetPrimeMeridian()->m_nCode, -1);
    EXPECT_EQ(other.m_dSemiMajorAxis, 6378137.0);
    // Assigning to itself, by operator or by Assign, must not free the name it is about to copy.
    other = other;
    other.Assign(other);
    EXPECT_STREQ(other.GetName(), "WGS 84");

    other.Release();
    EXPECT_EQ(other.GetName(), nullptr);
    EXPECT_EQ(other.GetPrimeMeridian(), nullptr);
}

TEST(DatumEllipsoid, MatcherScores)
{
    struct Case {
        const char* name;
        double a, inverseFlattening;
        // A pointer to a member function lets each row choose the matcher it is tried against.
        int (CDatumEllipsoid::*matcher)() const;
        int score;
    };
    // A score of 2 means that figures and name both agree, 1 that only the figures do, and 0 that
    // the figures differ even if the name fits. The two Airy ellipsoids share a flattening but
    // differ by about 223 m in the semi-major axis, hence 0. A sphere gives -1 although its axis
    // equals that of WGS 84, so callers must not read every nonzero score as a match.
    const Case cases[] = {
        {"WGS 84", 6378137.0, 298.257223563, &CDatumEllipsoid::MatchWgs84, 2},
        {"World Geodetic System", 6378137.0, 298.257223563, &CDatumEllipsoid::MatchWgs84, 1},
        {"GRS 1980", 6378137.0, 298.257222101, &CDatumEllipsoid::MatchGrs80, 2},
        {"GRS 1980", 6378137.0, 298.257222101, &CDatumEllipsoid::MatchWgs84, 1}, // within 1e-6
        {"WGS 84", 6378388.0, 297.0, &CDatumEllipsoid::MatchWgs84, 0},
        {"International 1924", 6378388.0, 297.0, &CDatumEllipsoid::MatchInternational1924, 2},
        {"Clarke 1866", 6378206.4, 294.9786982139, &CDatumEllipsoid::MatchClarke1866, 2},
        {"Bessel 1841", 6377397.155, 299.1528128, &CDatumEllipsoid::MatchBessel1841, 2},
        {"Airy 1830", 6377563.396, 299.3249646, &CDatumEllipsoid::MatchAiry1830, 2},
        {"Airy 1830", 6377563.396, 299.3249646, &CDatumEllipsoid::MatchAiry1849, 0},
        {"Airy Modified 1849", 6377340.189, 299.3249646, &CDatumEllipsoid::MatchAiry1849, 2},
        {"Sphere", 6378137.0, 0.0, &CDatumEllipsoid::MatchWgs84, -1},
    };
    for (const Case& c : cases) {
        CDatumEllipsoid ellipsoid(c.name, c.a, 0.0, c.inverseFlattening, 1.0, 1.0);
        // The parentheses are needed because the call operator binds more tightly than the member
        // pointer operator.
        EXPECT_EQ((ellipsoid.*c.matcher)(), c.score) << c.name;
    }
}

TEST(DatumEllipsoid, CurvatureRadii)
{
    CDatumEllipsoid wgs84 = Wgs84Ellipsoid();
    // The radius methods take the sine of the latitude, not the angle. At 52 degrees the prime
    // vertical radius is about 6391.4 km.
    const double s = std::sin(52.0 * kDeg);
    const double e2 = wgs84.m_dE2;
    EXPECT_NEAR(wgs84.PrimeVerticalRadius(s), 6378137.0 / std::sqrt(1 - e2 * s * s), 1e-8);
    EXPECT_NEAR(wgs84.MeridianRadius(s), 6378137.0 * (1 - e2) / std::pow(1 - e2 * s * s, 1.5), 1e-8);
    // At the equator the denominator is exactly 1, so the result can be compared without a
    // tolerance.
    EXPECT_EQ(wgs84.MeridianRadius(0.0), 6378137.0 * (1 - e2));
    EXPECT_EQ(wgs84.W(0.0), 1.0);
    // V takes the cosine of the latitude, where W takes the sine: the argument 1.0 means the
    // equator here, as 0.0 does in the line above.
    EXPECT_NEAR(wgs84.V(1.0), std::sqrt(1 + wgs84.m_dEp2), 1e-15);
}

TEST(DatumEllipsoid, NanInputGivesNan)
{
    CDatumEllipsoid wgs84 = Wgs84Ellipsoid();
    CCartesianCoord cartesian(std::nan(""), 1.0, 2.0);
    cartesian.SetDatum(&wgs84);
    CGeographicCoord geographic(cartesian);
    // NaN answers false to every ordered comparison and can slip past range checks. One NaN in the
    // result is enough to keep the bad input from passing as a real position.
    EXPECT_TRUE(std::isnan(geographic.m_dLatitude) || std::isnan(geographic.m_dHeight));
    CGeographicCoord bad(std::nan(""), 0.0, 0.0);
    bad.SetDatum(&wgs84);
    CCartesianCoord out(bad);
    EXPECT_TRUE(std::isnan(out.m_dX));
}

TEST(ShiftMethods, TableAndClasses)
{
    struct Case {
        int method;
        const char* name;
        int count;
        bool datumToDatum, attached;
    };
    // Names do not identify a method: 13 and 15 are both "Grid Shift", but only 13 leads from
    // datum to datum, and "RDNAPTRANS" has 10 parameters as method 4 but 7 as 9 and 19. In this
    // table no method is in both classes. Unknown numbers such as 17 and -1 get an empty name,
    // neither class and a count of 7, so the count cannot tell whether a method exists.
    const Case cases[] = {
        {0, "7-Parameter", 7, true, false},   {1, "North Sea", 7, true, false},
        {2, "NADCON", 0, true, false},        {3, "HARN", 0, false, true},
        {4, "RDNAPTRANS", 10, true, false},   {9, "RDNAPTRANS", 7, true, false},
        {19, "RDNAPTRANS", 7, true, false},   {6, "OSTN02", 7, true, false},
        {7, "OSI/OSNI", 7, true, false},      {30, "10-Parameter", 10, true, false},
        {11, "Molodensky", 3, true, false},   {12, "NTv2 Shift", 0, true, false},
        {13, "Grid Shift", 0, true, false},   {15, "Grid Shift", 0, false, false},
        {14, "GR3D Shift", 0, true, false},   {16, "OSTN15", 7, true, false},
        {20, "7-Parameter", 7, true, false},  {8900, "Meridian", 1, false, true},
        {17, "", 7, false, false},            {-1, "", 7, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(GetShiftMethodName(c.method), c.name) << c.method;
        EXPECT_EQ(GetShiftParameterCount(c.method), c.count) << c.method;
        EXPECT_EQ(IsDatumToDatumShiftMethod(c.method), c.datumToDatum) << c.method;
        EXPECT_EQ(IsDatumAttachedShiftMethod(c.method), c.attached) << c.method;
    }
    EXPECT_TRUE(IsSecondGridShiftMethod(15));
    EXPECT_TRUE(IsReverseParameterMethod(30));
    EXPECT_FALSE(IsReverseParameterMethod(0));
    // The order of the pair matters: 8900 followed by 8901 is accepted, the reverse is not.
    EXPECT_TRUE(IsMeridianMethodPair(8900, 8901));
    EXPECT_FALSE(IsMeridianMethodPair(8901, 8900));
}

TEST(GeodesyMessages, ById)
{
    EXPECT_STREQ(GetGeodesyMessageText(43020), "No Survey Datum defined");
    // This text is a format with two string arguments, the files found first and those not found
    // second, so a caller must supply both in that order.
    EXPECT_STREQ(GetGeodesyMessageText(43029), "\n--File Found--\n%s\n\n--File(s) Not Found--\n%s");
    EXPECT_EQ(GetGeodesyMessageText(43000).Find("Database Setup"), 19);
    // The numbers just below 43000 and just above 43029 give an empty text and no failure, so a
    // caller sees a blank message for an unknown number.
    EXPECT_STREQ(GetGeodesyMessageText(42999), "");
    EXPECT_STREQ(GetGeodesyMessageText(43030), "");
}

} // namespace
