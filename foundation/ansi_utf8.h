// The one conversion of ANSI (Windows-1252) bytes to UTF-8, shared by the
// sentence checksum here and by MbcsToUtf8 of the infrastructure library.
#pragma once

#include <string>
#include <string_view>

namespace Hvl::detail {

// ASCII comes back as it is, without any conversion call; other bytes go
// through the system's ANSI code page. An unconvertible text gives "".
std::string ansi_to_utf8(std::string_view bytes);

} // namespace Hvl::detail
