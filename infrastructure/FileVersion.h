// Version information of program and library files: the named texts of a
// version block's string tables and the fixed block's product version.
//
// CFileVersion tries up to two translations ("040904B0", "040904E4") and,
// once a later one answered, keeps only that one. CModuleVersionInfo reads
// the one table 040904b0 and is what the registry maintenance uses for the
// program's own version. On Linux our programs carry the block in an ELF
// section (cmake/VersionBlock.cmake); see platform/win32/VersionInfo.h.
// Nothing here throws: a file without a version block gives empty texts and
// false.
#pragma once

#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

class CFileVersion : public CObject
{
public:
    // The program's own executable, translations "040904B0" then "040904E4".
    CFileVersion();
    CFileVersion(LPCSTR fileName, LPCSTR translation);
    CFileVersion(LPCSTR fileName, LPCSTR translation1, LPCSTR translation2);
    ~CFileVersion() override;

    CFileVersion(const CFileVersion&) = delete;
    CFileVersion& operator=(const CFileVersion&) = delete;

    // Reads another file's version block (the previous one is released);
    // whether the system read one.
    BOOL Load(LPCSTR fileName);

    // The key's text in the first translation that has it; empty when none
    // has it or there is no block.
    CString QueryString(LPCSTR key);

    CString GetComments() { return QueryString("Comments"); }
    CString GetCompanyName() { return QueryString("CompanyName"); }
    CString GetFileDescription() { return QueryString("FileDescription"); }
    CString GetFileVersion() { return QueryString("FileVersion"); }
    CString GetInternalName() { return QueryString("InternalName"); }
    CString GetLegalCopyright() { return QueryString("LegalCopyright"); }
    CString GetLegalTrademarks() { return QueryString("LegalTrademarks"); }
    CString GetOriginalFilename() { return QueryString("OriginalFilename"); }
    CString GetPrivateBuild() { return QueryString("PrivateBuild"); }
    CString GetProductName() { return QueryString("ProductName"); }
    CString GetProductVersion() { return QueryString("ProductVersion"); }
    CString GetSpecialBuild() { return QueryString("SpecialBuild"); }

    // The fixed block's product version, each part a 16-bit value; false and
    // four zeros without a block or fixed block.
    BOOL GetFixedProductVersion(DWORD& major, DWORD& minor, DWORD& release, DWORD& build);

    // For tests: the translations still tried, in order.
    int GetTranslationCount() const { return m_nTranslations; }
    CString GetTranslation(int index) const { return m_strTranslation[index == 0 ? 0 : 1]; }

private:
    void Release();

    BYTE* m_pVersionBuffer = nullptr;
    int m_nTranslations = 1;
    CString m_strTranslation[2];
};

class CModuleVersionInfo
{
public:
    CModuleVersionInfo() = default;
    ~CModuleVersionInfo();

    CModuleVersionInfo(const CModuleVersionInfo&) = delete;
    CModuleVersionInfo& operator=(const CModuleVersionInfo&) = delete;

    // Releases a previous block; takes the file when FileExists finds it,
    // else the program's own executable, as the object's file name, and
    // reads its version block. Whether a block is held.
    BOOL Load(LPCSTR fileName);
    // Reads the stored file's block again, without the fallback.
    BOOL Reload();
    BOOL IsLoaded() const { return m_pVersionBuffer != nullptr; }
    // True and the key's text in the string table 040904b0; false and an
    // empty value when not loaded or not found.
    BOOL GetString(LPCSTR key, CString& value) const;
    void Free();

    const CString& GetFileName() const { return m_strFileName; }

private:
    CString m_strFileName;
    bool m_bBufferOwned = false;
    BYTE* m_pVersionBuffer = nullptr;
    DWORD m_dwBufferSize = 0;
};
