/*
 * Tells whether a tag is one of the few with a built-in payload length, by binary search in a
 * table whose order the compiler checks, and turns a tag's code back into text.
 */
#include "cad/zmt_format.h"

#include <algorithm>
#include <array>

namespace Hvl::zmt
{

namespace
{

struct fixed_tag {
    uint32_t tag;
    uint32_t length;
};

// Sorted by tag value for the binary search.
constexpr std::array<fixed_tag, 8> fixed_tags = {{
    {tags::Colr, 4},
    {tags::Data, 0},
    {tags::Fill, 4},
    {tags::Font, 6},
    {tags::Idnr, 4},
    {tags::Scmn, 8},
    {tags::Size, 4},
    {tags::Styl, 1},
}};

constexpr bool sorted_by_tag()
{
    for (size_t i = 1; i < fixed_tags.size(); ++i)
        if (!(fixed_tags[i - 1].tag < fixed_tags[i].tag))
            return false;
    return true;
}
static_assert(sorted_by_tag(), "the fixed tags must stay sorted");

bool is_letter_or_digit(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

bool fixed_tag_length(uint32_t tag, uint32_t& length, bool& rest_of_range)
{
    const auto found =
        std::lower_bound(fixed_tags.begin(), fixed_tags.end(), tag,
                         [](const fixed_tag& entry, uint32_t value) { return entry.tag < value; });
    // lower_bound stops at the first entry not below tag, which for an ordinary tag may be a
    // larger neighbour, so equality must still be tested.
    if (found == fixed_tags.end() || found->tag != tag)
        return false;
    length = found->length;
    rest_of_range = tag == tags::Data;
    return true;
}

std::string tag_text(uint32_t code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        // The first character sits in the top byte: for 0x67727570, i = 0 shifts by 24 and gives
        // 'g'.
        const auto c = static_cast<unsigned char>(code >> (24 - 8 * i));
        if (is_letter_or_digit(c))
            text[size_t(i)] = char(c);
    }
    return text;
}

} // namespace Hvl::zmt
