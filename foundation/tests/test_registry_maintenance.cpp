// Registry maintenance in hives of a temporary folder: key-tree copies, the
// migration from version 7 to 8, product 9's folder values, product 10's
// installations by version range, release versions and version numbers.
#include "foundation/RegistryMaintenance.h"

#include "platform/mfc/MessageBox.h"
#include "platform/win32/Error.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test empty hives in a folder of its own, so that no test sees another's keys or the
// settings of the account it runs under.
class RegistryMaintenanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id separates test programs running at the same time, and the counter
        // separates the tests within one process.
        static std::atomic<int> counter{0};
        const char* base = std::getenv("HVL_TEST_TMP");
        m_dir = fs::path(base && *base ? base : "/tmp") /
                ("registry_maintenance_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        fs::create_directories(m_dir);
        // All three variables are set again for each test, so a test may unset or redirect them
        // without affecting the next one.
        setenv("HVL_REGISTRY_DIR", m_dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        setenv("HVL_COMMON_DATA", (m_dir / "common").c_str(), 1);
    }
    void TearDown() override
    {
        // A hook may hold references to locals of the test that set it. Removing it here also
        // covers a test that an ASSERT ended early.
        HvlSetMessageBoxHook(nullptr);
        // With the error code, a failed removal is ignored and doesn't throw out of TearDown.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    fs::path m_dir;
};

// Opens the key if it exists and creates it otherwise; extra adds flags such as the 32-bit view.
// EXPECT is used because ASSERT can't stand in a function that returns a value.
HKEY Create(HKEY root, const char* path, REGSAM extra = 0)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | extra, nullptr,
                              &key, nullptr),
              static_cast<LONG>(ERROR_SUCCESS))
        << path;
    return key;
}

void PutText(HKEY root, const char* path, const char* name, const std::string& text, REGSAM extra = 0)
{
    HKEY key = Create(root, path, extra);
    // The size includes the terminating null, as REG_SZ data should. The dumps below therefore
    // show it as the last byte of a text.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

std::string Text(const CString& s)
{
    return std::string(static_cast<LPCSTR>(s));
}

// Every key below path with its values, "sub\key|name=type:bytes", in the
// enumeration order: the shape two trees are compared by.
void Dump(HKEY key, const std::string& prefix, std::vector<std::string>& out)
{
    for (DWORD i = 0;; ++i) {
        char name[300];
        DWORD nameLength = sizeof name;
        DWORD type = 0;
        DWORD size = 0;
        // The first call passes no data buffer and just learns the type and size; the second
        // fetches the bytes into a buffer of that size.
        if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        std::vector<BYTE> data(size);
        // The call has replaced the buffer size with the length of the name, which would be too
        // small for the same name and its null.
        nameLength = sizeof name;
        RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data.data(), &size);
        out.push_back(prefix + "|" + name + "=" + std::to_string(type) + ":" +
                      std::string(data.begin(), data.end()));
    }
    // The sub-keys follow after the key's own values, each with its whole subtree before the next
    // one. Two trees thus compare equal only if the order of enumeration matches too.
    for (DWORD i = 0;; ++i) {
        char name[300];
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        out.push_back(prefix + "\\" + name);
        HKEY child = nullptr;
        RegOpenKeyExA(key, name, 0, KEY_READ, &child);
        Dump(child, prefix + "\\" + name, out);
        RegCloseKey(child);
    }
}

std::vector<std::string> Tree(HKEY root, const char* path)
{
    std::vector<std::string> out;
    HKEY key = nullptr;
    // The marker keeps an absent key apart from an existing empty one, which gives an empty list.
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {"<missing>"};
    Dump(key, "", out);
    RegCloseKey(key);
    return out;
}

// A small source tree: values of three types, one over 1024 bytes, two
// levels of sub-keys.
void MakeSource(const char* path)
{
    HKEY key = Create(HKEY_CURRENT_USER, path);
    // 3000 bytes, so that a copy using a fixed buffer of 1024 would fail or cut the value.
    const std::string big(3000, 'x');
    RegSetValueExA(key, "Big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(big.data()),
                   static_cast<DWORD>(big.size()));
    const DWORD number = 0x01020304;
    RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4);
    // Five bytes: the four letters and the terminating null.
    RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("text"), 5);
    RegCloseKey(key);
    PutText(HKEY_CURRENT_USER, (std::string(path) + "\\A").c_str(), "a", "1");
    PutText(HKEY_CURRENT_USER, (std::string(path) + "\\A\\Deep").c_str(), "d", "2");
    PutText(HKEY_CURRENT_USER, (std::string(path) + "\\B").c_str(), "b", "3");
}

} // namespace

TEST_F(RegistryMaintenanceTest, CopyKeyRecursiveCopiesValuesLargeOnesAndSubKeys)
{
    MakeSource("Software\\Src");
    HKEY source = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Src", 0, KEY_ALL_ACCESS, &source), 0);
    HKEY target = Create(HKEY_CURRENT_USER, "Software\\Dst");
    // The target exists beforehand with one value that the source also has and one that it lacks,
    // which shows that the copy merges and doesn't replace the key.
    PutText(HKEY_CURRENT_USER, "Software\\Dst\\Copy", "Name", "old");
    PutText(HKEY_CURRENT_USER, "Software\\Dst\\Copy", "Kept", "stays");
    EXPECT_EQ(CHVLRegistry::CopyKeyRecursive(source, target, "Copy"), 0);
    RegCloseKey(source);
    RegCloseKey(target);

    std::vector<std::string> expected = Tree(HKEY_CURRENT_USER, "Software\\Src");
    std::vector<std::string> copied = Tree(HKEY_CURRENT_USER, "Software\\Dst\\Copy");
    // The existing value keeps its place, overwritten; the other stays.
    ASSERT_GE(copied.size(), 2u);
    EXPECT_EQ(copied[0], "|Name=1:text" + std::string(1, '\0'));
    EXPECT_EQ(copied[1], "|Kept=1:stays" + std::string(1, '\0'));
    // Name and Kept were in the target first and so are listed first, unlike in the source. Both
    // are taken out of the copy, and Name out of the expected list, so that the rest can be
    // compared in order.
    copied.erase(copied.begin(), copied.begin() + 2);
    expected.erase(std::remove(expected.begin(), expected.end(), "|Name=1:text" + std::string(1, '\0')),
                   expected.end());
    EXPECT_EQ(copied, expected);
    // Makes sure that the trees just found equal really contain the large value in full.
    EXPECT_NE(std::find(expected.begin(), expected.end(), "|Big=3:" + std::string(3000, 'x')), expected.end());
}

TEST_F(RegistryMaintenanceTest, CopyIntoANewSubKeyOfItselfCopiesEachEarlierSubKeyOnce)
{
    MakeSource("Software\\Src");
    // Taken before the copy, because afterwards the source tree includes the backup itself.
    const std::vector<std::string> before = Tree(HKEY_CURRENT_USER, "Software\\Src");
    HKEY source = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Src", 0, KEY_ALL_ACCESS, &source), 0);
    // The new key appears among the sub-keys of the key being copied. A walk that enumerated it as
    // well would copy the backup into itself.
    EXPECT_EQ(CHVLRegistry::CopyKeyRecursive(source, source, "Backup"), 0);
    RegCloseKey(source);
    EXPECT_EQ(Tree(HKEY_CURRENT_USER, "Software\\Src\\Backup"), before);
    EXPECT_EQ(Tree(HKEY_CURRENT_USER, "Software\\Src\\Backup\\Backup"), std::vector<std::string>{"<missing>"});
}

TEST_F(RegistryMaintenanceTest, CopyIntoItsOwnTreeOtherwiseIsRefusedAndWritesNothing)
{
    // Targets below the source that the walk would meet again: a sub-key
    // as target parent, a two-name sub-key of the source itself.
    MakeSource("Software\\Src");
    const std::vector<std::string> before = Tree(HKEY_CURRENT_USER, "Software\\Src");
    HKEY source = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Src", 0, KEY_ALL_ACCESS, &source), 0);
    HKEY inner = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Src\\A\\Deep", 0, KEY_ALL_ACCESS, &inner), 0);
    // Here the target parent lies two levels below the source, so the walk would come across its
    // own output.
    EXPECT_EQ(CHVLRegistry::CopyKeyRecursive(source, inner, "Copy"), static_cast<LONG>(ERROR_INVALID_PARAMETER));
    // The same danger with the source as parent: the first name of the path is an existing sub-key
    // that the walk enters.
    EXPECT_EQ(CHVLRegistry::CopyKeyRecursive(source, source, "A\\Copy"),
              static_cast<LONG>(ERROR_INVALID_PARAMETER));
    // The refusal has to come before the first write, so not even an empty target key may be left.
    EXPECT_EQ(Tree(HKEY_CURRENT_USER, "Software\\Src"), before);
    RegCloseKey(inner);
    RegCloseKey(source);
}

TEST_F(RegistryMaintenanceTest, CopySettingsBetweenStores)
{
    MakeSource("Software\\HVL\\Brosk\\Settings\\One");
    {
        CHVLRegistry a("One", 3, 0, HKEY_CURRENT_USER, false);
        CHVLRegistry same("One", 3, 0, HKEY_CURRENT_USER, false);
        // Copying a store onto itself is a success with nothing to do, but copying it into a
        // sub-key of itself is refused.
        EXPECT_TRUE(CHVLRegistry::CopySettings(a, same, ""));
        EXPECT_FALSE(CHVLRegistry::CopySettings(a, same, "Sub"));
        CHVLRegistry b("Two", 3, 0, HKEY_CURRENT_USER, false);
        EXPECT_TRUE(CHVLRegistry::CopySettings(a, b, "Sub"));
        EXPECT_EQ(Tree(HKEY_CURRENT_USER, (Text(b.GetKeyPath()) + "\\Sub").c_str()),
                  Tree(HKEY_CURRENT_USER, Text(a.GetKeyPath()).c_str()));
    }
}

TEST_F(RegistryMaintenanceTest, KeyExistsWithoutSettingsSubKey)
{
    EXPECT_FALSE(CHVLRegistry::KeyExists("Thing", 3, 0));
    Create(HKEY_CURRENT_USER, Text(CHVLRegistry::BuildKeyPath("Thing", nullptr, 3, 0)).c_str());
    EXPECT_TRUE(CHVLRegistry::KeyExists("Thing", 3, 0));
    EXPECT_TRUE(CHVLRegistry::KeyExists(nullptr, 3, 0));
}

TEST_F(RegistryMaintenanceTest, MigrateSettingsFromSevenToEight)
{
    const std::string seven = Text(CHVLRegistry::BuildKeyPath(nullptr, nullptr, 1, 0));
    const std::string eight = Text(CHVLRegistry::BuildKeyPath(nullptr, nullptr, 2, 0));
    // Pins the paths down: the third argument is 1 for 7.0 and 2 for 8.0. The rest of the test
    // relies on these two being the keys that the migration reads and writes.
    ASSERT_EQ(seven, "Software\\HVL\\Marvo\\7.0");
    ASSERT_EQ(eight, "Software\\HVL\\Marvo\\8.0");

    // Neither key: nothing happens.
    CHVLRegistry::MigrateSettings(2);
    EXPECT_FALSE(CHVLRegistry::KeyExists(nullptr, 2, 0));

    MakeSource(seven.c_str());
    // Product 1 does nothing.
    CHVLRegistry::MigrateSettings(1);
    EXPECT_FALSE(CHVLRegistry::KeyExists(nullptr, 2, 0));
    // Only 7.0: 8.0 becomes its copy.
    CHVLRegistry::MigrateSettings(2);
    EXPECT_EQ(Tree(HKEY_CURRENT_USER, eight.c_str()), Tree(HKEY_CURRENT_USER, seven.c_str()));
    // Both: nothing changes.
    PutText(HKEY_CURRENT_USER, seven.c_str(), "Later", "only in 7");
    const std::vector<std::string> eightBefore = Tree(HKEY_CURRENT_USER, eight.c_str());
    CHVLRegistry::MigrateSettings(2);
    EXPECT_EQ(Tree(HKEY_CURRENT_USER, eight.c_str()), eightBefore);
    // Only 8.0: nothing to copy from.
    CHVLRegistry::DeleteKeyRecursive(HKEY_CURRENT_USER, seven.c_str());
    CHVLRegistry::MigrateSettings(2);
    EXPECT_EQ(Tree(HKEY_CURRENT_USER, eight.c_str()), eightBefore);
}

TEST_F(RegistryMaintenanceTest, ReadRegistryStringAndDword)
{
    PutText(HKEY_LOCAL_MACHINE, "Software\\X", "Text", "value");
    // 300 characters are more than the reader accepts. It must then report failure and not return
    // a shortened text.
    PutText(HKEY_LOCAL_MACHINE, "Software\\X", "Long", std::string(300, 'l'));
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\X");
    const DWORD number = 77;
    // The type is binary on purpose: the number is accepted by its size of four bytes, whatever
    // type it was stored with.
    RegSetValueExA(key, "Number", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&number), 4);
    // Two bytes under the type DWORD, the opposite case: the right type with the wrong size.
    RegSetValueExA(key, "Short", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 2);
    RegCloseKey(key);

    CString text = "unchanged";
    EXPECT_TRUE(CHVLRegistry::ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\X", "Text", text));
    EXPECT_EQ(Text(text), "value");
    text = "unchanged";
    EXPECT_FALSE(CHVLRegistry::ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\X", "Long", text));
    EXPECT_FALSE(CHVLRegistry::ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\X", "None", text));
    EXPECT_FALSE(CHVLRegistry::ReadRegistryString(HKEY_LOCAL_MACHINE, "Software\\Y", "Text", text));
    // One check serves the three failed reads above, since the text was reset before the first of
    // them.
    EXPECT_EQ(Text(text), "unchanged");

    DWORD value = 5;
    EXPECT_TRUE(CHVLRegistry::ReadRegistryDword(HKEY_LOCAL_MACHINE, "Software\\X", "Number", value));
    EXPECT_EQ(value, 77u);
    value = 5;
    EXPECT_FALSE(CHVLRegistry::ReadRegistryDword(HKEY_LOCAL_MACHINE, "Software\\X", "Short", value));
    EXPECT_FALSE(CHVLRegistry::ReadRegistryDword(HKEY_LOCAL_MACHINE, "Software\\X", "Text", value));
    EXPECT_EQ(value, 5u);
}

TEST_F(RegistryMaintenanceTest, DataFolderFromUserMachineAndThirtyTwoBitView)
{
    const char* key = "Software\\HVL\\Torvik\\2.0";
    // The start text shows that failed lookups leave the caller's string unchanged.
    CString folder = "none";
    EXPECT_FALSE(GetDataFolder(folder));
    EXPECT_FALSE(GetDataFolderFromMachine(folder));
    EXPECT_EQ(Text(folder), "none");

    // The places are filled from the last one searched to the first: the 32-bit view, the native
    // machine key, then the user's key. Each new entry must therefore hide the ones before it.
    PutText(HKEY_LOCAL_MACHINE, key, "HVL_TORVIK2_DATA", "/data/view32", KEY_WOW64_32KEY);
    PutText(HKEY_LOCAL_MACHINE, key, "HVL_TORVIK2_PATH", "/opt/view32", KEY_WOW64_32KEY);
    EXPECT_TRUE(GetDataFolder(folder));
    EXPECT_EQ(Text(folder), "/data/view32");
    EXPECT_FALSE(GetDataFolderFromMachine(folder)); // the native view only
    EXPECT_TRUE(GetInstallFolder(folder));
    EXPECT_EQ(Text(folder), "/opt/view32");

    PutText(HKEY_LOCAL_MACHINE, key, "HVL_TORVIK2_DATA", "/data/machine");
    EXPECT_TRUE(GetDataFolder(folder));
    EXPECT_EQ(Text(folder), "/data/machine");
    EXPECT_TRUE(GetDataFolderFromMachine(folder));
    EXPECT_EQ(Text(folder), "/data/machine");

    PutText(HKEY_CURRENT_USER, key, "HVL_TORVIK2_DATA", "/data/user");
    EXPECT_TRUE(GetDataFolder(folder));
    EXPECT_EQ(Text(folder), "/data/user");
    // The machine lookup skips the user's key, so the user's entry doesn't change its result.
    EXPECT_TRUE(GetDataFolderFromMachine(folder));
    EXPECT_EQ(Text(folder), "/data/machine");
}

TEST_F(RegistryMaintenanceTest, SetDataFolderWritesBothHives)
{
    EXPECT_TRUE(SetDataFolder("/survey/data"));
    CString folder;
    EXPECT_TRUE(GetDataFolderFromMachine(folder));
    EXPECT_EQ(Text(folder), "/survey/data");
    // Read directly from the user's hive, because GetDataFolder would also succeed through the
    // machine's copy.
    EXPECT_TRUE(CHVLRegistry::ReadRegistryString(HKEY_CURRENT_USER, "Software\\HVL\\Torvik\\2.0",
                                                 "HVL_TORVIK2_DATA", folder));
    EXPECT_EQ(Text(folder), "/survey/data");
}

TEST_F(RegistryMaintenanceTest, SetDataFolderWithAnUnwritableMachineHiveStillWritesTheUser)
{
    // The machine's hive in a folder below a regular file: it can never be
    // made, also for root.
    unsetenv("HVL_REGISTRY_DIR");
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // the next line uses it as a folder name.
    std::ofstream(m_dir / "plain").put('x');
    setenv("HVL_COMMON_DATA", (m_dir / "plain" / "common").c_str(), 1);
    // Success means that the user's value was written, even though the machine's hive refused its
    // own.
    EXPECT_TRUE(SetDataFolder("/survey/user-only"));
    CString folder;
    EXPECT_FALSE(GetDataFolderFromMachine(folder));
    EXPECT_TRUE(GetDataFolder(folder));
    EXPECT_EQ(Text(folder), "/survey/user-only");
}

TEST_F(RegistryMaintenanceTest, InstallDirByVersionRange)
{
    // The order is mixed so that taking the first or last key enumerated gives a wrong answer.
    // 1.10 sorts before 1.9 as text but is the higher version as numbers.
    const char* versions[] = {"0.9", "1.0", "1.5", "2.0", "1.10", "1.9"};
    for (const char* v : versions)
        PutText(HKEY_LOCAL_MACHINE, (std::string("SOFTWARE\\HVL\\Tarnvel\\") + v).c_str(), "InstallDir",
                std::string("/opt/tarnvel-") + v);
    Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\HVL\\Tarnvel\\3.0"); // no InstallDir

    struct Case
    {
        const char* min;
        const char* max;
        const char* expected;
    };
    // The highest version below max is chosen, and max itself is excluded: 1.0 to 2.0 gives 1.10,
    // not 2.0. An empty bound sets no limit. The choice is made before InstallDir is read, so a
    // chosen key without that value gives an empty text and not the next lower version.
    const Case cases[] = {
        {"1.0", "2.0", "/opt/tarnvel-1.10"}, // 1.10 is above 1.9 and 1.5
        {"1.0", "1.6", "/opt/tarnvel-1.5"},
        {"", "1.6", "/opt/tarnvel-1.5"},
        {"0.9", "1.0", "/opt/tarnvel-0.9"},
        {"", "", ""},              // the highest is 3.0, which has no InstallDir
        {"", "3.0", "/opt/tarnvel-2.0"},
        {"5.0", "", ""},           // nothing qualifies, and no key 5.0
        {"1.9", "1.9", "/opt/tarnvel-1.9"}, // nothing below the bound: the key of minVersion itself
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetInstallDir(10, c.min, c.max), c.expected) << c.min << " " << c.max;

    EXPECT_THROW(GetInstallDir(9, "", ""), std::logic_error);
    try {
        GetInstallDir(1, "", "");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "This function is not yet implemented for the passed product");
    }
}

TEST_F(RegistryMaintenanceTest, InstallDirWithoutProductKeyIsEmpty)
{
    // The fixture's hives are empty here, so even the product's key is absent.
    EXPECT_EQ(GetInstallDir(10, "1.0", "2.0"), "");
}

TEST(VersionNumber, ParsesFourNumbersAsAStreamDoes)
{
    struct Case
    {
        const char* text;
        std::vector<int> numbers;
    };
    // Reading takes a number, skips one separator character and goes on until a number can't be
    // read; what is left stays zero. In 1.x.3 the x ends it, so the 3 is lost. A number too large
    // for an int ends it as well, and a fifth number is ignored.
    const Case cases[] = {
        {"1.2", {1, 2, 0, 0}},       {"7-0-1-5", {7, 0, 1, 5}}, {"x", {0, 0, 0, 0}},
        {"1.2.3.4.5", {1, 2, 3, 4}}, {"1.x.3", {1, 0, 0, 0}},   {"", {0, 0, 0, 0}},
        {" 3 . 4", {3, 4, 0, 0}},    {"1..2", {1, 0, 0, 0}},    {"99999999999.1", {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hvl::VersionNumber::ParseNumbers(c.text), c.numbers) << c.text;
    Hvl::VersionNumber v("1.10");
    // The parts are compared as numbers, and 10 is above 9.
    EXPECT_FALSE(v < "1.9");
    EXPECT_TRUE(Hvl::VersionNumber("1.9") < "1.10");
    // Missing parts count as zero, so the two versions are equal and neither is less.
    EXPECT_FALSE(Hvl::VersionNumber("2.0") < "2.0.0.0");
    EXPECT_EQ(v.Text(), "1.10");
}

TEST_F(RegistryMaintenanceTest, ProductReleaseVersionFromTheKeyOrTheOwnVersionBlock)
{
    struct Box
    {
        std::string text;
        UINT type;
    };
    std::vector<Box> boxes;
    // Records the boxes instead of showing them. The lambda refers to the local list, so the hook
    // must not be called after this test ends; TearDown removes it.
    HvlSetMessageBoxHook([&](HWND, LPCSTR text, LPCSTR, UINT type) {
        boxes.push_back({text, type});
        return 0;
    });
    ::testing::internal::CaptureStderr();

    PutText(HKEY_LOCAL_MACHINE, "Software\\HVL\\Marvo\\8.0", "Release Version", "8.0.2024.11");
    // The store starts on product 3. The call below moves it to the Marvo key as a side effect,
    // which the path check and the read after it confirm.
    CHVLRegistry store(3, 0, HKEY_CURRENT_USER, false);
    CString release = "x";
    EXPECT_TRUE(store.GetProductReleaseVersion("Marvo", "8.0", &release, TRUE));
    EXPECT_EQ(Text(release), "8.0.2024.11");
    EXPECT_EQ(Text(store.GetKeyPath()), "Software\\HVL\\Marvo\\8.0");
    CString again;
    EXPECT_TRUE(store.GetValue("Release Version", &again)); // the store now reads the product key
    EXPECT_EQ(Text(again), "8.0.2024.11");

    // No key: the program's own version block ("%s.%s" of product and file
    // version), which this test program carries.
    const std::string own = std::string(HVL_PROJECT_VERSION) + "." + HVL_PROJECT_VERSION;
    EXPECT_TRUE(store.GetProductReleaseVersion("Brosk", "9.9", &release, TRUE));
    EXPECT_EQ(Text(release), own);
    // The store has moved on to a key that doesn't exist, so the value it read a moment ago is no
    // longer found.
    EXPECT_FALSE(store.GetValue("Release Version", &again));
    // The output pointer may be null. FALSE suppresses the message box, so three calls leave two
    // boxes.
    EXPECT_TRUE(store.GetProductReleaseVersion("Brosk", "9.9", nullptr, FALSE));
    ::testing::internal::GetCapturedStderr();

    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Product: Marvo\nVersion: 8.0\nProduct Release Version: 8.0.2024.11");
    // The icon is encoded in this group of bits, so buttons and other flags don't affect the
    // comparison.
    EXPECT_EQ(boxes[0].type & 0xF0u, MB_ICONINFORMATION);
    EXPECT_EQ(boxes[1].text, "Product: Brosk\nVersion: 9.9\nProduct Release Version: " + own);
}
