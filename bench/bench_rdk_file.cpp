// A whole rdk survey data file of 1,000,000 pings: one system of type 2 with
// two transducers of 500,000 pings (four footprints and one source-info
// pair each), a node of 100,000 records whose times match every tenth ping,
// 1,000 fixes and the computed coverage. Beside it, in the same run:
//   - the same number of bytes written into a file of the same folder in
//     4096-byte blocks, synced as CRDK::Save syncs, and read back;
//   - GEOS's Douglas-Peucker simplification of the same outlines with the
//     same tolerance.
// The readers (ReadAll and a plain read, of that file and of a small one of
// 160 pings of 96 footprints) run as a program meets them, with the
// allocator as glibc sets it up: each measurement in a process of its own
// (this program run again), its first read, and the mean of the reads it
// repeats after freeing each document. Counters: bytes per second,
// the peak resident memory of the process, and for the readers the processor
// time and the minor page faults of a read. The figures are medians of
// repetitions.
#include "bench/run_self.h"
#include "datafiles/RDK.h"
#include "datafiles/RDKCoverage.h"
#include "geometry/RealPolyDPReducer.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPingsPerTransducer = 500000;
// The small file, read many times over: 0.52 MB of multibeam pings.
constexpr int kSmallPingsPerTransducer = 80;
constexpr int kSmallFeet = 96;
constexpr int kTransducers = 2;
constexpr int kFeet = 4;
constexpr int kFixes = 1000;
constexpr double kStart = 4.5e9;
constexpr double kStep = 0.1; // between consecutive pings of the file
constexpr double kTolerance = 0.5;
constexpr LONG kNodeId = 7;

double PingTime(long k)
{
    return kStart + static_cast<double>(k) * kStep;
}

// A gently winding track: 2 m/s along x, a sine of 200 m across.
void TrackAt(long k, double& x, double& y)
{
    double s = 0.2 * static_cast<double>(k);
    x = 500000.0 + s;
    y = 6000000.0 + 200.0 * std::sin(s / 2000.0);
}

class Folder {
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "hvl-bench-rdk-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~Folder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    std::string File(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

Folder& Scratch()
{
    static Folder folder;
    return folder;
}

std::unique_ptr<CRDK> MakeDocument(int kPingsPerTransducer, int kFeet, const char* name)
{
    auto r = std::make_unique<CRDK>();
    CSystem system;
    system.m_strName = "Multibeam";
    system.m_nSystem = 1;
    system.m_nType = 2;
    r->m_Systems.Add(system);
    CSystem& s = r->m_Systems[0];
    FootPrintInfo::Container info;
    info.Add(FootPrintInfo::Entry{1, 2, 3, 4, 500}, 1);
    for (int t = 0; t < kTransducers; ++t) {
        CTransducer tr;
        tr.m_nSystem = 1;
        tr.m_nTransducer = static_cast<DWORD>(t);
        tr.m_nNode = kNodeId;
        s.m_Transducers.Add(tr);
        CTransducer& T = s.m_Transducers[t];
        T.m_Pings.SetSize(kPingsPerTransducer);
        for (int i = 0; i < kPingsPerTransducer; ++i) {
            long k = 2L * i + t; // the transducers take turns
            CPing& p = T.m_Pings[i];
            p.m_dTime = PingTime(k);
            p.m_nPingNumber = static_cast<DWORD>(i);
            p.m_FootPrints.SetSize(kFeet);
            for (int f = 0; f < kFeet; ++f) {
                CFootPrint& fp = p.m_FootPrints[f];
                fp.m_nBeam = static_cast<WORD>(f);
                fp.SetOffset(3, 0.0, -40.0 + 80.0 * f / (kFeet - 1), -20.0 - f);
            }
            p.SetSourceInfo(info);
            p.RebuildBeamIndex();
            p.FindOuterFootPrints();
            p.UpdateFootPrintFlags();
        }
        T.RebuildIndex();
    }
    r->LinkTransducersToSystems();
    CRDKNode node;
    node.m_nId = 1;
    node.m_nNode = kNodeId;
    for (long k = 0; k < 2L * kPingsPerTransducer; k += 10) {
        CRDKNodeData d;
        d.m_dTime = PingTime(k);
        double x, y;
        TrackAt(k, x, y);
        d.SetPosition(3, x, y, 0.0);
        node.AddNodeData(d);
    }
    // Adding the node links the pings of its times; a linked ping's
    // position is then set relative to its node record, as in a file.
    r->AddNode(node);
    for (int t = 0; t < kTransducers; ++t) {
        CTransducer& T = s.m_Transducers[t];
        for (int i = 0; i < kPingsPerTransducer; ++i) {
            long k = 2L * i + t;
            double x, y;
            TrackAt(k, x, y);
            T.m_Pings[i].SetPosition(3, x, y + 50.0 * t, -1.5);
        }
    }
    for (int i = 0; i < kFixes; ++i) {
        CFixData f;
        f.SetFix(i, PingTime(1000L * i));
        r->AddFix(f);
    }
    CRealPolyDPReducer reducer(kTolerance);
    std::unique_ptr<CRDKCoverageContainer> coverage(CRDKCoverage::ComputeCoverage(*r, reducer));
    r->SetCoverage(*coverage);
    r->m_bHeaderPresent = TRUE;
    r->m_strPath = Scratch().File(name).c_str();
    return r;
}

CRDK& Document()
{
    static std::unique_ptr<CRDK> doc = MakeDocument(kPingsPerTransducer, kFeet, "survey.rdk");
    return *doc;
}

// The document saved once, for the readers; the small one a file of its own.
const std::string& SavedFile(int pingsPerTransducer = kPingsPerTransducer)
{
    if (pingsPerTransducer == kSmallPingsPerTransducer) {
        static const std::string small = [] {
            std::unique_ptr<CRDK> r = MakeDocument(kSmallPingsPerTransducer, kSmallFeet, "small.rdk");
            if (!r->Save(FALSE))
                std::abort();
            return std::string(static_cast<LPCSTR>(r->m_strPath));
        }();
        return small;
    }
    static const std::string path = [] {
        CRDK& r = Document();
        if (!r.Save(FALSE))
            std::abort();
        return std::string(static_cast<LPCSTR>(r.m_strPath));
    }();
    return path;
}

size_t FileSize(const std::string& path)
{
    return static_cast<size_t>(std::filesystem::file_size(path));
}

void SetCounters(benchmark::State& state, size_t bytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    state.counters["peak_rss_MB"] = static_cast<double>(use.ru_maxrss) / 1024.0;
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_RdkSave(benchmark::State& state)
{
    CRDK& r = Document();
    size_t bytes = FileSize(SavedFile());
    for (auto _ : state) {
        if (!r.Save(FALSE))
            state.SkipWithError("save failed");
    }
    SetCounters(state, bytes);
}

void BM_PlainWrite(benchmark::State& state)
{
    size_t bytes = FileSize(SavedFile());
    std::string path = Scratch().File("plain.bin");
    std::vector<char> block(4096, 'x');
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (size_t done = 0; done < bytes; done += block.size()) {
            size_t n = std::min(block.size(), bytes - done);
            if (::write(fd, block.data(), n) != static_cast<ssize_t>(n))
                state.SkipWithError("write failed");
        }
        ::fsync(fd);
        ::close(fd);
    }
    SetCounters(state, bytes);
}

// What a read costs: wall time, processor time (the process's, the kernel's
// share included) and minor page faults.
struct ReadCost {
    double wallMs = 0;
    double cpuMs = 0;
    double faults = 0;
};

double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double MinorFaults()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_minflt);
}

// The whole file through read(2) in 4096-byte blocks, as the page cache gives it.
bool PlainRead(const std::string& path)
{
    std::vector<char> block(4096);
    int fd = ::open(path.c_str(), O_RDONLY);
    size_t total = 0;
    for (ssize_t got; (got = ::read(fd, block.data(), block.size())) > 0;)
        total += static_cast<size_t>(got);
    ::close(fd);
    benchmark::DoNotOptimize(total);
    return total == FileSize(path);
}

// The reads of "--reads <n> rdk|plain <file>": this program run again reads
// the file n times, each document freed after its read (outside the
// figures), and prints the first read's cost and the mean of the others.
int Reads(int n, const char* reader, const std::string& path)
{
    const bool rdk = std::strcmp(reader, "rdk") == 0;
    ReadCost first, rest;
    for (int i = 0; i < n; ++i) {
        const double faults = MinorFaults(), cpu = CpuMs();
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<CRDK> r;
        if (rdk) {
            r = std::make_unique<CRDK>();
            if (!r->ReadAll(path.c_str()))
                return 1;
            benchmark::DoNotOptimize(r->m_Systems.GetData());
        } else if (!PlainRead(path)) {
            return 1;
        }
        const std::chrono::duration<double, std::milli> wall = std::chrono::steady_clock::now() - start;
        ReadCost& sum = i == 0 ? first : rest;
        sum.wallMs += wall.count();
        sum.cpuMs += CpuMs() - cpu;
        sum.faults += MinorFaults() - faults;
        r.reset();
    }
    const double others = n > 1 ? n - 1 : 1;
    std::printf("%.4f %.4f %.0f %.4f %.4f %.1f\n", first.wallMs, first.cpuMs, first.faults, rest.wallMs / others,
                rest.cpuMs / others, rest.faults / others);
    return 0;
}

// The first and the mean further read of a process of its own; wallMs < 0
// when it failed.
std::pair<ReadCost, ReadCost> ReadsInFreshProcess(int n, const char* reader, const std::string& path)
{
    ReadCost first, rest;
    first.wallMs = -1;
    std::string text;
    if (!RunSelf({"--reads", std::to_string(n), reader, path}, text) ||
        std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %lf", &first.wallMs, &first.cpuMs, &first.faults, &rest.wallMs,
                    &rest.cpuMs, &rest.faults) != 6)
        first.wallMs = -1;
    return {first, rest};
}

// Each iteration a process of its own that reads the file (argument: the
// pings of a transducer) reads + 1 times: its first read (reads 0), or the
// mean of its further reads, as that process measures them.
void BM_ReadInFreshProcess(benchmark::State& state, const char* reader, int reads)
{
    const std::string& path = SavedFile(static_cast<int>(state.range(0)));
    ReadCost sum;
    for (auto _ : state) {
        const auto [first, rest] = ReadsInFreshProcess(reads + 1, reader, path);
        if (first.wallMs < 0) {
            state.SkipWithError("the reading process failed");
            break;
        }
        const ReadCost& cost = reads == 0 ? first : rest;
        state.SetIterationTime(cost.wallMs / 1e3);
        sum.cpuMs += cost.cpuMs;
        sum.faults += cost.faults;
    }
    SetCounters(state, FileSize(path));
    const auto n = static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = sum.cpuMs / n;
    state.counters["page_faults"] = sum.faults / n;
}

// The outlines that the coverage reduces: one closed outline per transducer.
const std::vector<CRealPolygon>& Outlines()
{
    static const std::vector<CRealPolygon> outlines = [] {
        std::vector<CRealPolygon> out;
        const CSystem& s = Document().m_Systems[0];
        for (INT_PTR t = 0; t < s.m_Transducers.GetSize(); ++t) {
            CRealPolygon p;
            CRDKCoverage::BuildOutlineRange(p, s.m_Transducers[t], 0, 0);
            out.push_back(p);
        }
        return out;
    }();
    return outlines;
}

size_t OutlinePoints()
{
    size_t n = 0;
    for (const CRealPolygon& p : Outlines())
        n += p.m_points.size();
    return n;
}

// Outlines built from the pings and reduced, as the file's coverage.
void BM_ComputeCoverage(benchmark::State& state)
{
    CRDK& r = Document();
    CRealPolyDPReducer reducer(kTolerance);
    size_t kept = 0;
    for (auto _ : state) {
        std::unique_ptr<CRDKCoverageContainer> c(CRDKCoverage::ComputeCoverage(r, reducer));
        kept = 0;
        for (INT_PTR i = 0; i < c->GetCount(); ++i) {
            CRealPolygon p;
            int sys, part;
            c->GetAt(i, p, sys, part);
            kept += p.m_points.size();
        }
    }
    state.counters["points_in"] = static_cast<double>(OutlinePoints());
    state.counters["points_kept"] = static_cast<double>(kept);
}

// The reducer alone on the prebuilt outlines.
void BM_DPReducerOnOutlines(benchmark::State& state)
{
    CRealPolyDPReducer reducer(kTolerance);
    size_t kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (const CRealPolygon& in : Outlines()) {
            CRealPolygon out;
            reducer.Reduce(in, out);
            kept += out.m_points.size();
        }
    }
    state.counters["points_in"] = static_cast<double>(OutlinePoints());
    state.counters["points_kept"] = static_cast<double>(kept);
}

// GEOS on the prebuilt outlines: a line string of the same points, simplified.
void BM_GeosSimplify(benchmark::State& state)
{
    GEOSContextHandle_t h = GEOS_init_r();
    size_t kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (const CRealPolygon& in : Outlines()) {
            auto n = static_cast<unsigned int>(in.m_points.size());
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, n, 2);
            for (unsigned int i = 0; i < n; ++i)
                GEOSCoordSeq_setXY_r(h, seq, i, in.m_points[i].x, in.m_points[i].y);
            GEOSGeometry* line = GEOSGeom_createLineString_r(h, seq);
            GEOSGeometry* simple = GEOSSimplify_r(h, line, kTolerance);
            kept += static_cast<size_t>(GEOSGetNumCoordinates_r(h, simple));
            GEOSGeom_destroy_r(h, simple);
            GEOSGeom_destroy_r(h, line);
        }
    }
    GEOS_finish_r(h);
    state.counters["points_in"] = static_cast<double>(OutlinePoints());
    state.counters["points_kept"] = static_cast<double>(kept);
}

} // namespace

// Each a median of repetitions.
BENCHMARK(BM_RdkSave)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true)
    ->UseRealTime();
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->ReportAggregatesOnly(true)
    ->UseRealTime();
// The readers: the first read of a process, and the mean of 3 (the whole
// file) or 50 (the small one) further reads in the same process.
void Readers(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true)->UseManualTime();
}
BENCHMARK_CAPTURE(BM_ReadInFreshProcess, rdk_first, "rdk", 0)->Arg(kPingsPerTransducer)->Apply(Readers);
BENCHMARK_CAPTURE(BM_ReadInFreshProcess, plain_first, "plain", 0)->Arg(kPingsPerTransducer)->Apply(Readers);
BENCHMARK_CAPTURE(BM_ReadInFreshProcess, rdk_repeated, "rdk", 3)->Arg(kPingsPerTransducer)->Apply(Readers);
BENCHMARK_CAPTURE(BM_ReadInFreshProcess, plain_repeated, "plain", 3)->Arg(kPingsPerTransducer)->Apply(Readers);
BENCHMARK_CAPTURE(BM_ReadInFreshProcess, rdk_first, "rdk", 0)->Arg(kSmallPingsPerTransducer)->Apply(Readers);
BENCHMARK_CAPTURE(BM_ReadInFreshProcess, plain_first, "plain", 0)->Arg(kSmallPingsPerTransducer)->Apply(Readers);
BENCHMARK_CAPTURE(BM_ReadInFreshProcess, rdk_repeated, "rdk", 50)->Arg(kSmallPingsPerTransducer)->Apply(Readers);
BENCHMARK_CAPTURE(BM_ReadInFreshProcess, plain_repeated, "plain", 50)->Arg(kSmallPingsPerTransducer)->Apply(Readers);
BENCHMARK(BM_ComputeCoverage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DPReducerOnOutlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosSimplify)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--reads") == 0)
        return Reads(std::atoi(argv[2]), argv[3], argv[4]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
