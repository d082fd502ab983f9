// Raw resources of our programs. The build embeds a program's listed files
// as resources by type and id (cmake/Resources.cmake, hvl_embed_resources);
// each registers itself with the program's own module when the program
// starts. FindResourceA, LoadResource, SizeofResource and LockResource read
// them as the Windows calls do. Only the program's own module carries
// resources: GetModuleHandleA gives it for a null or empty name and for the
// program's own file name, and null for any other name.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

// Ids and predefined types are small numbers passed in a name's place.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEA(i)
#define IS_INTRESOURCE(p) ((reinterpret_cast<uintptr_t>(p) >> 16) == 0)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_HTML MAKEINTRESOURCE(23)

HMODULE GetModuleHandleA(LPCSTR lpModuleName);

// The resource of that type and name (either may be a number through
// MAKEINTRESOURCE; named types compare without regard to case); null when
// the module has none or the module is not ours.
HRSRC FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
// The resource's first byte; null for an empty resource.
LPVOID LockResource(HGLOBAL hResData);

namespace Hvl::ui {

// Registers a resource of the program's own module (the generated sources
// of hvl_embed_resources call it while the program starts). A numeric type
// has typeName null. The bytes must stay valid for the life of the program.
void RegisterProgramResource(LPCSTR typeName, WORD typeId, WORD id, const BYTE* data, DWORD size);

} // namespace Hvl::ui
