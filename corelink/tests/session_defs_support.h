// Shared helpers of the session-definition tests: golden streams, storing and
// loading a definition through an MFC archive over a memory file, and a fresh
// registry folder per test.
#pragma once

#include "platform/mfc/Afx.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace session_defs_test {

using Bytes = std::vector<BYTE>;

inline Bytes Golden(const std::string& name)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/session_defs/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline Bytes FileBytes(CMemFile& file)
{
    Bytes out(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!out.empty())
        file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

template <class TDef> Bytes Store(TDef& def)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    def.Serialize(ar);
    ar.Close();
    return FileBytes(file);
}

// The path names the file in the archive's error texts.
template <class TDef> void Load(TDef& def, Bytes bytes, const char* path)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    file.SetFilePath(path);
    CArchive ar(&file, CArchive::load);
    def.Serialize(ar);
}

// Points the registry hives at a new folder under the test's scratch folder.
inline void UseFreshHives(const char* tag)
{
    static std::atomic<int> counter{0};
    const char* base = std::getenv("HVL_TEST_TMP");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/" + tag + "_" + std::to_string(getpid()) +
                      "_" + std::to_string(counter.fetch_add(1));
    for (size_t pos = 1; pos != std::string::npos;) {
        pos = dir.find('/', pos + 1);
        mkdir(dir.substr(0, pos).c_str(), 0700);
    }
    setenv("HVL_REGISTRY_DIR", dir.c_str(), 1);
}

} // namespace session_defs_test
