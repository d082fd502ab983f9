/*
 * Reads the version resource of a file into a heap buffer and answers queries for its texts and
 * its product version number. Both classes get the buffer from ReadVersionBlock, own it and free
 * it before loading again, so a failed load leaves them without one and their queries then report
 * nothing. CFileVersion tries up to two translations, while CModuleVersionInfo uses one fixed
 * translation and remembers its file name for Reload. Query results are copied out, so they
 * outlive the buffer.
 */
#include "infrastructure/FileVersion.h"

#include "infrastructure/Environment.h"
#include "infrastructure/FileUtils.h"
#include "platform/win32/VersionInfo.h"

namespace {

// The version block of a file in a new buffer of the size the system
// reports, or null (with the size 0) when it has none or cannot be read.
BYTE* ReadVersionBlock(LPCSTR fileName, DWORD& size)
{
    DWORD handle = 0;
    size = GetFileVersionInfoSizeA(fileName, &handle);
    if (size == 0)
        return nullptr;
    // Ownership passes to the caller, who must free the block with delete[].
    auto* buffer = new BYTE[size];
    if (!GetFileVersionInfoA(fileName, handle, size, buffer)) {
        delete[] buffer;
        size = 0;
        return nullptr;
    }
    return buffer;
}

} // namespace

// ---------------------------------------------------------------- CFileVersion

CFileVersion::CFileVersion() : CFileVersion(GetModulePath(false), "040904B0", "040904E4") {}

CFileVersion::CFileVersion(LPCSTR fileName, LPCSTR translation)
{
    m_strTranslation[0] = translation;
    Load(fileName);
}

CFileVersion::CFileVersion(LPCSTR fileName, LPCSTR translation1, LPCSTR translation2)
{
    // Both translations count from here on; QueryString tries them in the order given.
    m_nTranslations = 2;
    m_strTranslation[0] = translation1;
    m_strTranslation[1] = translation2;
    Load(fileName);
}

CFileVersion::~CFileVersion()
{
    Release();
    m_strTranslation[0].Empty();
    m_strTranslation[1].Empty();
}

void CFileVersion::Release()
{
    // Deleting null does nothing, and resetting the pointer keeps a later Load or the destructor
    // from freeing the block twice.
    delete[] m_pVersionBuffer;
    m_pVersionBuffer = nullptr;
}

BOOL CFileVersion::Load(LPCSTR fileName)
{
    Release();
    DWORD size = 0;
    m_pVersionBuffer = ReadVersionBlock(fileName, size);
    return m_pVersionBuffer != nullptr;
}

CString CFileVersion::QueryString(LPCSTR key)
{
    if (m_pVersionBuffer == nullptr || key == nullptr)
        return CString();
    for (int i = 0; i < m_nTranslations; ++i) {
        CString path;
        // The path looks like "\StringFileInfo\040904B0\ProductName", with the translation as
        // eight hex digits.
        path.Format("\\StringFileInfo\\%s\\%s", (LPCSTR)m_strTranslation[i], key);
        LPVOID value = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(m_pVersionBuffer, path, &value, &length) || value == nullptr)
            continue;
        if (i != 0) {
            // The file answers in this translation: try it first and only.
            m_strTranslation[0] = m_strTranslation[i];
            // Cleared only after the copy above, because the translation that answered is this
            // very element.
            m_strTranslation[1].Empty();
            m_nTranslations = 1;
        }
        // value points into the version block, so the text is copied before it is returned.
        return CString(static_cast<LPCSTR>(value));
    }
    return CString();
}

BOOL CFileVersion::GetFixedProductVersion(DWORD& major, DWORD& minor, DWORD& release, DWORD& build)
{
    // Zeroed first, so each failing return leaves zeros in the outputs.
    major = minor = release = build = 0;
    if (m_pVersionBuffer == nullptr)
        return FALSE;
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(m_pVersionBuffer, "\\", &value, &length) || value == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO))
        return FALSE;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    // Each DWORD packs two 16-bit numbers, the high half first: 0x00020005 gives major 2 and minor
    // 5.
    major = fixed->dwProductVersionMS >> 16;
    minor = fixed->dwProductVersionMS & 0xFFFFu;
    release = fixed->dwProductVersionLS >> 16;
    build = fixed->dwProductVersionLS & 0xFFFFu;
    return TRUE;
}

// ---------------------------------------------------------- CModuleVersionInfo

CModuleVersionInfo::~CModuleVersionInfo()
{
    Free();
}

void CModuleVersionInfo::Free()
{
    // A buffer that is not owned is only forgotten, not deleted. The file name is kept, because
    // Reload frees first and then reads it.
    if (m_bBufferOwned)
        delete[] m_pVersionBuffer;
    m_pVersionBuffer = nullptr;
    m_bBufferOwned = false;
    m_dwBufferSize = 0;
}

BOOL CModuleVersionInfo::Load(LPCSTR fileName)
{
    Free();
    // A null, empty or missing file name falls back to the path from GetModulePath.
    if (fileName != nullptr && *fileName != '\0' && FileExists(fileName))
        m_strFileName = fileName;
    else
        m_strFileName = GetModulePath(false);
    return Reload();
}

BOOL CModuleVersionInfo::Reload()
{
    Free();
    m_pVersionBuffer = ReadVersionBlock(m_strFileName, m_dwBufferSize);
    m_bBufferOwned = m_pVersionBuffer != nullptr;
    return IsLoaded();
}

BOOL CModuleVersionInfo::GetString(LPCSTR key, CString& value) const
{
    value.Empty();
    if (!IsLoaded() || key == nullptr)
        return FALSE;
    CString path;
    // 1033 is 0x0409 and 1200 is 0x04b0, so the translation part reads "040904b0".
    path.Format("\\StringFileInfo\\%04x%04x\\%s", 1033u, 1200u, key);
    LPVOID text = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(m_pVersionBuffer, path, &text, &length) || text == nullptr)
        return FALSE;
    value = static_cast<LPCSTR>(text);
    return TRUE;
}
