// The main dialog's work per output cycle: one refill of the results grid
// (copies of the shared records, the value texts and colours of every row,
// the grid's sizing) with the navigation log open, so each refill appends
// the cycle's sentences. With an output interval of 0 the worker posts a
// cycle timer every loop pass, and the dialog must keep up with it.
// Registry, project and log files live in a scratch folder removed at the
// end.
#include "driver/ui/HelmLinkDlg.h"
#include "foundation/HVLRegistry.h"
#include "infrastructure/ProjectSettings.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

const fs::path& Scratch()
{
    static const fs::path folder = fs::temp_directory_path() / ("bench_results_refill_" + std::to_string(getpid()));
    return folder;
}

// A current project with its log folder, as the dialog finds it.
void MakeProject()
{
    const fs::path folder = Scratch() / "project";
    fs::create_directories(folder / "LogFiles");
    const fs::path file = folder / "project.kdt";
    CProjectSettings project(FALSE, 0);
    if (!project.Open(file.c_str(), 0))
        return;
    project.SerializeSettings(*project.GetArchive(), FALSE);
    project.Close();
    CHVLRegistry registry(0, 0, HKEY_CURRENT_USER, false);
    registry.SetValue(CString("ProjectSettingsFile 9"), CString(file.c_str()));
}

void BM_ResultsRefill(benchmark::State& state)
{
    CHelmLinkDlg dlg;
    CHelmLinkShared& s = dlg.Shared();
    s.SysDef.SetName("Bench Pilot");
    sNodeDef node;
    node.nId = 6;
    node.nType = 4;
    node.SetName("CRP");
    s.Nodes.AddTail(new sNodeDef(node));
    s.Settings.SetFormat(5);
    {
        CSingleLock lock(&s.Results, TRUE);
        s.Results.Result.nId = 6;
        s.Results.Result.SetField<double>(NodeResultField::Easting, 500123.456);
        s.Results.Result.SetField<double>(NodeResultField::Northing, 6100987.5);
        s.Results.Result.SetField<float>(NodeResultField::Course, 90.0f);
        s.Results.Result.SetField<float>(NodeResultField::Heading, 92.0f);
        s.Results.Message = "$GPAPB,A,A,0.012,L,M,V,V,45.0,T,Line 12,45.0,T,45.0,T*3C\r\n";
        s.Results.ExtraSentences = "$GPGGA,120000.00,5530.0000,N,00430.0000,E,2,08,1.0,0.0,M,0.0,M,,*6A\r\n"
                                   "$GPHDT,92.0,T*00\r\n";
    }
    s.LineName.Set("Line 12");
    dlg.OpenLogFiles(true);
    if (!dlg.NavigationLog().IsOpen()) {
        state.SkipWithError("the navigation log did not open");
        return;
    }
    dlg.BuildResultsGrid();
    for (auto _ : state)
        dlg.FillResults();
    dlg.OpenLogFiles(false);
}
BENCHMARK(BM_ResultsRefill)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    fs::create_directories(Scratch());
    setenv("HVL_REGISTRY_DIR", (Scratch() / "registry").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Scratch() / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (Scratch() / "data").c_str(), 1);
    setenv("HVL_COMMON_DATA", (Scratch() / "common").c_str(), 1);
    setenv("HVL_KERNEL_NAMESPACE", ("bench_refill_" + std::to_string(getpid())).c_str(), 1);
    MakeProject();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Scratch(), ec);
    return 0;
}
