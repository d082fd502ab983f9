// CHVLRegistry: the settings store over one registry key of the suite's
// layout, Software\HVL{product folder}{\version}{group folder}{\first}{\second},
// opened with "\Settings" appended whenever a first name is passed.
//
// Saving a component's settings is: DeleteSettings with its names, then a
// store on the key, every value written, the store destroyed. DeleteSettings
// does not delete at once: it marks the tree, the values written meanwhile
// overwrite the old ones, and when the last store opened inside the tree after
// the mark is destroyed, the values and keys of the tree that were not written
// again are removed. A crash in between keeps the old settings instead of
// losing them, and the tree is only ever that of the names given.
#pragma once

#include "foundation/SettingsProvider.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/Registry.h"
#include "platform/win32/Types.h"

#include <memory>
#include <string>
#include <vector>

class CHVLRegistry : public CObject, public ISettingsProvider {
    DECLARE_DYNAMIC(CHVLRegistry)
public:
    // root: HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE; view32 opens the
    // machine's 32-bit view. Each constructor opens (creating where allowed)
    // the key; when neither create nor open works, every read and write fails.
    CHVLRegistry(int product, int group, HKEY root, bool view32);
    CHVLRegistry(const CString& firstName, int product, int group, HKEY root, bool view32);
    CHVLRegistry(const CString& firstName, const CString& secondName, int product, int group, HKEY root,
                 bool view32);
    ~CHVLRegistry() override;

    CHVLRegistry(const CHVLRegistry&) = delete;
    CHVLRegistry& operator=(const CHVLRegistry&) = delete;

    // Key layout. A null or empty name is not given; a second name counts only
    // after a first name.
    static CString BuildKeyPath(LPCSTR firstName, LPCSTR secondName, int product, int group);
    static CString GetProductGroupPath(int product, int group);
    static LPCSTR GetProductFolder(int product);
    static CString GetVersionFolder(int product);
    static LPCSTR GetGroupFolder(int group);

    // Creates or opens the key (read-only when it cannot be created); TRUE
    // when a key is open afterwards.
    BOOL OpenKey(LPCSTR firstName, LPCSTR secondName, int product, int group, HKEY root, bool view32);

    // The first name, then "\" and the second name when there is one. A
    // sub-definition's store takes it as its first name.
    CString GetSectionName() const;
    // The product and group the store was opened with, for the stores of its
    // sub-definitions.
    int GetProduct() const { return m_nProduct; }
    int GetGroup() const { return m_nGroup; }

    // Deletes subKey of root with every key below it; ERROR_BADKEY for a null
    // or empty subKey, so a root is never deleted whole.
    static LONG DeleteKeyRecursive(HKEY root, LPCSTR subKey);

    // Marks the current user's tree of the names for a rewrite (see above).
    // Refused, with nothing marked, when a name is null or empty or has an
    // empty component (a leading, trailing or doubled "\"), so that only a
    // tree strictly below the product and group path is ever replaced.
    static void DeleteSettings(LPCSTR firstName, int product, int group);
    static void DeleteSettings(LPCSTR firstName, CString secondName, int product, int group);

    // Deletes a value of the key path itself (not of its "\Settings" sub-key)
    // under the current user's root; TRUE when opened and deleted.
    static BOOL DeleteSettingsValue(LPCSTR firstName, CString secondName, CString valueName, int product,
                                    int group);

    // ---- Registry maintenance (foundation/RegistryMaintenance.cpp)

    // Whether the current user's key of the names (no "\Settings") opens.
    static BOOL KeyExists(LPCSTR firstName, int product, int group);
    // Copies the source store's key tree into subKeyName below the target
    // store's key (both in the current user's hive); equal key paths copy
    // nothing and give TRUE exactly when subKeyName is empty.
    static BOOL CopySettings(CHVLRegistry& source, CHVLRegistry& target, const CString& subKeyName);
    // Copies the values and sub-keys of source into targetParent\subKeyName
    // (targetParent itself when empty): 0, or the status of the failing call.
    // The target may lie in the source's tree only as the direct case (source
    // is targetParent, subKeyName one name: the copy is skipped in the walk);
    // any other target inside the source's tree is refused with
    // ERROR_INVALID_PARAMETER before anything is written, since the walk
    // would meet its own copy without end.
    static LONG CopyKeyRecursive(HKEY source, HKEY targetParent, const CString& subKeyName);
    // Copies the current user's settings of version 7 (product 1) to
    // version 8 (product 2) when only the former exist; product 2 only.
    static void MigrateSettings(int product);
    // The release version of product and version: the machine's "Release
    // Version" value of Software\HVL\{product}\{version}, else
    // "{ProductVersion}.{FileVersion}" of the program's own version block.
    // The store keeps that key (or none) as its key afterwards.
    BOOL GetProductReleaseVersion(const CString& product, const CString& version, CString* releaseVersion,
                                  BOOL showMessage);
    // One text (at most 259 characters) or 4-byte value of any key; out stays
    // unchanged on failure.
    static BOOL ReadRegistryString(HKEY root, const CString& subKey, const CString& valueName, CString& out);
    static BOOL ReadRegistryDword(HKEY root, const CString& subKey, const CString& valueName, DWORD& out);

    // The registry value calls on the open key as they stand.
    BOOL SetRawValue(LPCSTR name, DWORD type, const BYTE* data, DWORD size);
    BOOL QueryRawValue(LPCSTR name, DWORD* type, BYTE* data, DWORD* size);

    virtual BOOL DeleteValue(CString name);
    // Frame windows keep no dock state in this system: there are no bar
    // records to check, so this is TRUE.
    virtual BOOL VerifyBarState(CFrameWnd* frame);

    using ISettingsProvider::GetValue;
    using ISettingsProvider::SetValue;

    BOOL SetValue(const CString& name, bool value) override;
    BOOL SetValue(const CString& name, short value) override;
    BOOL SetValue(const CString& name, long value) override;
    BOOL SetValue(const CString& name, const CByteArray& value) override;
    BOOL SetBinary(const CString& name, const BYTE* data, UINT size) override;
    BOOL SetValue(const CString& name, LPCSTR text) override;
    BOOL SetValue(const CString& name, const CString& value) override;
    BOOL SetValue(const CString& name, double value) override;
    BOOL SetValue(const CString& name, float value) override;
    BOOL SetValue(const CString& name, unsigned long value) override;
    BOOL SetValue(const CString& name, UINT value) override;
    BOOL SetValue(const CString& name, int value) override;
    BOOL SetValue(const CString& name, char value) override;
    BOOL SetValue(const CString& name, BYTE value) override;
    BOOL SaveBarState(CFrameWnd* frame, CString section) override;
    BOOL SaveWindowPlacement(WINDOWPLACEMENT placement) override;
    BOOL SaveDisplaySettings(sDisplaySettings settings) override;

    BOOL GetValue(const CString& name, bool* out, bool defaultValue) override;
    BOOL GetValue(const CString& name, short* out, short defaultValue) override;
    BOOL GetValue(const CString& name, long* out, long defaultValue) override;
    BOOL GetValue(const CString& name, CString* out, LPCSTR defaultValue) override;
    BOOL GetValue(const CString& name, double* out, double defaultValue) override;
    BOOL GetValue(const CString& name, float* out, float defaultValue) override;
    BOOL GetValue(const CString& name, unsigned long* out, unsigned long defaultValue) override;
    BOOL GetValue(const CString& name, UINT* out, UINT defaultValue) override;
    BOOL GetValue(const CString& name, int* out, int defaultValue) override;
    BOOL GetValue(const CString& name, char* out, char defaultValue) override;
    BOOL GetValue(const CString& name, BYTE* out, BYTE defaultValue) override;
    BOOL GetValue(const CString& name, bool* out) override;
    BOOL GetValue(const CString& name, short* out) override;
    BOOL GetValue(const CString& name, long* out) override;
    BOOL GetValue(const CString& name, CByteArray* out) override;
    BOOL GetBinary(const CString& name, BYTE* buffer, UINT size) override;
    BOOL GetValue(const CString& name, CString* out) override;
    BOOL GetValue(const CString& name, double* out) override;
    BOOL GetValue(const CString& name, float* out) override;
    BOOL GetValue(const CString& name, unsigned long* out) override;
    BOOL GetValue(const CString& name, UINT* out) override;
    BOOL GetValue(const CString& name, int* out) override;
    BOOL GetValue(const CString& name, char* out) override;
    BOOL GetValue(const CString& name, BYTE* out) override;
    BOOL LoadBarState(CFrameWnd* frame, CString section) override;
    BOOL LoadWindowPlacement(WINDOWPLACEMENT* placement) override;
    BOOL LoadDisplaySettings(sDisplaySettings* settings) override;
    CString GetKeyPath() const override;
    LONG DeleteKey(CString path) override;

    struct Rewrite; // a tree marked by DeleteSettings (HVLRegistry.cpp)

private:
    void CloseKey();
    // Reads a value that must have one of the two types and exactly size bytes.
    BOOL ReadExact(const CString& name, DWORD type, DWORD otherType, void* out, DWORD size);
    BOOL Write(const CString& name, DWORD type, const void* data, DWORD size);

    HKEY m_hKey = nullptr;
    CString m_strKeyPath;
    CString m_strSecondName;
    CString m_strFirstName;
    int m_nProduct = 0;
    int m_nGroup = 0;

    CString m_strOpenPath;                        // the key opened, "\Settings" included
    std::string m_strUserHive;                        // the current user's hive file, when opened in it
    std::vector<std::shared_ptr<Rewrite>> m_rewrites; // marked trees this store takes part in
};
