// Transverse Mercator per point, UTM zone 31 on WGS 84, forwards and
// backwards, and the datum transformation's Transform from grid to latitude
// and longitude and back (the driver's two calls) on the same set-up and on
// a two-datum Helmert set-up (ED50 grid to WGS 84), each beside PROJ's
// proj_trans_array on the same points in one run; the ratios are printed at
// the end. Goal (not tested): faster than PROJ and under 150 ns per point in
// each direction. PROJ is linked here only, as the yardstick.
//
// The other projection classes, one definition each, forwards and backwards
// beside PROJ's operation of the same definition on the same points; their
// ratios follow the TM's.
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <proj.h>

#include "bench/ns_per_point_reporter.h"
#include "bench/scratch_environment.h"
#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"
#include "projection/DatumTrafo.h"
#include "projection/Projection.h"
#include "tools/setup-record/SetupRecordBuilder.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
// A power of two, so the odd multipliers 37 and 101 used below run through all 4096 remainders
// once and no point is repeated.
constexpr int kPoints = 4096;

// The UTM points shared by the TM and the Transform benchmarks. The three vectors run in parallel:
// index i is the same place in each. The ellipsoid is declared first, so it exists before the
// projection and coordinates that receive its pointer and is destroyed after them.
struct Setup {
    std::unique_ptr<CDatumEllipsoid> wgs =
        std::make_unique<CDatumEllipsoid>("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0); // EPSG:7030
    std::unique_ptr<CProjection> utm;
    std::vector<CGeographicCoord> geographic;
    std::vector<CGridCoord> grid;
    std::vector<PJ_COORD> lonlat; // PROJ's order for +proj=utm: longitude, latitude in radians

    Setup()
    {
        // Latitude of origin, central meridian, false easting, false northing and scale, angles in
        // radians. The false northing is 0 for the southern points too, so their northings are
        // negative; PROJ's +proj=utm without +south does the same.
        const double p[8] = {0.0, 3.0 * kDeg, 500000.0, 0.0, 0.9996, 0.0, 0.0, 0.0};
        utm = CProjection::Create(1, 0, 0, 0, p, nullptr, wgs.get());
        for (int i = 0; i < kPoints; ++i) {
            // Latitudes run from -80 up to but excluding 84 degrees and longitudes from 0 up to 6,
            // the width of zone 31. For i = 1 this gives -78.519 and 0.148 degrees.
            const double lat = (-80.0 + 164.0 * ((i * 37) % kPoints) / kPoints) * kDeg;
            const double lon = (3.0 - 3.0 + 6.0 * ((i * 101) % kPoints) / kPoints) * kDeg;
            CGeographicCoord g(wgs.get());
            g.Set(lat, lon, 0.0, wgs.get());
            geographic.push_back(g);
            CGridCoord out(wgs.get());
            // The grid points are the projection's own forward results, and the inverse benchmarks
            // of both libraries start from them.
            utm->GeographicToGrid(g, out);
            grid.push_back(out);
            lonlat.push_back(proj_coord(lon, lat, 0, 0));
        }
    }
};

// Built on first use. The callers fetch it before their timing loop, so the cost of building stays
// out of the results.
Setup& Points()
{
    static Setup setup;
    return setup;
}

void BM_TM_Forward(benchmark::State& state)
{
    Setup& s = Points();
    CGridCoord out(s.wgs.get());
    for (auto _ : state) {
        for (const auto& g : s.geographic) {
            s.utm->GeographicToGrid(g, out);
            // Consuming one result per point keeps the optimiser from dropping the conversion,
            // whose output is otherwise unused.
            benchmark::DoNotOptimize(out.m_dEasting);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_TM_Inverse(benchmark::State& state)
{
    Setup& s = Points();
    CGeographicCoord out(s.wgs.get());
    for (auto _ : state) {
        for (const auto& g : s.grid) {
            s.utm->GridToGeographic(g, out);
            benchmark::DoNotOptimize(out.m_dLatitude);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// PROJ's operation of the definition on the points, as one array a turn.
void RunProj(benchmark::State& state, const char* definition, const std::vector<PJ_COORD>& input,
             PJ_DIRECTION direction)
{
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = proj_create(ctx, definition);
    if (!pj) {
        state.SkipWithError("PROJ operation not created");
        proj_context_destroy(ctx);
        return;
    }
    std::vector<PJ_COORD> work(input.size());
    for (auto _ : state) {
        // proj_trans_array overwrites its array, so each turn starts from a fresh copy; without it
        // the second turn would convert results instead of points. The vector already has the
        // right size, so the copy allocates nothing, but it is counted in PROJ's time.
        work = input;
        proj_trans_array(pj, direction, work.size(), work.data());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size()));
    // The operation belongs to the context and is therefore destroyed before it.
    proj_destroy(pj);
    proj_context_destroy(ctx);
}

void BM_PROJ(benchmark::State& state, PJ_DIRECTION direction)
{
    Setup& s = Points();
    std::vector<PJ_COORD> input = s.lonlat;
    // The forward input is longitude and latitude in radians. For the inverse it is replaced by
    // eastings and northings before RunProj starts timing.
    if (direction == PJ_INV)
        for (int i = 0; i < kPoints; ++i)
            input[i] = proj_coord(s.grid[i].m_dEasting, s.grid[i].m_dNorthing, 0, 0);
    RunProj(state, "+proj=utm +zone=31 +ellps=WGS84", input, direction);
}

// The driver's set-ups as records: UTM 31 on WGS 84 alone, and on ED50
// with WGS 84 and a seven-parameter shift (position vector).
sGeodeticSetup Wgs84Record()
{
    // With a single datum, which is also the WGS 84 slot, Transform has no datum shift to apply,
    // so this record measures the projection plus the overhead of the call.
    CSetupRecordBuilder b;
    b.Utm(31, true);
    b.AddDatum("WGS 84", "WGS 84", 6378137.0, 298.257223563); // EPSG:7030
    b.Wgs84Slot(0);
    return b.Record();
}

sGeodeticSetup HelmertRecord()
{
    CSetupRecordBuilder b;
    b.Utm(31, true);
    b.AddDatum("ED50", "International 1924", 6378388.0, 297.0); // EPSG:7022
    // AddDatum returns the new datum's index, here 1 after ED50 at 0. The shift on the next line
    // names the same index as its target.
    b.Wgs84Slot(b.AddDatum("WGS 84", "WGS 84", 6378137.0, 298.257223563));
    // Three translations in metres, three rotations in arc seconds and the scale in parts per
    // million. They must stay equal to the numbers in kProjHelmert, or the two sides would compute
    // different conversions.
    b.ShiftFromSurvey(1, 0, -89.5, -93.8, -123.1, 0.0, 0.0, -0.156, 1.2);
    return b.Record();
}

// PROJ's pipelines for the same conversions, with Transform's units and
// order: latitude first, degrees.
const char* const kProjWgs84 = "+proj=pipeline +step +inv +proj=utm +zone=31 +ellps=WGS84 "
                               "+step +proj=unitconvert +xy_in=rad +xy_out=deg +step +proj=axisswap +order=2,1";
// Inverse UTM to longitude and latitude on the International ellipsoid, on to geocentric
// coordinates, the seven-parameter shift, back to geographic on WGS 84, then degrees with latitude
// first. PJ_INV runs the chain from the end.
const char* const kProjHelmert =
    "+proj=pipeline +step +inv +proj=utm +zone=31 +ellps=intl +step +proj=cart +ellps=intl "
    "+step +proj=helmert +x=-89.5 +y=-93.8 +z=-123.1 +rx=0 +ry=0 +rz=-0.156 +s=1.2 +convention=position_vector "
    "+step +inv +proj=cart +ellps=WGS84 "
    "+step +proj=unitconvert +xy_in=rad +xy_out=deg +step +proj=axisswap +order=2,1";

// Two parallel lists: latLon[i] is what Transform makes of grid[i], so either list can serve as
// input for one direction.
struct TransformPoints {
    std::vector<PJ_COORD> grid;   // easting, northing, height
    std::vector<PJ_COORD> latLon; // latitude, longitude (degrees), height
};

// The grid points of the TM benchmark and their latitude and longitude on
// the target datum, through Transform itself.
TransformPoints MakeTransformPoints(const sGeodeticSetup& record)
{
    Setup& s = Points();
    CDatumTrafo trafo(&record, -1, -1);
    TransformPoints points;
    for (const CGridCoord& g : s.grid) {
        // The easting and northing numbers come from the WGS 84 points. With the Helmert record
        // the same numbers are read as ED50 grid coordinates, which gives slightly different
        // places but keeps the spread over the zone.
        double p[3] = {g.m_dEasting, g.m_dNorthing, 0.0};
        // Has to be stored before the call below, since Transform replaces p with latitude,
        // longitude and height.
        points.grid.push_back(proj_coord(p[0], p[1], p[2], 0));
        trafo.Transform(p, 1, 0, 0, -2, FALSE);
        points.latLon.push_back(proj_coord(p[0], p[1], p[2], 0));
    }
    return points;
}

// One definition per projection class: the factory's type code and
// parameters, the ellipsoid, PROJ's string of the same definition and the
// box the points fill (degrees).
struct LegacyDefinition {
    const char* tag;
    int code;
    // Slots 0 to 4 are latitude and longitude of origin, false easting, false northing and scale,
    // with angles in radians. The meaning of slots 5 and 6 depends on the class.
    double parameters[8];
    double a, inverseFlattening;
    const char* proj;
    // Centre and half-widths of the box: latitudes lie within lat0 plus or minus dlat, longitudes
    // within lon0 plus or minus dlon.
    double lat0, lon0, dlat, dlon;
};

// Slots 5 and 6 hold the two standard parallels for Lambert2SP and Albers, azimuth and rectified
// grid angle for HotineB, and the true-scale latitude and sphere radius for Equirectangular.
// TangentPlane has its origin height in slot 5. The two stereographic entries share code 10; the
// polar one differs by a quarter turn in slot 5, matching PROJ's lat_0=90. Its box spans 61 to 89
// degrees and so stays clear of the pole. A change to the parameters has to be repeated in the
// PROJ string.
const LegacyDefinition kLegacy[] = {
    {"Cassini", 8, {50 * kDeg, 10 * kDeg, 0, 0, 1, 0, 0, 0}, 6378137.0, 298.257223563,
     "+proj=cass +lat_0=50 +lon_0=10 +ellps=WGS84", 50, 10, 4, 4},
    {"Polyconic", 17, {0, -54 * kDeg, 5000000, 10000000, 1, 0, 0, 0}, 6378137.0, 298.257223563,
     "+proj=poly +lat_0=0 +lon_0=-54 +x_0=5000000 +y_0=10000000 +ellps=WGS84", -10, -54, 10, 10},
    {"Mercator", 7, {0, 110 * kDeg, 3900000, 900000, 0.997, 0, 0, 0}, 6377397.155, 299.1528128,
     "+proj=merc +lon_0=110 +k=0.997 +x_0=3900000 +y_0=900000 +ellps=bessel", 0, 115, 10, 15},
    {"HotineB", 9, {4 * kDeg, 115 * kDeg, 590476.87, 442857.65, 0.99984, 53.3158204722222 * kDeg,
                    53.1301023611111 * kDeg, 0},
     6377298.556, 300.8017,
     "+proj=omerc +lat_0=4 +lonc=115 +alpha=53.3158204722222 +gamma=53.1301023611111 +k=0.99984 "
     "+x_0=590476.87 +y_0=442857.65 +ellps=evrstSS",
     4, 115, 3, 4},
    {"Lambert2SP", 6, {27.8333333333333 * kDeg, -99 * kDeg, 609601.219202438, 0, 1, 28.3833333333333 * kDeg,
                       30.2833333333333 * kDeg, 0},
     6378206.4, 294.978698213898,
     "+proj=lcc +lat_0=27.8333333333333 +lon_0=-99 +lat_1=28.3833333333333 +lat_2=30.2833333333333 "
     "+x_0=609601.219202438 +ellps=clrk66",
     29, -99, 3, 4},
    {"Albers", 19, {45 * kDeg, -126 * kDeg, 1000000, 0, 1, 50 * kDeg, 58.5 * kDeg, 0}, 6378137.0, 298.257222101,
     "+proj=aea +lat_0=45 +lon_0=-126 +lat_1=50 +lat_2=58.5 +x_0=1000000 +ellps=GRS80", 54, -126, 6, 10},
    {"LambertAzimuthal", 18, {52 * kDeg, 10 * kDeg, 4321000, 3210000, 1, 0, 0, 0}, 6378137.0, 298.257222101,
     "+proj=laea +lat_0=52 +lon_0=10 +x_0=4321000 +y_0=3210000 +ellps=GRS80", 52, 10, 15, 25},
    {"Equirectangular", 16, {10 * kDeg, -20 * kDeg, 100000, 200000, 1, 30 * kDeg, 6371000, 0}, 6378137.0,
     298.257223563, "+proj=eqc +R=6371000 +lat_ts=30 +lat_0=10 +lon_0=-20 +x_0=100000 +y_0=200000", 10, -20, 60,
     150},
    {"Stereographic", 10, {52.1561605555556 * kDeg, 5.38763888888889 * kDeg, 155000, 463000, 0.9999079, 0, 0, 0},
     6377397.155, 299.1528128,
     "+proj=sterea +lat_0=52.1561605555556 +lon_0=5.38763888888889 +k=0.9999079 +x_0=155000 +y_0=463000 "
     "+ellps=bessel",
     52, 5.4, 1.5, 2},
    {"PolarStereographic", 10, {0, 0, 2000000, 2000000, 0.994, std::numbers::pi / 2, 0, 0}, 6378137.0,
     298.257223563, "+proj=stere +lat_0=90 +lon_0=0 +k=0.994 +x_0=2000000 +y_0=2000000 +ellps=WGS84", 75, 0, 14,
     179},
    {"TangentPlane", 12, {52 * kDeg, 5 * kDeg, 0, 0, 1, 30, 0, 0}, 6378137.0, 298.257222101,
     "+proj=pipeline +step +proj=cart +ellps=GRS80 +step +proj=topocentric +ellps=GRS80 +lat_0=52 +lon_0=5 "
     "+h_0=30",
     52, 5, 1, 1.5},
    {"NZMG", 11, {-41 * kDeg, 173 * kDeg, 2510000, 6023150, 1, 0, 0, 0}, 6378388.0, 297.0,
     "+proj=nzmg +lat_0=-41 +lon_0=173 +x_0=2510000 +y_0=6023150 +ellps=intl", -41, 173, 6, 6},
};

// The order of the first two members matters: members are initialised as declared, and the
// projection is created from the ellipsoid's pointer. Swapped, the factory would be given a
// pointer not yet set.
struct LegacySetup {
    std::unique_ptr<CDatumEllipsoid> ellipsoid;
    std::unique_ptr<CProjection> projection;
    std::vector<CGeographicCoord> geographic;
    std::vector<CGridCoord> grid;
    std::vector<PJ_COORD> lonlat;
    std::vector<PJ_COORD> eastNorth; // with the tangent plane's up

    explicit LegacySetup(const LegacyDefinition& d)
        : ellipsoid(std::make_unique<CDatumEllipsoid>(d.tag, d.a, 0.0, d.inverseFlattening, 1.0, 1.0)),
          projection(CProjection::Create(d.code, 0, 0, 0, d.parameters, nullptr, ellipsoid.get()))
    {
        for (int i = 0; i < kPoints; ++i) {
            // The remainder is scaled to run from -1 up to just below 1 and stretched over the
            // box. For Cassini, centred on 50 with half-width 4, i = 0 gives 46 degrees and i = 1
            // gives 46.072.
            const double lat = (d.lat0 + d.dlat * (2.0 * ((i * 37) % kPoints) / kPoints - 1.0)) * kDeg;
            const double lon = (d.lon0 + d.dlon * (2.0 * ((i * 101) % kPoints) / kPoints - 1.0)) * kDeg;
            CGeographicCoord g(ellipsoid.get());
            g.Set(lat, lon, 0.0, ellipsoid.get());
            geographic.push_back(g);
            CGridCoord out(ellipsoid.get());
            projection->GeographicToGrid(g, out);
            grid.push_back(out);
            lonlat.push_back(proj_coord(lon, lat, 0, 0));
            // The height is kept because the inverse of a tangent plane needs all three
            // coordinates; east and north alone do not fix the point.
            eastNorth.push_back(proj_coord(out.m_dEasting, out.m_dNorthing, out.m_dHeight, 0));
        }
    }
};

// Sets up a definition when a benchmark first asks for it and keeps it for the rest of the run, so
// definitions left out by a filter cost nothing. The index must be a valid position in kLegacy.
LegacySetup& LegacyPoints(size_t index)
{
    static std::map<size_t, std::unique_ptr<LegacySetup>> setups;
    // The lookup inserts an empty pointer for a new index, which the test below then fills.
    // References handed out earlier stay valid, since the set-ups live on the heap.
    auto& setup = setups[index];
    if (!setup)
        setup = std::make_unique<LegacySetup>(kLegacy[index]);
    return *setup;
}

void BM_Legacy(benchmark::State& state, size_t index, bool forward)
{
    LegacySetup& s = LegacyPoints(index);
    CGridCoord grid(s.ellipsoid.get());
    CGeographicCoord geographic(s.ellipsoid.get());
    for (auto _ : state) {
        // The direction is tested once per pass over the points, not per point, so it adds next to
        // nothing to the time measured.
        if (forward) {
            for (const auto& g : s.geographic) {
                s.projection->GeographicToGrid(g, grid);
                benchmark::DoNotOptimize(grid.m_dEasting);
            }
        } else {
            for (const auto& g : s.grid) {
                s.projection->GridToGeographic(g, geographic);
                benchmark::DoNotOptimize(geographic.m_dLatitude);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_PROJ_Legacy(benchmark::State& state, size_t index, bool forward)
{
    LegacySetup& s = LegacyPoints(index);
    // PROJ gets the same points as BM_Legacy: radians with longitude first for the forward
    // direction, and for the inverse the grid coordinates our own projection produced.
    RunProj(state, kLegacy[index].proj, forward ? s.lonlat : s.eastNorth, forward ? PJ_FWD : PJ_INV);
}

// Registration and report both build their names here, so the lookup in PrintRatios matches what
// was run. An example is BM_Legacy/Cassini/Forward.
std::string LegacyName(const char* prefix, size_t index, bool forward)
{
    return std::string(prefix) + "/" + kLegacy[index].tag + (forward ? "/Forward" : "/Inverse");
}

// Adds four benchmarks per definition: ours and PROJ's, forwards and backwards, with the two of a
// pair next to each other. It has to run before RunSpecifiedBenchmarks, which sees only what is
// registered by then.
void RegisterLegacyBenchmarks()
{
    for (size_t i = 0; i < std::size(kLegacy); ++i) {
        for (bool forward : {true, false}) {
            benchmark::RegisterBenchmark(LegacyName("BM_Legacy", i, forward).c_str(), BM_Legacy, i, forward);
            benchmark::RegisterBenchmark(LegacyName("BM_PROJ_Legacy", i, forward).c_str(), BM_PROJ_Legacy, i,
                                         forward);
        }
    }
}

// toLatLon: the sentence fields' call (grid, selector 0, to -2), else the
// position processing's call (-2 to the grid on 0).
void BM_Transform(benchmark::State& state, bool helmert, bool toLatLon)
{
    const sGeodeticSetup record = helmert ? HelmertRecord() : Wgs84Record();
    // Computed anew on each call of the benchmark function, but ahead of the timing loop, so it
    // lengthens the run without affecting the result.
    const TransformPoints points = MakeTransformPoints(record);
    const std::vector<PJ_COORD>& input = toLatLon ? points.grid : points.latLon;
    CDatumTrafo trafo(&record, -1, -1);
    BOOL ok = FALSE;
    for (auto _ : state) {
        for (const PJ_COORD& c : input) {
            // Transform works in place, so the point is copied first and the next pass finds its
            // input unchanged.
            double p[3] = {c.v[0], c.v[1], c.v[2]};
            if (toLatLon)
                trafo.Transform(p, 1, 0, 0, -2, FALSE, &ok);
            else
                trafo.Transform(p, 0, 1, -2, 0, FALSE, &ok);
            benchmark::DoNotOptimize(p);
        }
    }
    if (!ok)
        state.SkipWithError("Transform refused the points");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size()));
}

void BM_PROJ_Transform(benchmark::State& state, bool helmert, bool toLatLon)
{
    const sGeodeticSetup record = helmert ? HelmertRecord() : Wgs84Record();
    // Uses our Transform to make the points here as well, so that PROJ's inverse starts from the
    // same latitudes, longitudes and heights as BM_Transform.
    const TransformPoints points = MakeTransformPoints(record);
    RunProj(state, helmert ? kProjHelmert : kProjWgs84, toLatLon ? points.grid : points.latLon,
            toLatLon ? PJ_FWD : PJ_INV);
}

// The console report, then ns per point of each pair and the ratio to PROJ.
class RatioReporter : public NsPerPointReporter {
public:
    void PrintRatios() const
    {
        // The names have to match the registrations at the end of the file, function name, slash
        // and case name. A mismatch raises no error; the pair simply drops out of the report.
        static const struct {
            const char* label;
            const char* ours;
            const char* proj;
        } pairs[] = {
            {"TM forward (GeographicToGrid)", "BM_TM_Forward", "BM_PROJ/Forward"},
            {"TM inverse (GridToGeographic)", "BM_TM_Inverse", "BM_PROJ/Inverse"},
            {"Transform grid -> lat/lon, WGS 84", "BM_Transform/Wgs84GridToLatLon", "BM_PROJ_Transform/Wgs84GridToLatLon"},
            {"Transform lat/lon -> grid, WGS 84", "BM_Transform/Wgs84LatLonToGrid", "BM_PROJ_Transform/Wgs84LatLonToGrid"},
            {"Transform grid -> lat/lon, ED50 Helmert", "BM_Transform/HelmertGridToLatLon",
             "BM_PROJ_Transform/HelmertGridToLatLon"},
            {"Transform lat/lon -> grid, ED50 Helmert", "BM_Transform/HelmertLatLonToGrid",
             "BM_PROJ_Transform/HelmertLatLonToGrid"},
        };
        std::printf("\nns per point (goal: faster than PROJ and under 150 ns in each direction on WGS 84)\n");
        for (const auto& pair : pairs) {
            const auto ours = m_nsPerPoint.find(pair.ours);
            const auto proj = m_nsPerPoint.find(pair.proj);
            // One half may be absent when a filter was given on the command line, and without both
            // there is no ratio.
            if (ours == m_nsPerPoint.end() || proj == m_nsPerPoint.end())
                continue;
            Print(pair.label, ours->second, proj->second);
        }
        std::printf("\nthe other classes, ns per point (goal: at or below PROJ each way)\n");
        for (size_t i = 0; i < std::size(kLegacy); ++i) {
            for (bool forward : {true, false}) {
                const auto ours = m_nsPerPoint.find(LegacyName("BM_Legacy", i, forward));
                const auto proj = m_nsPerPoint.find(LegacyName("BM_PROJ_Legacy", i, forward));
                if (ours != m_nsPerPoint.end() && proj != m_nsPerPoint.end())
                    Print(LegacyName("", i, forward).substr(1), ours->second, proj->second, true);
            }
        }
    }

private:
    static void Print(const std::string& label, double ours, double proj, bool withGoal = false)
    {
        std::printf("  %-42s %8.1f  PROJ %8.1f  ratio %.2f", label.c_str(), ours, proj, ours / proj);
        // The verdict compares the unrounded times. With 100.04 against 100.01 both columns print
        // 100.0 and the ratio 1.00, yet the goal is not met.
        if (withGoal)
            std::printf("  goal 1.0: %s", ours <= proj ? "met" : "not met");
        std::printf("\n");
    }
};

} // namespace

BENCHMARK(BM_TM_Forward);
BENCHMARK_CAPTURE(BM_PROJ, Forward, PJ_FWD);
BENCHMARK(BM_TM_Inverse);
BENCHMARK_CAPTURE(BM_PROJ, Inverse, PJ_INV);
// The two flags are helmert and toLatLon, in that order. The case name must say the same, as the
// report relies on the name alone.
BENCHMARK_CAPTURE(BM_Transform, Wgs84GridToLatLon, false, true);
BENCHMARK_CAPTURE(BM_PROJ_Transform, Wgs84GridToLatLon, false, true);
BENCHMARK_CAPTURE(BM_Transform, Wgs84LatLonToGrid, false, false);
BENCHMARK_CAPTURE(BM_PROJ_Transform, Wgs84LatLonToGrid, false, false);
BENCHMARK_CAPTURE(BM_Transform, HelmertGridToLatLon, true, true);
BENCHMARK_CAPTURE(BM_PROJ_Transform, HelmertGridToLatLon, true, true);
BENCHMARK_CAPTURE(BM_Transform, HelmertLatLonToGrid, true, false);
BENCHMARK_CAPTURE(BM_PROJ_Transform, HelmertLatLonToGrid, true, false);

int main(int argc, char** argv)
{
    const ScratchEnvironment scratch; // set-ups start geo2: no real folders
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The benchmarks above register themselves before main starts; these are added by hand because
    // their names come from the table.
    RegisterLegacyBenchmarks();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The times are collected by the reporter during the run, so the ratios can only be printed
    // after it.
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
