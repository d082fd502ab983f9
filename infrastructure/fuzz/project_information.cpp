// Fuzz entry: a project information file of arbitrary bytes read, every key
// asked for, one key changed and the file saved: a file that read must save
// and read back with the change; one that did not must be left as it was.
#include "infrastructure/project_information.h"
#include "tools/fuzz_replay/fuzz_scratch.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The replay test takes fewer mutations: every input goes through files.
extern "C" const long HvlFuzzReplayRounds = 600;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = hvl_fuzz::WriteFile("hvl.project", data, size);
    const std::u16string wide(path.begin(), path.end()); // the scratch path is ASCII
    bool read = false;
    {
        Hvl::ProjectInformation info(wide);
        read = !info.Failed();
        (void)info.GetDescription();
        (void)info.GetUser();
        (void)info.GetSurveyType();
        (void)info.GetCrsWkt();
        (void)info.GetCreationApp();
        (void)info.GetCreationDateTime();
        (void)info.GetLastOpenedApp();
        (void)info.GetLastOpenedDateTime();
        (void)info.GetJobNumber();
        (void)info.GetDistanceReference();
        (void)info.GetVersion();
        info.SetJobNumber("fuzz 1");
        if (info.Save() != read && read)
            __builtin_trap();
    }
    if (!read) {
        std::ifstream in(path, std::ios::binary);
        const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (after != std::string(reinterpret_cast<const char*>(data), size))
            __builtin_trap(); // a file that could not be parsed is never overwritten
        return 0;
    }
    Hvl::ProjectInformation again(wide);
    if (again.Failed() || again.GetJobNumber() != std::string("fuzz 1"))
        __builtin_trap();
    return 0;
}
