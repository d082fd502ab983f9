// Resource strings and the font-name callbacks of the text helpers.
#include "foundation/TextUtils.h"

#include "platform/imports/ResourceStrings.h"

#include <cstring>

CString LoadResourceString(UINT id)
{
    // An id beyond the table's int range names no string.
    if (id > 0x7FFFFFFFu)
        return CString();
    return CString(HRS_GetString(static_cast<int>(id)));
}

namespace {

void CollectIfInMask(LPCSTR name, size_t fieldSize, DWORD fontType, LPARAM lParam)
{
    auto* list = reinterpret_cast<FontNameList*>(lParam);
    if (!list || (list->fontTypes & fontType) != fontType)
        return;
    // The name fields need not end with a null.
    list->names.Add(CString(name, static_cast<int>(strnlen(name, fieldSize))));
}

} // namespace

int CALLBACK CollectFontFaceName(const LOGFONTA* logFont, const TEXTMETRICA*, DWORD fontType, LPARAM lParam)
{
    if (logFont)
        CollectIfInMask(logFont->lfFaceName, LF_FACESIZE, fontType, lParam);
    return 1;
}

int CALLBACK CollectFontFullName(const LOGFONTA* logFont, const TEXTMETRICA*, DWORD fontType, LPARAM lParam)
{
    if (logFont) {
        // The enumeration hands the extended record in the logical font's place.
        const auto* full = reinterpret_cast<const ENUMLOGFONTEXA*>(logFont);
        CollectIfInMask(reinterpret_cast<LPCSTR>(full->elfFullName), LF_FULLFACESIZE, fontType, lParam);
    }
    return 1;
}
