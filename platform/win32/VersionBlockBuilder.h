// Builds a program's VS_VERSIONINFO block at compile time, so that a Linux
// program carries its version as a Windows program carries its version
// resource. cmake/VersionBlock.cmake generates the one source per program
// that places the block in the section HVL_VERSION_SECTION; the readers of
// platform/win32/VersionInfo.h find it there.
//
// The block has the fixed block (file and product version from the four
// numbers), one string table "040904B0" with "ProductVersion",
// "FileVersion", "LegalCopyright" and, when set, "SpecialBuild", and the
// translation list 0x0409 / 1200. Texts are UTF-8 in, UTF-16 in the block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace hvl_version_block {

struct Fields
{
    const char* productVersion;
    const char* fileVersion;
    const char* legalCopyright;
    const char* specialBuild; // empty: no "SpecialBuild" string
    uint16_t major;
    uint16_t minor;
    uint16_t release;
    uint16_t build;
};

namespace detail {

// Counts the bytes a block needs; Store<N> writes them.
struct Count
{
    size_t pos = 0;
    constexpr void Put(uint8_t) { ++pos; }
    constexpr void Patch16(size_t, uint16_t) {}
};

template <size_t N>
struct Store
{
    std::array<uint8_t, N> bytes{};
    size_t pos = 0;
    constexpr void Put(uint8_t b) { bytes[pos++] = b; }
    constexpr void Patch16(size_t at, uint16_t v)
    {
        bytes[at] = static_cast<uint8_t>(v & 0xFF);
        bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    }
};

template <typename Sink>
constexpr void Put16(Sink& sink, uint16_t v)
{
    sink.Put(static_cast<uint8_t>(v & 0xFF));
    sink.Put(static_cast<uint8_t>(v >> 8));
}

template <typename Sink>
constexpr void Put32(Sink& sink, uint32_t v)
{
    Put16(sink, static_cast<uint16_t>(v & 0xFFFF));
    Put16(sink, static_cast<uint16_t>(v >> 16));
}

template <typename Sink>
constexpr void Align(Sink& sink)
{
    while (sink.pos % 4 != 0)
        sink.Put(0);
}

// UTF-8 to UTF-16 units (the basic plane; other code points become "?"),
// with the terminating null. Returns the units written.
template <typename Sink>
constexpr size_t PutText(Sink& sink, const char* text)
{
    size_t units = 0;
    for (size_t i = 0; text[i] != '\0';) {
        const auto c = static_cast<uint8_t>(text[i]);
        uint32_t code = '?';
        size_t step = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0 && text[i + 1] != '\0') {
            code = ((c & 0x1Fu) << 6) | (static_cast<uint8_t>(text[i + 1]) & 0x3Fu);
            step = 2;
        } else if ((c & 0xF0) == 0xE0 && text[i + 1] != '\0' && text[i + 2] != '\0') {
            code = ((c & 0x0Fu) << 12) | ((static_cast<uint8_t>(text[i + 1]) & 0x3Fu) << 6) |
                   (static_cast<uint8_t>(text[i + 2]) & 0x3Fu);
            step = 3;
        } else {
            while (text[i + step] != '\0' && (static_cast<uint8_t>(text[i + step]) & 0xC0) == 0x80)
                ++step;
        }
        Put16(sink, static_cast<uint16_t>(code));
        ++units;
        i += step;
    }
    Put16(sink, 0);
    return units + 1;
}

// A node's header and key; returns where its length goes.
template <typename Sink>
constexpr size_t BeginNode(Sink& sink, uint16_t valueLength, uint16_t type, const char* key)
{
    Align(sink);
    const size_t start = sink.pos;
    Put16(sink, 0); // wLength, patched when the node ends
    Put16(sink, valueLength);
    Put16(sink, type);
    PutText(sink, key);
    Align(sink);
    return start;
}

template <typename Sink>
constexpr void EndNode(Sink& sink, size_t start)
{
    sink.Patch16(start, static_cast<uint16_t>(sink.pos - start));
}

template <typename Sink>
constexpr void PutString(Sink& sink, const char* key, const char* value)
{
    Count measure;
    const size_t units = PutText(measure, value);
    const size_t start = BeginNode(sink, static_cast<uint16_t>(units), 1, key);
    PutText(sink, value);
    EndNode(sink, start);
}

template <typename Sink>
constexpr void PutBlock(Sink& sink, const Fields& f)
{
    const size_t root = BeginNode(sink, 52, 0, "VS_VERSION_INFO");
    const uint32_t high = (static_cast<uint32_t>(f.major) << 16) | f.minor;
    const uint32_t low = (static_cast<uint32_t>(f.release) << 16) | f.build;
    Put32(sink, 0xFEEF04BDu); // signature
    Put32(sink, 0x00010000u); // structure version
    Put32(sink, high);        // file version
    Put32(sink, low);
    Put32(sink, high); // product version
    Put32(sink, low);
    Put32(sink, 0x3Fu); // flags mask
    Put32(sink, 0);     // flags
    Put32(sink, 0);     // operating system: none of Windows'
    Put32(sink, 1);     // an application
    Put32(sink, 0);
    Put32(sink, 0); // no file date
    Put32(sink, 0);

    const size_t info = BeginNode(sink, 0, 1, "StringFileInfo");
    const size_t table = BeginNode(sink, 0, 1, "040904B0");
    PutString(sink, "ProductVersion", f.productVersion);
    PutString(sink, "FileVersion", f.fileVersion);
    PutString(sink, "LegalCopyright", f.legalCopyright);
    if (f.specialBuild[0] != '\0')
        PutString(sink, "SpecialBuild", f.specialBuild);
    EndNode(sink, table);
    EndNode(sink, info);

    const size_t var = BeginNode(sink, 0, 1, "VarFileInfo");
    const size_t translation = BeginNode(sink, 4, 0, "Translation");
    Put16(sink, 0x0409); // U.S. English
    Put16(sink, 1200);   // UTF-16
    EndNode(sink, translation);
    EndNode(sink, var);
    EndNode(sink, root);
}

} // namespace detail

constexpr size_t Size(const Fields& fields)
{
    detail::Count count;
    detail::PutBlock(count, fields);
    return count.pos;
}

template <size_t N>
constexpr std::array<uint8_t, N> Build(const Fields& fields)
{
    detail::Store<N> store;
    detail::PutBlock(store, fields);
    return store.bytes;
}

} // namespace hvl_version_block
