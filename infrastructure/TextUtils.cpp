#include "infrastructure/TextUtils.h"

#include "infrastructure/Environment.h"
#include "infrastructure/FileUtils.h"

namespace {

LPCSTR LanguageSuffix(DWORD language)
{
    switch (language & 0x3FF) {
    case 4: return "-zh";
    case 7: return "-de";
    case 9: return "-en";
    case 10: return "-es";
    case 12: return "-fr";
    case 19: return "-nl";
    case 25: return "-ru";
    default: return "";
    }
}

} // namespace

CString GetLocalizedHelpFilePath(const CString& modulePath)
{
    const CString folder = GetFolderFromPath(modulePath, true) + "/Help/";
    const CString title = RemoveFileExtension(GetFileNameFromPath(modulePath));
    const CString localized = folder + title + LanguageSuffix(GetUserUILanguage()) + ".chm";
    if (FileExists(localized))
        return localized;
    const CString english = folder + title + "-en.chm";
    if (FileExists(english))
        return english;
    return folder + title + ".chm";
}
