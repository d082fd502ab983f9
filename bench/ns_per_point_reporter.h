// The console report of Google Benchmark, keeping the time per point of each
// run (from its items per second), so that a program can print its ratios
// to a yardstick after the runs. With --benchmark_repetitions the median of
// the repetitions stands for the benchmark (steadier on a busy machine).
#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

class NsPerPointReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it == run.counters.end() || !(it->second.value > 0))
                continue;
            if (run.run_type == Run::RT_Iteration)
                m_nsPerPoint[run.benchmark_name()] = 1e9 / it->second.value;
            else if (run.aggregate_name == "median")
                m_nsPerPoint[run.run_name.str()] = 1e9 / it->second.value;
        }
    }

    // The time per point of the named run, 0.0 when it did not run.
    double time_of(const std::string& name) const
    {
        const auto it = m_nsPerPoint.find(name);
        return it == m_nsPerPoint.end() ? 0.0 : it->second;
    }

protected:
    std::map<std::string, double> m_nsPerPoint;
};
