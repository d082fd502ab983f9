// Small file, angle and temporary-folder helpers of the shared library:
// degree-minute-second records from decimal degrees, files opened by UTF-16
// path with 64-bit positions, arrays of numbers read and written in either
// byte order, two path-text helpers, the temporary folder and its variables,
// and a case-insensitive comparison that accepts null texts.
//
// The conversion back from a record to degrees is DmsToDegrees of
// foundation/Dms.h, the one every library shares.
#pragma once

#include "foundation/Dms.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

// ------------------------------------------------------------------- angles

// Degrees, minutes and single-precision seconds of |angle|, the seconds
// carried into the minutes at the single-precision limit below 60 and the
// minutes into the degrees at 60. Hemisphere 'E'/'W' with longitude, else
// 'N'/'S'; 'W' and 'S' for a negative angle.
sDms DegreesToDmsRecord(double angle, bool longitude);

// -------------------------------------------------------------------- files

// Opens the file at the UTF-16 path with an fopen mode ("rb", "w+" ...); null
// on any failure, a path or mode that is no valid text included.
FILE* OpenFileW(const std::u16string& path, const char* mode);

// UTF-8 <-> UTF-16; a bad sequence throws Hvl::utf_encoding_error.
std::u16string Utf8ToWideString(const std::string& text);
std::string WideToUtf8String(const std::u16string& text);

// fseek and ftell with 64-bit offsets: 0 on success (-1 on failure), and
// the position (-1 on failure).
int SeekFile64(FILE* file, int64_t offset, int origin);
int64_t TellFile64(FILE* file);

// Byte order of the items in the file for ReadItems and WriteItems.
inline constexpr int ITEMS_SWAPPED = 0; // the reverse of this machine's
inline constexpr int ITEMS_NATIVE = 1;  // this machine's

// Reads up to count items of itemSize bytes; with ITEMS_SWAPPED every item of
// the buffer (count of them) is byte-swapped afterwards. Any other byte order
// reads nothing. Returns the items read.
size_t ReadItems(void* buffer, size_t itemSize, size_t count, FILE* file, int byteOrder);
// Writes count items; with ITEMS_SWAPPED a swapped copy is written and the
// caller's buffer stays as it was. Any other byte order writes nothing.
// Returns the items written.
size_t WriteItems(const void* buffer, size_t itemSize, size_t count, FILE* file, int byteOrder);
// Reverses the bytes of each item in place; items below 2 bytes stay.
void SwapItemBytes(void* buffer, size_t itemSize, size_t count);

// ---------------------------------------------------------------- path texts

// The path relative to base, both made absolute against the current folder:
// one ".." for each element of base behind the common start, then the rest
// of path.
std::string FsRelativePath(const std::string& path, const std::string& base);

// Every "\" turned into "/".
std::string ToForwardSlashes(std::string text);

// ---------------------------------------------------------- temporary files

// The name (not the value) of the first temporary-folder variable that is
// set, of "VEQTMP", "TMP", "TEMP" and "TMPDIR"; null when none is.
std::unique_ptr<char[]> GetTempVariableName();

// Creates a new, empty file in the temporary folder (the value of the first
// of those variables that is set and not empty, else the system's temporary
// folder) whose name begins with prefix, and returns its path. The file is
// created exclusively with a random name and only the user may open it, so
// no other process can plant a file or link under that name first. Empty
// when no file could be created.
std::string MakeTempFileName(const std::string& prefix);

// -------------------------------------------------------------- comparison

// -1 when a is null, 1 when only b is null, else the case-insensitive
// comparison (cp1252 letters folded) of the two texts.
int CompareNoCaseNullSafe(const char* a, const char* b);
