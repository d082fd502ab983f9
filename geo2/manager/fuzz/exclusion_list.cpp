// Fuzz entry: a transformation exclusion list of arbitrary bytes in the
// public data folder, loaded; every code loaded must be one its line gives
// by the reading rule.
#include "geo2/manager/exclusion_list.h"
#include "geo2/registry/settings.h"
#include "tools/fuzz_replay/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

// The replay test takes fewer mutations: every input goes through files.
extern "C" const long HvlFuzzReplayRounds = 1000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool placed = [] {
        Hvl::geo2::settings::set_base_folder(Hvl::geo2::settings::public_folder, hvl_fuzz::Scratch().string() + "/");
        return true;
    }();
    (void)placed;
    const std::string path = Hvl::geo2::transformation_exclusion_list_path();
    if (path.empty())
        __builtin_trap();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    hvl_fuzz::WriteFile("transformation_exclusion_list.dat", data, size);
    std::set<int32_t> codes;
    if (!Hvl::geo2::load_transformation_exclusion_list(codes))
        __builtin_trap();
    std::set<int32_t> expected;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        int32_t code = -1;
        if (Hvl::geo2::read_exclusion_list_line(line, code)) {
            if (code < 0)
                __builtin_trap();
            expected.insert(code);
        }
    }
    if (codes != expected)
        __builtin_trap();
    return 0;
}
