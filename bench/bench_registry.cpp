// Registry enumeration: a full RegEnumValueA walk (index 0, 1, 2 ... to the
// end) of keys of 1,000, 4,000 and 8,000 values, beside the reference of
// reading the same values by name with RegQueryValueExA; and a full
// RegEnumKeyExA walk of as many sub-keys. A walk that costs the same per value
// at every size is linear. The hives live in a scratch folder (HVL_REGISTRY_DIR)
// removed at the end.
#include "platform/win32/Error.h"
#include "platform/win32/Registry.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string ValueName(int i) { return "Value " + std::to_string(i); }

// A key of the current user's hive with count values (REG_DWORD) and count
// sub-keys, made on first use.
HKEY KeyOf(int count)
{
    const std::string path = "Software\\Bench\\Walk" + std::to_string(count);
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, &disposition) != ERROR_SUCCESS)
        return nullptr;
    if (disposition == REG_CREATED_NEW_KEY) {
        for (int i = 0; i < count; ++i) {
            DWORD v = static_cast<DWORD>(i);
            RegSetValueExA(key, ValueName(i).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
            HKEY sub = nullptr;
            RegCreateKeyExA(key, ("Key " + std::to_string(i)).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &sub, nullptr);
            RegCloseKey(sub);
        }
    }
    return key;
}

// Times full walks of a key of state.range(0) entries: enumerate(key, index)
// is called for index 0, 1, 2 ... until it fails.
template <class Enumerate>
void TimeWalk(benchmark::State& state, Enumerate&& enumerate)
{
    const int count = static_cast<int>(state.range(0));
    HKEY key = KeyOf(count);
    for (auto _ : state) {
        int seen = 0;
        while (enumerate(key, static_cast<DWORD>(seen)) == ERROR_SUCCESS)
            ++seen;
        if (seen != count)
            state.SkipWithError("enumeration incomplete");
    }
    state.SetItemsProcessed(state.iterations() * count);
    RegCloseKey(key);
}

void BM_EnumerateAllValues(benchmark::State& state)
{
    char name[64];
    BYTE data[16];
    TimeWalk(state, [&](HKEY key, DWORD index) {
        DWORD length = sizeof name, size = sizeof data, type = 0;
        LONG status = RegEnumValueA(key, index, name, &length, nullptr, &type, data, &size);
        benchmark::DoNotOptimize(data);
        return status;
    });
}
BENCHMARK(BM_EnumerateAllValues)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The reference: the same values read by name, one query each.
void BM_QueryAllValuesByName(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    HKEY key = KeyOf(count);
    BYTE data[16];
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            DWORD size = sizeof data, type = 0;
            if (RegQueryValueExA(key, ValueName(i).c_str(), nullptr, &type, data, &size) != ERROR_SUCCESS)
                state.SkipWithError("value missing");
        }
        benchmark::DoNotOptimize(data);
    }
    state.SetItemsProcessed(state.iterations() * count);
    RegCloseKey(key);
}
BENCHMARK(BM_QueryAllValuesByName)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_EnumerateAllSubKeys(benchmark::State& state)
{
    char name[64];
    TimeWalk(state, [&](HKEY key, DWORD index) {
        DWORD length = sizeof name;
        LONG status = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(name);
        return status;
    });
}
BENCHMARK(BM_EnumerateAllSubKeys)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/hvl_bench_registry_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) {
        std::perror("mkdtemp");
        return 1;
    }
    setenv("HVL_REGISTRY_DIR", dir, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
    return 0;
}
