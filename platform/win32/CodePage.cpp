/*
 * Converts text between 8-bit code pages and UTF-16 and folds the case of cp1252 letters. Both
 * conversions run the same way: resolve the code page, check arguments and then flags, fix the
 * input length, and turn the input into code points one character at a time. The output units go
 * to a Sink that stores and counts them, and Finish turns its state into the return value. The
 * case functions share two byte mappers, which the in-place functions take as template arguments
 * and lstrcmpiA calls directly. The only state outside a call is the last error, which is set on
 * failure and left alone on success.
 */
#include "platform/win32/CodePage.h"

#include <cstring>

#include "platform/win32/Error.h"

namespace {

// Bytes 0x80-0x9F of Windows-1252 as the web's encoding standard fixes them;
// the undefined bytes keep their own value (C1 controls).
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

// Only 0x80-0x9F needs the table, as the other bytes equal their Unicode value: 0x80 gives U+20AC,
// while 0xE9 stays U+00E9.
constexpr char16_t ByteToUnicode(BYTE b)
{
    return (b >= 0x80 && b < 0xA0) ? kHigh1252[b - 0x80] : static_cast<char16_t>(b);
}

// -1 when cp1252 has no byte for the character.
int UnicodeToByte(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    // The table is searched backwards, from character to byte. U+20AC is entry 0 and gives 0x80;
    // U+0081 is found as entry 1 because undefined bytes hold their own value; U+0080 is in no
    // entry and gives -1.
    for (int i = 0; i < 32; ++i) {
        if (kHigh1252[i] == c)
            return 0x80 + i;
    }
    return -1;
}

enum class Page { Ansi, Utf8, Unknown };

// CP_OEMCP is not listed, so it ends as Unknown and both conversions refuse it with
// ERROR_INVALID_PARAMETER.
Page ResolvePage(UINT codePage)
{
    switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case CP_WINDOWS_1252:
        return Page::Ansi;
    case CP_UTF8:
        return Page::Utf8;
    default:
        return Page::Unknown;
    }
}

// Collects output units, counting those that do not fit.
template <typename Unit>
struct Sink {
    // May be null when capacity is 0, since put() then never touches it.
    Unit* out;
    int capacity; // 0: measure only
    int count = 0;
    bool overflow = false;

    void put(Unit u)
    {
        // The count goes on past a full buffer while storing stops. With capacity 3 and five
        // units, the first three are stored, count ends at 5 and overflow is true.
        if (capacity != 0) {
            if (count < capacity)
                out[count] = u;
            else
                overflow = true;
        }
        ++count;
    }
};

// Decodes one UTF-8 character at text[i]; advances i over it, or over the
// maximal invalid subsequence (then returns false).
bool DecodeUtf8(const unsigned char* text, int length, int& i, char32_t& cp)
{
    // The caller must ensure i < length, as the lead byte is read unchecked.
    const unsigned char b0 = text[i];
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    }
    int need;
    char32_t value;
    // Only the second byte can reveal an overlong form, a surrogate or a value above U+10FFFF, so
    // the lead byte narrows its range and later bytes use the plain 0x80-0xBF. Leads 0xC0 and 0xC1
    // could only start overlong forms and match no branch below.
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        value = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        value = b0 & 0x0F;
        if (b0 == 0xE0)
            lo = 0xA0; // overlong
        if (b0 == 0xED)
            hi = 0x9F; // surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        value = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90; // overlong
        if (b0 == 0xF4)
            hi = 0x8F; // above U+10FFFF
    } else {
        // A continuation byte or an impossible lead byte is an invalid sequence of length one.
        ++i;
        return false;
    }
    // The lead byte is consumed before any check can fail, so every call advances i and the
    // caller's loop comes to an end.
    ++i;
    for (int k = 0; k < need; ++k) {
        // The text ends in the middle of a character; the bytes consumed so far form one invalid
        // sequence.
        if (i >= length)
            return false;
        const unsigned char b = text[i];
        const unsigned char min = k == 0 ? lo : 0x80;
        const unsigned char max = k == 0 ? hi : 0xBF;
        if (b < min || b > max)
            return false; // the offending byte starts the next character
        // Each continuation byte adds six bits. For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (b & 0x3F);
        ++i;
    }
    cp = value;
    return true;
}

void PutUtf16(Sink<WCHAR>& sink, char32_t cp)
{
    // Subtracting 0x10000 leaves 20 bits, ten for each half. U+1F600 becomes 0xF600, whose upper
    // bits 0x3D give 0xD83D and lower bits 0x200 give 0xDE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        sink.put(static_cast<WCHAR>(0xD800 + (cp >> 10)));
        sink.put(static_cast<WCHAR>(0xDC00 + (cp & 0x3FF)));
    } else {
        sink.put(static_cast<WCHAR>(cp));
    }
}

// Writes one to four bytes by the size of cp; U+00E9 becomes C3 A9. Surrogate values are not
// checked here and would come out as three bytes, so the caller replaces them first. Bytes go to
// the sink singly, so a full buffer may end inside a character.
void PutUtf8(Sink<char>& sink, char32_t cp)
{
    auto put = [&](unsigned v) { sink.put(static_cast<char>(static_cast<unsigned char>(v))); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

// Ends a conversion: the count, or 0 with the reason.
template <typename Unit>
int Finish(const Sink<Unit>& sink)
{
    // Overflow yields 0 rather than the needed count; a caller learns that count from a separate
    // call with capacity 0.
    if (sink.overflow) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (sink.count == 0) {
        // Only an empty input can get here; Windows reports it as a bad argument.
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return sink.count;
}

} // namespace

UINT GetACP()
{
    return CP_WINDOWS_1252;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int byteCount, LPWSTR wide, int wideCount)
{
    const Page page = ResolvePage(codePage);
    // The same address for input and output is refused, because units written early would
    // overwrite bytes not yet read.
    if (page == Page::Unknown || text == nullptr || byteCount == 0 || byteCount < -1 || wideCount < 0 ||
        (wideCount > 0 && wide == nullptr) ||
        (wide != nullptr && static_cast<const void*>(wide) == static_cast<const void*>(text))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD allowed =
        page == Page::Utf8 ? MB_ERR_INVALID_CHARS : (MB_PRECOMPOSED | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS);
    // Flags are checked after the arguments, so a call wrong in both reports
    // ERROR_INVALID_PARAMETER.
    if ((flags & ~allowed) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // With -1 the null is part of the input, so "abc" returns 4. With an explicit count no null is
    // added, and the caller must terminate the result itself.
    const int length = byteCount == -1 ? static_cast<int>(std::strlen(text)) + 1 : byteCount;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);

    Sink<WCHAR> sink{wide, wideCount};
    if (page == Page::Ansi) {
        for (int i = 0; i < length; ++i)
            sink.put(ByteToUnicode(bytes[i]));
    } else {
        for (int i = 0; i < length;) {
            char32_t cp = 0;
            if (!DecodeUtf8(bytes, length, i, cp)) {
                // The strict flag ends the call at the first bad sequence; units stored before it
                // remain in the buffer.
                if ((flags & MB_ERR_INVALID_CHARS) != 0) {
                    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                    return 0;
                }
                // Decoding resumes at the byte that broke the sequence, so E2 82 41 gives U+FFFD
                // followed by 'A'.
                cp = 0xFFFD;
            }
            PutUtf16(sink, cp);
        }
    }
    return Finish(sink);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR text, int byteCount,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar)
{
    const Page page = ResolvePage(codePage);
    if (page == Page::Unknown || wide == nullptr || wideCount == 0 || wideCount < -1 || byteCount < 0 ||
        (byteCount > 0 && text == nullptr) ||
        (text != nullptr && static_cast<const void*>(wide) == static_cast<const void*>(text)) ||
        (page == Page::Utf8 && (defaultChar != nullptr || usedDefaultChar != nullptr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const DWORD allowed = page == Page::Utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    if ((flags & ~allowed) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    int length = wideCount;
    if (length == -1) {
        length = 0;
        while (wide[length] != 0)
            ++length;
        ++length; // the null is converted too
    }

    Sink<char> sink{text, byteCount};
    // An empty defaultChar text also falls back to '?', so no null byte is put in the middle of
    // the result.
    const char replacement = (defaultChar != nullptr && defaultChar[0] != 0) ? defaultChar[0] : '?';
    bool replaced = false;
    for (int i = 0; i < length;) {
        const char16_t u = wide[i++];
        char32_t cp = u;
        bool valid = true;
        // A high half takes the next unit only if that is a low half; otherwise the next unit is
        // left for its own round. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i < length && wide[i] >= 0xDC00 && wide[i] <= 0xDFFF)
                cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (wide[i++] - 0xDC00);
            else
                valid = false;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            valid = false;
        }

        if (page == Page::Utf8) {
            if (!valid) {
                if ((flags & WC_ERR_INVALID_CHARS) != 0) {
                    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
                    return 0;
                }
                cp = 0xFFFD;
            }
            PutUtf8(sink, cp);
        } else {
            // A pair was already joined into one code point, so it costs one replacement
            // character, not two.
            const int b = valid ? UnicodeToByte(cp) : -1;
            if (b < 0) {
                replaced = true;
                sink.put(replacement);
            } else {
                sink.put(static_cast<char>(static_cast<unsigned char>(b)));
            }
        }
    }
    const int result = Finish(sink);
    // Written for a measuring call too, but left unchanged when the conversion fails.
    if (usedDefaultChar != nullptr && result != 0)
        *usedDefaultChar = replaced ? TRUE : FALSE;
    return result;
}

BYTE HvlToUpper1252(BYTE c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<BYTE>(c - 0x20);
    // These pairs lie 0x10 apart instead of 0x20, and ÿ (0xFF) has its capital far away at 0x9F.
    switch (c) {
    case 0x9A: // š
    case 0x9C: // œ
    case 0x9E: // ž
        return static_cast<BYTE>(c - 0x10);
    case 0xFF: // ÿ
        return 0x9F;
    case 0xF7: // ÷ is a sign, not a letter
        return c;
    default:
        break;
    }
    // The range contains 0xF7, which is why the switch must return it first. ß (0xDF) lies just
    // below and stays.
    if (c >= 0xE0 && c <= 0xFE)
        return static_cast<BYTE>(c - 0x20);
    return c;
}

BYTE HvlToLower1252(BYTE c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<BYTE>(c + 0x20);
    switch (c) {
    case 0x8A: // Š
    case 0x8C: // Œ
    case 0x8E: // Ž
        return static_cast<BYTE>(c + 0x10);
    case 0x9F: // Ÿ
        return 0xFF;
    case 0xD7: // × is a sign, not a letter
        return c;
    default:
        break;
    }
    // As in the upper-case mapper, the sign 0xD7 lies inside this range and has to be handled
    // before it.
    if (c >= 0xC0 && c <= 0xDE)
        return static_cast<BYTE>(c + 0x20);
    return c;
}

namespace {

template <BYTE (*Map)(BYTE)>
DWORD MapBuffer(LPSTR text, DWORD length)
{
    if (text == nullptr)
        return 0;
    for (DWORD i = 0; i < length; ++i)
        text[i] = static_cast<char>(Map(static_cast<BYTE>(text[i])));
    return length;
}

template <BYTE (*Map)(BYTE)>
LPSTR MapTextOrChar(LPSTR textOrChar)
{
    const auto value = reinterpret_cast<uintptr_t>(textOrChar);
    // A value below 0x10000 is a character, not an address: 0x61 comes back as 0x41 from the
    // upper-case mapping. A null pointer takes this path too and returns null without being read.
    if ((value >> 16) == 0) {
        const BYTE mapped = Map(static_cast<BYTE>(value & 0xFF));
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(mapped));
    }
    for (char* p = textOrChar; *p != 0; ++p)
        *p = static_cast<char>(Map(static_cast<BYTE>(*p)));
    return textOrChar;
}

} // namespace

DWORD CharUpperBuffA(LPSTR text, DWORD length)
{
    return MapBuffer<HvlToUpper1252>(text, length);
}

DWORD CharLowerBuffA(LPSTR text, DWORD length)
{
    return MapBuffer<HvlToLower1252>(text, length);
}

LPSTR CharUpperA(LPSTR textOrChar)
{
    return MapTextOrChar<HvlToUpper1252>(textOrChar);
}

LPSTR CharLowerA(LPSTR textOrChar)
{
    return MapTextOrChar<HvlToLower1252>(textOrChar);
}

int lstrcmpiA(LPCSTR a, LPCSTR b)
{
    // Null ranks as 0 and a text as 1: two nulls give 0, a null first argument alone gives -1, and
    // a null second alone gives 1.
    if (a == nullptr || b == nullptr)
        return (a == nullptr ? 0 : 1) - (b == nullptr ? 0 : 1);
    const auto* pa = reinterpret_cast<const unsigned char*>(a);
    const auto* pb = reinterpret_cast<const unsigned char*>(b);
    for (;; ++pa, ++pb) {
        const int ca = HvlToLower1252(*pa);
        const int cb = HvlToLower1252(*pb);
        // A shorter text ends with 0 against a nonzero byte, so it sorts first and neither text is
        // read past its null. Folding to lower case decides the place of signs: '_' (0x5F) comes
        // before 'A', which is compared as 0x61.
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}
