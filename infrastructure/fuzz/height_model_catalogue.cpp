// Fuzz entry: a height-model catalogue of arbitrary bytes read as its list
// of entries; every entry's fields are read back through the key look-ups.
#include "infrastructure/HeightModelCatalogue.h"
#include "tools/fuzz_replay/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>

// The replay test takes fewer mutations: every input goes through files.
extern "C" const long HvlFuzzReplayRounds = 600;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = hvl_fuzz::WriteFile("GEOIDMODELS.xml", data, size);
    for (const HeightModelEntry& entry : LoadHeightModelEntries(path)) {
        (void)Hvl::xml::dom::get_attribute_int(entry);
        for (const auto& [key, value] : entry)
            if (Hvl::xml::dom::get_attribute(entry, key) != value)
                __builtin_trap(); // a key occurs once
    }
    return 0;
}
