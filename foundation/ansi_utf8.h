// The one conversion between ANSI (Windows-1252) bytes and UTF-8, shared by
// the sentence checksum and unit names here and by MbcsToUtf8 and Utf8ToMbcs
// of the infrastructure library.
#pragma once

#include <string>
#include <string_view>

namespace Hvl::detail {

// ASCII comes back as it is, without any conversion call; other bytes go
// through the system's ANSI code page. An unconvertible text gives "".
std::string ansi_to_utf8(std::string_view bytes);

// UTF-8 to ANSI bytes; a character the code page lacks becomes "?". Invalid
// UTF-8 fails when strict (false, ansi untouched), else it becomes "?" too.
// NUL bytes are kept. ASCII is copied without any conversion call.
bool utf8_to_ansi(std::string_view text, bool strict, std::string& ansi);

} // namespace Hvl::detail
