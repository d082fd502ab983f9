// Oblique and polar stereographic (code 10) and the RD grid (code 14)
// through the factory against stored cs2cs values, the polar rules, the
// closed convergence and scale against the numerical ones, and the RD
// correction through the in-process library.
#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/imports/RdnapTrans2004.h"
#include "platform/win32/DynamicLibrary.h"
#include "projection/ProjStereo.h"
#include "projection_test_support.h"

using namespace projection_test;

namespace {

// Degrees, the standard parallel in radians (0 for the oblique aspect).
std::unique_ptr<CProjection> MakeStereo(int code, CDatumEllipsoid* ellipsoid, double lat0, double lon0, double fe,
                                        double fn, double k, double phicRad)
{
    // The standard parallel takes the sixth slot and stays in radians, while the origin is
    // converted from degrees.
    const double p[8] = {lat0 * kDeg, lon0 * kDeg, fe, fn, k, phicRad, 0.0, 0.0};
    return CProjection::Create(code, 0, 0, 0, p, nullptr, ellipsoid);
}

// EPSG:28992 as code 10 or 14.
std::unique_ptr<CProjection> Amersfoort(int code, CDatumEllipsoid* bessel)
{
    return MakeStereo(code, bessel, 52.1561605555556, 5.38763888888889, 155000.0, 463000.0, 0.9999079, 0.0);
}

// EPSG:32661, variant A (the latitude of origin given is overruled).
std::unique_ptr<CProjection> UpsNorth(CDatumEllipsoid* wgs)
{
    return MakeStereo(10, wgs, 0.0, 0.0, 2000000.0, 2000000.0, 0.994, std::numbers::pi / 2);
}

// EPSG:3032, variant B.
std::unique_ptr<CProjection> AntarcticB(CDatumEllipsoid* wgs)
{
    // The scale of 1.0 given here does not survive: with a standard parallel short of the pole the
    // factor is derived, to about 0.97277.
    return MakeStereo(10, wgs, -90.0, 70.0, 6000000.0, 6000000.0, 1.0, -71.0 * kDeg);
}

// The datum passed in must be the ellipsoid of the projection, since the latitude and longitude
// are taken to lie on it. Both angles are in degrees.
CGridCoord Forward(const CProjection& p, CDatumEllipsoid* datum, double lat, double lon)
{
    CGridCoord grid(datum);
    p.GeographicToGrid(Geo(datum, lat, lon), grid);
    return grid;
}

} // namespace

TEST(ProjStereo, ObliqueAndPolarAgainstPROJBothWaysAcrossTheEquatorToo)
{
    auto bessel = Bessel1841();
    auto wgs = Wgs84();
    // Each tag keeps its ellipsoid beside its projection. These are raw pointers, so the
    // ellipsoids are declared before the map and outlive it.
    std::map<std::string, std::pair<CDatumEllipsoid*, std::unique_ptr<CProjection>>> cases;
    cases["RD"] = {bessel.get(), Amersfoort(10, bessel.get())};
    cases["PA"] = {wgs.get(), UpsNorth(wgs.get())};
    cases["PB"] = {wgs.get(), AntarcticB(wgs.get())};
    std::map<std::string, int> rows;
    for (const auto& r : ReadReferenceRows("legacy/stereo_cs2cs.txt")) {
        ++rows[r[0]];
        // at() throws on an unknown tag, so a row that belongs to no projection fails the test
        // instead of being skipped.
        auto& [datum, p] = cases.at(r[0]);
        ExpectReferencePoint(*p, datum, std::stod(r[1]), std::stod(r[2]), std::stod(r[3]), std::stod(r[4]),
                             r[0] + " " + r[1] + " " + r[2]);
    }
    // Counting by tag shows that each of the three projections was really exercised; one total
    // could hide a missing group.
    EXPECT_EQ(rows, (std::map<std::string, int>{{"PA", 6}, {"PB", 5}, {"RD", 5}}));
    EXPECT_STREQ(cases["RD"].second->GetName(), "Oblique Stereographic");
    EXPECT_STREQ(cases["PA"].second->GetName(), "North Polar Stereographic");
    EXPECT_STREQ(cases["PB"].second->GetName(), "South Polar Stereographic");
    EXPECT_EQ(cases["RD"].second->IsConformal(), 1);

    // A point and its mirror across the equator are two grid positions.
    const CGridCoord north = Forward(*cases["PA"].second, wgs.get(), 10.0, 30.0);
    const CGridCoord south = Forward(*cases["PA"].second, wgs.get(), -10.0, 30.0);
    // If the sign of the latitude were lost, the two points would coincide. In fact they lie
    // roughly 4500 km apart on this map.
    EXPECT_GT(std::hypot(north.m_dEasting - south.m_dEasting, north.m_dNorthing - south.m_dNorthing), 1e6);
}

TEST(ProjStereo, ThePolarRulesOfTheStandardParallel)
{
    auto wgs = Wgs84();
    // The sign of the standard parallel picks the aspect: 0 is oblique (mode 0) and keeps the
    // latitude given, a positive value is north polar (mode 1), a negative one south polar (mode
    // 2). The polar modes overwrite the latitude of origin with plus or minus pi/2, so 0.3 with an
    // origin of 60 S still ends at the north pole.
    struct {
        double phic, lat0Deg;
        int mode;
        double lat0After;
    } cases[] = {{0.0, 40.0, 0, 40.0 * kDeg},
                 {-1.2, 0.0, 2, -std::numbers::pi / 2},
                 {0.3, -60.0, 1, std::numbers::pi / 2},
                 {std::numbers::pi / 2, 0.0, 1, std::numbers::pi / 2}};
    for (const auto& c : cases) {
        auto p = MakeStereo(10, wgs.get(), c.lat0Deg, 0.0, 0.0, 0.0, 0.97, c.phic);
        auto* s = dynamic_cast<ProjStereo*>(p.get());
        ASSERT_TRUE(s);
        EXPECT_EQ(s->m_nMode, c.mode) << c.phic;
        // Exact comparison works for the oblique case because the table and MakeStereo both
        // compute 40.0 * kDeg in the same way.
        EXPECT_EQ(p->m_dLatitudeOfOrigin, c.lat0After) << c.phic;
    }
    // Variant B derives the scale factor, variant A keeps it.
    auto b = AntarcticB(wgs.get());
    EXPECT_NEAR(b->m_dScaleFactor, 0.97276901289, 1e-11); // EPSG:3032's derived k0
    EXPECT_EQ(UpsNorth(wgs.get())->m_dScaleFactor, 0.994);
    // Scale is true along the standard parallel, whatever the longitude, so 71 S gives 1.
    EXPECT_NEAR(b->GetPointScaleFactor(Geo(wgs.get(), -71.0, 10.0)), 1.0, 1e-12);
    // The ratio of map radius to parallel radius is zero over zero at the pole. The exact
    // comparison requires the stored scale factor itself there.
    EXPECT_EQ(b->GetPointScaleFactor(Geo(wgs.get(), -90.0, 10.0)), b->m_dScaleFactor);

    std::ostringstream report;
    b->Dump(report);
    // The parallel is held as a negative angle in radians but printed as a magnitude with the
    // letter S.
    EXPECT_NE(report.str().find("Standard parallel:    71:00:00.0000S\n"), std::string::npos) << report.str();
}

TEST(ProjStereo, OriginGuardAndLongitudeReduction)
{
    auto bessel = Bessel1841();
    auto wgs = Wgs84();
    std::unique_ptr<CProjection> projections[] = {Amersfoort(10, bessel.get()), UpsNorth(wgs.get())};
    for (auto& p : projections) {
        CGeographicCoord back(p->GetEllipsoid());
        // The offsets put the point about 0.086 mm from the false origin. That close, the inverse
        // has to return the stored origin bit for bit, longitude included, although at the pole
        // the direction of so small an offset would otherwise decide the longitude.
        p->GridToGeographic(Grid(p.get(), p->m_dFalseEasting + 0.00005, p->m_dFalseNorthing - 0.00007), back);
        EXPECT_EQ(back.m_dLatitude, p->m_dLatitudeOfOrigin);
        EXPECT_EQ(back.m_dLongitude, p->m_dLongitudeOfOrigin);
        CDatumEllipsoid* d = p->GetEllipsoid();
        // The projection stores radians and Forward takes degrees, so the central meridian is
        // converted back.
        const double lon0 = p->m_dLongitudeOfOrigin / kDeg;
        // This is one meridian named in two ways, 360 degrees apart: for RD lon0 + 270 is about
        // 275.39 and lon0 - 90 about -84.61. Both have to land on the same grid position.
        const CGridCoord far = Forward(*p, d, 60.0, lon0 + 270.0);
        const CGridCoord near = Forward(*p, d, 60.0, lon0 - 90.0);
        EXPECT_NEAR(far.m_dEasting, near.m_dEasting, 1e-6);
        EXPECT_NEAR(far.m_dNorthing, near.m_dNorthing, 1e-6);
    }
}

TEST(ProjStereo, ConvergenceAndScaleAgreeWithTheNumericalOnes)
{
    auto bessel = Bessel1841();
    auto wgs = Wgs84();
    std::unique_ptr<CProjection> projections[] = {Amersfoort(10, bessel.get()), UpsNorth(wgs.get()),
                                                  AntarcticB(wgs.get())};
    // The points lie in both hemispheres and each goes through all three projections, so the polar
    // ones are also tested far from their own pole.
    const double points[][2] = {{53.0, 7.0}, {50.5, 2.0}, {75.0, -40.0}, {-75.0, 120.0}, {-60.0, 10.0}};
    for (auto& p : projections) {
        for (const auto& pt : points) {
            const CGeographicCoord g = Geo(p->GetEllipsoid(), pt[0], pt[1]);
            // The qualified call bypasses virtual dispatch and runs the base class's numerical
            // version on the same object. This sets the closed formula of the derived class
            // against an independent result; without the qualifier the value would be compared
            // with itself.
            EXPECT_NEAR(p->GetConvergence(g), p->CProjection::GetConvergence(g), 2e-6)
                << p->GetName() << " " << pt[0] << " " << pt[1];
            EXPECT_NEAR(p->GetPointScaleFactor(g), p->CProjection::GetPointScaleFactor(g), 1e-6)
                << p->GetName() << " " << pt[0] << " " << pt[1];
        }
    }
}

TEST(ProjStereo, NaNGivesNaN)
{
    auto wgs = Wgs84();
    auto bessel = Bessel1841();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::unique_ptr<CProjection> projections[] = {Amersfoort(10, bessel.get()), UpsNorth(wgs.get())};
    for (auto& p : projections) {
        CGridCoord grid(p->GetEllipsoid());
        p->GeographicToGrid(Geo(p->GetEllipsoid(), nan, 5.0), grid);
        // A single NaN latitude has to spoil both coordinates, so that a caller who looks at only
        // one of them still notices.
        EXPECT_TRUE(std::isnan(grid.m_dEasting) && std::isnan(grid.m_dNorthing));
        CGeographicCoord back(p->GetEllipsoid());
        // Comparisons with NaN are false, so the guard around the origin must not take this point
        // for one close to it. Otherwise the inverse would return the origin as if the input were
        // good.
        p->GridToGeographic(Grid(p.get(), nan, 0.0), back);
        EXPECT_TRUE(std::isnan(back.m_dLatitude));
    }
}

namespace {

// The corrections are plain functions with no context argument, so their calls can only be counted
// in globals. A test that reads the counters has to reset them first.
int g_forwardCalls = 0;
int g_backwardCalls = 0;

// A correction of +0.25 m east and -0.5 m north, pseudo-RD to RD.
int ShiftToRd(double x, double y, double* xOut, double* yOut)
{
    ++g_forwardCalls;
    // The caller has to preset the outputs with the input coordinates, and these two checks hold
    // it to that. They must come before the outputs are written.
    EXPECT_EQ(*xOut, x);
    EXPECT_EQ(*yOut, y);
    *xOut = x + 0.25;
    *yOut = y - 0.5;
    return 0;
}

// The exact opposite of ShiftToRd, so a trip there and back closes. With the same sign in both,
// the round trip would end 0.5 m and 1 m off.
int ShiftToPseudoRd(double x, double y, double* xOut, double* yOut)
{
    ++g_backwardCalls;
    *xOut = x - 0.25;
    *yOut = y + 0.5;
    return 0;
}

// The stand-in for the test's length: a later ProjRDNAPTRANS finds it
// again afterwards.
struct RestoreStandIn {
    RestoreStandIn() { EnsureRdnapTrans2004Registered(); }
    // Registering the name again with no exports drops the test's function pointers. As a
    // destructor it also runs when an ASSERT leaves the test early.
    ~RestoreStandIn() { RegisterInProcessModule(kRdnapTrans2004Library, nullptr, 0); }
};

} // namespace

TEST(ProjRDNAPTRANS, WithoutACorrectionItIsTheObliqueStereographic)
{
    // Declared first and so destroyed last, after the projections that hold a handle to the
    // library.
    RestoreStandIn standIn;
    auto bessel = Bessel1841();
    auto rd = Amersfoort(14, bessel.get());
    auto stereo = Amersfoort(10, bessel.get());
    auto* r = dynamic_cast<ProjRDNAPTRANS*>(rd.get());
    ASSERT_TRUE(r);
    EXPECT_NE(r->m_hLibrary, nullptr); // the stand-in, with no correction in it
    EXPECT_EQ(r->m_pPseudoRd2Rd, nullptr);
    EXPECT_EQ(r->m_pRd2PseudoRd, nullptr);
    EXPECT_EQ(rd->m_pCorrectionGrid, nullptr);
    EXPECT_STREQ(rd->GetName(), "Oblique Stereographic");
    for (const auto& pt : {std::pair{53.0, 6.0}, {51.4, 4.9}, {50.8, 3.4}}) {
        const CGridCoord a = Forward(*rd, bessel.get(), pt.first, pt.second);
        const CGridCoord b = Forward(*stereo, bessel.get(), pt.first, pt.second);
        // Equality is exact, because without a correction code 14 has to run the same arithmetic
        // as code 10.
        EXPECT_EQ(a.m_dEasting, b.m_dEasting);
        EXPECT_EQ(a.m_dNorthing, b.m_dNorthing);
        // The result must name the RD projection itself, not some helper that did the
        // stereographic part.
        EXPECT_EQ(a.GetProjection(), rd.get());
        CGeographicCoord back(bessel.get());
        rd->GridToGeographic(a, back);
        // On the ground 1.6e-11 rad is about 0.1 mm.
        EXPECT_NEAR(back.m_dLatitude, pt.first * kDeg, 1.6e-11);
    }
}

TEST(ProjRDNAPTRANS, ARegisteredCorrectionIsCalledBothWays)
{
    RestoreStandIn standIn;
    // The export table stores every function as a FARPROC, so the compiler no longer checks
    // signatures. Both functions have to keep the parameter list that the projection calls them
    // with.
    const InProcessExport exports[] = {
        {kTransformPseudoRd2Rd, reinterpret_cast<FARPROC>(&ShiftToRd)},
        {kTransformRd2PseudoRd, reinterpret_cast<FARPROC>(&ShiftToPseudoRd)},
    };
    // This has to come before code 14 is created, so that the new projection finds the two
    // exports.
    ASSERT_TRUE(RegisterInProcessModule(kRdnapTrans2004Library, exports, 2));
    auto bessel = Bessel1841();
    auto rd = Amersfoort(14, bessel.get());
    auto stereo = Amersfoort(10, bessel.get());
    g_forwardCalls = g_backwardCalls = 0;
    const CGridCoord corrected = Forward(*rd, bessel.get(), 53.0, 6.0);
    const CGridCoord pseudo = Forward(*stereo, bessel.get(), 53.0, 6.0);
    // The forward path is stereographic first, then one call of the correction. The plain code 10
    // projection adds none, so the count stays at 1 after both.
    EXPECT_EQ(g_forwardCalls, 1);
    EXPECT_EQ(g_backwardCalls, 0);
    // Equality is exact because ShiftToRd did this same addition on the same pseudo-RD value.
    EXPECT_EQ(corrected.m_dEasting, pseudo.m_dEasting + 0.25);
    EXPECT_EQ(corrected.m_dNorthing, pseudo.m_dNorthing - 0.5);
    CGeographicCoord back(bessel.get());
    rd->GridToGeographic(corrected, back);
    EXPECT_EQ(g_forwardCalls, 1);
    EXPECT_EQ(g_backwardCalls, 1);
    // The correction has to be taken off before the inverse stereographic. A leftover half metre
    // in northing would be about 8e-8 rad, thousands of times the tolerance.
    EXPECT_NEAR(back.m_dLatitude, 53.0 * kDeg, 1.6e-11);
    EXPECT_NEAR(back.m_dLongitude, 6.0 * kDeg, 1e-11);
}

TEST(ProjRDNAPTRANS, ALibraryFileOfThatNameIsNeverLoaded)
{
    RestoreStandIn standIn;
    // A real shared object under the library's name in the current folder
    // and on the library path: a loader that searched would open it.
    Dl_info info{};
    // Any real shared object will do as bait; the one that holds cos is sure to be present, and
    // dladdr gives its path.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&::cos), &info), 0);
    // The process id keeps test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("rd_library_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(info.dli_fname, folder / kRdnapTrans2004Library);
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
    // RestoreStandIn has just registered the name. If it stayed registered, the load below would
    // find the in-process module and prove nothing about files.
    ASSERT_TRUE(UnregisterInProcessModule(kRdnapTrans2004Library));

    EXPECT_EQ(LoadLibraryA(kRdnapTrans2004Library), nullptr);
    auto bessel = Bessel1841();
    auto rd = Amersfoort(14, bessel.get());
    auto stereo = Amersfoort(10, bessel.get());
    // A missing library is no error: the projection is still created and falls back to the plain
    // stereographic, as the equal coordinates below show.
    EXPECT_EQ(dynamic_cast<ProjRDNAPTRANS*>(rd.get())->m_hLibrary, nullptr);
    const CGridCoord a = Forward(*rd, bessel.get(), 52.0, 5.0);
    const CGridCoord b = Forward(*stereo, bessel.get(), 52.0, 5.0);
    EXPECT_EQ(a.m_dEasting, b.m_dEasting);
    EXPECT_EQ(a.m_dNorthing, b.m_dNorthing);

    unsetenv("LD_LIBRARY_PATH");
    // The folder is left before it is deleted. The working directory belongs to the whole process,
    // so later tests would otherwise start in a folder that is gone.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
}
