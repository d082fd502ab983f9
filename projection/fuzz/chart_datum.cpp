// Fuzz entry: the chart datum built from an arbitrary geodetic set-up record
// (the first 3080 bytes, a shorter input zero-filled), as the driver builds
// it, then a few position transformations through it. Bytes after the record
// give a position of their own (three doubles). A refused conversion must
// leave the position as it was, bit for bit.
#include "projection/ChartDatum.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// The registry, the data folders and the kernel namespace of this process
// point into a temporary folder, removed at exit: a record naming a model
// file makes the chart datum read the project settings.
void PrivateFolders()
{
    static const bool done = [] {
        static const std::filesystem::path root =
            std::filesystem::temp_directory_path() / ("hvl_chart_datum_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "registry");
        ::setenv("HVL_REGISTRY_DIR", (root / "registry").c_str(), 1);
        ::setenv("HVL_COMMON_DATA", root.c_str(), 1);
        ::setenv("HVL_COMMON_DOCUMENTS", root.c_str(), 1);
        ::setenv("HVL_COMMON_PROGRAM_FILES", root.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        ::setenv("XDG_DATA_HOME", root.c_str(), 1);
        ::setenv("HVL_KERNEL_NAMESPACE", ("chartfuzz" + std::to_string(::getpid())).c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        });
        return true;
    }();
    (void)done;
}

struct Position {
    int form;
    double values[3];
};

// One plausible position per form (degrees for form 0), and the origin.
constexpr Position kPositions[] = {
    {0, {52.0, 4.0, 10.0}},
    {1, {500000.0, 5760000.0, 0.0}},
    {2, {3900000.0, 300000.0, 5000000.0}},
    {9, {1000.0, 2000.0, 0.0}},
    {2, {0.05, 0.0, 0.0}},
};

constexpr int kForms[] = {0, 1, 2, 9};
constexpr int kSelectors[] = {0, 1, -1, -2, -3};

void Check(CChartDatum& chart, const double (&start)[3], int from, int to, int a, int b, BOOL radians)
{
    double p[3] = {start[0], start[1], start[2]};
    BOOL ok = TRUE;
    const double change = chart.Transform(p, from, to, a, b, radians, &ok);
    if (!ok && (std::memcmp(p, start, sizeof p) != 0 || change != 0.0))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrivateFolders();
    sGeodeticSetup record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, data, size < sizeof record ? size : sizeof record);

    CChartDatum chart(&record, -1, -1);
    for (const Position& position : kPositions)
        for (int to : kForms)
            for (int a : kSelectors)
                for (int b : kSelectors)
                    Check(chart, position.values, position.form, to, a, b, FALSE);

    if (size >= sizeof record + 3 * sizeof(double)) {
        double own[3];
        std::memcpy(own, data + sizeof record, sizeof own);
        for (int from : kForms)
            for (int to : kForms) {
                Check(chart, own, from, to, 0, -2, TRUE);
                Check(chart, own, from, to, -2, 0, FALSE);
            }
    }

    for (int mode = 0; mode < 3; ++mode) {
        double p[3] = {52.0, 4.0, 10.0};
        chart.TransformWithChartDatum(p, 0, 1, -2, 0, FALSE, mode);
        double q[3] = {500000.0, 5760000.0, 0.0};
        chart.TransformWithChartDatum(q, 1, 0, 0, -2, FALSE, mode);
    }

    // The other selectors of the set-up, and the assignment's rebuild.
    const int first = size > 0 ? data[0] % 6 - 1 : -1;
    const int second = size > 1 ? data[1] % 6 - 1 : -1;
    CChartDatum other(&record, first, second);
    double p[3] = {52.0, 4.0, 10.0};
    other.Transform(p, 0, 1, 1, 0, FALSE);
    other = chart;
    double q[3] = {500000.0, 5760000.0, 0.0};
    other.Transform(q, 1, 0, 0, 1, FALSE);
    return 0;
}
