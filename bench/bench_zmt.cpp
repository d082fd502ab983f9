// zmt line files: writing and reading a drawing of one line with 100,000
// 3-D vertices, to the file target (with its replacement of the old file)
// and to memory.
#include "cad/primitives.h"
#include "cad/visitor.h"
#include "cad/zmt_reader.h"
#include "cad/zmt_writer.h"
#include "foundation/unicode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <unistd.h>

namespace
{

constexpr size_t vertex_count = 100000;

Hvl::cad::group line_drawing()
{
    Hvl::cad::group root;
    auto layer = std::make_unique<Hvl::cad::group>();
    layer->string_attributes[Hvl::cad::four_cc("name")] = "HISTORY";
    auto line = std::make_unique<Hvl::cad::line>();
    line->string_attributes[Hvl::cad::four_cc("name")] = "swath_track_1";
    std::vector<Hvl::vertex3d<double, double>> points(vertex_count);
    for (size_t i = 0; i < vertex_count; ++i)
        points[i] = {500000.0 + double(i), 6500000.0 + 10.0 * std::sin(double(i) / 100.0), 0.0};
    line->push_back(std::make_unique<Hvl::cad::geom::line_3d>(std::move(points)));
    layer->children.push_back(std::move(line));
    root.children.push_back(std::move(layer));
    Hvl::cad::assign_missing_ids(root);
    return root;
}

std::filesystem::path bench_file()
{
    const auto folder = std::filesystem::temp_directory_path() / ("bench_zmt_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder / "autopilot.zmtline";
}

void BM_WriteZmtLineFile(benchmark::State& state)
{
    const auto drawing = line_drawing();
    const auto path = bench_file();
    const auto wide = Hvl::utf8_to_utf16(path.string());
    for (auto _ : state)
        Hvl::zmt::write_zmt_file(wide, drawing);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
    std::filesystem::remove_all(path.parent_path());
}
BENCHMARK(BM_WriteZmtLineFile)->Unit(benchmark::kMillisecond);

void BM_ReadZmtLineFile(benchmark::State& state)
{
    const auto path = bench_file();
    const auto wide = Hvl::utf8_to_utf16(path.string());
    Hvl::zmt::write_zmt_file(wide, line_drawing());
    for (auto _ : state) {
        Hvl::cad::group root(wide);
        benchmark::DoNotOptimize(root.children.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
    std::filesystem::remove_all(path.parent_path());
}
BENCHMARK(BM_ReadZmtLineFile)->Unit(benchmark::kMillisecond);

void BM_WriteZmtString(benchmark::State& state)
{
    const auto drawing = line_drawing();
    for (auto _ : state)
        benchmark::DoNotOptimize(Hvl::zmt::write_zmt_string(drawing).size());
}
BENCHMARK(BM_WriteZmtString)->Unit(benchmark::kMillisecond);

void BM_ReadZmtStream(benchmark::State& state)
{
    const std::string bytes = Hvl::zmt::write_zmt_string(line_drawing());
    for (auto _ : state) {
        std::istringstream in(bytes);
        Hvl::cad::group root(in, 0, 0);
        benchmark::DoNotOptimize(root.children.size());
    }
}
BENCHMARK(BM_ReadZmtStream)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
