// Byte builders for hand-made zmt streams in the tests: each case states its
// chunks by tag and payload, so a damaged stream reads as what it breaks.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

namespace zmt_bytes
{

using bytes = std::string;

inline bytes signature()
{
    return bytes("\x81ZMT\r\n\x1a\n", 8);
}

// A four-character tag as stored: its characters reversed.
inline bytes tag(const char (&name)[5])
{
    return bytes{name[3], name[2], name[1], name[0]};
}
inline bytes tag(uint32_t code)
{
    return bytes(reinterpret_cast<const char*>(&code), 4);
}

template <typename T> bytes le(T value)
{
    return bytes(reinterpret_cast<const char*>(&value), sizeof value);
}

inline bytes join(std::initializer_list<bytes> parts)
{
    bytes out;
    for (const auto& p : parts)
        out += p;
    return out;
}

inline bytes chunk(const bytes& tag_bytes, const bytes& payload, uint16_t flags = 0)
{
    return tag_bytes + le(flags) + le(uint32_t(payload.size())) + payload;
}

inline bytes group_chunk(std::initializer_list<bytes> children)
{
    return chunk(tag("grup"), join(children), 1);
}
inline bytes object(const char (&name)[5], std::initializer_list<bytes> children)
{
    return chunk(tag(name), join(children), 1);
}

inline bytes doubles(std::initializer_list<double> values)
{
    bytes out;
    for (double v : values)
        out += le(v);
    return out;
}

// A drawing: the signature and one root group.
inline bytes drawing(std::initializer_list<bytes> children)
{
    return signature() + group_chunk(children);
}

} // namespace zmt_bytes
