#include "foundation/LanguageSymbol.h"

namespace {

constexpr int kSymbolCount = 11;

const char* const kLatin1[kSymbolCount] = {"\xA6", "\xA9", "\xAE", "\xB0", "\xB1", "\xDF",
                                           "\xDC", "\xFC", "\xD6", "\xF6", "\xB2"};
const char* const kAscii[kSymbolCount] = {"|", "(c)", "(r)", "deg", "+/-", "B", "UE", "ue", "OE", "oe", "2"};

// Danish, German, English, Spanish, Finnish, French, Italian, Dutch,
// Portuguese and Swedish write these characters in their own texts.
bool WritesLatin1Symbols(LANGID language)
{
    switch (language & 0xFF) {
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
    case 12:
    case 16:
    case 19:
    case 22:
    case 29:
        return true;
    default:
        return false;
    }
}

} // namespace

CString GetLanguageSymbol(LANGID language, int index)
{
    if (index < 0 || index >= kSymbolCount)
        return CString();
    return CString(WritesLatin1Symbols(language) ? kLatin1[index] : kAscii[index]);
}
