// Fuzz entry: the script runner on two scripts of arbitrary text (the input
// split at its first NUL byte: the schema script, then the data script),
// rebuilding a dataset in the scratch folder; a dataset that was built is
// then opened and its load-time tables read, as a program starting on it
// would. The scripts' statements run on a connection of the runner's own,
// so this entry keeps them inside the scratch folder and bounded: no
// statement that attaches or writes another database file runs, and every
// connection gets a step and heap limit.
#include "geo2/registry/epsg/epsg_registry.h"
#include "tools/fuzz_replay/fuzz_scratch.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// The replay test takes fewer mutations: every input goes through files.
extern "C" const long HvlFuzzReplayRounds = 300;

namespace {

int StopLongRuns(void* steps)
{
    return ++*static_cast<int*>(steps) > 2000;
}

int Bound(sqlite3* connection, char**, const sqlite3_api_routines*)
{
    static int steps = 0;
    steps = 0;
    sqlite3_progress_handler(connection, 1000, StopLongRuns, &steps);
    sqlite3_limit(connection, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_limit(connection, SQLITE_LIMIT_ATTACHED, 0);
    // The rebuild commits each statement: no waiting on the disk for it.
    sqlite3_exec(connection, "PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    return SQLITE_OK;
}

bool Names(const std::string& text, const char* word)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(word) != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool bounded = [] {
        sqlite3_hard_heap_limit64(64 << 20);
        return sqlite3_auto_extension(reinterpret_cast<void (*)()>(Bound)) == SQLITE_OK;
    }();
    if (!bounded)
        __builtin_trap();
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Files of other names only through these two words.
    if (Names(input, "attach") || Names(input, "vacuum"))
        return 0;
    const size_t cut = std::min(input.find('\0'), input.size());
    const std::string first = input.substr(0, cut);
    const std::string second = cut < input.size() ? input.substr(cut + 1) : std::string();
    const std::string schema = hvl_fuzz::WriteFile("schema.sql", reinterpret_cast<const uint8_t*>(first.data()), first.size());
    const std::string rows = hvl_fuzz::WriteFile("data.sql", reinterpret_cast<const uint8_t*>(second.data()), second.size());
    const std::string dataset = (hvl_fuzz::Scratch() / "dataset.db").string();
    std::error_code ignored;
    std::filesystem::remove(dataset, ignored);
    bool built = false;
    {
        Hvl::geo2::epsg_registry builder(dataset);
        built = builder.run_sql_scripts(schema, rows);
        if (builder.is_open())
            __builtin_trap(); // the runner leaves the connection closed
    }
    if (built != std::filesystem::exists(dataset))
        __builtin_trap(); // a dataset only where both scripts ran
    if (std::filesystem::exists(dataset + ".building"))
        __builtin_trap();
    if (built) {
        Hvl::geo2::epsg_registry loaded(dataset);
        (void)loaded.is_open();
    }
    return 0;
}
