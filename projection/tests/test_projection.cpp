// The projection base on the transverse Mercator: the numerical convergence,
// point scale and line values against the closed formulas and the geodesic,
// the report, and the correction-grid slot.
#include <cmath>
#include <iomanip>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "projection/ProjTM.h"
#include "projection_test_support.h"

using namespace projection_test;

namespace {

struct Line {
    double e1, n1, e2, n2, azi1Deg, azi2Deg, s12;
};

Line ReadLine(const std::string& tag)
{
    for (const auto& r : ReadTable("line_values_utm31_wgs84.txt"))
        if (r[0] == tag)
            return {std::stod(r[1]), std::stod(r[2]), std::stod(r[3]), std::stod(r[4]),
                    std::stod(r[9]), std::stod(r[10]), std::stod(r[11])};
    ADD_FAILURE() << tag;
    return {};
}

constexpr double kSentinel = -12345.0;
constexpr double kLineScaleTol = 1e-9; // ratio; the series' position error is 0.07 mm over 10 deg, far less over 250 m
constexpr double kAngleTol_rad = 5e-8; // the forward difference over the 6 m step of the numerical convergence

} // namespace

TEST(ProjectionBase, NumericConvergenceAndPointScaleMatchTheClosedFormulas)
{
    auto wgs = Wgs84();
    auto utm = MakeUtm31(1, wgs.get());
    for (double lat : {-60.0, -10.0, 0.5, 35.0, 52.0, 80.0}) {
        for (double lon : {0.0, 1.5, 3.0, 5.9}) {
            const CGeographicCoord g = Geo(wgs.get(), lat, lon);
            EXPECT_NEAR(utm->CProjection::GetConvergence(g), utm->GetConvergence(g), kAngleTol_rad) << lat << " " << lon;
            EXPECT_NEAR(utm->CProjection::GetPointScaleFactor(g), utm->GetPointScaleFactor(g), 2e-9) << lat << " " << lon;
        }
    }
}

TEST(ProjectionBase, MaskZeroOrEqualPointsWriteNothing)
{
    auto wgs = Wgs84();
    auto utm = MakeUtm31(1, wgs.get());
    const CGridCoord p1 = Grid(utm.get(), 600000.0, 5500000.0);
    const CGridCoord p2 = Grid(utm.get(), 600300.0, 5500400.0);
    const struct {
        int mask;
        const CGridCoord& b;
    } cases[] = {{0, p2}, {243, p1}, {1, p1}};
    for (const auto& c : cases) {
        double out[6] = {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel, kSentinel};
        EXPECT_EQ(utm->ComputeLineValues(c.mask, p1, c.b, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]), 0);
        for (double v : out)
            EXPECT_EQ(v, kSentinel) << c.mask;
    }
    EXPECT_EQ(utm->GetLineScaleFactor(p1, p1), 1.0);
}

TEST(ProjectionBase, LineScaleOfLongAndShortLinesAgainstTheGeodesic)
{
    auto wgs = Wgs84();
    auto utm = MakeUtm31(1, wgs.get());
    // 250 m: grid distance over the geodesic between the end points.
    const Line longLine = ReadLine("long");
    EXPECT_NEAR(utm->GetLineScaleFactor(Grid(utm.get(), longLine.e1, longLine.n1), Grid(utm.get(), longLine.e2, longLine.n2)),
                250.0 / longLine.s12, kLineScaleTol);
    // 150 m: a 200 m chord through its midpoint along the same bearing.
    const Line shortLine = ReadLine("short");
    const Line chord = ReadLine("chord");
    const CGridCoord a = Grid(utm.get(), shortLine.e1, shortLine.n1);
    const CGridCoord b = Grid(utm.get(), shortLine.e2, shortLine.n2);
    double out[6] = {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(utm->ComputeLineValues(1, a, b, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]), 1);
    EXPECT_NEAR(out[0], 200.0 / chord.s12, kLineScaleTol);
    EXPECT_EQ(out[1], kSentinel);
    // The cross scale: the chord turned a right angle.
    const Line cross = ReadLine("cross");
    EXPECT_EQ(utm->ComputeLineValues(2, a, b, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]), 2);
    EXPECT_NEAR(out[1], 200.0 / cross.s12, kLineScaleTol);
}

TEST(ProjectionBase, ArcToChordCorrectionsAtBothEnds)
{
    auto wgs = Wgs84();
    auto utm = MakeUtm31(1, wgs.get());
    const Line l = ReadLine("long");
    const CGridCoord p1 = Grid(utm.get(), l.e1, l.n1);
    const CGridCoord p2 = Grid(utm.get(), l.e2, l.n2);
    const double t = std::atan2(l.e2 - l.e1, l.n2 - l.n1);
    const double gamma1 = utm->GetConvergence(CGeographicCoord(p1));
    const double gamma2 = utm->GetConvergence(CGeographicCoord(p2));

    // Asking for the correction at P1 alone also gives the convergence there and the line scale.
    double out[6] = {kSentinel, kSentinel, kSentinel, kSentinel, kSentinel, kSentinel};
    EXPECT_EQ(utm->ComputeLineValues(32, p1, p2, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]), 49);
    EXPECT_NEAR(out[0], 250.0 / l.s12, kLineScaleTol);
    EXPECT_NEAR(out[2], gamma1, kAngleTol_rad);
    EXPECT_NEAR(out[3], t - l.azi1Deg * kDeg + gamma1, kAngleTol_rad);
    EXPECT_EQ(out[4], kSentinel);

    EXPECT_EQ(utm->ComputeLineValues(128, p1, p2, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]), 193);
    EXPECT_NEAR(out[4], gamma2, kAngleTol_rad);
    // The back azimuth at P2 is the forward one plus pi.
    const double expected2 = std::remainder(t - (l.azi2Deg * kDeg + std::numbers::pi) - std::numbers::pi + gamma2,
                                            2 * std::numbers::pi);
    EXPECT_NEAR(out[5], expected2, kAngleTol_rad);
    // The correction is small for a 250 m line: a microradian, not 2 pi off.
    EXPECT_LT(std::fabs(out[5]), 1e-5);
}

TEST(ProjectionBase, ReportLabelsAndNumberFormat)
{
    auto wgs = Wgs84();
    auto utm = MakeTM(1, wgs.get(), -0.5, 4.25, 500000.0, 0.0, 0.9996);
    std::ostringstream fresh;
    fresh << *utm;
    EXPECT_EQ(fresh.str(), "Projection:           Universal Transverse Mercator (North Hemisphere)\n"
                           "Ellipsoid:            WGS 84\n"
                           "Latitude of origin:    0:30:00.0000S\n"
                           "Longitude of origin:    4:15:00.0000E\n"
                           "False Easting:        500000\n"
                           "False Northing:       0\n"
                           "Scale factor:         0.9996\n");
    std::ostringstream fixed4;
    fixed4 << std::fixed << std::setprecision(4) << *utm;
    EXPECT_NE(fixed4.str().find("False Easting:        500000.0000\n"), std::string::npos) << fixed4.str();
    EXPECT_NE(fixed4.str().find("Scale factor:         0.9996\n"), std::string::npos);
}

namespace {

// A correction that shifts by a fixed amount; counts its calls.
class ShiftCorrection : public CProjectionCorrectionGrid {
public:
    explicit ShiftCorrection(int status) : m_status(status) {}
    int GetStatus() const override { return m_status; }
    bool Forward(double& e, double& n) override
    {
        e += 1.5;
        n -= 2.5;
        return true;
    }
    bool Inverse(double& e, double& n) override
    {
        e -= 1.5;
        n += 2.5;
        return true;
    }

private:
    int m_status;
};

} // namespace

TEST(ProjectionBase, CorrectionGridAfterForwardAndBeforeInverse)
{
    auto wgs = Wgs84();
    auto plain = MakeUtm31(1, wgs.get());
    auto corrected = MakeUtm31(1, wgs.get());
    corrected->m_pCorrectionGrid = std::make_unique<ShiftCorrection>(0);
    const CGeographicCoord g = Geo(wgs.get(), 52.0, 4.0);
    CGridCoord a(wgs.get()), b(wgs.get());
    plain->GeographicToGrid(g, a);
    corrected->GeographicToGrid(g, b);
    EXPECT_DOUBLE_EQ(b.m_dEasting, a.m_dEasting + 1.5);
    EXPECT_DOUBLE_EQ(b.m_dNorthing, a.m_dNorthing - 2.5);
    CGeographicCoord back(wgs.get());
    corrected->GridToGeographic(b, back);
    EXPECT_NEAR(back.m_dLatitude, g.m_dLatitude, 2e-11); // the inverse stops within 1.6e-11 rad
    EXPECT_NEAR(back.m_dLongitude, g.m_dLongitude, 1e-12);
    // A grid with a negative status is ignored.
    corrected->m_pCorrectionGrid = std::make_unique<ShiftCorrection>(-1);
    corrected->GeographicToGrid(g, b);
    EXPECT_EQ(b.m_dEasting, a.m_dEasting);
}

TEST(ProjectionBase, GridToLocalAndBackLeaveOtherClassesUntouched)
{
    auto wgs = Wgs84();
    auto utm = MakeUtm31(1, wgs.get());
    CGridCoord g = Grid(utm.get(), 512345.6, 5432100.9, 7.0);
    EXPECT_EQ(&utm->GridToLocal(g), &g);
    EXPECT_EQ(&utm->LocalToGrid(g), &g);
    EXPECT_EQ(g.m_dEasting, 512345.6);
    EXPECT_EQ(g.m_dNorthing, 5432100.9);
    EXPECT_EQ(g.GetProjection(), utm.get());
}
