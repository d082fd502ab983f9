// Conversions between the ANSI CString of the MFC-style code (the system's
// fixed ANSI code page, Windows-1252), the UTF-8 std::string of the newer
// code, and 16-bit UTF-16 text. Pure ASCII passes MbcsToUtf8 and Utf8ToMbcs
// unchanged without any conversion call.
#pragma once

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <string>

// ANSI text to UTF-8.
std::string MbcsToUtf8(const CString& text);

// UTF-8 text to ANSI; characters the code page lacks become "?". Throws
// std::range_error "bad conversion" for text that is not valid UTF-8 and
// std::runtime_error "Could not reserve memory for UTF-8 to MCBS conversion."
// when no buffer can be had. The result ends at the first null character.
CString Utf8ToMbcs(const std::string& text);

// A null-terminated 8-bit text in codePage (0: the thread's ANSI code page)
// to UTF-16; a null text gives "". A failing conversion throws
// std::system_error whose code is the HRESULT of the system's last error; a
// buffer that cannot grow throws the framework's memory exception.
std::u16string AnsiToWide(LPCSTR text, UINT codePage = 0);

// UTF-16 text, up to its first null, to 8-bit text in codePage (0: the
// thread's ANSI code page); characters the code page lacks become "?".
// Failures as for AnsiToWide.
CString WideToAnsi(const std::u16string& text, UINT codePage = 0);

// The text up to its first null character.
CString StdStringToCString(const std::string& text);
// The whole text, its full length.
std::string CStringToStdString(const CString& text);
