// Transverse Mercator per point, UTM zone 31 on WGS 84, forwards and
// backwards, and the datum transformation's Transform from grid to latitude
// and longitude and back (the driver's two calls) on the same set-up and on
// a two-datum Helmert set-up (ED50 grid to WGS 84), each beside PROJ's
// proj_trans_array on the same points in one run; the ratios are printed at
// the end. Goal (not tested): faster than PROJ and under 150 ns per point in
// each direction. PROJ is linked here only, as the yardstick.
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <proj.h>

#include "projection/Coord.h"
#include "projection/DatumEllipsoid.h"
#include "projection/DatumTrafo.h"
#include "projection/Projection.h"
#include "tools/setup-record/SetupRecordBuilder.h"

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr int kPoints = 4096;

struct Setup {
    std::unique_ptr<CDatumEllipsoid> wgs =
        std::make_unique<CDatumEllipsoid>("WGS 84", 6378137.0, 0.0, 298.257223563, 1.0, 1.0); // EPSG:7030
    std::unique_ptr<CProjection> utm;
    std::vector<CGeographicCoord> geographic;
    std::vector<CGridCoord> grid;
    std::vector<PJ_COORD> lonlat; // PROJ's order for +proj=utm: longitude, latitude in radians

    Setup()
    {
        const double p[8] = {0.0, 3.0 * kDeg, 500000.0, 0.0, 0.9996, 0.0, 0.0, 0.0};
        utm = CProjection::Create(1, 0, 0, 0, p, nullptr, wgs.get());
        for (int i = 0; i < kPoints; ++i) {
            const double lat = (-80.0 + 164.0 * ((i * 37) % kPoints) / kPoints) * kDeg;
            const double lon = (3.0 - 3.0 + 6.0 * ((i * 101) % kPoints) / kPoints) * kDeg;
            CGeographicCoord g(wgs.get());
            g.Set(lat, lon, 0.0, wgs.get());
            geographic.push_back(g);
            CGridCoord out(wgs.get());
            utm->GeographicToGrid(g, out);
            grid.push_back(out);
            lonlat.push_back(proj_coord(lon, lat, 0, 0));
        }
    }
};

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

void BM_PROJ(benchmark::State& state, PJ_DIRECTION direction)
{
    Setup& s = Points();
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = proj_create(ctx, "+proj=utm +zone=31 +ellps=WGS84");
    std::vector<PJ_COORD> work(kPoints);
    std::vector<PJ_COORD> input = s.lonlat;
    if (direction == PJ_INV)
        for (int i = 0; i < kPoints; ++i)
            input[i] = proj_coord(s.grid[i].m_dEasting, s.grid[i].m_dNorthing, 0, 0);
    for (auto _ : state) {
        work = input;
        proj_trans_array(pj, direction, work.size(), work.data());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    proj_destroy(pj);
    proj_context_destroy(ctx);
}

// The driver's set-ups as records: UTM 31 on WGS 84 alone, and on ED50
// with WGS 84 and a seven-parameter shift (position vector).
sGeodeticSetup Wgs84Record()
{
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
    b.Wgs84Slot(b.AddDatum("WGS 84", "WGS 84", 6378137.0, 298.257223563));
    b.ShiftFromSurvey(1, 0, -89.5, -93.8, -123.1, 0.0, 0.0, -0.156, 1.2);
    return b.Record();
}

// PROJ's pipelines for the same conversions, with Transform's units and
// order: latitude first, degrees.
const char* const kProjWgs84 = "+proj=pipeline +step +inv +proj=utm +zone=31 +ellps=WGS84 "
                               "+step +proj=unitconvert +xy_in=rad +xy_out=deg +step +proj=axisswap +order=2,1";
const char* const kProjHelmert =
    "+proj=pipeline +step +inv +proj=utm +zone=31 +ellps=intl +step +proj=cart +ellps=intl "
    "+step +proj=helmert +x=-89.5 +y=-93.8 +z=-123.1 +rx=0 +ry=0 +rz=-0.156 +s=1.2 +convention=position_vector "
    "+step +inv +proj=cart +ellps=WGS84 "
    "+step +proj=unitconvert +xy_in=rad +xy_out=deg +step +proj=axisswap +order=2,1";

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
        double p[3] = {g.m_dEasting, g.m_dNorthing, 0.0};
        points.grid.push_back(proj_coord(p[0], p[1], p[2], 0));
        trafo.Transform(p, 1, 0, 0, -2, FALSE);
        points.latLon.push_back(proj_coord(p[0], p[1], p[2], 0));
    }
    return points;
}

// toLatLon: the sentence fields' call (grid, selector 0, to -2), else the
// position processing's call (-2 to the grid on 0).
void BM_Transform(benchmark::State& state, bool helmert, bool toLatLon)
{
    const sGeodeticSetup record = helmert ? HelmertRecord() : Wgs84Record();
    const TransformPoints points = MakeTransformPoints(record);
    const std::vector<PJ_COORD>& input = toLatLon ? points.grid : points.latLon;
    CDatumTrafo trafo(&record, -1, -1);
    BOOL ok = FALSE;
    for (auto _ : state) {
        for (const PJ_COORD& c : input) {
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
    const TransformPoints points = MakeTransformPoints(record);
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = proj_create(ctx, helmert ? kProjHelmert : kProjWgs84);
    if (!pj) {
        state.SkipWithError("PROJ pipeline not created");
        proj_context_destroy(ctx);
        return;
    }
    const std::vector<PJ_COORD>& input = toLatLon ? points.grid : points.latLon;
    std::vector<PJ_COORD> work(input.size());
    for (auto _ : state) {
        work = input;
        proj_trans_array(pj, toLatLon ? PJ_FWD : PJ_INV, work.size(), work.data());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(input.size()));
    proj_destroy(pj);
    proj_context_destroy(ctx);
}

// The console report, then ns per point of each pair and the ratio to PROJ.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (run.run_type == Run::RT_Iteration && it != run.counters.end() && it->second.value > 0)
                m_nsPerPoint[run.benchmark_name()] = 1e9 / it->second.value;
        }
    }

    void PrintRatios() const
    {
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
            if (ours == m_nsPerPoint.end() || proj == m_nsPerPoint.end())
                continue;
            std::printf("  %-42s %8.1f  PROJ %8.1f  ratio %.2f\n", pair.label, ours->second, proj->second,
                        ours->second / proj->second);
        }
    }

private:
    std::map<std::string, double> m_nsPerPoint;
};

} // namespace

BENCHMARK(BM_TM_Forward);
BENCHMARK_CAPTURE(BM_PROJ, Forward, PJ_FWD);
BENCHMARK(BM_TM_Inverse);
BENCHMARK_CAPTURE(BM_PROJ, Inverse, PJ_INV);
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
