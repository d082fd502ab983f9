// The DXF import of the drawing exchange (`CTMProjectFile::ImportDwg`: the
// scan of the file, GDAL's reading, the match of each feature to its entity
// and the records made of it) beside GDAL's own reading of the same drawing
// in the same run (open, every feature with its geometry, fields and style
// string, as `ogrinfo -ro -al -q` reads it). The drawings are written once
// per run in the shape of a survey drawing of AutoCAD 2000: 200,000
// entities on 20 layers (lines, polylines, texts, points, circles, arcs and
// block inserts, of own colours and by layer), with entity handles and
// without; and a drawing of 4 entities behind 977 KB of header variables.
// Goal: the import within 1.5 times GDAL's reading at 200,000 entities.
#include "dtm/TMProjectFile.h"
#include "dtm/engine/dtm_engine.h"

#include <benchmark/benchmark.h>
#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_api.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        const char* base = std::getenv("TMPDIR");
        const auto f = std::filesystem::path(base && *base ? base : "/tmp") /
                       ("bench_dxf_import_" + std::to_string(getpid()));
        std::filesystem::create_directories(f);
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return f;
    }();
    return folder;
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

const std::string& Drawing(int which)
{
    static const std::string drawings[] = {
        WriteDrawing("entities_200000.dxf", 200000, true),
        WriteDrawing("entities_200000_no_handles.dxf", 200000, false),
        WriteDrawing("header_977k.dxf", 4, true, 977 * 1024),
    };
    return drawings[which];
}

// GDAL's own reading: every feature of every layer, as ogrinfo reads them.
void BM_GdalReading(benchmark::State& state)
{
    GDALAllRegister();
    const std::string& path = Drawing(static_cast<int>(state.range(0)));
    long features = 0;
    for (auto _ : state) {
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
    }
    state.counters["features"] = static_cast<double>(features);
}

// The import into a new project, whose records it makes.
void BM_Import(benchmark::State& state)
{
    const std::string& path = Drawing(static_cast<int>(state.range(0)));
    const std::string project = (Folder() / "import.pro").string();
    int records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(project);
        auto pf = std::make_unique<CTMProjectFile>(project.c_str(), 1, 0, 0);
        state.ResumeTiming();
        if (!pf->ImportDwg(1, path.c_str()))
            state.SkipWithError(pf->GetMessage());
        state.PauseTiming();
        {
            CTMProjectFile::Guard guard(*pf);
            TM_GetObjectCount(&records);
        }
        pf.reset();
        state.ResumeTiming();
    }
    state.counters["records"] = records;
}

} // namespace

// 0: 200,000 entities with handles; 1: the same without; 2: 4 entities behind 977 KB.
BENCHMARK(BM_GdalReading)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
