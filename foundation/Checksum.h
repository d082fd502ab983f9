// Checksums of text sentences: an 8-bit XOR, an 8-bit sum, a 16-bit CRC and a
// 32-bit CRC, chosen by mode, written as upper-case hexadecimal digits, and
// the check of a received "$"-sentence.
//
// Modes: 1 XOR ("%02X", appended as "*" and the digits), 2 sum modulo 256
// ("%02X", the digits alone), 3 CRC-16/KERMIT ("%04X", the digits alone),
// 4 CRC-32 over the reflected polynomial 0xEDB88320 started at 0 and not
// inverted ("%08X", "*" and the digits). Any other mode is mode 1.
// Characters count as their 8-bit codes 0 to 255. The checksum covers the
// text from start (0-based, not negative) to its end; a start at or beyond
// the end covers nothing and gives 0. No line ends are ever added.
#pragma once

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <string>

// The digits of the checksum of text[start..end], zero-padded to the width of
// the mode.
CString ComputeChecksum(const CString& text, int start, int mode);

// Appends the checksum of the sentence as it stands (see the modes above).
void AppendChecksum(CString& sentence, int start, int mode);

// The same for a standard string: its bytes up to the first NUL are taken as
// ANSI text, the checksum is appended and the result stored back as UTF-8.
void AppendChecksum(std::string& sentence, int start, int mode);

// True when the sentence starts with "$" and the hexadecimal number after its
// last "*" equals the XOR of the characters between the "$" and that "*".
bool VerifySentenceChecksum(const CString& sentence);

// Eight steps of the reflected CRC-32 shift applied to value; for 0 to 255 the
// entries of the usual reflected CRC-32 table.
DWORD Crc32TableEntry(DWORD value);
