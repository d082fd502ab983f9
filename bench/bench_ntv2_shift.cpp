// Transform through an NTv2 datum shift per point: DHDN Gauss-Krueger zone 3
// to ETRS89 latitude and longitude through BETA2007.gsb of Debian's
// proj-data (shift method 12), and back, beside PROJ's proj_trans_array of
// the same conversion with the same grid; the ratios are printed at the
// end. PROJ is linked here only, as the yardstick.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include <benchmark/benchmark.h>
#include <proj.h>

#include "bench/ns_per_point_reporter.h"
#include "bench/scratch_environment.h"
#include "projection/DatumTrafo.h"
#include "projection/GeoidInterface.h"
#include "projection/ShiftList.h"
#include "tools/setup-record/SetupRecordBuilder.h"

namespace {

// A power of two, so the odd multipliers 37 and 101 in GridPoints visit each remainder below 4096
// exactly once, without repeated points.
constexpr int kPoints = 4096;
// The same id goes into the set-up record and into the list entry written in main. The two must
// agree, as the id is what ties the record to its grid.
constexpr int kShiftId = 320;
const char* const kProjData = "/usr/share/proj";

// The grid from the proj-data folder, the datum-shift list from a file of
// one entry written for the run.
class BenchServices : public IGeoidServices {
public:
    explicit BenchServices(std::string list) : m_list(std::move(list)) {}
    // Looks only in the proj-data folder and ignores the second argument. A name not found there
    // comes back unchanged instead of as a path, which is why main checks for the grid before it
    // starts.
    CString FindGeoDataFile(const CString& name, const CString&) const override
    {
        const std::string path = std::string(kProjData) + "/" + static_cast<const char*>(name);
        return std::filesystem::exists(path) ? CString(path.c_str()) : name;
    }
    // Answers for the shift list alone, with the path of the file main has written. Other names
    // get a default-constructed string.
    CString ResolveGeoDataFile(const CString& name) const override
    {
        return std::string(static_cast<const char*>(name)) == "SHIFTS.DAT" ? CString(m_list.c_str()) : CString();
    }

private:
    std::string m_list;
};

sGeodeticSetup DhdnRecord()
{
    CSetupRecordBuilder b;
    b.Projection(3, 0.0, 9.0, 3500000.0, 0.0, 1.0);
    b.AddDatum("DHDN", "Bessel 1841", 6377397.155, 299.1528128); // EPSG:7004
    const int etrs = b.AddDatum("ETRS89", "GRS 1980", 6378137.0, 298.257222101); // EPSG:7019
    // The index returned by AddDatum marks ETRS89 both as the WGS 84 slot and as the shift's
    // target. The seven Helmert parameters stay zero, since the shift comes from the grid found
    // through kShiftId.
    b.Wgs84Slot(etrs).ShiftFromSurvey(etrs, 12, 0, 0, 0, 0, 0, 0, 0, false, 0, kShiftId);
    return b.Record();
}

// Grid points over Germany, and their ETRS89 latitude and longitude.
struct Points {
    std::vector<PJ_COORD> grid;
    std::vector<PJ_COORD> latlon;
};

// Undoes the projection to longitude and latitude on Bessel, applies the grid, then turns radians
// to degrees and puts latitude first, so the result has the units and order of Transform. PJ_INV
// runs the same steps backwards.
const char* const kProjPipeline = "+proj=pipeline +step +inv +proj=tmerc +lat_0=0 +lon_0=9 +k=1 +x_0=3500000 +y_0=0 "
                                  "+ellps=bessel +step +proj=hgridshift +grids=BETA2007.gsb "
                                  "+step +proj=unitconvert +xy_in=rad +xy_out=deg +step +proj=axisswap +order=2,1";

// Built on the first call and then shared by the benchmarks. That call has to come after main has
// installed the services, because the latitudes and longitudes are computed through the grid.
Points& GridPoints()
{
    static Points points = [] {
        Points p;
        for (int i = 0; i < kPoints; ++i) {
            // Eastings fill 3400000 up to but excluding 3600000, northings 5350000 up to 5900000.
            // For i = 1 the point is 3401806.64, 5363562.01. The different multipliers scatter
            // successive points instead of walking along a line.
            const double e = 3400000.0 + 200000.0 * ((i * 37) % kPoints) / kPoints;
            const double n = 5350000.0 + 550000.0 * ((i * 101) % kPoints) / kPoints;
            p.grid.push_back(proj_coord(e, n, 0, 0));
        }
        const sGeodeticSetup record = DhdnRecord();
        CDatumTrafo trafo(&record, -1, -1);
        for (const PJ_COORD& g : p.grid) {
            double q[3] = {g.v[0], g.v[1], 0.0};
            // Transform overwrites q, here with latitude and longitude in degrees. These become
            // the input of the opposite direction, so both directions work on the same places.
            trafo.Transform(q, 1, 0, 0, -2, FALSE);
            p.latlon.push_back(proj_coord(q[0], q[1], 0, 0));
        }
        return p;
    }();
    return points;
}

void BM_Transform(benchmark::State& state, bool toLatLon)
{
    const sGeodeticSetup record = DhdnRecord();
    CDatumTrafo trafo(&record, -1, -1);
    // Fetched before the timing loop, so that building the points on first use is not measured.
    const std::vector<PJ_COORD>& input = toLatLon ? GridPoints().grid : GridPoints().latlon;
    int refused = 0;
    for (auto _ : state) {
        for (const PJ_COORD& c : input) {
            // A fresh copy per point, as Transform writes its result over its input and the shared
            // points must stay intact.
            double q[3] = {c.v[0], c.v[1], 0.0};
            BOOL ok = FALSE;
            if (toLatLon)
                trafo.Transform(q, 1, 0, 0, -2, FALSE, &ok);
            else
                trafo.Transform(q, 0, 1, -2, 0, FALSE, &ok);
            refused += ok ? 0 : 1;
            benchmark::DoNotOptimize(q[0]);
        }
    }
    // One refused point in any pass is enough to mark the run as failed, so a time that includes
    // refusals does not pass as a result.
    if (refused)
        state.SkipWithError("points outside the grid");
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_PROJ_Transform(benchmark::State& state, bool toLatLon)
{
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* pj = proj_create(ctx, kProjPipeline);
    if (!pj) {
        state.SkipWithError("PROJ operation not created");
        proj_context_destroy(ctx);
        return;
    }
    const std::vector<PJ_COORD>& input = toLatLon ? GridPoints().grid : GridPoints().latlon;
    std::vector<PJ_COORD> work(input.size());
    for (auto _ : state) {
        // proj_trans_array works in place, so the input is restored before each pass. The sizes
        // match and nothing is allocated, but the copy itself is part of PROJ's measured time.
        work = input;
        proj_trans_array(pj, toLatLon ? PJ_FWD : PJ_INV, work.size(), work.data());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    proj_destroy(pj);
    proj_context_destroy(ctx);
}

class RatioReporter : public NsPerPointReporter {
public:
    void PrintRatios() const
    {
        static const struct {
            const char* label;
            const char* ours;
            const char* proj;
        } pairs[] = {
            {"Transform grid -> lat/lon, DHDN NTv2", "BM_Transform/GridToLatLon", "BM_PROJ_Transform/GridToLatLon"},
            {"Transform lat/lon -> grid, DHDN NTv2", "BM_Transform/LatLonToGrid", "BM_PROJ_Transform/LatLonToGrid"},
        };
        std::printf("\nns per point\n");
        for (const auto& pair : pairs) {
            const auto ours = m_nsPerPoint.find(pair.ours);
            const auto proj = m_nsPerPoint.find(pair.proj);
            // A pair is printed only if both halves have run, so a benchmark filter on the command
            // line just shortens the table. A ratio below 1 means Transform took less time than
            // PROJ.
            if (ours != m_nsPerPoint.end() && proj != m_nsPerPoint.end())
                std::printf("  %-42s %8.1f  PROJ %8.1f  ratio %.2f\n", pair.label, ours->second, proj->second,
                            ours->second / proj->second);
        }
    }
};

} // namespace

BENCHMARK_CAPTURE(BM_Transform, GridToLatLon, true);
BENCHMARK_CAPTURE(BM_PROJ_Transform, GridToLatLon, true);
BENCHMARK_CAPTURE(BM_Transform, LatLonToGrid, false);
BENCHMARK_CAPTURE(BM_PROJ_Transform, LatLonToGrid, false);

int main(int argc, char** argv)
{
    const ScratchEnvironment scratch; // set-ups start geo2: no real folders
    if (!std::filesystem::exists(std::string(kProjData) + "/BETA2007.gsb")) {
        std::fprintf(stderr, "BETA2007.gsb is absent (apt-get install proj-data)\n");
        return 1;
    }
    // mkdtemp replaces the six X characters in the string itself, so folder holds the real name
    // afterwards.
    std::string folder = (std::filesystem::temp_directory_path() / "hvl-bench-ntv2-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 1;
    const std::string list = folder + "/SHIFTS.DAT";
    // The temporary stream is closed at the end of this statement, so the list is complete on disk
    // before a set-up can ask for it.
    std::ofstream(list) << "V1\n" << kShiftId << ",F,12,30,24,BETA2007,DHDN to ETRS89,0.1\n";
    BenchServices services(list);
    const IGeoidServices* previous = SetGeoidServices(&services);
    SetShiftListSource(0);

    benchmark::Initialize(&argc, argv);
    int result = 0;
    // Bad arguments set the result instead of returning at once, so that the clean-up below still
    // restores the services and removes the folder.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        result = 1;
    } else {
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatios();
    }
    benchmark::Shutdown();
    // Put back while the local services object still exists, so the global pointer does not
    // outlast it.
    SetGeoidServices(previous);
    std::filesystem::remove_all(folder);
    return result;
}
