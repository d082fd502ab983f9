// The DXF import of the drawing exchange (`CTMProjectFile::ImportDwg`: the
// scan of the file, GDAL's reading, the match of each feature to its entity
// and the records made of it) beside GDAL's own reading of the same drawing
// in the same run (open, every feature with its geometry, fields and style
// string, as `ogrinfo -ro -al -q` reads it), in processor time, with the
// peak of the memory each takes (counter peak_MB: the process's peak
// resident size above its size before, the peak reset first). The drawings
// are written once per run, each before its first benchmark, in the shape
// of a survey drawing of AutoCAD 2000: 10^4, 10^5 and 10^6 entities on 20
// layers (lines, polylines, texts, points, circles, arcs and block inserts,
// of own colours and by layer), with entity handles and without; and a
// drawing of 4 entities behind 977 KB of header variables. The import with
// the project's write (BM_ImportAndWrite) beside the engine holding the
// written project (BM_ProjectHeld: its records read back; held_MB what
// stays resident of them, peak_MB the reading's peak). Goal: the
// import within 1.5 times GDAL's reading in processor time at every size.
#include "dtm/TMProjectFile.h"
#include "dtm/engine/dtm_engine.h"

#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace
{

// The run's own folder, taken away with the drawings and projects in it
// when the program ends.
struct ScratchFolder {
    std::filesystem::path path;
    explicit ScratchFolder(std::filesystem::path where) : path(std::move(where))
    {
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
};

const std::filesystem::path& Folder()
{
    static const char* const base = std::getenv("TMPDIR");
    static const ScratchFolder folder(std::filesystem::path(base && *base ? base : "/tmp") /
                                      ("bench_dxf_import_" + std::to_string(getpid())));
    return folder.path;
}

struct Writer {
    std::string text;
    unsigned handle = 0x100;
    bool handles = true;
    void Group(int code, const std::string& value)
    {
        char line[16];
        std::snprintf(line, sizeof line, "%3d\n", code);
        text += line;
        text += value;
        text += '\n';
    }
    void Group(int code, double value)
    {
        char number[32];
        std::snprintf(number, sizeof number, "%.6f", value);
        Group(code, std::string(number));
    }
    // A point's x, y and z: groups code, code + 10, code + 20.
    void Place(int code, double x, double y, double z)
    {
        Group(code, x);
        Group(code + 10, y);
        Group(code + 20, z);
    }
    void Entity(const char* type, const std::string& layer, int colour, const char* subclass)
    {
        Group(0, type);
        if (handles) {
            char h[16];
            std::snprintf(h, sizeof h, "%X", handle++);
            Group(5, h);
        }
        Group(100, "AcDbEntity");
        Group(8, layer);
        if (colour != 256)
            Group(62, std::to_string(colour));
        Group(100, subclass);
    }
};

// entities: how many; padding: header bytes of a variable of its own.
std::string WriteDrawing(const std::string& name, int entities, bool handles, size_t padding = 0)
{
    Writer w;
    w.handles = handles;
    w.Group(0, "SECTION");
    w.Group(2, "HEADER");
    w.Group(9, "$ACADVER");
    w.Group(1, "AC1015");
    w.Group(9, "$DWGCODEPAGE");
    w.Group(3, "ANSI_1252");
    for (size_t k = 0; w.text.size() < padding; ++k) {
        w.Group(9, "$USERR" + std::to_string(k % 5 + 1));
        w.Group(40, static_cast<double>(k));
    }
    w.Group(0, "ENDSEC");
    w.Group(0, "SECTION");
    w.Group(2, "TABLES");
    w.Group(0, "TABLE");
    w.Group(2, "LAYER");
    for (int l = 0; l < 20; ++l) {
        w.Group(0, "LAYER");
        w.Group(2, std::string("L") + std::to_string(l));
        w.Group(70, "0");
        w.Group(62, std::to_string(l % 9 + 1));
        w.Group(6, "CONTINUOUS");
    }
    w.Group(0, "ENDTAB");
    w.Group(0, "ENDSEC");
    w.Group(0, "SECTION");
    w.Group(2, "BLOCKS");
    w.Group(0, "BLOCK");
    w.Group(8, "0");
    w.Group(2, "MARK");
    w.Group(70, "0");
    w.Place(10, 0.0, 0.0, 0.0);
    w.Group(0, "POINT");
    w.Group(8, "0");
    w.Place(10, 0.0, 0.0, 0.0);
    w.Group(0, "ENDBLK");
    w.Group(0, "ENDSEC");
    w.Group(0, "SECTION");
    w.Group(2, "ENTITIES");
    for (int k = 0; k < entities; ++k) {
        const std::string layer = std::string("L") + std::to_string(k / 50 % 20);
        const int colour = k % 3 == 0 ? k % 7 + 1 : 256;
        const double x = 1000.0 + k % 1000, y = 5000.0 + k / 1000;
        switch (k % 10) {
        case 0:
        case 1:
        case 2:
            w.Entity("LINE", layer, colour, "AcDbLine");
            w.Place(10, x, y, 0.0);
            w.Place(11, x + 0.7, y + 0.4, 0.0);
            break;
        case 3:
        case 4:
            w.Entity("LWPOLYLINE", layer, colour, "AcDbPolyline");
            w.Group(90, "4");
            w.Group(70, "0");
            w.Group(38, 12.5);
            for (int v = 0; v < 4; ++v) {
                w.Group(10, x + 0.2 * v);
                w.Group(20, y + 0.1 * (v % 2));
            }
            break;
        case 5:
            w.Entity("TEXT", layer, colour, "AcDbText");
            w.Place(10, x, y, 0.0);
            w.Group(40, 0.35);
            w.Group(1, "-12.34");
            w.Group(50, 12.5);
            w.Group(100, "AcDbText");
            break;
        case 6:
            w.Entity("POINT", layer, colour, "AcDbPoint");
            w.Place(10, x, y, -12.34);
            break;
        case 7:
            w.Entity("CIRCLE", layer, colour, "AcDbCircle");
            w.Place(10, x, y, 0.0);
            w.Group(40, 0.25);
            break;
        case 8:
            w.Entity("ARC", layer, colour, "AcDbCircle");
            w.Place(10, x, y, 0.0);
            w.Group(40, 0.25);
            w.Group(100, "AcDbArc");
            w.Group(50, 10.0);
            w.Group(51, 100.0);
            break;
        default:
            w.Entity("INSERT", layer, colour, "AcDbBlockReference");
            w.Group(2, "MARK");
            w.Place(10, x, y, 0.0);
            break;
        }
    }
    w.Group(0, "ENDSEC");
    w.Group(0, "EOF");
    const std::string path = (Folder() / name).string();
    std::ofstream(path, std::ios::binary) << w.text;
    return path;
}

// which: 0, 1, 2 for 10^4, 10^5, 10^6 entities with handles, 3, 4, 5
// without; 6 the 4 entities behind 977 KB of header.
const std::string& Drawing(int which)
{
    static std::map<int, std::string> drawings;
    auto it = drawings.find(which);
    if (it == drawings.end()) {
        const int entities = which == 6 ? 4 : which % 3 == 0 ? 10000 : which % 3 == 1 ? 100000 : 1000000;
        const bool handles = which < 3 || which == 6;
        const std::string name = "entities_" + std::to_string(entities) + (handles ? "" : "_no_handles") + ".dxf";
        it = drawings.emplace(which, WriteDrawing(which == 6 ? "header_977k.dxf" : name, entities, handles,
                                                  which == 6 ? 977 * 1024 : 0))
                 .first;
    }
    return it->second;
}

// A value of /proc/self/status in kB.
long StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(key), nullptr, 10);
    return 0;
}

// The peak resident size above the size at its start, its peak reset
// there (Linux: 5 into clear_refs), after the heap gave back what it keeps
// of memory freed before.
class PeakMemory
{
  public:
    PeakMemory()
    {
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        m_start = StatusKb("VmRSS:");
    }
    double Megabytes() const { return static_cast<double>(StatusKb("VmHWM:") - m_start) / 1024.0; }
    // What stays resident above the start, once the heap gave back what it keeps.
    double HeldMegabytes() const
    {
        malloc_trim(0);
        return static_cast<double>(StatusKb("VmRSS:") - m_start) / 1024.0;
    }

  private:
    long m_start = 0;
};

// GDAL's own reading: every feature of every layer, as ogrinfo reads them.
void BM_GdalReading(benchmark::State& state)
{
    GDALAllRegister();
    const std::string& path = Drawing(static_cast<int>(state.range(0)));
    long features = 0;
    double peak = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        CPLSetThreadLocalConfigOption("DXF_INLINE_BLOCKS", "FALSE");
        const char* const drivers[] = {"DXF", nullptr};
        GDALDatasetH ds = GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
        CPLSetThreadLocalConfigOption("DXF_INLINE_BLOCKS", nullptr);
        features = 0;
        for (int l = 0; ds && l < GDALDatasetGetLayerCount(ds); ++l) {
            OGRLayerH layer = GDALDatasetGetLayer(ds, l);
            while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
                benchmark::DoNotOptimize(OGR_F_GetGeometryRef(f));
                benchmark::DoNotOptimize(OGR_F_GetStyleString(f));
                for (int i = 0; i < OGR_F_GetFieldCount(f); ++i)
                    benchmark::DoNotOptimize(OGR_F_GetFieldAsString(f, i));
                OGR_F_Destroy(f);
                ++features;
            }
        }
        if (ds)
            GDALClose(ds);
        peak = std::max(peak, memory.Megabytes());
    }
    state.counters["features"] = static_cast<double>(features);
    state.counters["peak_MB"] = peak;
}

// The import into a new project, whose records it makes; with write, the
// project written too.
void Import(benchmark::State& state, bool write)
{
    const std::string& path = Drawing(static_cast<int>(state.range(0)));
    const std::string project = (Folder() / "import.pro").string();
    int records = 0;
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(project);
        const PeakMemory memory;
        auto pf = std::make_unique<CTMProjectFile>(project.c_str(), 1, 0, 0);
        state.ResumeTiming();
        if (!pf->ImportDwg(1, path.c_str()))
            state.SkipWithError(pf->GetMessage());
        if (write && !pf->WriteProject(nullptr, 0, 0))
            state.SkipWithError("the project is not written");
        state.PauseTiming();
        peak = std::max(peak, memory.Megabytes());
        {
            CTMProjectFile::Guard guard(*pf);
            TM_GetObjectCount(&records);
        }
        pf.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = records;
    state.counters["peak_MB"] = peak;
}

void BM_Import(benchmark::State& state)
{
    Import(state, false);
}

void BM_ImportAndWrite(benchmark::State& state)
{
    Import(state, true);
}

// The engine holding the project the import wrote: its records read back.
void BM_ProjectHeld(benchmark::State& state)
{
    const std::string& path = Drawing(static_cast<int>(state.range(0)));
    const std::string project = (Folder() / "held.pro").string();
    std::filesystem::remove(project);
    {
        CTMProjectFile pf(project.c_str(), 1, 0, 0);
        if (!pf.ImportDwg(1, path.c_str()) || !pf.WriteProject(nullptr, 0, 0))
            state.SkipWithError("the project is not written");
    }
    double peak = 0, held = 0;
    for (auto _ : state) {
        const PeakMemory memory;
        auto pf = std::make_unique<CTMProjectFile>(project.c_str(), 1, 0, 0);
        state.PauseTiming();
        peak = std::max(peak, memory.Megabytes());
        held = std::max(held, memory.HeldMegabytes());
        pf.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    state.counters["held_MB"] = held;
}

} // namespace

// 0, 1, 2: 10^4, 10^5, 10^6 entities with handles; 3, 4, 5: the same
// without; 6: 4 entities behind 977 KB. Processor time of the process.
BENCHMARK(BM_GdalReading)->DenseRange(0, 6)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->DenseRange(0, 6)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAndWrite)->Arg(2)->Arg(5)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectHeld)->Arg(2)->Arg(5)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
