// WKT reading: the tokenizer, the read-only tree and the mutable tree on one
// projected CRS text and on the whole test corpus, and both writers. The
// read-only tree exists to be faster than the mutable one on the same text.
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/wkt_object.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Hvl::geo2::wkt;

namespace {

std::vector<std::string> load_corpus()
{
    std::vector<std::string> texts;
    for (const auto& e : std::filesystem::directory_iterator(HVL_WKT_CORPUS_DIR)) {
        if (e.path().extension() != ".wkt")
            continue;
        std::ifstream in(e.path());
        std::stringstream s;
        s << in.rdbuf();
        texts.push_back(s.str());
    }
    return texts;
}

const std::vector<std::string>& corpus()
{
    static const std::vector<std::string> texts = load_corpus();
    return texts;
}

const std::string& projected()
{
    static const std::string text = [] {
        std::ifstream in(std::string(HVL_WKT_CORPUS_DIR) + "/31467.gdal.wkt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    return text;
}

size_t corpus_bytes()
{
    size_t n = 0;
    for (const auto& t : corpus())
        n += t.size();
    return n;
}

void BM_Tokenize_Projected(benchmark::State& state)
{
    tokenizer t;
    for (auto _ : state)
        benchmark::DoNotOptimize(t.tokenize(projected(), read_only_tree_filter()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(projected().size()));
}
BENCHMARK(BM_Tokenize_Projected);

void BM_ConstTree_Projected(benchmark::State& state)
{
    for (auto _ : state) {
        const_wkt_object tree(projected());
        benchmark::DoNotOptimize(tree.child_count());
    }
}
BENCHMARK(BM_ConstTree_Projected);

void BM_MutableTree_Projected(benchmark::State& state)
{
    for (auto _ : state) {
        wkt_object tree(projected());
        benchmark::DoNotOptimize(tree.child_count());
    }
}
BENCHMARK(BM_MutableTree_Projected);

void BM_ConstTree_Write_Projected(benchmark::State& state)
{
    const const_wkt_object tree(projected());
    const bool indented = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.to_wkt(indented));
}
BENCHMARK(BM_ConstTree_Write_Projected)->Arg(0)->Arg(1);

void BM_MutableTree_Write_Projected(benchmark::State& state)
{
    const wkt_object tree(projected());
    const bool indented = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.to_wkt(indented));
}
BENCHMARK(BM_MutableTree_Write_Projected)->Arg(0)->Arg(1);

void BM_Tokenize_Corpus(benchmark::State& state)
{
    tokenizer t;
    for (auto _ : state)
        for (const auto& text : corpus())
            benchmark::DoNotOptimize(t.tokenize(text, read_only_tree_filter()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus_bytes()));
}
BENCHMARK(BM_Tokenize_Corpus);

void BM_ConstTree_Corpus(benchmark::State& state)
{
    for (auto _ : state)
        for (const auto& text : corpus()) {
            const_wkt_object tree(text);
            benchmark::DoNotOptimize(tree.child_count());
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus_bytes()));
}
BENCHMARK(BM_ConstTree_Corpus);

void BM_MutableTree_Corpus(benchmark::State& state)
{
    for (auto _ : state)
        for (const auto& text : corpus()) {
            wkt_object tree(text);
            benchmark::DoNotOptimize(tree.child_count());
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(corpus_bytes()));
}
BENCHMARK(BM_MutableTree_Corpus);

} // namespace

BENCHMARK_MAIN();
