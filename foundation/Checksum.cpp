#include "foundation/Checksum.h"

#include "foundation/ansi_utf8.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

// CRC-16/KERMIT: polynomial 0x1021 reflected (0x8408), started at 0, no final
// XOR. Entry i is i shifted right eight times, each time XOR 0x8408 when the
// bit shifted out is 1.
constexpr std::array<WORD, 256> MakeCrc16Table()
{
    std::array<WORD, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ 0x8408u : value >> 1;
        table[i] = static_cast<WORD>(value);
    }
    return table;
}

constexpr std::array<WORD, 256> kCrc16Table = MakeCrc16Table();
static_assert(kCrc16Table[1] == 0x1189 && kCrc16Table[128] == 0x8408 && kCrc16Table[255] == 0x0F78);

constexpr DWORD kCrc32Polynomial = 0xEDB88320u;

constexpr DWORD Crc32Steps(DWORD value)
{
    for (int bit = 0; bit < 8; ++bit)
        value = (value & 1) ? (value >> 1) ^ kCrc32Polynomial : value >> 1;
    return value;
}

// The value's low digits in upper-case hex, as "%0*X" gives a value that
// fits the width: sentences are checksummed every cycle, and the formatter
// costs more than the sum.
CString HexDigits(unsigned value, int width)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char text[8];
    for (int i = width - 1; i >= 0; --i, value >>= 4)
        text[i] = kDigits[value & 0xF];
    return CString(text, width);
}

} // namespace

CString ComputeChecksum(const CString& text, int start, int mode)
{
    const std::string& bytes = text.str();
    const size_t first = start < 0 ? 0 : static_cast<size_t>(start);
    CString digits;
    switch (mode) {
    case 2: {
        unsigned sum = 0;
        for (size_t i = first; i < bytes.size(); ++i)
            sum += static_cast<unsigned char>(bytes[i]);
        digits = HexDigits(sum % 256, 2);
        break;
    }
    case 3: {
        unsigned crc = 0;
        for (size_t i = first; i < bytes.size(); ++i)
            crc = (crc >> 8) ^ kCrc16Table[(crc ^ static_cast<unsigned char>(bytes[i])) & 0xFF];
        digits = HexDigits(crc & 0xFFFF, 4);
        break;
    }
    case 4: {
        DWORD crc = 0;
        for (size_t i = first; i < bytes.size(); ++i)
            crc = (crc >> 8) ^ Crc32Steps((crc ^ static_cast<unsigned char>(bytes[i])) & 0xFF);
        digits = HexDigits(static_cast<unsigned>(crc), 8);
        break;
    }
    default: {
        unsigned value = 0;
        for (size_t i = first; i < bytes.size(); ++i)
            value ^= static_cast<unsigned char>(bytes[i]);
        digits = HexDigits(value, 2);
        break;
    }
    }
    return digits;
}

void AppendChecksum(CString& sentence, int start, int mode)
{
    const CString digits = ComputeChecksum(sentence, start, mode);
    if (mode == 2 || mode == 3)
        sentence += digits;
    else
        sentence += "*" + digits;
}

void AppendChecksum(std::string& sentence, int start, int mode)
{
    CString ansi(sentence.c_str());
    AppendChecksum(ansi, start, mode);
    sentence = Hvl::detail::ansi_to_utf8(ansi.str());
}

bool VerifySentenceChecksum(const CString& sentence)
{
    const std::string& bytes = sentence.str();
    if (bytes.empty() || bytes[0] != '$')
        return false;
    const size_t star = bytes.rfind('*');
    if (star == std::string::npos)
        return false;
    // As "%X" reads it: digits up to the first non-digit, 0 when there are none.
    const char* digits = bytes.c_str() + star + 1;
    const auto expected = static_cast<unsigned>(std::strtoul(digits, nullptr, 16));
    unsigned value = 0;
    for (size_t i = 1; i < star; ++i)
        value ^= static_cast<unsigned char>(bytes[i]);
    return value == expected;
}

DWORD Crc32TableEntry(DWORD value) { return Crc32Steps(value); }
