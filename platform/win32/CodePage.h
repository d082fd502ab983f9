// The fixed ANSI code page of the system (Windows-1252), conversions between
// it, UTF-8 and UTF-16, and the case rules of its letters.
//
// Every process uses cp1252 as its ANSI code page, whatever the machine's
// locale, so that 8-bit texts read the same everywhere. The five bytes the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the C1
// controls of the same value, so every byte survives a round trip.
#pragma once

#include "platform/win32/Types.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_WINDOWS_1252 = 1252;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x00000001;
inline constexpr DWORD MB_COMPOSITE = 0x00000002;
inline constexpr DWORD MB_USEGLYPHCHARS = 0x00000004;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;

inline constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
inline constexpr DWORD WC_DISCARDNS = 0x00000010;
inline constexpr DWORD WC_SEPCHARS = 0x00000020;
inline constexpr DWORD WC_DEFAULTCHAR = 0x00000040;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// The ANSI code page: always 1252.
UINT GetACP();

// Converts 8-bit text in codePage (CP_ACP, CP_THREAD_ACP, 1252 or CP_UTF8) to
// UTF-16. byteCount -1 takes the text up to and including its null. With
// wideCount 0 only the needed count is returned. Failures return 0 with the
// last error: ERROR_INVALID_PARAMETER (null text, count 0 or below -1, an
// unknown code page), ERROR_INVALID_FLAGS, ERROR_INSUFFICIENT_BUFFER (the
// buffer is filled as far as it goes), ERROR_NO_UNICODE_TRANSLATION (invalid
// UTF-8 with MB_ERR_INVALID_CHARS; without it each maximal invalid
// sequence becomes U+FFFD). Characters above U+FFFF become surrogate pairs.
// Flags: MB_PRECOMPOSED, MB_USEGLYPHCHARS and MB_ERR_INVALID_CHARS for cp1252
// (MB_COMPOSITE is not offered); only MB_ERR_INVALID_CHARS for UTF-8.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int byteCount, LPWSTR wide, int wideCount);

// Converts UTF-16 to 8-bit text in codePage, as MultiByteToWideChar does the
// other way. For cp1252 a character the code page lacks (a valid surrogate
// pair counts as one character, a lone surrogate too) becomes the first byte
// of defaultChar, "?" when it is null, and *usedDefaultChar is set TRUE
// (FALSE when no character was replaced). There is no best-fit mapping:
// every such character is replaced, with or without WC_NO_BEST_FIT_CHARS.
// For UTF-8, defaultChar and usedDefaultChar must be null
// (ERROR_INVALID_PARAMETER otherwise); a lone surrogate becomes U+FFFD, or
// fails with ERROR_NO_UNICODE_TRANSLATION under WC_ERR_INVALID_CHARS.
// Flags: WC_NO_BEST_FIT_CHARS for cp1252, WC_ERR_INVALID_CHARS for UTF-8;
// others give ERROR_INVALID_FLAGS.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR text, int byteCount,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar);

// Case mapping of cp1252 letters: A-Z, Š/š, Œ/œ, Ž/ž, Ÿ/ÿ and À-Þ/à-þ except
// the signs × and ÷. ß, µ, ª and º have no capital in the code page and stay.
BYTE HvlToUpper1252(BYTE c);
BYTE HvlToLower1252(BYTE c);

// In place over length bytes (nulls included); returns length.
DWORD CharUpperBuffA(LPSTR text, DWORD length);
DWORD CharLowerBuffA(LPSTR text, DWORD length);

// A null-terminated text changed in place and returned; or, when the high
// bits of the pointer are zero, the single character in its low byte mapped
// and returned in the same form.
LPSTR CharUpperA(LPSTR textOrChar);
LPSTR CharLowerA(LPSTR textOrChar);

// Case-insensitive comparison of two null-terminated texts with the cp1252
// letters folded to lower case; the folded bytes compare as unsigned values
// (an ordinal order, not a language's dictionary order). Returns <0, 0, >0.
// A null text sorts before every text.
int lstrcmpiA(LPCSTR a, LPCSTR b);
