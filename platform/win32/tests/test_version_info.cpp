// The version-block reader on bytes made here: the compile-time block our
// programs carry, a hand-made ELF file holding it in its section, and broken
// variants of both, each of which must give no block rather than a read
// past the bytes.
#include "platform/win32/Error.h"
#include "platform/win32/VersionBlockBuilder.h"
#include "platform/win32/VersionInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr hvl_version_block::Fields kFields{"2.5.1", "2.5.1.9", "\xC2\xA9 Survey \xC3\x86r\xC3\xB8", "", 2, 5, 1, 9};
// Size must be a constant expression to serve as the template argument, so both it and Build run
// at compile time and the array has exactly the block's length.
constexpr auto kBlock = hvl_version_block::Build<hvl_version_block::Size(kFields)>(kFields);

std::vector<uint8_t> Block()
{
    return std::vector<uint8_t>(kBlock.begin(), kBlock.end());
}

// The block as GetFileVersionInfoA hands it out: with room for the texts.
std::vector<uint8_t> Buffer(const std::vector<uint8_t>& block)
{
    // Twice the block plus 4 bytes is the size GetFileVersionInfoSizeA reports in FilesOnDisk. The
    // block takes the front, and the zeroed rest is room for converted texts.
    std::vector<uint8_t> buffer(2 * block.size() + 4, 0);
    std::memcpy(buffer.data(), block.data(), block.size());
    return buffer;
}

std::string Query(std::vector<uint8_t>& buffer, const char* path)
{
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(buffer.data(), path, &value, &length))
        return "<none>";
    return std::string(static_cast<const char*>(value));
}

// Stores the low byte first whatever the host's byte order, as do Put32 and Put64, which are built
// on it. Existing bytes are overwritten, so the vector must already reach past at + 1.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    Put16(b, at, static_cast<uint16_t>(v));
    Put16(b, at + 2, static_cast<uint16_t>(v >> 16));
}
void Put64(std::vector<uint8_t>& b, size_t at, uint64_t v)
{
    Put32(b, at, static_cast<uint32_t>(v));
    Put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

// A minimal little-endian ELF64 file: header, the block, the section-name
// table and three section headers (null, names, version block).
struct Elf
{
    std::vector<uint8_t> bytes;
    size_t blockAt = 0;
    size_t sectionHeaders = 0;
};

// Returns the offsets along with the bytes, so that a test can break one chosen field. File type
// and machine stay zero, and Find still has to accept the file.
Elf MakeElf(const std::vector<uint8_t>& block, const char* sectionName = HVL_VERSION_SECTION)
{
    Elf elf;
    std::vector<uint8_t>& b = elf.bytes;
    b.assign(64, 0);
    std::memcpy(b.data(), "\x7f" "ELF", 4);
    b[4] = 2; // 64-bit
    b[5] = 1; // little-endian
    b[6] = 1;
    elf.blockAt = b.size();
    b.insert(b.end(), block.begin(), block.end());
    const size_t names = b.size();
    // The explicit length 11 keeps the embedded NULs: one leading NUL, nine characters of
    // .shstrtab and its terminator. The first name therefore starts at 1 and sectionName at 11,
    // the offsets the headers below use.
    const std::string table = std::string("\0.shstrtab\0", 11) + sectionName + '\0';
    b.insert(b.end(), table.begin(), table.end());
    while (b.size() % 8 != 0)
        b.push_back(0);
    elf.sectionHeaders = b.size();
    // The new bytes are zero, which already makes entry 0 the null section header, so only entries
    // 1 and 2 are filled in.
    b.resize(b.size() + 3 * 64, 0);
    auto header = [&](int index, uint32_t name, uint32_t type, uint64_t offset, uint64_t size) {
        const size_t h = elf.sectionHeaders + 64u * static_cast<size_t>(index);
        Put32(b, h, name);
        Put32(b, h + 4, type);
        Put64(b, h + 0x18, offset);
        Put64(b, h + 0x20, size);
    };
    // Type 3 is a string table and type 1 a section with bytes in the file, as ELF defines them.
    header(1, 1, 3, names, table.size());
    header(2, 11, 1, elf.blockAt, block.size());
    // These ELF64 header fields give the section table's offset, its entry size, its entry count
    // and the index of the section holding the names.
    Put64(b, 0x28, elf.sectionHeaders);
    Put16(b, 0x3A, 64);
    Put16(b, 0x3C, 3);
    Put16(b, 0x3E, 1);
    return elf;
}

} // namespace

TEST(VersionBlock, BuiltBlockIsWellFormedAndAnswersQueries)
{
    std::vector<uint8_t> block = Block();
    ASSERT_TRUE(hvl_version_block::IsWellFormed(block.data(), block.size()));
    // The block opens with its own total length as a little-endian 16-bit number.
    EXPECT_EQ(block[0] | block[1] << 8, static_cast<int>(block.size()));
    std::vector<uint8_t> buffer = Buffer(block);

    EXPECT_EQ(Query(buffer, "\\StringFileInfo\\040904B0\\ProductVersion"), "2.5.1");
    // Lower-case b0 here, and the changed case in the next query, must find the same strings: path
    // parts match without regard to case.
    EXPECT_EQ(Query(buffer, "\\StringFileInfo\\040904b0\\FileVersion"), "2.5.1.9");
    EXPECT_EQ(Query(buffer, "\\stringfileinfo\\040904B0\\FILEVERSION"), "2.5.1.9");
    // The answer has one byte per character: the UTF-8 pair C2 A9 comes back as A9, C3 86 as C6
    // and C3 B8 as F8.
    EXPECT_EQ(Query(buffer, "\\StringFileInfo\\040904B0\\LegalCopyright"), "\xA9 Survey \xC6r\xF8");
    EXPECT_EQ(Query(buffer, "\\StringFileInfo\\040904B0\\SpecialBuild"), "<none>"); // not set: no string
    EXPECT_EQ(Query(buffer, "\\StringFileInfo\\040904E4\\ProductVersion"), "<none>");
    // A mere prefix of ProductVersion must not match; keys are compared whole.
    EXPECT_EQ(Query(buffer, "\\StringFileInfo\\040904B0\\Product"), "<none>");

    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(buffer.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO fixed{};
    // Copied out because a pointer into a byte vector need not be aligned for the structure.
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
    // Each 32-bit half packs two numbers, the earlier one on top: 2.5 gives 0x00020005 and 1.9
    // gives 0x00010009.
    EXPECT_EQ(fixed.dwProductVersionMS, (2u << 16) | 5u);
    EXPECT_EQ(fixed.dwProductVersionLS, (1u << 16) | 9u);

    ASSERT_TRUE(VerQueryValueA(buffer.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    const auto* words = static_cast<const uint8_t*>(value);
    EXPECT_EQ(words[0] | words[1] << 8, 0x0409);
    // 1200 is 0x04B0, so the two words spell the 040904B0 table name used in the string paths.
    EXPECT_EQ(words[2] | words[3] << 8, 1200);

    // The texts' copies never overwrite the block.
    EXPECT_TRUE(std::equal(block.begin(), block.end(), buffer.begin()));
}

TEST(VersionBlock, SpecialBuildIsAStringWhenSet)
{
    constexpr hvl_version_block::Fields fields{"1.0", "1.0", "c", "nightly", 1, 0, 0, 0};
    constexpr auto built = hvl_version_block::Build<hvl_version_block::Size(fields)>(fields);
    std::vector<uint8_t> buffer = Buffer(std::vector<uint8_t>(built.begin(), built.end()));
    EXPECT_EQ(Query(buffer, "\\StringFileInfo\\040904B0\\SpecialBuild"), "nightly");
}

TEST(VersionBlock, FoundInTheElfSection)
{
    const Elf elf = MakeElf(Block());
    size_t offset = 0, length = 0;
    ASSERT_TRUE(hvl_version_block::Find(elf.bytes.data(), elf.bytes.size(), offset, length));
    EXPECT_EQ(offset, elf.blockAt);
    EXPECT_EQ(length, kBlock.size());

    // The same well-formed block under another section name must not be found: the name decides,
    // not the contents.
    const Elf other = MakeElf(Block(), ".hvl.versio");
    EXPECT_FALSE(hvl_version_block::Find(other.bytes.data(), other.bytes.size(), offset, length));
}

TEST(VersionBlock, MalformedElfFilesHoldNoBlock)
{
    struct Case
    {
        const char* legend;
        void (*brk)(Elf&);
    };
    // Offset 128 is the third section header, the block's. The wrapping offset is 2^64 - 9: adding
    // the block's length overflows to a small number, so a plain check of the sum would pass. Type
    // 8 marks a section that occupies no file bytes. Block offset 92 is the first child: 6 bytes
    // of header and 32 of key, padded to 40, then 52 of fixed version data.
    const Case cases[] = {
        {"section beyond the file", [](Elf& e) { Put64(e.bytes, e.sectionHeaders + 128 + 0x18, e.bytes.size()); }},
        {"section size beyond the file", [](Elf& e) { Put64(e.bytes, e.sectionHeaders + 128 + 0x20, 1u << 20); }},
        {"offset that wraps", [](Elf& e) { Put64(e.bytes, e.sectionHeaders + 128 + 0x18, ~uint64_t{0} - 8); }},
        {"section headers beyond the file", [](Elf& e) { Put64(e.bytes, 0x28, e.bytes.size() - 64); }},
        {"name table index out of range", [](Elf& e) { Put16(e.bytes, 0x3E, 3); }},
        {"name beyond the name table", [](Elf& e) { Put32(e.bytes, e.sectionHeaders + 128, 4000); }},
        {"short section header entries", [](Elf& e) { Put16(e.bytes, 0x3A, 16); }},
        {"big-endian", [](Elf& e) { e.bytes[5] = 2; }},
        {"section without bytes", [](Elf& e) { Put32(e.bytes, e.sectionHeaders + 128 + 4, 8); }},
        {"block longer than its section",
         [](Elf& e) { Put64(e.bytes, e.sectionHeaders + 128 + 0x20, kBlock.size() - 4); }},
        {"root length 0", [](Elf& e) { Put16(e.bytes, e.blockAt, 0); }},
        {"root key not terminated", [](Elf& e) {
             // Every byte behind the header non-zero: the key runs to the end.
             for (size_t i = e.blockAt + 6; i < e.blockAt + kBlock.size(); ++i)
                 e.bytes[i] = 'A';
         }},
        {"a child longer than its parent", [](Elf& e) { Put16(e.bytes, e.blockAt + 92, 0xFFF0); }},
        {"a child of length 0", [](Elf& e) { Put16(e.bytes, e.blockAt + 92, 0); }},
    };
    for (const Case& c : cases) {
        // A fresh file for each case, so that one breakage cannot hide another.
        Elf elf = MakeElf(Block());
        c.brk(elf);
        size_t offset = 0, length = 0;
        EXPECT_FALSE(hvl_version_block::Find(elf.bytes.data(), elf.bytes.size(), offset, length)) << c.legend;
    }
}

TEST(VersionBlock, TruncatedBlocksAreRefusedAtEveryLength)
{
    const std::vector<uint8_t> block = Block();
    // Starts at 0, where there is not even a length field to read, and stops one byte short of the
    // whole block, which the first test accepts.
    for (size_t cut = 0; cut < block.size(); ++cut) {
        // An exact-size copy, so that the sanitizer sees a read past it.
        std::vector<uint8_t> part(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(hvl_version_block::IsWellFormed(part.data(), part.size())) << cut;
    }
}

TEST(VersionBlock, FilesOnDisk)
{
    const std::string dir = ::testing::TempDir();
    const std::string elfPath = dir + "/version_block_test.elf";
    const std::string textPath = dir + "/version_block_test.txt";
    const Elf elf = MakeElf(Block());
    FILE* f = std::fopen(elfPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(elf.bytes.data(), 1, elf.bytes.size(), f);
    // Closing flushes the buffered bytes, which must be on disk before the version functions open
    // the file.
    std::fclose(f);
    f = std::fopen(textPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("no version here", f);
    std::fclose(f);

    // Starts non-zero so that the check below shows the call really clears it.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeA(elfPath.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    ASSERT_EQ(size, 2 * kBlock.size() + 4);
    std::vector<uint8_t> buffer(size);
    // One byte too few must be refused, even though the block itself would fit in half the space.
    EXPECT_FALSE(GetFileVersionInfoA(elfPath.c_str(), 0, size - 1, buffer.data()));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(GetFileVersionInfoA(elfPath.c_str(), 0, size, buffer.data()));
    EXPECT_EQ(Query(buffer, "\\StringFileInfo\\040904B0\\ProductVersion"), "2.5.1");

    EXPECT_EQ(GetFileVersionInfoSizeA(textPath.c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
    EXPECT_EQ(GetFileVersionInfoSizeA((dir + "/missing.elf").c_str(), nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A directory exists but holds no version block; only the size of 0 is checked, not the error
    // code.
    EXPECT_EQ(GetFileVersionInfoSizeA(dir.c_str(), nullptr), 0u);
    std::remove(elfPath.c_str());
    std::remove(textPath.c_str());
}
