// Helpers of the database-file tests: scratch folders, byte fixtures, and the
// reading of the published tables, kept as markdown rows in tests/data.
#pragma once

#include "platform/win32/Types.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace dbtest {

// The kernel objects of this test program live in a namespace of its own,
// set before any test runs (a namespace given from outside is kept).
inline const bool kKernelNamespaceSet = [] {
    if (!std::getenv("HVL_KERNEL_NAMESPACE"))
        setenv("HVL_KERNEL_NAMESPACE", ("deftest" + std::to_string(getpid())).c_str(), 1);
    return true;
}();

// A name no other test or process uses: the stem, the process id and a count.
inline std::string UniqueName(const char* stem)
{
    static std::atomic<int> counter{0};
    return std::string(stem) + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

using Bytes = std::vector<uint8_t>;

// A fresh folder under the test run's scratch folder.
inline std::string TempDir()
{
    static std::atomic<int> counter{0};
    const char* root = std::getenv("HVL_TEST_TMP");
    std::filesystem::path base = root && *root ? root : (std::string(HVL_BINARY_DIR) + "/testtmp");
    base /= "dbfile_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    std::filesystem::create_directories(base);
    return base.string();
}

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian byte fixtures, written field by field.
struct ByteWriter {
    Bytes bytes;
    ByteWriter& i32(int32_t v)
    {
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
        return *this;
    }
    ByteWriter& u8(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    ByteWriter& f32(float v)
    {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return i32(static_cast<int32_t>(u));
    }
    ByteWriter& f64(double v)
    {
        uint64_t u;
        std::memcpy(&u, &v, 8);
        i32(static_cast<int32_t>(u & 0xFFFFFFFFu));
        return i32(static_cast<int32_t>(u >> 32));
    }
    ByteWriter& fill(size_t n, uint8_t v = 0)
    {
        bytes.insert(bytes.end(), n, v);
        return *this;
    }
    ByteWriter& raw(const Bytes& b)
    {
        bytes.insert(bytes.end(), b.begin(), b.end());
        return *this;
    }
    // A block {type, size} with its data.
    ByteWriter& block(int32_t type, const Bytes& data)
    {
        i32(type).i32(static_cast<int32_t>(data.size()));
        return raw(data);
    }
};

// The published tables the catalogues were written from, kept in
// tests/data/published (one file per table group, each opening with its
// heading), joined in file-name order.
inline std::string ReferenceDocument()
{
    const std::filesystem::path folder = std::filesystem::path(HVL_TEST_DATA_DIR) / "published";
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".md")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::string text;
    for (const auto& file : files) {
        std::ifstream in(file);
        text += '\n';
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text;
}

// The section of the published tables whose heading line names the title, up
// to the next heading; nothing when no heading names it.
inline std::optional<std::string> ReferenceSection(const std::string& title)
{
    const std::string text = ReferenceDocument();
    for (size_t at = text.find("\n# "); at != std::string::npos; at = text.find("\n# ", at + 1)) {
        const size_t eol = text.find('\n', at + 1);
        if (text.substr(at, eol - at).find(title) == std::string::npos)
            continue;
        const size_t end = text.find("\n# ", at + 1);
        return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return std::nullopt;
}

inline std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    const size_t b = s.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The body rows of the first markdown table after the first line that starts
// with anchor (header and separator rows dropped), as trimmed cells.
inline std::vector<std::vector<std::string>> TableRows(const std::string& text, const std::string& anchor)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    std::string line;
    bool found = anchor.empty();
    int seen = 0;
    while (std::getline(in, line)) {
        if (!found) {
            found = line.rfind(anchor, 0) == 0;
            continue;
        }
        if (line.rfind("|", 0) != 0) {
            if (seen > 0)
                break;
            continue;
        }
        if (++seen <= 2)
            continue;
        std::vector<std::string> cells;
        std::string cell;
        std::istringstream cs(line.substr(1));
        while (std::getline(cs, cell, '|'))
            cells.push_back(Trim(cell));
        rows.push_back(cells);
    }
    return rows;
}

// "12, 13, 30-33" -> 12 13 30 31 32 33.
inline std::vector<int> IdList(const std::string& text)
{
    std::vector<int> ids;
    std::istringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        part = Trim(part);
        if (part.empty())
            continue;
        const size_t dash = part.find('-');
        if (dash == std::string::npos) {
            ids.push_back(std::stoi(part));
        } else {
            for (int k = std::stoi(part.substr(0, dash)); k <= std::stoi(part.substr(dash + 1)); ++k)
                ids.push_back(k);
        }
    }
    return ids;
}

inline std::string Unquote(const std::string& s)
{
    const std::string t = Trim(s);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"')
        return t.substr(1, t.size() - 2);
    return t;
}

} // namespace dbtest
