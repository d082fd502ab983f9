// Geodesy data folders and file resolution.
#include "geoid/GeoDataFolders.h"

#include "foundation/HVLRegistry.h"
#include "geoid/SpheroidList.h"
#include "infrastructure/FileUtils.h"
#include "infrastructure/ProjectSettings.h"
#include "infrastructure/SuiteFolders.h"
#include "platform/mfc/File.h"

#include <memory>
#include <string>

namespace {

constexpr int kSuiteKinds[] = {25, 23, 22};
constexpr DWORD kGeoidFolderFlag = 0x80000;

bool PathExists(const CString& path)
{
    CFileStatus status;
    return !path.IsEmpty() && CFile::GetStatus(path, status);
}

CString WithoutSeparators(CString folder)
{
    folder.Remove('\\');
    folder.Remove('/');
    return folder;
}

void Record(CString* tried, const CString& path)
{
    if (tried) {
        *tried += path;
        *tried += "\n";
    }
}

// The first suite folder holding name under folder; empty when none. A
// suite folder that cannot be named is skipped, so no path is ever formed
// from the file system's root or the current directory.
CString SearchSuiteFolders(const CString& name, const CString& folder, CString* tried)
{
    for (int kind : kSuiteKinds) {
        std::string base;
        GetSuiteFolderPath(kind, base, false, false);
        if (base.empty())
            continue;
        CString path = CString(base) + "/" + folder + "/" + name;
        if (PathExists(path))
            return path;
        Record(tried, path);
    }
    return CString();
}

bool EndsInDll(const CString& name)
{
    const CString tail = name.Right(3);
    return tail == "dll" || tail == "DLL";
}

CString RegistryText(LPCSTR valueName, LPCSTR defaultValue)
{
    CString value = defaultValue;
    CHVLRegistry registry(2, 1, HKEY_CURRENT_USER, false);
    registry.GetValue(CString(valueName), &value, defaultValue);
    return value;
}

bool ExtensionIs(const CString& name, LPCSTR ext)
{
    return !name.IsEmpty() && GetFileExtension(name).CompareNoCase(ext) == 0;
}

} // namespace

CString FindSuiteGeoidFile(const CString& name, CString& tried, const CString& folder)
{
    const CString title = GetPathTitle(name, false);
    if (title.IsEmpty() || EndsInDll(title))
        return title;
    const CString sub = folder.IsEmpty() ? CString(kGeoidFolderName) : WithoutSeparators(folder);
    const CString found = SearchSuiteFolders(title, sub, &tried);
    return found.IsEmpty() ? title : found;
}

CString FindSuiteGeoidFile(const CString& name, const CString& folder)
{
    CString tried;
    return FindSuiteGeoidFile(name, tried, folder);
}

CString ResolveGeoidFile(const CString& name, CString& tried, const CProjectSettings* project)
{
    const CString title = GetPathTitle(name, false);
    if (title.IsEmpty())
        return CString();
    const CString suite = FindSuiteGeoidFile(title, tried, CString());
    // The bare name that a failed suite search gives back is never taken:
    // it would name a file in the current directory.
    if (suite != title && PathExists(suite))
        return suite;
    Record(&tried, suite);
    if (!project)
        return CString();

    const CProjectSettingsData data = project->GetData();
    const CString folder = WithoutSeparators(CProjectSettings::GetSubFolderName(kGeoidFolderFlag));
    const bool underAlternativeRoot = !data.m_strAlternativeRootFolder.IsEmpty() &&
                                      (data.m_dwKeepLocalMask & kGeoidFolderFlag) == 0;
    CString candidates[2];
    if (!underAlternativeRoot && !data.m_strProjectFolder.IsEmpty())
        candidates[0] = data.m_strProjectFolder + "/" + folder + "/" + title;
    // An empty alternative root would make a path from the file system's root.
    if (!data.m_strAlternativeRootFolder.IsEmpty())
        candidates[1] = data.m_strAlternativeRootFolder + "/" + folder + "/" + title;
    for (const CString& path : candidates) {
        if (path.IsEmpty())
            continue;
        if (PathExists(path))
            return path;
        Record(&tried, path);
    }
    return CString();
}

CString ResolveGeoidFile(const CString& name, const CProjectSettings* project)
{
    CString tried;
    return ResolveGeoidFile(name, tried, project);
}

CString FindGeoDataFile(const CString& name, const CString& folder)
{
    const CString title = GetPathTitle(name, false);
    if (title.IsEmpty())
        return title;
    const CString sub = folder.IsEmpty() ? GetShiftFolderName(title) : WithoutSeparators(folder);
    const CString found = SearchSuiteFolders(title, sub, nullptr);
    return found.IsEmpty() ? title : found;
}

CString ResolveGeoDataFile(const CString& name)
{
    const CString title = GetPathTitle(name, false);
    if (title.IsEmpty())
        return title;
    return SearchSuiteFolders(title, GetShiftFolderName(title), nullptr);
}

unsigned GetGeoidDataFilePath(int /*id*/, CString& file, const CProjectSettings* project, int /*reportLevel*/)
{
    if (file.IsEmpty())
        return 0;
    const CString ext = GetProjectGeoidFileExt();
    if (ExtensionIs(file, "pro") && ext.CompareNoCase("pro") != 0)
        ReplaceFileExtension(file, "pro", ext);
    const CString name = file;
    std::unique_ptr<CProjectSettings> own;
    if (!project) {
        own = std::make_unique<CProjectSettings>(FALSE, 1);
        project = own.get();
    }
    file = ResolveGeoidFile(file, project);
    if (file.IsEmpty()) {
        file = name;
        return kModelFileNotFound;
    }
    return 0;
}

CString GetProjectGeoidFileExt()
{
    return RegistryText("ProjectGeoidFileExt", "zmtvom");
}

CString GetProjectShiftFileExt()
{
    return RegistryText("ProjectShiftFileExt", "zmthom");
}

CString GetGeoidFolderName(const CString& /*name*/)
{
    return kGeoidFolderName;
}

CString GetShiftFolderName(const CString& name)
{
    const CString ext = GetFileExtension(name);
    if (ext.CompareNoCase("las") == 0 || ext.CompareNoCase("los") == 0)
        return kNadconFolderName;
    return kShiftFolderName;
}

BOOL IsProjectFileName(const CString& name)
{
    return ExtensionIs(name, "pro") ? TRUE : FALSE;
}

BOOL IsTinModelFileName(const CString& name)
{
    return ExtensionIs(name, "zmtvom") || ExtensionIs(name, "zmt") || ExtensionIs(name, "pro") ? TRUE : FALSE;
}

CString GetPathTitleWithExtension(const CString& path, const CString& ext)
{
    if (ext.IsEmpty())
        return GetPathTitle(path, false);
    CString title = GetPathTitle(path, true);
    if (ext[0] != '.')
        title += ".";
    return title + ext;
}
