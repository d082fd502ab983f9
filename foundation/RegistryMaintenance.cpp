// Registry maintenance: key-tree copies, the settings migration from version
// 7 to 8, product 9's folder values, product 10's installations and release
// versions. The program's own version is read through the platform's
// version-block calls, which lie below this library as below the
// infrastructure's CModuleVersionInfo.
#include "foundation/RegistryMaintenance.h"

#include "platform/mfc/MessageBox.h"
#include "platform/win32/Error.h"
#include "platform/win32/VersionInfo.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <strings.h>
#include <vector>

namespace {

constexpr DWORD kNameRoom = 261;       // characters of an enumerated name, NUL included
constexpr DWORD kFirstDataRoom = 1024; // bytes; a larger value costs one more call
// Bounds the retries for a value whose data keeps outgrowing the buffer, so the copy cannot hang
// on it.
constexpr int kValueCalls = 3;

// Closes a key on every way out.
struct KeyHolder
{
    // Null means that there is nothing to close, so callers set it back after a failed open. A
    // holder must not be copied: both copies would close the same key.
    HKEY key = nullptr;
    ~KeyHolder()
    {
        if (key)
            RegCloseKey(key);
    }
};

// A backslash separates key levels, so a name without one creates exactly one level below its
// parent.
bool IsOneName(const CString& name)
{
    return !name.IsEmpty() && name.Find('\\') < 0;
}

// Opens or creates the target key, copies the values, then calls itself for each subkey with the
// new key as parent. Values of the same name are overwritten, and others already in the target
// stay. The first error ends the walk and leaves what was copied so far.
LONG CopyTree(HKEY source, HKEY targetParent, const CString& subKeyName)
{
    KeyHolder target;
    LONG status = RegCreateKeyExA(targetParent, subKeyName.IsEmpty() ? nullptr : (LPCSTR)subKeyName, 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &target.key, nullptr);
    if (status != ERROR_SUCCESS) {
        target.key = nullptr;
        return status;
    }

    // One buffer serves all values of this key and only grows, so a large value costs its extra
    // call once.
    std::vector<BYTE> data(kFirstDataRoom);
    for (DWORD index = 0;; ++index) {
        char name[kNameRoom];
        DWORD type = 0;
        DWORD size = 0;
        status = ERROR_MORE_DATA;
        for (int call = 0; call < kValueCalls && status == ERROR_MORE_DATA; ++call) {
            // The call overwrites both lengths, so they are set again before each try. A value of
            // 5000 bytes fails with the first 1024, reports its size, and is read on the second
            // try.
            DWORD nameLength = kNameRoom;
            size = static_cast<DWORD>(data.size());
            status = RegEnumValueA(source, index, name, &nameLength, nullptr, &type, data.data(), &size);
            if (status == ERROR_MORE_DATA && size > data.size())
                data.resize(size);
        }
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status != ERROR_SUCCESS)
            return status;
        // The type is passed on unchanged with exactly the bytes read, so values other than text
        // are copied as they are.
        status = RegSetValueExA(target.key, name, 0, type, data.data(), size);
        if (status != ERROR_SUCCESS)
            return status;
    }

    for (DWORD index = 0;; ++index) {
        char name[kNameRoom];
        DWORD nameLength = kNameRoom;
        status = RegEnumKeyExA(source, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (status != ERROR_SUCCESS)
            return status;
        // The copy being made below the source itself is not copied again.
        if (source == targetParent && strcasecmp(name, subKeyName) == 0)
            continue;
        KeyHolder child;
        status = RegOpenKeyExA(source, name, 0, KEY_ALL_ACCESS, &child.key);
        if (status != ERROR_SUCCESS) {
            child.key = nullptr;
            return status;
        }
        status = CopyTree(child.key, target.key, name);
        if (status != ERROR_SUCCESS && status != static_cast<LONG>(ERROR_NO_MORE_ITEMS))
            return status;
    }
}

// The program's own version text "{ProductVersion}.{FileVersion}" from its
// string table 040904b0; empty without a product version.
CString OwnReleaseVersion()
{
    // On Linux this link leads to the running program, so the version block is that of the
    // executable, even when this code is linked into a library.
    static const char* const kSelf = "/proc/self/exe";
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(kSelf, &handle);
    if (size == 0)
        return CString();
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoA(kSelf, handle, size, block.data()))
        return CString();
    auto text = [&](LPCSTR key) {
        CString path;
        // 1033 is 0409 and 1200 is 04b0 in hexadecimal, which gives
        // "\StringFileInfo\040904b0\ProductVersion".
        path.Format("\\StringFileInfo\\%04x%04x\\%s", 1033u, 1200u, key);
        LPVOID value = nullptr;
        UINT length = 0;
        if (!VerQueryValueA(block.data(), path, &value, &length) || value == nullptr)
            return CString();
        // The value points into block, so it is copied into a string before the block goes away.
        return CString(static_cast<LPCSTR>(value));
    };
    const CString product = text("ProductVersion");
    if (product.IsEmpty())
        return CString();
    CString file = text("FileVersion");
    // Only the product version is required. With "10.2" and no file version the result is
    // "10.2.0000.00.00.0".
    if (file.IsEmpty())
        file = "0000.00.00.0";
    CString release;
    release.Format("%s.%s", (LPCSTR)product, (LPCSTR)file);
    return release;
}

constexpr int kTorvik = 9;
constexpr LPCSTR kDataValue = "HVL_TORVIK2_DATA";
constexpr LPCSTR kPathValue = "HVL_TORVIK2_PATH";

// Leaves folder alone unless the value was read, so the lookups can be chained on the same
// variable.
bool ReadFolderValue(LPCSTR valueName, HKEY root, bool view32, CString& folder)
{
    CHVLRegistry store(kTorvik, 0, root, view32);
    CString value;
    if (!store.GetValue(valueName, &value))
        return false;
    folder = value;
    return true;
}

bool ReadFolderValueAnywhere(LPCSTR valueName, CString& folder)
{
    // The first hit ends the search: the user's value goes before the machine's, and the lookup
    // with view32 set comes last.
    return ReadFolderValue(valueName, HKEY_CURRENT_USER, false, folder) ||
           ReadFolderValue(valueName, HKEY_LOCAL_MACHINE, false, folder) ||
           ReadFolderValue(valueName, HKEY_LOCAL_MACHINE, true, folder);
}

} // namespace

// ------------------------------------------------------------- CHVLRegistry

BOOL CHVLRegistry::KeyExists(LPCSTR firstName, int product, int group)
{
    // Whatever makes the open fail counts as a missing key, denied access included.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, BuildKeyPath(firstName, nullptr, product, group), 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return FALSE;
    RegCloseKey(key);
    return TRUE;
}

BOOL CHVLRegistry::CopySettings(CHVLRegistry& source, CHVLRegistry& target, const CString& subKeyName)
{
    const CString sourcePath = source.GetKeyPath();
    const CString targetPath = target.GetKeyPath();
    // Source and target are the same key. Without a name there is nothing to do and the copy
    // counts as done; with a name the key would be copied below itself, which is refused here.
    if (sourcePath == targetPath)
        return subKeyName.IsEmpty();
    KeyHolder from;
    KeyHolder to;
    // Both paths are opened below HKEY_CURRENT_USER, whatever root the two objects were made for.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, sourcePath, 0, KEY_READ, &from.key) != ERROR_SUCCESS) {
        from.key = nullptr;
        return FALSE;
    }
    // The target is opened, not created, so its key has to exist before the call.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, targetPath, 0, KEY_ALL_ACCESS, &to.key) != ERROR_SUCCESS) {
        to.key = nullptr;
        return FALSE;
    }
    return CopyKeyRecursive(from.key, to.key, subKeyName) == ERROR_SUCCESS;
}

LONG CHVLRegistry::CopyKeyRecursive(HKEY source, HKEY targetParent, const CString& subKeyName)
{
    // Asked before a key is created, so a refused copy changes nothing in the registry.
    BOOL within = FALSE;
    const LONG status = HvlRegKeyIsWithin(targetParent, source, &within);
    if (status != ERROR_SUCCESS)
        return status;
    // Only the direct case ends: the copy one name below the source, skipped
    // by the walk. Any deeper target would be met and copied again.
    if (within && !(targetParent == source && IsOneName(subKeyName)))
        return ERROR_INVALID_PARAMETER;
    return CopyTree(source, targetParent, subKeyName);
}

void CHVLRegistry::MigrateSettings(int product)
{
    // Works for product 2 alone, and only while it has no settings and product 1 has some.
    // Existing settings are thus never overwritten, and later calls do nothing once the new key
    // exists.
    if (product != 2 || KeyExists(nullptr, 2, 0) || !KeyExists(nullptr, 1, 0))
        return;
    KeyHolder from;
    KeyHolder parent;
    CString parentPath = "Software\\HVL";
    parentPath += GetProductFolder(2);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, BuildKeyPath(nullptr, nullptr, 1, 0), 0, KEY_READ, &from.key) !=
        ERROR_SUCCESS) {
        from.key = nullptr;
        return;
    }
    // The parent key must be there already; without it nothing is migrated and no error is
    // reported.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, parentPath, 0, KEY_ALL_ACCESS, &parent.key) != ERROR_SUCCESS) {
        parent.key = nullptr;
        return;
    }
    // The old key's values and subkeys go into a key "8.0" below the parent, not into the parent
    // itself.
    CopyKeyRecursive(from.key, parent.key, "8.0");
}

BOOL CHVLRegistry::GetProductReleaseVersion(const CString& product, const CString& version, CString* releaseVersion,
                                            BOOL showMessage)
{
    // The object is pointed at another key from here on, so its former key has to be closed first
    // or the handle would be lost.
    CloseKey();
    CString path;
    path.Format("Software\\HVL\\%s\\%s", (LPCSTR)product, (LPCSTR)version);
    m_strKeyPath = path;
    m_strOpenPath = path;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        key = nullptr;
    // Stays open after the return and belongs to the object, together with the two paths set
    // above. Null means that the product's key could not be opened.
    m_hKey = key;

    CString release;
    if (m_hKey)
        GetValue("Release Version", &release, "");
    // The fallback is the version of the running program, whichever product and version were asked
    // for.
    if (release.IsEmpty()) {
        try {
            release = OwnReleaseVersion();
        } catch (...) {
            // An exception while reading the version block counts as "not found", so the message
            // and the result below still follow.
            release.Empty();
        }
    }
    if (showMessage) {
        CString text;
        text.Format("Product: %s\nVersion: %s\nProduct Release Version: %s", (LPCSTR)product, (LPCSTR)version,
                    release.IsEmpty() ? "[NOT FOUND]" : (LPCSTR)release);
        AfxMessageBox(text, MB_OK | (release.IsEmpty() ? MB_ICONWARNING : MB_ICONINFORMATION));
    }
    // Written even when no version was found, so the caller's former text is replaced by an empty
    // one.
    if (releaseVersion)
        *releaseVersion = release;
    return !release.IsEmpty();
}

BOOL CHVLRegistry::ReadRegistryString(HKEY root, const CString& subKey, const CString& valueName, CString& out)
{
    KeyHolder key;
    if (RegOpenKeyExA(root, subKey, 0, KEY_QUERY_VALUE, &key.key) != ERROR_SUCCESS) {
        key.key = nullptr;
        return FALSE;
    }
    // Room for 259 characters. A longer value makes the query fail, and out keeps its former text.
    char buffer[260] = {};
    DWORD size = sizeof buffer;
    if (RegQueryValueExA(key.key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS)
        return FALSE;
    // Registry text may be stored without its closing NUL. The zeroed buffer covers short values,
    // this line one that fills the buffer.
    buffer[sizeof buffer - 1] = '\0';
    out = buffer;
    return TRUE;
}

BOOL CHVLRegistry::ReadRegistryDword(HKEY root, const CString& subKey, const CString& valueName, DWORD& out)
{
    KeyHolder key;
    if (RegOpenKeyExA(root, subKey, 0, KEY_QUERY_VALUE, &key.key) != ERROR_SUCCESS) {
        key.key = nullptr;
        return FALSE;
    }
    DWORD value = 0;
    // Goes in as the room and comes back as the bytes stored. A value of more than 4 bytes already
    // fails in the query.
    DWORD size = sizeof value;
    // A shorter value would leave bytes of the result unwritten: not a DWORD.
    if (RegQueryValueExA(key.key, valueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        size != sizeof value)
        return FALSE;
    out = value;
    return TRUE;
}

// ------------------------------------------------------- product 9 folders

bool GetDataFolderFromMachine(CString& folder)
{
    // Asks for the machine's value alone, so a folder set for the user has no effect here, unlike
    // in GetDataFolder.
    return ReadFolderValue(kDataValue, HKEY_LOCAL_MACHINE, false, folder);
}

bool GetDataFolder(CString& folder)
{
    return ReadFolderValueAnywhere(kDataValue, folder);
}

bool GetInstallFolder(CString& folder)
{
    return ReadFolderValueAnywhere(kPathValue, folder);
}

bool SetDataFolder(const CString& folder)
{
    bool written = false;
    // Writing below HKEY_LOCAL_MACHINE usually needs administrator rights. The user's copy then
    // carries the setting, and GetDataFolder looks there first; one successful write is enough.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        try {
            CHVLRegistry store(kTorvik, 0, root, false);
            if (store.SetValue(kDataValue, folder))
                written = true;
        } catch (...) {
            // That write failed; the other one may still succeed.
        }
    }
    return written;
}

// ------------------------------------------------------- product 10 installs

std::string GetInstallDir(int product, const std::string& minVersion, const std::string& maxVersion)
{
    if (product != 10)
        throw std::logic_error("This function is not yet implemented for the passed product");
    std::string result;
    CString keyPath;
    keyPath.Format("SOFTWARE\\HVL\\%s", "Tarnvel");
    KeyHolder main;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &main.key) !=
        ERROR_SUCCESS) {
        main.key = nullptr;
        return result;
    }
    // The search starts from the lower bound, so older versions never get in. An empty minVersion
    // means no bound, and the first key below maxVersion is taken.
    Hvl::VersionNumber best(minVersion);
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD nameLength = sizeof name;
        const LONG status = RegEnumKeyExA(main.key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA)
            continue; // longer than a version text can be
        if (status != ERROR_SUCCESS)
            break;
        Hvl::VersionNumber current(name);
        // A version equal to best is accepted, which makes minVersion itself a valid find.
        const bool aboveBest =
            best.Text().empty() || strcasecmp(name, best.Text().c_str()) == 0 || !(current < best.Text());
        // The upper bound is exclusive. With "10.1" to "11.0" and the keys "10.0", "10.2", "10.10"
        // and "11.0", the first is too old, the last is not below the bound, and "10.10" wins over
        // "10.2".
        const bool belowMax = maxVersion.empty() || current < maxVersion;
        if (aboveBest && belowMax)
            best = current;
    }
    // If no key qualified, best is still minVersion; its key is then normally missing and the
    // result stays empty.
    if (!best.Text().empty()) {
        KeyHolder version;
        if (RegOpenKeyExA(main.key, best.Text().c_str(), 0, KEY_QUERY_VALUE, &version.key) == ERROR_SUCCESS) {
            char buffer[256] = {};
            DWORD size = sizeof buffer;
            // The stored text may lack its closing NUL, so the length is limited by the bytes
            // returned and by the buffer. A value beyond 256 bytes fails and gives an empty
            // result.
            if (RegQueryValueExA(version.key, "InstallDir", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer),
                                 &size) == ERROR_SUCCESS)
                result.assign(buffer, strnlen(buffer, std::min<size_t>(size, sizeof buffer)));
        } else {
            version.key = nullptr;
        }
    }
    return result;
}

// ------------------------------------------------------------ VersionNumber

namespace Hvl {

// The text is kept as given next to its numbers, because GetInstallDir needs the exact spelling to
// open the key.
VersionNumber::VersionNumber(std::string text) : m_text(std::move(text))
{
    Parse();
}

void VersionNumber::Parse()
{
    m_numbers = ParseNumbers(m_text);
}

std::vector<int> VersionNumber::ParseNumbers(const std::string& text)
{
    std::vector<int> numbers(4, 0);
    std::istringstream in(text);
    for (size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            // One character of whatever kind is taken as separator, so "8,1" reads like "8.1". At
            // the end of the text this read fails and so does the next one, which ends the loop.
            char separator = 0;
            in >> separator;
        }
        int value = 0;
        in >> value;
        if (!in)
            break; // this number and every later one stay 0
        numbers[i] = value;
    }
    return numbers;
}

bool VersionNumber::operator<(const std::string& other) const
{
    // Vectors compare element by element and the first difference decides. So 10.2 is below 10.10,
    // where a comparison of the texts would say the opposite.
    return m_numbers < ParseNumbers(other);
}

} // namespace Hvl
