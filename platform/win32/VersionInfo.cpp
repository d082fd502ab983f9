// The version-block reader. Files come from anywhere, so every offset and
// length is checked against the bytes held before it is used; integer sums
// are done in 64 bits so no file value can wrap them.
#include "platform/win32/VersionInfo.h"

#include "platform/win32/CodePage.h"
#include "platform/win32/Error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Read32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t Read64(const uint8_t* p)
{
    return static_cast<uint64_t>(Read32(p)) | (static_cast<uint64_t>(Read32(p + 4)) << 32);
}

// True when [offset, offset + length) lies inside size bytes.
bool Inside(uint64_t offset, uint64_t length, uint64_t size)
{
    return offset <= size && length <= size - offset;
}

size_t Align4(size_t offset)
{
    return (offset + 3) & ~static_cast<size_t>(3);
}

// ------------------------------------------------------------ block nodes

// One node of the VS_VERSIONINFO tree: wLength, wValueLength, wType, the
// null-terminated UTF-16 key, the value and the children, each 32-bit
// aligned from the start of the block.
struct Node
{
    size_t end = 0;
    size_t key = 0;
    size_t keyChars = 0;
    size_t value = 0;
    size_t valueBytes = 0;
    uint16_t type = 0;
    size_t children = 0;
};

constexpr int kMaxDepth = 8; // root, StringFileInfo, table, string: deeper is no version block

bool ParseNode(const uint8_t* block, size_t limit, size_t at, Node& node)
{
    if (!Inside(at, 6, limit))
        return false;
    const uint16_t length = Read16(block + at);
    const uint16_t valueLength = Read16(block + at + 2);
    node.type = Read16(block + at + 4);
    if (length < 6 || !Inside(at, length, limit))
        return false;
    node.end = at + length;
    node.key = at + 6;
    size_t p = node.key;
    while (true) {
        if (p + 2 > node.end)
            return false; // the key is not terminated inside its node
        if (Read16(block + p) == 0)
            break;
        p += 2;
    }
    node.keyChars = (p - node.key) / 2;
    node.value = Align4(p + 2);
    if (node.value > node.end)
        node.value = node.end;
    node.valueBytes = node.type == 1 ? static_cast<size_t>(valueLength) * 2 : valueLength;
    if (node.valueBytes > node.end - node.value) {
        // Some writers count a text's bytes rather than its characters; the
        // text still ends at its node. A binary value must fit.
        if (node.type != 1)
            return false;
        node.valueBytes = node.end - node.value;
    }
    node.children = Align4(node.value + node.valueBytes);
    if (node.children > node.end)
        node.children = node.end;
    return true;
}

// Calls visit(child) for each child of parent until it returns true; false
// when a child is malformed.
template <typename Visit>
bool ForEachChild(const uint8_t* block, const Node& parent, Visit visit, bool& found)
{
    found = false;
    for (size_t at = parent.children; at + 6 <= parent.end;) {
        Node child;
        if (!ParseNode(block, parent.end, at, child))
            return false;
        if (visit(child)) {
            found = true;
            return true;
        }
        at = Align4(child.end);
    }
    return true;
}

bool IsTreeWellFormed(const uint8_t* block, const Node& node, int depth)
{
    if (depth > kMaxDepth)
        return false;
    bool ok = true;
    bool found = false;
    if (!ForEachChild(
            block, node,
            [&](const Node& child) {
                ok = IsTreeWellFormed(block, child, depth + 1);
                return !ok;
            },
            found))
        return false;
    return ok;
}

// Folds ASCII and Latin-1 letters, as the system's case-blind compare does.
char16_t UpperLatin1(char16_t c)
{
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
        return static_cast<char16_t>(c - 0x20);
    return c;
}

bool KeyEquals(const uint8_t* block, const Node& node, const std::u16string& name)
{
    if (node.keyChars != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (UpperLatin1(static_cast<char16_t>(Read16(block + node.key + 2 * i))) != UpperLatin1(name[i]))
            return false;
    return true;
}

bool ParseRoot(const uint8_t* block, size_t length, Node& root)
{
    if (!ParseNode(block, length, 0, root))
        return false;
    static const std::u16string kRootKey = u"VS_VERSION_INFO";
    return KeyEquals(block, root, kRootKey);
}

// ------------------------------------------------------------- ELF files

bool FindElfSection(const uint8_t* file, size_t size, size_t& offset, size_t& length)
{
    if (size < 52 || std::memcmp(file, "\x7f" "ELF", 4) != 0 || file[5] != 1)
        return false; // little-endian only: the machines the system runs on
    const bool is64 = file[4] == 2;
    if (!is64 && file[4] != 1)
        return false;
    if (is64 && size < 64)
        return false;
    const uint64_t shoff = is64 ? Read64(file + 0x28) : Read32(file + 0x20);
    const uint16_t shentsize = Read16(file + (is64 ? 0x3A : 0x2E));
    const uint16_t shnum = Read16(file + (is64 ? 0x3C : 0x30));
    const uint16_t shstrndx = Read16(file + (is64 ? 0x3E : 0x32));
    const uint16_t needed = is64 ? 64 : 40;
    if (shnum == 0 || shentsize < needed || shstrndx >= shnum ||
        !Inside(shoff, static_cast<uint64_t>(shnum) * shentsize, size))
        return false;

    struct Section
    {
        uint32_t name;
        uint32_t type;
        uint64_t offset;
        uint64_t size;
    };
    auto section = [&](uint16_t index) {
        const uint8_t* h = file + shoff + static_cast<uint64_t>(index) * shentsize;
        if (is64)
            return Section{Read32(h), Read32(h + 4), Read64(h + 0x18), Read64(h + 0x20)};
        return Section{Read32(h), Read32(h + 4), Read32(h + 0x10), Read32(h + 0x14)};
    };
    constexpr uint32_t SHT_NOBITS = 8;
    const Section names = section(shstrndx);
    if (names.type == SHT_NOBITS || !Inside(names.offset, names.size, size))
        return false;
    const size_t wantedLength = std::strlen(HVL_VERSION_SECTION);
    for (uint16_t i = 0; i < shnum; ++i) {
        const Section s = section(i);
        if (s.name >= names.size || names.size - s.name < wantedLength + 1)
            continue;
        const uint8_t* name = file + names.offset + s.name;
        if (std::memcmp(name, HVL_VERSION_SECTION, wantedLength + 1) != 0)
            continue;
        if (s.type == SHT_NOBITS || !Inside(s.offset, s.size, size))
            return false;
        offset = static_cast<size_t>(s.offset);
        length = static_cast<size_t>(s.size);
        return true;
    }
    return false;
}

// -------------------------------------------------------------- PE files

struct PeSections
{
    const uint8_t* table = nullptr;
    uint16_t count = 0;
};

// The file offset of a relative virtual address, and how many bytes of the
// section's raw data (and of the file) follow it.
bool MapRva(size_t size, const PeSections& sections, uint32_t rva, uint64_t& offset,
            uint64_t& available)
{
    for (uint16_t i = 0; i < sections.count; ++i) {
        const uint8_t* s = sections.table + 40u * i;
        const uint32_t virtualSize = Read32(s + 8);
        const uint32_t virtualAddress = Read32(s + 12);
        const uint32_t rawSize = Read32(s + 16);
        const uint32_t rawPointer = Read32(s + 20);
        const uint64_t extent = std::max(virtualSize, rawSize);
        if (rva < virtualAddress || rva - virtualAddress >= extent)
            continue;
        const uint64_t delta = rva - virtualAddress;
        if (delta >= rawSize)
            return false; // in the section's zero fill: nothing held
        offset = static_cast<uint64_t>(rawPointer) + delta;
        if (offset >= size)
            return false;
        available = std::min<uint64_t>(rawSize - delta, size - offset);
        return true;
    }
    return false;
}

bool FindPeResource(const uint8_t* file, size_t size, size_t& offset, size_t& length)
{
    if (size < 0x40 || file[0] != 'M' || file[1] != 'Z')
        return false;
    const uint64_t pe = Read32(file + 0x3C);
    if (!Inside(pe, 24, size) || std::memcmp(file + pe, "PE\0\0", 4) != 0)
        return false;
    const uint64_t coff = pe + 4;
    const uint16_t sectionCount = Read16(file + coff + 2);
    const uint16_t optionalSize = Read16(file + coff + 16);
    const uint64_t optional = coff + 20;
    if (!Inside(optional, optionalSize, size) || optionalSize < 2)
        return false;
    const uint16_t magic = Read16(file + optional);
    uint64_t countAt = 0;
    uint64_t directoriesAt = 0;
    if (magic == 0x10B) {
        countAt = 92;
        directoriesAt = 96;
    } else if (magic == 0x20B) {
        countAt = 108;
        directoriesAt = 112;
    } else {
        return false;
    }
    constexpr uint32_t kResourceDirectory = 2;
    if (countAt + 4 > optionalSize || Read32(file + optional + countAt) <= kResourceDirectory ||
        directoriesAt + 8 * (kResourceDirectory + 1) > optionalSize)
        return false;
    const uint32_t resourceRva = Read32(file + optional + directoriesAt + 8 * kResourceDirectory);
    const uint32_t resourceSize = Read32(file + optional + directoriesAt + 8 * kResourceDirectory + 4);
    const uint64_t sectionTable = optional + optionalSize;
    if (resourceRva == 0 || !Inside(sectionTable, 40ull * sectionCount, size))
        return false;
    const PeSections sections{file + sectionTable, sectionCount};

    uint64_t base = 0;
    uint64_t held = 0;
    if (!MapRva(size, sections, resourceRva, base, held))
        return false;
    if (resourceSize != 0)
        held = std::min<uint64_t>(held, resourceSize);
    const uint8_t* resources = file + base;

    // Type RT_VERSION, then its first name, then its first language.
    constexpr uint32_t RT_VERSION = 16;
    constexpr uint32_t kSubdirectory = 0x80000000u;
    uint64_t directory = 0;
    uint32_t entryData = 0;
    for (int level = 0; level < 3; ++level) {
        if (!Inside(directory, 16, held))
            return false;
        const uint32_t entries =
            static_cast<uint32_t>(Read16(resources + directory + 12)) + Read16(resources + directory + 14);
        bool found = false;
        for (uint32_t i = 0; i < entries; ++i) {
            const uint64_t entry = directory + 16 + 8ull * i;
            if (!Inside(entry, 8, held))
                return false;
            const uint32_t id = Read32(resources + entry);
            if (level == 0 && id != RT_VERSION)
                continue;
            entryData = Read32(resources + entry + 4);
            found = true;
            break;
        }
        if (!found)
            return false;
        const bool isDirectory = (entryData & kSubdirectory) != 0;
        if (isDirectory != (level < 2))
            return false;
        directory = entryData & ~kSubdirectory;
    }
    if (!Inside(directory, 16, held))
        return false;
    const uint32_t dataRva = Read32(resources + directory);
    const uint32_t dataSize = Read32(resources + directory + 4);
    uint64_t dataOffset = 0;
    uint64_t dataHeld = 0;
    if (!MapRva(size, sections, dataRva, dataOffset, dataHeld) || dataSize > dataHeld)
        return false;
    offset = static_cast<size_t>(dataOffset);
    length = dataSize;
    return true;
}

// ------------------------------------------------------------ file bytes

// The version block of a file, copied out; empty with the last error set
// when it has none.
std::vector<uint8_t> ReadBlockOfFile(LPCSTR fileName)
{
    std::vector<uint8_t> block;
    if (fileName == nullptr || *fileName == '\0') {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return block;
    }
    const int fd = ::open(fileName, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(Win32ErrorFromErrno(errno));
        return block;
    }
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return block;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED) {
        SetLastError(Win32ErrorFromErrno(errno));
        return block;
    }
    const auto* file = static_cast<const uint8_t*>(mapped);
    size_t offset = 0;
    size_t length = 0;
    if (hvl_version_block::Find(file, size, offset, length))
        block.assign(file + offset, file + offset + length);
    ::munmap(mapped, size);
    if (block.empty())
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return block;
}

// Room for the block and, behind it, the cp1252 copies of its texts: a text
// of n UTF-16 units at offset v of the block goes to length + v, and needs
// n + 1 <= 2 * n + 2 bytes, so it never reaches the next copy's place.
DWORD RoomFor(size_t length)
{
    return static_cast<DWORD>(2 * length + 4);
}

} // namespace

namespace hvl_version_block {

bool IsWellFormed(const uint8_t* block, size_t length)
{
    Node root;
    if (block == nullptr || !ParseRoot(block, length, root))
        return false;
    return IsTreeWellFormed(block, root, 0);
}

bool Find(const uint8_t* file, size_t size, size_t& offset, size_t& length)
{
    size_t at = 0;
    size_t held = 0;
    if (file == nullptr)
        return false;
    if (!FindPeResource(file, size, at, held) && !FindElfSection(file, size, at, held))
        return false;
    if (held < 6 || !IsWellFormed(file + at, held))
        return false;
    offset = at;
    length = Read16(file + at); // the block's own length; the rest is padding
    return true;
}

} // namespace hvl_version_block

DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle)
{
    if (handle != nullptr)
        *handle = 0;
    const std::vector<uint8_t> block = ReadBlockOfFile(fileName);
    if (block.empty())
        return 0;
    SetLastError(ERROR_SUCCESS);
    return RoomFor(block.size());
}

BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD /*handle*/, DWORD len, LPVOID data)
{
    if (data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<uint8_t> block = ReadBlockOfFile(fileName);
    if (block.empty())
        return FALSE;
    if (len < RoomFor(block.size())) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memset(data, 0, len);
    std::memcpy(data, block.data(), block.size());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID blockPointer, LPCSTR subBlock, LPVOID* buffer, UINT* len)
{
    if (buffer != nullptr)
        *buffer = nullptr;
    if (len != nullptr)
        *len = 0;
    if (blockPointer == nullptr || subBlock == nullptr || buffer == nullptr || len == nullptr)
        return FALSE;
    auto* block = static_cast<uint8_t*>(const_cast<void*>(blockPointer));
    const size_t length = Read16(block);
    Node node;
    if (!ParseRoot(block, length, node))
        return FALSE;

    const std::string path(subBlock);
    bool atRoot = true;
    size_t start = 0;
    while (start < path.size()) {
        size_t stop = path.find('\\', start);
        if (stop == std::string::npos)
            stop = path.size();
        if (stop > start) {
            const std::string part = path.substr(start, stop - start);
            const int wideCount = MultiByteToWideChar(CP_ACP, 0, part.data(), static_cast<int>(part.size()), nullptr, 0);
            std::u16string name(static_cast<size_t>(std::max(wideCount, 0)), u'\0');
            MultiByteToWideChar(CP_ACP, 0, part.data(), static_cast<int>(part.size()), name.data(), wideCount);
            Node next;
            bool found = false;
            if (!ForEachChild(
                    block, node,
                    [&](const Node& child) {
                        if (!KeyEquals(block, child, name))
                            return false;
                        next = child;
                        return true;
                    },
                    found) ||
                !found)
                return FALSE;
            node = next;
            atRoot = false;
        }
        start = stop + 1;
    }

    if (atRoot) {
        // The root: its value is the fixed block, when there is a sound one.
        if (node.valueBytes < sizeof(VS_FIXEDFILEINFO) || Read32(block + node.value) != VS_FFI_SIGNATURE)
            return FALSE;
        *buffer = block + node.value;
        *len = sizeof(VS_FIXEDFILEINFO);
        return TRUE;
    }
    if (node.type != 1) {
        if (node.valueBytes == 0)
            return FALSE;
        *buffer = block + node.value;
        *len = static_cast<UINT>(node.valueBytes);
        return TRUE;
    }
    size_t chars = 0;
    while (chars < node.valueBytes / 2 && Read16(block + node.value + 2 * chars) != 0)
        ++chars;
    std::u16string wide(chars, u'\0');
    for (size_t i = 0; i < chars; ++i)
        wide[i] = static_cast<char16_t>(Read16(block + node.value + 2 * i));
    char* text = reinterpret_cast<char*>(block + length + node.value);
    const int bytes = chars == 0 ? 0
                                 : WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(chars), text,
                                                       static_cast<int>(chars), nullptr, nullptr);
    text[std::max(bytes, 0)] = '\0';
    *buffer = text;
    *len = static_cast<UINT>(std::max(bytes, 0) + 1);
    return TRUE;
}
