#include "foundation/HVLRegistry.h"

#include "foundation/ansi_utf8.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Error.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

static_assert(std::endian::native == std::endian::little, "stored values are little-endian memory images");

IMPLEMENT_DYNAMIC(CHVLRegistry, CObject)

namespace {

constexpr DWORD kViewBits32 = KEY_WOW64_32KEY;
constexpr LPCSTR kByteArraySizeSuffix = "-size of bytearray";
constexpr LPCSTR kWindowValue = "Window";
constexpr LPCSTR kDisplayValue = "Display Registry Settings";
constexpr UINT kPlacementLength = 44;

std::string Fold(std::string_view text)
{
    std::string folded(text);
    for (char& c : folded)
        c = static_cast<char>(HvlToLower1252(static_cast<BYTE>(c)));
    return folded;
}

bool Within(const std::string& treeFolded, const std::string& pathFolded)
{
    if (pathFolded.size() < treeFolded.size() || pathFolded.compare(0, treeFolded.size(), treeFolded) != 0)
        return false;
    return pathFolded.size() == treeFolded.size() || pathFolded[treeFolded.size()] == '\\';
}

// A name that may take part in a tree to replace: given, not empty, and
// without empty components.
bool IsSoundName(LPCSTR name)
{
    if (!name || !*name)
        return false;
    std::string_view text(name);
    if (text.front() == '\\' || text.back() == '\\' || text.find("\\\\") != std::string_view::npos)
        return false;
    return true;
}

// UTF-8 to the ANSI code page; false for text that is not UTF-8. Characters
// the code page lacks become "?", as every ANSI conversion of the system does.
bool Utf8ToAnsi(const std::string& utf8, std::string& ansi)
{
    ansi.clear();
    if (utf8.empty())
        return true;
    int length = static_cast<int>(utf8.size());
    int wideCount = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (wideCount <= 0)
        return false;
    std::u16string wide(static_cast<size_t>(wideCount), u'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, wide.data(), wideCount);
    int byteCount = WideCharToMultiByte(CP_WINDOWS_1252, 0, wide.data(), wideCount, nullptr, 0, nullptr, nullptr);
    if (byteCount <= 0)
        return false;
    ansi.resize(static_cast<size_t>(byteCount));
    WideCharToMultiByte(CP_WINDOWS_1252, 0, wide.data(), wideCount, ansi.data(), byteCount, nullptr, nullptr);
    return true;
}

} // namespace

// A tree of the current user's hive marked by DeleteSettings. Values written
// into it meanwhile are recorded; when its last member store closes, what was
// not written again goes.
struct CHVLRegistry::Rewrite {
    std::string hive;       // the hive file the tree lives in
    CString tree;           // the key path as built
    std::string treeFolded; // its folded spelling
    int members = 0;        // stores opened inside it since the mark, still open
    std::set<std::string> openedKeys;                      // folded paths of the members' keys
    std::set<std::pair<std::string, std::string>> written; // folded key path, folded value name
};

namespace {

std::mutex g_rewriteMutex;
std::vector<std::shared_ptr<CHVLRegistry::Rewrite>> g_rewrites;

std::vector<std::string> ValueNames(HKEY key)
{
    std::vector<std::string> names;
    std::vector<char> buffer(16384);
    for (DWORD i = 0;; ++i) {
        DWORD length = static_cast<DWORD>(buffer.size());
        if (RegEnumValueA(key, i, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(buffer.data(), length);
    }
    return names;
}

std::vector<std::string> SubKeyNames(HKEY key)
{
    std::vector<std::string> names;
    char buffer[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof(buffer);
        if (RegEnumKeyExA(key, i, buffer, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(buffer, length);
    }
    return names;
}

// Removes the values and keys below key that the rewrite did not write or
// open; true when key keeps something.
bool SweepKey(HKEY key, const std::string& folded, const CHVLRegistry::Rewrite& rewrite)
{
    bool keep = rewrite.openedKeys.count(folded) > 0;
    for (const std::string& name : ValueNames(key)) {
        if (rewrite.written.count({folded, Fold(name)}))
            keep = true;
        else
            RegDeleteValueA(key, name.c_str());
    }
    for (const std::string& name : SubKeyNames(key)) {
        HKEY child = nullptr;
        if (RegOpenKeyExA(key, name.c_str(), 0, KEY_ALL_ACCESS, &child) != ERROR_SUCCESS) {
            keep = true;
            continue;
        }
        bool keepChild = SweepKey(child, folded + "\\" + Fold(name), rewrite);
        RegCloseKey(child);
        if (keepChild)
            keep = true;
        else
            RegDeleteTreeA(key, name.c_str());
    }
    return keep;
}

void FinishRewrite(const CHVLRegistry::Rewrite& rewrite)
{
    // The environment may have moved the hive since the mark; the old values
    // then stay where they are.
    if (HvlRegistryHivePath(HKEY_CURRENT_USER) != rewrite.hive)
        return;
    HKEY tree = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, rewrite.tree, 0, KEY_ALL_ACCESS, &tree) != ERROR_SUCCESS)
        return;
    bool keep = SweepKey(tree, rewrite.treeFolded, rewrite);
    RegCloseKey(tree);
    if (!keep)
        CHVLRegistry::DeleteKeyRecursive(HKEY_CURRENT_USER, rewrite.tree);
}

void MarkTree(const CString& tree)
{
    std::string hive = HvlRegistryHivePath(HKEY_CURRENT_USER);
    std::string folded = Fold(tree.str());
    std::lock_guard<std::mutex> lock(g_rewriteMutex);
    for (const auto& rewrite : g_rewrites) {
        if (rewrite->hive == hive && rewrite->treeFolded == folded) {
            // A new save of the same tree: what was written so far is old now.
            rewrite->written.clear();
            return;
        }
    }
    auto rewrite = std::make_shared<CHVLRegistry::Rewrite>();
    rewrite->hive = hive;
    rewrite->tree = tree;
    rewrite->treeFolded = folded;
    g_rewrites.push_back(std::move(rewrite));
}

} // namespace

CHVLRegistry::CHVLRegistry(int product, int group, HKEY root, bool view32)
{
    OpenKey(nullptr, nullptr, product, group, root, view32);
}

CHVLRegistry::CHVLRegistry(const CString& firstName, int product, int group, HKEY root, bool view32)
{
    OpenKey(firstName.GetString(), nullptr, product, group, root, view32);
}

CHVLRegistry::CHVLRegistry(const CString& firstName, const CString& secondName, int product, int group, HKEY root,
                           bool view32)
{
    OpenKey(firstName.GetString(), secondName.GetString(), product, group, root, view32);
}

CHVLRegistry::~CHVLRegistry() { CloseKey(); }

LPCSTR CHVLRegistry::GetProductFolder(int product)
{
    switch (product) {
    case 1:
    case 2:
    case 11:
        return "\\Marvo";
    case 3:
        return "\\Brosk";
    case 4:
        return "\\Lenvath";
    case 5:
        return "\\Dravik";
    case 6:
        return "\\MELDA";
    case 7:
        return "\\Utilities";
    case 8:
        return "\\Fyrn";
    case 9:
        return "\\Torvik";
    default:
        return "";
    }
}

CString CHVLRegistry::GetVersionFolder(int product)
{
    // The version numbers with one decimal, written out so that no locale
    // can change the separator.
    switch (product) {
    case 1:
        return "\\7.0";
    case 2:
        return "\\8.0";
    case 3:
        return "\\2.0";
    case 4:
        return "\\1.1";
    case 5:
    case 6:
    case 7:
        return "\\1.0";
    case 8:
    case 9:
        return "\\2.0";
    case 11:
        return "\\9.0";
    default:
        return "";
    }
}

LPCSTR CHVLRegistry::GetGroupFolder(int group)
{
    switch (group) {
    case 1:
        return "\\Core";
    case 2:
        return "\\Displays";
    case 3:
        return "\\Drivers";
    case 4:
        return "\\Processing";
    case 5:
        return "\\Utilities";
    case 6:
        return "\\Calibration";
    case 7:
        return "\\Import";
    case 8:
        return "\\Export";
    default:
        return "";
    }
}

CString CHVLRegistry::GetProductGroupPath(int product, int group)
{
    CString path = "Software\\HVL";
    path += GetProductFolder(product);
    path += GetVersionFolder(product);
    path += GetGroupFolder(group);
    return path;
}

CString CHVLRegistry::BuildKeyPath(LPCSTR firstName, LPCSTR secondName, int product, int group)
{
    CString path = GetProductGroupPath(product, group);
    if (firstName && *firstName) {
        path += "\\";
        path += firstName;
        if (secondName && *secondName) {
            path += "\\";
            path += secondName;
        }
    }
    return path;
}

BOOL CHVLRegistry::OpenKey(LPCSTR firstName, LPCSTR secondName, int product, int group, HKEY root, bool view32)
{
    CloseKey();
    m_strFirstName = firstName ? firstName : "";
    m_strSecondName = secondName ? secondName : "";
    m_nProduct = product;
    m_nGroup = group;
    m_strKeyPath = BuildKeyPath(firstName, secondName, product, group);
    m_strOpenPath = m_strKeyPath;
    if (firstName)
        m_strOpenPath += "\\Settings";

    DWORD view = view32 ? kViewBits32 : 0;
    HKEY key = nullptr;
    if (RegCreateKeyExA(root, m_strOpenPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE | view,
                        nullptr, &key, nullptr) != ERROR_SUCCESS) {
        key = nullptr;
        if (RegOpenKeyExA(root, m_strOpenPath, 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS)
            key = nullptr;
    }
    m_hKey = key;
    if (!m_hKey)
        return FALSE;

    if (root == HKEY_CURRENT_USER) {
        m_strUserHive = HvlRegistryHivePath(HKEY_CURRENT_USER);
        std::string openFolded = Fold(m_strOpenPath.str());
        std::lock_guard<std::mutex> lock(g_rewriteMutex);
        for (const auto& rewrite : g_rewrites) {
            if (rewrite->hive == m_strUserHive && Within(rewrite->treeFolded, openFolded)) {
                ++rewrite->members;
                rewrite->openedKeys.insert(openFolded);
                m_rewrites.push_back(rewrite);
            }
        }
    }
    return TRUE;
}

void CHVLRegistry::CloseKey()
{
    if (m_hKey)
        RegCloseKey(m_hKey);
    m_hKey = nullptr;
    m_strUserHive.clear();

    std::vector<std::shared_ptr<Rewrite>> finished;
    {
        std::lock_guard<std::mutex> lock(g_rewriteMutex);
        for (const auto& rewrite : m_rewrites) {
            if (--rewrite->members > 0)
                continue;
            auto it = std::find(g_rewrites.begin(), g_rewrites.end(), rewrite);
            if (it != g_rewrites.end()) {
                g_rewrites.erase(it);
                finished.push_back(rewrite);
            }
        }
        m_rewrites.clear();
    }
    for (const auto& rewrite : finished)
        FinishRewrite(*rewrite);
}

CString CHVLRegistry::GetSectionName() const
{
    CString section = m_strFirstName;
    if (!m_strSecondName.IsEmpty()) {
        section += "\\";
        section += m_strSecondName;
    }
    return section;
}

CString CHVLRegistry::GetKeyPath() const { return m_strKeyPath; }

LONG CHVLRegistry::DeleteKeyRecursive(HKEY root, LPCSTR subKey)
{
    if (!subKey || !*subKey)
        return static_cast<LONG>(ERROR_BADKEY);
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(root, subKey, 0, DELETE | KEY_ENUMERATE_SUB_KEYS, &key);
    if (status != ERROR_SUCCESS)
        return status;
    for (;;) {
        char name[256];
        DWORD length = sizeof(name);
        status = RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) {
            status = RegDeleteKeyA(root, subKey);
            RegCloseKey(key);
            return status;
        }
        if (status != ERROR_SUCCESS) {
            RegCloseKey(key);
            return status;
        }
        CString child = subKey;
        child += "\\";
        child += name;
        status = DeleteKeyRecursive(root, child);
        if (status != ERROR_SUCCESS) {
            RegCloseKey(key);
            return status;
        }
    }
}

LONG CHVLRegistry::DeleteKey(CString path) { return DeleteKeyRecursive(HKEY_CURRENT_USER, path); }

void CHVLRegistry::DeleteSettings(LPCSTR firstName, int product, int group)
{
    if (!IsSoundName(firstName))
        return;
    MarkTree(BuildKeyPath(firstName, nullptr, product, group));
}

void CHVLRegistry::DeleteSettings(LPCSTR firstName, CString secondName, int product, int group)
{
    if (!IsSoundName(firstName) || !IsSoundName(secondName))
        return;
    MarkTree(BuildKeyPath(firstName, secondName, product, group));
}

BOOL CHVLRegistry::DeleteSettingsValue(LPCSTR firstName, CString secondName, CString valueName, int product,
                                       int group)
{
    HKEY key = nullptr;
    CString path = BuildKeyPath(firstName, secondName, product, group);
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, DELETE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return FALSE;
    LONG status = RegDeleteValueA(key, valueName);
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

BOOL CHVLRegistry::SetRawValue(LPCSTR name, DWORD type, const BYTE* data, DWORD size)
{
    if (!m_hKey || RegSetValueExA(m_hKey, name, 0, type, data, size) != ERROR_SUCCESS)
        return FALSE;
    if (!m_strUserHive.empty()) {
        std::string keyFolded = Fold(m_strOpenPath.str());
        std::string nameFolded = Fold(name ? name : "");
        std::lock_guard<std::mutex> lock(g_rewriteMutex);
        for (const auto& rewrite : g_rewrites)
            if (rewrite->hive == m_strUserHive && Within(rewrite->treeFolded, keyFolded))
                rewrite->written.insert({keyFolded, nameFolded});
    }
    return TRUE;
}

BOOL CHVLRegistry::QueryRawValue(LPCSTR name, DWORD* type, BYTE* data, DWORD* size)
{
    if (!m_hKey)
        return FALSE;
    return RegQueryValueExA(m_hKey, name, nullptr, type, data, size) == ERROR_SUCCESS;
}

BOOL CHVLRegistry::Write(const CString& name, DWORD type, const void* data, DWORD size)
{
    return SetRawValue(name, type, static_cast<const BYTE*>(data), size);
}

BOOL CHVLRegistry::ReadExact(const CString& name, DWORD type, DWORD otherType, void* out, DWORD size)
{
    if (!m_hKey)
        return FALSE;
    std::vector<BYTE> buffer(size);
    DWORD storedType = REG_NONE;
    DWORD storedSize = size;
    if (RegQueryValueExA(m_hKey, name, nullptr, &storedType, size ? buffer.data() : nullptr, &storedSize) !=
        ERROR_SUCCESS)
        return FALSE;
    if (storedSize != size || (storedType != type && storedType != otherType))
        return FALSE;
    if (size)
        std::memcpy(out, buffer.data(), size);
    return TRUE;
}

BOOL CHVLRegistry::DeleteValue(CString name)
{
    if (!m_hKey)
        return FALSE;
    return RegDeleteValueA(m_hKey, name) == ERROR_SUCCESS;
}

BOOL CHVLRegistry::VerifyBarState(CFrameWnd* frame)
{
    (void)frame;
    return TRUE;
}

// Setters.

BOOL CHVLRegistry::SetValue(const CString& name, bool value)
{
    BYTE b = value ? 1 : 0;
    return Write(name, REG_BINARY, &b, 1);
}

BOOL CHVLRegistry::SetValue(const CString& name, short value) { return Write(name, REG_BINARY, &value, 2); }

BOOL CHVLRegistry::SetValue(const CString& name, long value)
{
    if (value < INT32_MIN || value > INT32_MAX)
        return FALSE;
    int32_t v = static_cast<int32_t>(value);
    return Write(name, REG_BINARY, &v, 4);
}

BOOL CHVLRegistry::SetValue(const CString& name, const CByteArray& value)
{
    SetValue(name + kByteArraySizeSuffix, static_cast<int>(value.GetSize()));
    return SetBinary(name, value.GetData(), static_cast<UINT>(value.GetSize()));
}

BOOL CHVLRegistry::SetBinary(const CString& name, const BYTE* data, UINT size)
{
    if (!data && size)
        return FALSE;
    return Write(name, REG_BINARY, data, size);
}

BOOL CHVLRegistry::SetValue(const CString& name, LPCSTR text) { return SetValue(name, CString(text)); }

BOOL CHVLRegistry::SetValue(const CString& name, const CString& value)
{
    return Write(name, REG_SZ, value.GetString(), static_cast<DWORD>(value.GetLength()) + 1);
}

BOOL CHVLRegistry::SetValue(const CString& name, double value) { return Write(name, REG_BINARY, &value, 8); }

BOOL CHVLRegistry::SetValue(const CString& name, float value) { return Write(name, REG_BINARY, &value, 4); }

BOOL CHVLRegistry::SetValue(const CString& name, unsigned long value)
{
    if (value > UINT32_MAX)
        return FALSE;
    uint32_t v = static_cast<uint32_t>(value);
    return Write(name, REG_BINARY, &v, 4);
}

BOOL CHVLRegistry::SetValue(const CString& name, UINT value) { return Write(name, REG_DWORD, &value, 4); }

BOOL CHVLRegistry::SetValue(const CString& name, int value) { return Write(name, REG_DWORD, &value, 4); }

BOOL CHVLRegistry::SetValue(const CString& name, char value) { return Write(name, REG_BINARY, &value, 1); }

BOOL CHVLRegistry::SetValue(const CString& name, BYTE value) { return Write(name, REG_BINARY, &value, 1); }

BOOL CHVLRegistry::SaveBarState(CFrameWnd* frame, CString section)
{
    // Frame windows keep no dock state in this system.
    (void)frame;
    (void)section;
    return TRUE;
}

BOOL CHVLRegistry::SaveWindowPlacement(WINDOWPLACEMENT placement)
{
    placement.length = kPlacementLength;
    return SetBinary(kWindowValue, reinterpret_cast<const BYTE*>(&placement), sizeof(placement));
}

BOOL CHVLRegistry::SaveDisplaySettings(sDisplaySettings settings)
{
    settings.placement.length = kPlacementLength;
    return SetBinary(kDisplayValue, reinterpret_cast<const BYTE*>(&settings), sizeof(settings));
}

// Default variants.

namespace {
template <typename T, typename Store>
BOOL WithDefault(Store& store, const CString& name, T* out, T defaultValue)
{
    if (store.GetValue(name, out))
        return TRUE;
    *out = defaultValue;
    return FALSE;
}
} // namespace

BOOL CHVLRegistry::GetValue(const CString& name, bool* out, bool d) { return WithDefault(*this, name, out, d); }
BOOL CHVLRegistry::GetValue(const CString& name, short* out, short d) { return WithDefault(*this, name, out, d); }
BOOL CHVLRegistry::GetValue(const CString& name, long* out, long d) { return WithDefault(*this, name, out, d); }
BOOL CHVLRegistry::GetValue(const CString& name, CString* out, LPCSTR d)
{
    return WithDefault(*this, name, out, CString(d));
}
BOOL CHVLRegistry::GetValue(const CString& name, double* out, double d) { return WithDefault(*this, name, out, d); }
BOOL CHVLRegistry::GetValue(const CString& name, float* out, float d) { return WithDefault(*this, name, out, d); }
BOOL CHVLRegistry::GetValue(const CString& name, unsigned long* out, unsigned long d)
{
    return WithDefault(*this, name, out, d);
}
BOOL CHVLRegistry::GetValue(const CString& name, UINT* out, UINT d) { return WithDefault(*this, name, out, d); }
BOOL CHVLRegistry::GetValue(const CString& name, int* out, int d) { return WithDefault(*this, name, out, d); }
BOOL CHVLRegistry::GetValue(const CString& name, char* out, char d) { return WithDefault(*this, name, out, d); }
BOOL CHVLRegistry::GetValue(const CString& name, BYTE* out, BYTE d) { return WithDefault(*this, name, out, d); }

// Plain getters: the stored form of the type, exactly.

BOOL CHVLRegistry::GetValue(const CString& name, bool* out)
{
    BYTE b = 0;
    if (!ReadExact(name, REG_BINARY, REG_BINARY, &b, 1))
        return FALSE;
    *out = b != 0;
    return TRUE;
}

BOOL CHVLRegistry::GetValue(const CString& name, short* out) { return ReadExact(name, REG_BINARY, REG_BINARY, out, 2); }

BOOL CHVLRegistry::GetValue(const CString& name, long* out)
{
    int32_t v = 0;
    if (!ReadExact(name, REG_BINARY, REG_DWORD, &v, 4))
        return FALSE;
    *out = v;
    return TRUE;
}

BOOL CHVLRegistry::GetValue(const CString& name, CByteArray* out)
{
    int count = 0;
    DWORD type = REG_NONE;
    DWORD size = 0;
    // The count must match the stored bytes, so a damaged count can neither
    // make a huge array nor hand over bytes that were never stored.
    if (!GetValue(name + kByteArraySizeSuffix, &count) || count < 0 || !QueryRawValue(name, &type, nullptr, &size) ||
        size != static_cast<DWORD>(count)) {
        out->SetSize(0);
        return FALSE;
    }
    out->SetSize(count);
    if (!GetBinary(name, out->GetData(), static_cast<UINT>(count))) {
        out->SetSize(0);
        return FALSE;
    }
    return TRUE;
}

BOOL CHVLRegistry::GetBinary(const CString& name, BYTE* buffer, UINT size)
{
    if (!buffer && size)
        return FALSE;
    return ReadExact(name, REG_BINARY, REG_BINARY, buffer, size);
}

BOOL CHVLRegistry::GetValue(const CString& name, CString* out)
{
    if (!m_hKey)
        return FALSE;
    // Another process may rewrite the value between the size query and the
    // read; a few attempts settle that.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = REG_NONE;
        DWORD size = 0;
        if (RegQueryValueExA(m_hKey, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return FALSE;
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            return FALSE;
        std::vector<BYTE> buffer(size + 1, 0);
        LONG status = RegQueryValueExA(m_hKey, name, nullptr, &type, buffer.data(), &size);
        if (status == static_cast<LONG>(ERROR_MORE_DATA))
            continue;
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
            return FALSE;
        const char* text = reinterpret_cast<const char*>(buffer.data());
        *out = CString(text, static_cast<int>(strnlen(text, size)));
        return TRUE;
    }
    return FALSE;
}

BOOL CHVLRegistry::GetValue(const CString& name, double* out) { return ReadExact(name, REG_BINARY, REG_BINARY, out, 8); }

// A float is stored only as its 4 bytes; a REG_DWORD there is an integer.
BOOL CHVLRegistry::GetValue(const CString& name, float* out) { return ReadExact(name, REG_BINARY, REG_BINARY, out, 4); }

BOOL CHVLRegistry::GetValue(const CString& name, unsigned long* out)
{
    uint32_t v = 0;
    if (!ReadExact(name, REG_BINARY, REG_DWORD, &v, 4))
        return FALSE;
    *out = v;
    return TRUE;
}

BOOL CHVLRegistry::GetValue(const CString& name, UINT* out) { return ReadExact(name, REG_DWORD, REG_BINARY, out, 4); }

BOOL CHVLRegistry::GetValue(const CString& name, int* out) { return ReadExact(name, REG_DWORD, REG_BINARY, out, 4); }

BOOL CHVLRegistry::GetValue(const CString& name, char* out) { return ReadExact(name, REG_BINARY, REG_BINARY, out, 1); }

BOOL CHVLRegistry::GetValue(const CString& name, BYTE* out) { return ReadExact(name, REG_BINARY, REG_BINARY, out, 1); }

BOOL CHVLRegistry::LoadBarState(CFrameWnd* frame, CString section)
{
    (void)section;
    return VerifyBarState(frame);
}

BOOL CHVLRegistry::LoadWindowPlacement(WINDOWPLACEMENT* placement)
{
    placement->length = kPlacementLength;
    WINDOWPLACEMENT read{};
    if (!GetBinary(kWindowValue, reinterpret_cast<BYTE*>(&read), sizeof(read)))
        return FALSE;
    *placement = read;
    placement->length = kPlacementLength;
    return TRUE;
}

BOOL CHVLRegistry::LoadDisplaySettings(sDisplaySettings* settings)
{
    settings->placement.length = kPlacementLength;
    sDisplaySettings read{};
    if (!GetBinary(kDisplayValue, reinterpret_cast<BYTE*>(&read), sizeof(read)))
        return FALSE;
    *settings = read;
    settings->placement.length = kPlacementLength;
    return TRUE;
}

// The standard-string forms of the interface.

BOOL ISettingsProvider::SetValue(const CString& name, const std::string& value)
{
    std::string ansi;
    if (!Utf8ToAnsi(value, ansi))
        return FALSE;
    return SetValue(name, CString(ansi));
}

BOOL ISettingsProvider::GetValue(const CString& name, std::string* out)
{
    CString text;
    if (!GetValue(name, &text))
        return FALSE;
    *out = Hvl::detail::ansi_to_utf8(text.str());
    return TRUE;
}
