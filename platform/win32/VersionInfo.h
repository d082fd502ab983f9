// Version blocks of files: GetFileVersionInfoSizeA, GetFileVersionInfoA and
// VerQueryValueA over our own reader of VS_VERSIONINFO (the fixed block, the
// string tables by translation, the translation list).
//
// The block is found in a PE file's version resource (the Windows files the
// suite ships) or, for our own Linux programs, in the ELF section
// HVL_VERSION_SECTION that cmake/VersionBlock.cmake gives a program. Any
// other file has no version block. Every length and offset read from a file
// is checked against the bytes held: a malformed file has no block.
//
// Sub-block paths ("\StringFileInfo\040904B0\ProductVersion") are matched
// without regard to case; texts come back in the ANSI code page (cp1252).
#pragma once

#include "platform/win32/Types.h"

#include <cstddef>
#include <cstdint>

struct VS_FIXEDFILEINFO
{
    DWORD dwSignature; // VS_FFI_SIGNATURE
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;
inline constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000u;
inline constexpr DWORD VOS_UNKNOWN = 0;
inline constexpr DWORD VFT_APP = 1;

inline constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

// The ELF section that holds a Linux program's version block.
inline constexpr const char* HVL_VERSION_SECTION = ".hvl.version";

// The room GetFileVersionInfoA needs for the file's version block (the block
// and the room for the ANSI copies of its texts), or 0 when the file has
// none: ERROR_FILE_NOT_FOUND for a missing file, ERROR_RESOURCE_TYPE_NOT_FOUND
// for a file without a (well-formed) block. handle is set to 0 when given.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);

// Reads the file's version block into data (len bytes, as the size call
// reported). FALSE with the last error when there is none or len is too
// small (ERROR_INSUFFICIENT_BUFFER).
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD len, LPVOID data);

// The value of a sub-block of a buffer filled by GetFileVersionInfoA:
// "\" gives the VS_FIXEDFILEINFO, "\VarFileInfo\Translation" the translation
// words, "\StringFileInfo\<lang><codepage>\<key>" the text in cp1252 (len in
// characters with the terminating null). FALSE, with *buffer null and *len
// 0, when the path names no value.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* len);

// The readers under the calls, on bytes in memory (tests and fuzzing).
namespace hvl_version_block {

// Offset and length of the well-formed version block inside a file's bytes
// (PE version resource or ELF section); false when the file holds none.
bool Find(const uint8_t* file, size_t size, size_t& offset, size_t& length);

// Whether bytes hold one well-formed VS_VERSIONINFO tree: its own length
// within length, every child inside its parent, every key terminated.
bool IsWellFormed(const uint8_t* block, size_t length);

} // namespace hvl_version_block
