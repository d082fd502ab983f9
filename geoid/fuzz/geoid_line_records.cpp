// Fuzz entry: the record parsers of the survey-line import on arbitrary
// lines. Each line is copied into a buffer of exactly its length plus the
// terminator, so that a read past the line's end is caught by the
// sanitizer; the records go on from line to line, as the import keeps them.
#include "geoid/GeoidLine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMSegment enh{};
    TMSegment lines{};
    TMSegment sz{};
    sSzFileHeader header{};
    size_t start = 0;
    while (start <= size) {
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(data + start, '\n', size - start));
        const size_t length = end ? static_cast<size_t>(end - (data + start)) : size - start;
        auto line = std::make_unique<char[]>(length + 1);
        if (length)
            std::memcpy(line.get(), data + start, length);
        line[length] = '\0';
        (void)CGeoidLine::ParseEnhLine(line.get(), enh);
        (void)CGeoidLine::ParseGeoidLine(line.get(), lines);
        (void)CGeoidLine::ParseSzLine(line.get(), header, sz);
        if (std::strlen(header.name) > 255)
            __builtin_trap();
        start += length + 1;
    }
    return 0;
}
