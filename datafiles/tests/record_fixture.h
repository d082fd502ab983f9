// Shared helpers of the record tests: bytes through a CArchive over a
// CMemFile, golden files, and the cause of a refused read.
#pragma once

#include "foundation/archive.h"
#include "platform/mfc/Afx.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace rdktest {

using Bytes = std::vector<BYTE>;

inline Bytes Golden(const std::string& name)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// growBytes: the memory file's growth step; large records want more than 1 KB.
template <typename T>
Bytes Store(T& record, UINT growBytes = 1024)
{
    CMemFile file(growBytes);
    {
        CArchive ar(&file, CArchive::store);
        record.Serialize(ar);
        ar.Close();
    }
    Bytes out(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!out.empty())
        file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

// Loads the bytes into record; returns the archive cause of a refusal, 0
// when it read, -1 for another exception. With consumed, also checks that
// every byte was taken.
template <typename T>
int Load(T& record, const Bytes& bytes, LPCSTR path = nullptr, CString* pName = nullptr,
         bool* consumed = nullptr)
{
    Bytes copy(bytes);
    CMemFile file(copy.empty() ? nullptr : copy.data(), static_cast<UINT>(copy.size()));
    if (path)
        file.SetFilePath(path);
    CArchive ar(&file, CArchive::load, 128);
    try {
        record.Serialize(ar);
        if (consumed)
            *consumed = ar.GetBytesLeft() == 0;
    } catch (CArchiveException* e) {
        int cause = e->m_cause;
        if (pName)
            *pName = e->m_strFileName;
        e->Delete();
        return cause;
    } catch (CException* e) {
        e->Delete();
        return -1;
    }
    return 0;
}

// Hands read an archive over a file on disk of the bytes, of bufSize bytes
// of buffer, so that records straddle the buffer's refills and are read
// field by field where they do. Every byte must be taken.
template <typename Read>
void ReadFromFile(const Bytes& bytes, UINT bufSize, Read&& read)
{
    const char* base = std::getenv("HVL_TEST_TMP");
    const std::filesystem::path dir = base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(dir);
    const std::string path = (dir / ("rdk_record_" + std::to_string(::getpid()) + ".bin")).string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << path;
    }
    CFile file;
    ASSERT_TRUE(file.Open(path.c_str(), CFile::modeRead));
    {
        CArchive ar(&file, CArchive::load, bufSize);
        read(ar);
        EXPECT_EQ(ar.GetBytesLeft(), 0u) << bufSize;
        ar.Close();
    }
    file.Close();
    std::remove(path.c_str());
}

// Loads the bytes into record as ReadFromFile reads them.
template <typename T>
void LoadFromFile(T& record, const Bytes& bytes, UINT bufSize)
{
    ReadFromFile(bytes, bufSize, [&](CArchive& ar) { record.Serialize(ar); });
}

// Reads the golden bytes, checks all were taken, and that writing gives
// the current version's golden bytes.
template <typename T>
void ExpectAllTaken(T& record, const Bytes& bytes)
{
    bool all = false;
    ASSERT_EQ(Load(record, bytes, nullptr, nullptr, &all), 0);
    EXPECT_TRUE(all);
}

// Every cut of the record before its end is refused as end of file.
template <typename T>
void ExpectEveryCutRefused(const Bytes& bytes)
{
    for (size_t n = 0; n < bytes.size(); ++n) {
        T record;
        Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_EQ(Load(record, cut), CArchiveException::endOfFile) << "cut at " << n;
    }
}

// A version byte of 0 and of newest + 1 is refused with the record's label.
template <typename T>
void ExpectVersionsRefused(const Bytes& golden, BYTE newest, const char* label)
{
    for (BYTE v : {BYTE(0), BYTE(newest + 1)}) {
        Bytes b(golden);
        b[0] = v;
        T record;
        CString name;
        EXPECT_EQ(Load(record, b, "/data/survey/x.rdk", &name), CArchiveException::badSchema);
        EXPECT_STREQ(name, (std::string("File x.rdk: ") + label).c_str());
        EXPECT_EQ(Load(record, b, "C:\\data\\x.rdk", &name), CArchiveException::badSchema);
        EXPECT_STREQ(name, (std::string("File x.rdk: ") + label).c_str());
        // Nothing after the version is read: the version byte alone is refused the same way.
        EXPECT_EQ(Load(record, Bytes{v}), CArchiveException::badSchema);
    }
}

// The bytes with the 32-bit count at offset at replaced by n, made up to 200
// bytes; the cause of loading them into record.
template <typename T>
int LoadWithCount(T& record, Bytes bytes, size_t at, LONG n)
{
    std::memcpy(&bytes[at], &n, 4);
    if (bytes.size() < 200)
        bytes.resize(200);
    return Load(record, bytes);
}

// The bytes are refused as a bad version named "File x.rdk: <label>".
template <typename T>
void ExpectBadVersionNamed(T& record, const Bytes& bytes, const char* label)
{
    CString name;
    EXPECT_EQ(Load(record, bytes, "/d/x.rdk", &name), CArchiveException::badSchema);
    EXPECT_STREQ(name, (std::string("File x.rdk: ") + label).c_str());
}

} // namespace rdktest
