// Shared fixture of the engine's tests: a context with an empty project and
// the shipped attribute definitions, and a scratch folder.
#pragma once

#include "dtm/engine/dtm_engine.h"
#include "dtm/engine/engine_model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace engine_test {

// Gives an engine test its starting state and small tools for looking at the result. The fixture
// creates a context, opens an unnamed project in it, loads the attribute definitions and makes a
// folder named after the running test; teardown destroys the context and deletes the folder. The
// helpers that call the engine take no context handle, so they belong between SetUp and TearDown.
// The process id in the folder's path keeps test processes running side by side from deleting each
// other's files.
inline std::filesystem::path scratch_folder(const std::string& name)
{
    const char* base = std::getenv("HVL_TEST_TMP");
    std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") /
                                ("dtm_engine_" + std::to_string(getpid())) / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline std::string dump()
{
    size_t n = TM_TestDumpProject(nullptr, 0);
    // The first call gives the length; the extra byte leaves room for a terminator and is cut off
    // again below.
    std::string s(n + 1, '\0');
    TM_TestDumpProject(s.data(), s.size());
    s.resize(n);
    return s;
}

inline std::vector<uint8_t> file_bytes(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void put_bytes(const std::filesystem::path& p, const std::vector<uint8_t>& b)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Gives altered project bytes a matching check value again, so that what
// the reader checks behind it can be reached.
inline void reseal(std::vector<uint8_t>& b)
{
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_GE(b.size(), 4u);
    uint32_t crc = dtm_engine::crc32(b.data(), b.size() - 4);
    std::memcpy(&b[b.size() - 4], &crc, 4);
}

inline int def_index(const char* name)
{
    int n = 0;
    TM_GetNumAttribDefs(&n);
    for (int k = 0; k < n; ++k) {
        char buf[16];
        if (TM_AttribIndexName(k, buf) == TM_OK && std::string(buf) == name) return k;
    }
    return -1;
}

inline int new_point(double x, double y, double z, int layer = 0, int* ptnum = nullptr)
{
    int rec = 0, pt = 0;
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(TM_NewPtRec(x, y, z, layer, 0, 0, &pt, &rec), TM_OK);
    if (ptnum) *ptnum = pt;
    return rec;
}

class engine_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(TM_ContextCreate(&ctx), TM_OK);
        int lock = 0;
        ASSERT_EQ(TM_NewProject("", &lock), TM_OK);
        ASSERT_EQ(TM_LoadAttribDefFile(DTM_ENGINE_ATTRIBUTES), TM_OK);
        dir = scratch_folder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        TM_ContextDestroy(ctx);
        std::filesystem::remove_all(dir);
    }
    std::string path(const char* name) const { return (dir / name).string(); }

    int ctx = 0;
    std::filesystem::path dir;
};

}  // namespace engine_test
