/*
 * Checks the talker characters and supplies the default.
 */
#include "driver/ui/NmeaTalker.h"

#include <cstring>

namespace
{

bool IsTalkerCharacter(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // without this cast.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F)
        return false;
    return std::strchr("$!*,\\^~", c) == nullptr;
}

} // namespace

bool TakeNmeaTalker(const CString& text, CString& talker)
{
    if (text.GetLength() < 2 || !IsTalkerCharacter(text[0]) || !IsTalkerCharacter(text[1]))
        return false;
    talker = text.Left(2);
    return true;
}

CString DefaultNmeaTalker(long format)
{
    return format == 7 ? CString("PR") : CString("--");
}
