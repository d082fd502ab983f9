// The settings store over the registry. Every test moves both hives into a
// folder of its own under HVL_TEST_TMP; the test between processes starts
// this program again with --gtest_filter=HVLRegistryChild.Run and the child's
// role in HVL_SETTINGS_CHILD.
#include "foundation/HVLRegistry.h"

#include "platform/win32/Error.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program; start_child copies the list to build the child's
// environment.
extern char** environ;

namespace {

using Bytes = std::vector<BYTE>;

// Builds a folder name from the process id and a counter, creates it and points the store's
// environment variables at it. The process id keeps test programs running side by side apart, the
// counter the tests within one program.
void use_fresh_hives()
{
    static std::atomic<int> counter{0};
    const char* base = std::getenv("HVL_TEST_TMP");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/hvlregistry_" + std::to_string(getpid()) + "_" +
                      std::to_string(counter.fetch_add(1));
    // Creates the folder level by level, because mkdir makes one level at a time. For
    // "/tmp/hvlregistry_5_0" the first turn finds the slash at 4 and makes "/tmp"; the second
    // finds none, so substr takes the whole path and the loop ends. Results are ignored since the
    // upper levels normally exist already.
    for (size_t pos = 1; pos != std::string::npos;) {
        pos = dir.find('/', pos + 1);
        mkdir(dir.substr(0, pos).c_str(), 0700);
    }
    // The last argument 1 replaces an earlier test's value. A child process started later inherits
    // these variables and so works on the same hives as its parent.
    setenv("HVL_REGISTRY_DIR", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("HVL_COMMON_DATA", (dir + "/common").c_str(), 1);
}

class HVLRegistryTest : public ::testing::Test {
protected:
    // Runs before each TEST_F of this fixture. The plain TEST cases skip it, which
    // HVLRegistryChild relies on: fresh hives there would hide the values its parent wrote.
    void SetUp() override { use_fresh_hives(); }
};

// The stored type and bytes of a value under the current user's root.
bool raw(const char* path, const char* name, DWORD& type, Bytes& data)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    // The first query passes no buffer and only asks for the size; the second fills a buffer of
    // that size. The && skips the second query once the first has failed.
    bool ok = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    data.assign(size, 0);
    ok = ok && RegQueryValueExA(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// Writes a value through the registry calls directly, creating the key when it is missing. Tests
// use it to plant contents that no setter of the store was asked to write, such as a byte array
// without its count or a text with a NUL inside.
bool put(const char* path, const char* name, DWORD type, const Bytes& data)
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    bool ok = RegSetValueExA(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

// Opens the key instead of creating it, so that the check itself leaves the hive unchanged.
bool key_exists(const char* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// True when the value can be read in full; a missing key and a missing value both give false.
bool value_exists(const char* path, const char* name)
{
    DWORD type = 0;
    Bytes data;
    return raw(path, name, type, data);
}

// Every value of the user's hive as "key path|value name", for checks that
// nothing else changed.
void collect(HKEY key, const std::string& path, std::map<std::string, Bytes>& out)
{
    char name[512];
    // The buffers bound what a snapshot can hold: names up to 511 characters and values up to 64
    // KiB. The loop ends on whatever code is not success, so test data has to stay within these
    // sizes.
    std::vector<BYTE> data(1 << 16);
    for (DWORD i = 0;; ++i) {
        // Both lengths go in as capacity and come back as the size used, so they are set anew for
        // each value. Kept from the turn before, a short value would leave too little room for a
        // longer one.
        DWORD length = sizeof(name), size = static_cast<DWORD>(data.size()), type = 0;
        if (RegEnumValueA(key, i, name, &length, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            break;
        out[path + "|" + name] = Bytes(data.begin(), data.begin() + size);
    }
    // The names are copied out because the next call overwrites the buffer. The recursion starts
    // once the enumeration of this key is complete.
    std::vector<std::string> subs;
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subs.push_back(name);
    }
    for (const std::string& sub : subs) {
        HKEY child = nullptr;
        if (RegOpenKeyExA(key, sub.c_str(), 0, KEY_READ, &child) == ERROR_SUCCESS) {
            // The root is passed as an empty path, so recorded names begin with a backslash, as in
            // "\Software\HVL\Keep|v".
            collect(child, path + "\\" + sub, out);
            RegCloseKey(child);
        }
    }
}

// Two snapshots can be compared with ==, which covers names and bytes. Value types and keys
// without values are not recorded, so a change in those alone does not show; key_exists and raw
// serve for them.
std::map<std::string, Bytes> snapshot()
{
    std::map<std::string, Bytes> all;
    collect(HKEY_CURRENT_USER, "", all);
    return all;
}

// Starts this program again with one test selected and the role added to its environment. Returns
// the process id, which the caller has to pass to wait_child, or -1 when the start failed.
pid_t start_child(const std::string& role)
{
    std::string filter = "--gtest_filter=HVLRegistryChild.Run";
    // On Linux this link leads to the running program, so neither its path nor the working
    // directory matters.
    std::string exe = "/proc/self/exe";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    // Copies the environment except for an inherited role (19 is the length of the prefix with its
    // "="), so that the role added below is the one entry of that name.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "HVL_SETTINGS_CHILD=", 19) != 0)
            env.emplace_back(*e);
    env.push_back("HVL_SETTINGS_CHILD=" + role);
    // The pointers lead into the strings of env, so they are taken once env is complete: a later
    // push_back could move the strings and leave them dangling. The list has to end with a null
    // pointer.
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? pid : -1;
}

// Gives the exit code of a child that ended by itself and 128 plus the signal number for one that
// was killed, so an abort (signal 6) gives 134. Failure to wait gives -1, which cannot be mistaken
// for success.
int wait_child(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

// The other half of the test between processes: it reads what the parent wrote and leaves an
// answer. A failed check makes the program exit with a nonzero code, and that is how the parent
// hears of it.
TEST(HVLRegistryChild, Run)
{
    const char* role = std::getenv("HVL_SETTINGS_CHILD");
    // In a normal run of the whole program no role is set, and the test steps aside.
    if (!role)
        GTEST_SKIP() << "started only by the test between processes";
    ASSERT_STREQ(role, "reader");
    CHVLRegistry store("App", "Drv", 2, 3, HKEY_CURRENT_USER, false);
    double d = 0;
    ASSERT_TRUE(store.GetValue("Speed", &d));
    // 4.25 has an exact binary form, so comparing with == is sound.
    EXPECT_EQ(d, 4.25);
    ASSERT_TRUE(store.SetValue("Answer", CString("from child")));
}

// The product, version and group folders: the key path of every product with
// every group.
TEST(HVLRegistryPaths, EveryProductAndGroup)
{
    // The ids that have a folder. 10 is left out on purpose: the loop below then expects it to add
    // nothing to the path.
    const std::map<int, const char*> products = {
        {1, "\\Marvo\\7.0"},  {2, "\\Marvo\\8.0"},    {3, "\\Brosk\\2.0"}, {4, "\\Lenvath\\1.1"},
        {5, "\\Dravik\\1.0"}, {6, "\\MELDA\\1.0"},    {7, "\\Utilities\\1.0"}, {8, "\\Fyrn\\2.0"},
        {9, "\\Torvik\\2.0"}, {11, "\\Marvo\\9.0"},
    };
    const std::map<int, const char*> groups = {
        {1, "\\Core"},        {2, "\\Displays"},    {3, "\\Drivers"}, {4, "\\Processing"},
        {5, "\\Utilities"},   {6, "\\Calibration"}, {7, "\\Import"},  {8, "\\Export"},
    };
    // Both ranges run past the tables at each end, so unknown ids are covered too. 2/3 gives
    // "Software\HVL\Marvo\8.0\Drivers"; 10/3 gives "Software\HVL\Drivers", since an unknown part
    // is left out and does not fail.
    for (int product = -1; product <= 12; ++product) {
        for (int group = -1; group <= 9; ++group) {
            std::string expected = "Software\\HVL";
            if (products.count(product))
                expected += products.at(product);
            if (groups.count(group))
                expected += groups.at(group);
            EXPECT_EQ(CHVLRegistry::GetProductGroupPath(product, group).str(), expected) << product << "/" << group;
            // The names follow the group folder. No "\Settings" is added here; the store appends
            // that itself when it opens its key.
            EXPECT_EQ(CHVLRegistry::BuildKeyPath("A", "B", product, group).str(), expected + "\\A\\B");
        }
    }
    EXPECT_STREQ(CHVLRegistry::GetProductFolder(10), "");
    EXPECT_EQ(CHVLRegistry::GetVersionFolder(4).str(), "\\1.1");
    EXPECT_STREQ(CHVLRegistry::GetGroupFolder(0), "");
}

// The keys the system's components open, and what GetKeyPath reports.
TEST_F(HVLRegistryTest, StoresOpenTheKeysOfTheLayout)
{
    struct Case {
        const char* first;  // null: the constructor without names
        const char* second; // null: the constructor with one name
        int product, group;
        // The key in which the written values must be found.
        const char* opened;
        // What GetKeyPath returns: the opened key without its last "\Settings". The constructor
        // without names adds no such folder, so there both paths are equal.
        const char* keyPath;
    };
    const Case cases[] = {
        {"App", "Drv", 2, 3, "Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Drv\\Settings",
         "Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Drv"},
        {"App\\Drv", "AutoSurvey", 2, 3, "Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Drv\\AutoSurvey\\Settings",
         "Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Drv\\AutoSurvey"},
        {nullptr, nullptr, 0, 0, "Software\\HVL", "Software\\HVL"},
        {"Project", nullptr, 3, 0, "Software\\HVL\\Brosk\\2.0\\Project\\Settings", "Software\\HVL\\Brosk\\2.0\\Project"},
        {nullptr, nullptr, 2, 1, "Software\\HVL\\Marvo\\8.0\\Core", "Software\\HVL\\Marvo\\8.0\\Core"},
        {"App\\Settings\\Profil2000", nullptr, 2, 5,
         "Software\\HVL\\Marvo\\8.0\\Utilities\\App\\Settings\\Profil2000\\Settings",
         "Software\\HVL\\Marvo\\8.0\\Utilities\\App\\Settings\\Profil2000"},
        {nullptr, nullptr, 9, 0, "Software\\HVL\\Torvik\\2.0", "Software\\HVL\\Torvik\\2.0"},
        // An empty first name still adds "\Settings"; a second name without a
        // first one is dropped.
        {"", nullptr, 4, 0, "Software\\HVL\\Lenvath\\1.1\\Settings", "Software\\HVL\\Lenvath\\1.1"},
        {"", "Drv", 2, 3, "Software\\HVL\\Marvo\\8.0\\Drivers\\Settings", "Software\\HVL\\Marvo\\8.0\\Drivers"},
        {"App", "", 2, 3, "Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Settings", "Software\\HVL\\Marvo\\8.0\\Drivers\\App"},
        {nullptr, nullptr, 10, 0, "Software\\HVL", "Software\\HVL"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The constructor without names, with one and with two are separate overloads, so the row
        // picks one at run time. Each store is destroyed before the next row begins.
        std::unique_ptr<CHVLRegistry> store;
        if (!c.first)
            store = std::make_unique<CHVLRegistry>(c.product, c.group, HKEY_CURRENT_USER, false);
        else if (!c.second)
            store = std::make_unique<CHVLRegistry>(CString(c.first), c.product, c.group, HKEY_CURRENT_USER, false);
        else
            store = std::make_unique<CHVLRegistry>(CString(c.first), CString(c.second), c.product, c.group,
                                                   HKEY_CURRENT_USER, false);
        // Some rows open the same key, for example products 0 and 10 without names. A name of its
        // own for each probe keeps a value left by an earlier row from passing the check of a
        // later one.
        std::string name = "probe" + std::to_string(n++);
        ASSERT_TRUE(store->SetValue(name.c_str(), 1)) << c.opened;
        EXPECT_TRUE(value_exists(c.opened, name.c_str())) << c.opened;
        EXPECT_EQ(store->GetKeyPath().str(), c.keyPath);
    }
    CHVLRegistry parent("App", "Drv", 2, 3, HKEY_CURRENT_USER, false);
    // The section name joins the two names with a backslash. It can serve as the first name of
    // another store, which then lies one level deeper, as the save test further down does.
    EXPECT_EQ(parent.GetSectionName().str(), "App\\Drv");
    EXPECT_EQ(CHVLRegistry("App", 2, 3, HKEY_CURRENT_USER, false).GetSectionName().str(), "App");
}

// Every setter's stored type and bytes, and the round trip through its getter.
TEST_F(HVLRegistryTest, TypedValuesKeepTheirStoredForm)
{
    CHVLRegistry store("App", "Types", 2, 3, HKEY_CURRENT_USER, false);
    const char* path = "Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Types\\Settings";
    // One row per setter. The name appears here and again inside both functions, and the three
    // have to agree: raw looks up the value by this field.
    struct Case {
        const char* name;
        std::function<BOOL()> write;
        DWORD type;
        Bytes bytes;
        // Reads through the matching getter and compares with what write stored. The start value
        // inside differs from the expected one, so a getter that does nothing fails.
        std::function<bool()> readBack;
    };
    // Numbers are stored with the lowest byte first: short -2 is 0xFFFE and becomes FE FF, 1.5f is
    // 0x3FC00000 and becomes 00 00 C0 3F. int and UINT go in as REG_DWORD, the other numbers as
    // REG_BINARY. A long takes four bytes even where the compiler gives it eight. Texts include
    // their closing NUL.
    const Case cases[] = {
        {"bool", [&] { return store.SetValue("bool", true); }, REG_BINARY, {1},
         [&] { bool v = false; return store.GetValue("bool", &v) && v; }},
        {"short", [&] { return store.SetValue("short", short(-2)); }, REG_BINARY, {0xFE, 0xFF},
         [&] { short v = 0; return store.GetValue("short", &v) && v == -2; }},
        {"long", [&] { return store.SetValue("long", -2L); }, REG_BINARY, {0xFE, 0xFF, 0xFF, 0xFF},
         [&] { long v = 0; return store.GetValue("long", &v) && v == -2L; }},
        {"float", [&] { return store.SetValue("float", 1.5f); }, REG_BINARY, {0x00, 0x00, 0xC0, 0x3F},
         [&] { float v = 0; return store.GetValue("float", &v) && v == 1.5f; }},
        {"double", [&] { return store.SetValue("double", 1.0); }, REG_BINARY, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
         [&] { double v = 0; return store.GetValue("double", &v) && v == 1.0; }},
        {"ulong", [&] { return store.SetValue("ulong", 0xA1B2C3D4UL); }, REG_BINARY, {0xD4, 0xC3, 0xB2, 0xA1},
         [&] { unsigned long v = 0; return store.GetValue("ulong", &v) && v == 0xA1B2C3D4UL; }},
        {"uint", [&] { return store.SetValue("uint", UINT(0x01020304)); }, REG_DWORD, {4, 3, 2, 1},
         [&] { UINT v = 0; return store.GetValue("uint", &v) && v == 0x01020304u; }},
        {"int", [&] { return store.SetValue("int", -1); }, REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF},
         [&] { int v = 0; return store.GetValue("int", &v) && v == -1; }},
        {"char", [&] { return store.SetValue("char", 'x'); }, REG_BINARY, {'x'},
         [&] { char v = 0; return store.GetValue("char", &v) && v == 'x'; }},
        {"byte", [&] { return store.SetValue("byte", BYTE(0xFE)); }, REG_BINARY, {0xFE},
         [&] { BYTE v = 0; return store.GetValue("byte", &v) && v == 0xFE; }},
        {"cstring", [&] { return store.SetValue("cstring", CString("abc")); }, REG_SZ, {'a', 'b', 'c', 0},
         [&] { CString v; return store.GetValue("cstring", &v) && v == "abc"; }},
        {"lpcstr", [&] { return store.SetValue("lpcstr", "de"); }, REG_SZ, {'d', 'e', 0},
         [&] { CString v; return store.GetValue("lpcstr", &v) && v == "de"; }},
        {"empty", [&] { return store.SetValue("empty", CString()); }, REG_SZ, {0},
         [&] { CString v = "x"; return store.GetValue("empty", &v) && v.IsEmpty(); }},
        // UTF-8 in, cp1252 stored ("\xC3\xBC" is u-umlaut, "\xE2\x82\xAC" the euro sign).
        {"stdstring", [&] { return store.SetValue("stdstring", std::string("Z\xC3\xBCrich \xE2\x82\xAC")); }, REG_SZ,
         {'Z', 0xFC, 'r', 'i', 'c', 'h', ' ', 0x80, 0},
         [&] { std::string v; return store.GetValue("stdstring", &v) && v == "Z\xC3\xBCrich \xE2\x82\xAC"; }},
        {"block", [&] { BYTE b[5] = {5, 4, 3, 2, 1}; return store.SetBinary("block", b, 5); }, REG_BINARY,
         {5, 4, 3, 2, 1}, [&] { BYTE b[5] = {}; return store.GetBinary("block", b, 5) && b[0] == 5 && b[4] == 1; }},
    };
    for (const Case& c : cases) {
        // The store is still open when raw looks at the value through a key handle of its own, so
        // a write has to be visible before the store is destroyed.
        ASSERT_TRUE(c.write()) << c.name;
        DWORD type = 0;
        Bytes data;
        ASSERT_TRUE(raw(path, c.name, type, data)) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(data, c.bytes) << c.name;
        EXPECT_TRUE(c.readBack()) << c.name;
    }
}

TEST_F(HVLRegistryTest, ByteArrayHasItsCountCompanion)
{
    CHVLRegistry store("App", 2, 3, HKEY_CURRENT_USER, false);
    const char* path = "Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Settings";
    CByteArray bytes;
    // The zero in the middle shows that the length comes from the array and not from a terminator.
    for (BYTE b : {7, 0, 9})
        bytes.Add(b);
    ASSERT_TRUE(store.SetValue("Buf", bytes));
    DWORD type = 0;
    Bytes data;
    // An array is stored as two values: the bytes under the given name and their number, as a
    // REG_DWORD, under that name plus "-size of bytearray". Reading needs both.
    ASSERT_TRUE(raw(path, "Buf-size of bytearray", type, data));
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(data, (Bytes{3, 0, 0, 0}));
    ASSERT_TRUE(raw(path, "Buf", type, data));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(data, (Bytes{7, 0, 9}));

    CByteArray back;
    // A byte put in beforehand shows that reading replaces the contents: the size must be 3
    // afterwards, not 4.
    back.Add(1);
    ASSERT_TRUE(store.GetValue("Buf", &back));
    ASSERT_EQ(back.GetSize(), 3);
    EXPECT_EQ(back[0], 7);
    EXPECT_EQ(back[2], 9);

    // Without its count, or with a count the bytes do not match, the array is
    // empty and the read fails.
    ASSERT_TRUE(put(path, "Lone", REG_BINARY, {1, 2}));
    EXPECT_FALSE(store.GetValue("Lone", &back));
    EXPECT_EQ(back.GetSize(), 0);
    // The plain int setter overwrites the count, since it is an ordinary REG_DWORD value. It now
    // claims 1000000 bytes while three are stored.
    ASSERT_TRUE(store.SetValue("Buf-size of bytearray", 1000000));
    back.Add(1);
    EXPECT_FALSE(store.GetValue("Buf", &back));
    EXPECT_EQ(back.GetSize(), 0);

    // An empty array is a valid value and reads back with success. The size is 0 here as it is
    // after a failed read, so the return value alone tells the two apart.
    CByteArray none;
    ASSERT_TRUE(store.SetValue("Empty", none));
    back.Add(1);
    EXPECT_TRUE(store.GetValue("Empty", &back));
    EXPECT_EQ(back.GetSize(), 0);
}

// A read succeeds only for its type's stored form and size; on failure the
// output keeps its value, the default variant stores the default.
TEST_F(HVLRegistryTest, ReadsCheckTypeAndExactSize)
{
    CHVLRegistry store("App", "Reads", 2, 3, HKEY_CURRENT_USER, false);
    ASSERT_TRUE(store.SetValue("int", 7));
    ASSERT_TRUE(store.SetValue("long", 8L));
    ASSERT_TRUE(store.SetValue("flag", true));
    // Eight characters and the closing NUL make nine bytes. The read as a 9-byte block below
    // therefore has the right size and can be refused for its type alone.
    ASSERT_TRUE(store.SetValue("text", CString("12345678")));
    ASSERT_TRUE(store.SetValue("short", short(3)));

    // int and long are stored differently but read each other.
    long l = 0;
    // The source is a REG_DWORD, which the getter for long accepts beside its own four bytes of
    // REG_BINARY.
    EXPECT_TRUE(store.GetValue("int", &l));
    EXPECT_EQ(l, 7);
    int i = 0;
    // The opposite direction: four bytes of REG_BINARY are taken by the getter for int.
    EXPECT_TRUE(store.GetValue("long", &i));
    EXPECT_EQ(i, 8);
    UINT u = 0;
    EXPECT_TRUE(store.GetValue("long", &u));
    unsigned long ul = 0;
    EXPECT_TRUE(store.GetValue("int", &ul));

    struct Mismatch {
        const char* name;
        std::function<bool()> read; // true when the read failed and left its output alone
    };
    // The outputs start with values that make a change visible. With a default given, the start
    // value differs from it: the bool begins as true and must end as false. Without one, the start
    // value must survive. The last row holds a letter that cp1252 lacks, so passing the untouched
    // output through the stored code page would spoil it.
    const Mismatch mismatches[] = {
        {"4-byte value as bool", [&] { bool v = true; return !store.GetValue("int", &v, false) && !v; }},
        {"1-byte value as double", [&] { double v = 2.5; return !store.GetValue("flag", &v) && v == 2.5; }},
        {"1-byte value as int", [&] { int v = 5; return !store.GetValue("flag", &v) && v == 5; }},
        {"2-byte value as int", [&] { int v = 5; return !store.GetValue("short", &v) && v == 5; }},
        {"REG_DWORD as float", [&] { float v = 1; return !store.GetValue("int", &v) && v == 1; }},
        {"text as double", [&] { double v = 1; return !store.GetValue("text", &v) && v == 1; }},
        {"text as binary", [&] { BYTE b[9] = {}; return !store.GetBinary("text", b, 9) && b[0] == 0; }},
        {"4-byte value as 8-byte block", [&] { BYTE b[8] = {}; return !store.GetBinary("long", b, 8); }},
        {"number as text", [&] { CString v = "keep"; return !store.GetValue("int", &v) && v == "keep"; }},
        {"missing", [&] { int v = 5; return !store.GetValue("nothing", &v) && v == 5; }},
        {"missing with default", [&] { int v = 5; return !store.GetValue("nothing", &v, 9) && v == 9; }},
        {"missing text with default", [&] { CString v = "x"; return !store.GetValue("nothing", &v, "dflt") && v == "dflt"; }},
        {"missing std::string", [&] { std::string v = "\xC5\x81"; return !store.GetValue("nothing", &v) && v == "\xC5\x81"; }},
    };
    for (const Mismatch& m : mismatches)
        EXPECT_TRUE(m.read()) << m.name;

    // A long that does not fit the stored 32 bits is refused.
    if (sizeof(long) > 4) {
        // The low 32 bits of both numbers are zero, so cutting them to four bytes would quietly
        // store 0. The read afterwards shows that the refused call wrote nothing. Where long has
        // 32 bits the numbers do not exist, hence the condition.
        EXPECT_FALSE(store.SetValue("big", static_cast<long>(INT64_C(1) << 40)));
        EXPECT_FALSE(store.SetValue("bigu", static_cast<unsigned long>(UINT64_C(1) << 33)));
        EXPECT_FALSE(store.GetValue("big", &l));
    }
    // Text that is not UTF-8 is refused, nothing is written.
    EXPECT_FALSE(store.SetValue("bad", std::string("\xFF\xFE")));
    CString text;
    EXPECT_FALSE(store.GetValue("bad", &text));
}

TEST_F(HVLRegistryTest, TextsOfAnyLengthReadBack)
{
    CHVLRegistry store("App", 2, 3, HKEY_CURRENT_USER, false);
    // 259, 260 and 261 lie around one length so that an error of one for the closing NUL would
    // show; 5000 is far beyond it and 0 is the empty text.
    for (int length : {0, 259, 260, 261, 5000}) {
        // The letter depends on the length: 259 gives "z", 260 "a" and 261 "b".
        CString text(static_cast<char>('a' + length % 26), length);
        std::string name = "t" + std::to_string(length);
        ASSERT_TRUE(store.SetValue(name.c_str(), text));
        CString back;
        ASSERT_TRUE(store.GetValue(name.c_str(), &back)) << length;
        EXPECT_EQ(back, text) << length;
        DWORD type = 0;
        Bytes data;
        ASSERT_TRUE(raw("Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Settings", name.c_str(), type, data));
        // The stored size counts the closing NUL, so even the empty text takes one byte.
        EXPECT_EQ(data.size(), static_cast<size_t>(length) + 1);
    }
    // A stored text ends at its first NUL.
    ASSERT_TRUE(put("Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Settings", "nul", REG_SZ, {'a', 0, 'b', 0}));
    CString back;
    ASSERT_TRUE(store.GetValue("nul", &back));
    EXPECT_EQ(back, "a");
}

TEST_F(HVLRegistryTest, WindowPlacementIs44BytesAndDisplaySettings64)
{
    CHVLRegistry store("App", "Drv", 2, 3, HKEY_CURRENT_USER, false);
    const char* path = "Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Drv\\Settings";
    // 44 bytes are three 4-byte numbers, two points of 8 bytes and a rectangle of 16. The fields
    // get different values, some negative, so that a swapped or widened field shows in the bytes.
    WINDOWPLACEMENT wp{};
    wp.length = 0; // forced to 44 when saved
    wp.flags = 2;
    wp.showCmd = 1;
    wp.ptMinPosition = {-1, -2};
    wp.ptMaxPosition = {3, 4};
    wp.rcNormalPosition = {10, 20, -30, 40};
    ASSERT_TRUE(store.SaveWindowPlacement(wp));
    DWORD type = 0;
    Bytes data;
    ASSERT_TRUE(raw(path, "Window", type, data));
    EXPECT_EQ(type, REG_BINARY);
    // The fields follow in the order of the structure: length, flags, showCmd, the two points,
    // then left, top, right and bottom. The right edge of -30 is 0xFFFFFFE2, stored as E2 FF FF
    // FF.
    const Bytes expected = {44, 0, 0, 0,    2, 0, 0, 0,    1, 0, 0, 0,    0xFF, 0xFF, 0xFF, 0xFF,
                            0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 4, 0, 0, 0, 10, 0, 0, 0,
                            20, 0, 0, 0,    0xE2, 0xFF, 0xFF, 0xFF, 40, 0, 0, 0};
    EXPECT_EQ(data, expected);

    WINDOWPLACEMENT back{};
    ASSERT_TRUE(store.LoadWindowPlacement(&back));
    EXPECT_EQ(back.length, 44u);
    EXPECT_EQ(back.rcNormalPosition.right, -30);
    EXPECT_EQ(back.ptMinPosition.y, -2);

    // A placement of another size is not taken.
    ASSERT_TRUE(put(path, "Window", REG_BINARY, Bytes(expected.begin(), expected.end() - 1)));
    WINDOWPLACEMENT other{};
    // A mark that must survive the refused read.
    other.showCmd = 9;
    EXPECT_FALSE(store.LoadWindowPlacement(&other));
    EXPECT_EQ(other.showCmd, 9u);
    // The length was 0 before the call, so it is set to 44 even when loading fails. A caller
    // cannot take a filled length as a sign of success and has to look at the return value.
    EXPECT_EQ(other.length, 44u);

    // The display settings are the 44 bytes of the placement followed by 20 extra bytes, 64
    // together.
    sDisplaySettings display{};
    display.placement = wp;
    for (int k = 0; k < 20; ++k)
        display.extra[k] = static_cast<BYTE>(100 + k);
    ASSERT_TRUE(store.SaveDisplaySettings(display));
    ASSERT_TRUE(raw(path, "Display Registry Settings", type, data));
    ASSERT_EQ(data.size(), 64u);
    // wp still has length 0, since saving took a copy or left it alone; the 44 found here shows
    // that this path forces the length as well.
    EXPECT_EQ(data[0], 44);
    // Extra byte k lies at offset 44 + k: k = 0 gives 100 at 44, k = 19 gives 119 at 63.
    EXPECT_EQ(data[44], 100);
    EXPECT_EQ(data[63], 119);
    sDisplaySettings loaded{};
    ASSERT_TRUE(store.LoadDisplaySettings(&loaded));
    EXPECT_EQ(std::memcmp(&loaded.extra, &display.extra, 20), 0);
    EXPECT_EQ(loaded.placement.rcNormalPosition.bottom, 40);
}

// A store whose key can be neither created nor opened fails every call.
TEST_F(HVLRegistryTest, WithoutAKeyEverythingFails)
{
    // /dev/null is not a folder, so nothing can be created below it, whatever rights the user has.
    // Neither variable needs restoring, because SetUp sets both again before the next test of this
    // fixture.
    unsetenv("HVL_REGISTRY_DIR");
    setenv("HVL_COMMON_DATA", "/dev/null/hvl", 1); // a machine folder no one can make
    // The constructor does not report the missing key. The store can still be used, and the
    // failure shows in the result of each call.
    CHVLRegistry store(9, 0, HKEY_LOCAL_MACHINE, false);
    EXPECT_FALSE(store.SetValue("HVL_TORVIK2_DATA", CString("x")));
    EXPECT_FALSE(store.SetValue("i", 1));
    WINDOWPLACEMENT wp{};
    EXPECT_FALSE(store.SaveWindowPlacement(wp));
    EXPECT_FALSE(store.LoadWindowPlacement(&wp));
    int i = 3;
    // The default reaches the output even though there is no key to read from: i goes from 3 to 4
    // while the call returns false.
    EXPECT_FALSE(store.GetValue("i", &i, 4));
    EXPECT_EQ(i, 4);
    CString text;
    EXPECT_FALSE(store.GetValue("HVL_TORVIK2_DATA", &text, "none"));
    EXPECT_EQ(text, "none");
    EXPECT_FALSE(store.DeleteValue("i"));
    EXPECT_FALSE(store.SetRawValue("i", REG_DWORD, reinterpret_cast<const BYTE*>(&i), 4));
}

TEST_F(HVLRegistryTest, View32StoreReadsTheMachines32BitTree)
{
    // The machine's 32-bit view is a tree of its own.
    HKEY key = nullptr;
    // Writes straight into the 32-bit view. The flag belongs in the access rights of the call that
    // creates the key; without it the value would land in the native tree and the first check
    // below would fail.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\HVL\\Torvik\\2.0", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS | KEY_WOW64_32KEY, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char value[] = "/data/32";
    // sizeof counts the closing NUL: eight characters make nine bytes.
    ASSERT_EQ(RegSetValueExA(key, "HVL_TORVIK2_DATA", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof(value)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // The last constructor argument selects the view. The two stores differ in nothing else, so
    // the flag alone decides whether the value is found.
    CHVLRegistry native(9, 0, HKEY_LOCAL_MACHINE, false);
    CString text;
    EXPECT_FALSE(native.GetValue("HVL_TORVIK2_DATA", &text));
    CHVLRegistry view32(9, 0, HKEY_LOCAL_MACHINE, true);
    ASSERT_TRUE(view32.GetValue("HVL_TORVIK2_DATA", &text));
    EXPECT_EQ(text, "/data/32");
}

TEST_F(HVLRegistryTest, DeleteKeyRecursive)
{
    // The tree has two branches, one of them three levels deep, so deleting must go down as well
    // as sideways. Keep is a neighbour that has to remain.
    ASSERT_TRUE(put("Software\\HVL\\Tree\\A\\B\\C", "v", REG_DWORD, {1, 0, 0, 0}));
    ASSERT_TRUE(put("Software\\HVL\\Tree\\A\\D", "v", REG_DWORD, {1, 0, 0, 0}));
    ASSERT_TRUE(put("Software\\HVL\\Keep", "v", REG_DWORD, {1, 0, 0, 0}));
    auto before = snapshot();
    // An empty path would be the whole hive.
    EXPECT_EQ(CHVLRegistry::DeleteKeyRecursive(HKEY_CURRENT_USER, ""), static_cast<LONG>(ERROR_BADKEY));
    EXPECT_EQ(CHVLRegistry::DeleteKeyRecursive(HKEY_CURRENT_USER, nullptr), static_cast<LONG>(ERROR_BADKEY));
    // DeleteKey takes its path from the root of the hive, not from the store's own key: this store
    // is open at "Software\HVL" and the path below names those folders again.
    CHVLRegistry store(0, 0, HKEY_CURRENT_USER, false);
    EXPECT_EQ(store.DeleteKey(""), static_cast<LONG>(ERROR_BADKEY));
    EXPECT_EQ(snapshot(), before);

    // Key names are compared without regard to case, so the lower-case path finds the tree.
    EXPECT_EQ(store.DeleteKey("software\\hvl\\tree"), ERROR_SUCCESS);
    EXPECT_FALSE(key_exists("Software\\HVL\\Tree"));
    EXPECT_TRUE(value_exists("Software\\HVL\\Keep", "v"));
    // Deleting a key that is gone reports an error code and is not treated as success.
    EXPECT_EQ(store.DeleteKey("Software\\HVL\\Tree"), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
}

TEST_F(HVLRegistryTest, DeleteSettingsValueActsOnTheKeyPathItself)
{
    const char* keyPath = "Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Drv";
    // V exists twice: here in the key path itself and, through the store, in the Settings key
    // below it. This lets the test see which of the two is deleted.
    ASSERT_TRUE(put(keyPath, "V", REG_DWORD, {1, 0, 0, 0}));
    {
        CHVLRegistry store("App", "Drv", 2, 3, HKEY_CURRENT_USER, false);
        ASSERT_TRUE(store.SetValue("V", 2));
    }
    // The lower-case "v" matches V. No "\Settings" is appended, so the value that a store with the
    // same names wrote is left in place.
    EXPECT_TRUE(CHVLRegistry::DeleteSettingsValue("App", "Drv", "v", 2, 3));
    EXPECT_FALSE(value_exists(keyPath, "V"));
    EXPECT_TRUE(value_exists("Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Drv\\Settings", "V"));
    // Nothing of that name remains in the key path, so the second call returns false, although the
    // copy under Settings still exists.
    EXPECT_FALSE(CHVLRegistry::DeleteSettingsValue("App", "Drv", "v", 2, 3));
}

// The save sequence of the driver dialog and the survey definitions:
// DeleteSettings, a store, every value written, the store destroyed.
TEST_F(HVLRegistryTest, SaveLeavesNoStaleValueAndTouchesNoOtherTree)
{
    // The five keys play different parts: the driver's own settings, a sub-definition that is
    // saved again, one that is no longer saved, another driver, and a driver whose name merely
    // begins with the same letters.
    const char* own = "Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Drv\\Settings";
    const char* sub = "Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Drv\\AutoSurvey\\Settings";
    const char* removed = "Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Drv\\Gone\\Settings";
    const char* other = "Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Other\\Settings";
    const char* sibling = "Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Drv2\\Settings";
    ASSERT_TRUE(put(own, "Format", REG_DWORD, {1, 0, 0, 0}));
    ASSERT_TRUE(put(own, "11_ShowSetup", REG_DWORD, {0, 0, 0, 0}));
    ASSERT_TRUE(put(sub, "Rule0", REG_DWORD, {1, 0, 0, 0}));
    ASSERT_TRUE(put(sub, "Rule1", REG_DWORD, {1, 0, 0, 0}));
    ASSERT_TRUE(put(removed, "Old", REG_DWORD, {1, 0, 0, 0}));
    ASSERT_TRUE(put(other, "Format", REG_DWORD, {7, 0, 0, 0}));
    ASSERT_TRUE(put(sibling, "Format", REG_DWORD, {8, 0, 0, 0}));

    // Deletion is announced here and carried out when the store opened next on these names is
    // destroyed. Until then the store takes note of what is written, and whatever was not written
    // again goes at the end. Hence the fixed order: DeleteSettings, store, writes, destruction.
    CHVLRegistry::DeleteSettings("App", "Drv", 2, 3);
    // Until the new values are written, the old ones are all there: a crash
    // now loses nothing.
    EXPECT_TRUE(value_exists(own, "11_ShowSetup"));
    EXPECT_TRUE(value_exists(sub, "Rule1"));
    {
        CHVLRegistry store("App", "Drv", 2, 3, HKEY_CURRENT_USER, false);
        // This must count as a fresh write of Format. If spellings were compared letter by letter,
        // the value would look stale at the end and be removed along with its new contents.
        ASSERT_TRUE(store.SetValue("format", 2)); // another spelling of the same value
        ASSERT_TRUE(store.SetValue("0_ShowSetup", 1));
        // A sub-definition saves itself while the owner's store is open.
        CHVLRegistry::DeleteSettings(store.GetSectionName(), "AutoSurvey", store.GetProduct(), store.GetGroup());
        {
            CHVLRegistry def(store.GetSectionName(), "AutoSurvey", 2, 3, HKEY_CURRENT_USER, false);
            ASSERT_TRUE(def.SetValue("Rule0", 5));
        }
        // Rule1 was not written again through def, so it went when def was destroyed.
        EXPECT_FALSE(value_exists(sub, "Rule1"));
        EXPECT_TRUE(value_exists(own, "11_ShowSetup")); // the owner is not done yet
    }
    DWORD type = 0;
    Bytes data;
    // The owner's store is destroyed by now, so its stale values are gone. The new 2 in Format
    // proves that the value was rewritten and not merely spared.
    ASSERT_TRUE(raw(own, "Format", type, data));
    EXPECT_EQ(data, (Bytes{2, 0, 0, 0}));
    EXPECT_TRUE(value_exists(own, "0_ShowSetup"));
    EXPECT_FALSE(value_exists(own, "11_ShowSetup"));
    // This key lies below the owner's tree but was not written through the owner's store. It must
    // survive all the same, because it was saved while that store was open.
    ASSERT_TRUE(raw(sub, "Rule0", type, data));
    EXPECT_EQ(data, (Bytes{5, 0, 0, 0}));
    EXPECT_FALSE(value_exists(sub, "Rule1"));
    // Nobody wrote to this part of the tree during the save, so the key itself goes, not just its
    // value.
    EXPECT_FALSE(key_exists("Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Drv\\Gone"));
    ASSERT_TRUE(raw(other, "Format", type, data));
    EXPECT_EQ(data, (Bytes{7, 0, 0, 0}));
    ASSERT_TRUE(raw(sibling, "Format", type, data)); // "Drv2" is not below "Drv"
    EXPECT_EQ(data, (Bytes{8, 0, 0, 0}));
}

// Names that would address a wider tree (every driver's settings, the whole
// group) are refused: the save that follows deletes nothing.
TEST_F(HVLRegistryTest, RefusedNamesDeleteNothing)
{
    // One value at each level that a shortened path could reach: the driver itself, the folder
    // above it, the whole group, and a different driver.
    ASSERT_TRUE(put("Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Drv\\Settings", "A", REG_DWORD, {1, 0, 0, 0}));
    ASSERT_TRUE(put("Software\\HVL\\Marvo\\8.0\\Drivers\\App\\Settings", "B", REG_DWORD, {1, 0, 0, 0}));
    ASSERT_TRUE(put("Software\\HVL\\Marvo\\8.0\\Drivers\\Settings", "C", REG_DWORD, {1, 0, 0, 0}));
    ASSERT_TRUE(put("Software\\HVL\\Marvo\\8.0\\Drivers\\Other\\X\\Settings", "D", REG_DWORD, {1, 0, 0, 0}));
    struct Case {
        const char* first;
        const char* second; // null: the one-name form
    };
    // Empty and null parts, and separators at the start, at the end or doubled. An empty part
    // would drop out of the path and widen it: "App" with "" would mean "App" and take Drv along.
    const Case cases[] = {
        {"App", ""}, {"", "Drv"}, {nullptr, "Drv"}, {"", nullptr}, {nullptr, nullptr}, {"\\App", "Drv"},
        {"App\\", "Drv"}, {"App\\\\X", "Drv"}, {"App", "\\Drv"}, {"App", "Drv\\"}, {"\\", nullptr}, {"App\\", nullptr},
    };
    for (const Case& c : cases) {
        auto before = snapshot();
        // The presence of a second name selects between the two overloads, so both forms are
        // tested with bad names.
        if (c.second)
            CHVLRegistry::DeleteSettings(c.first, CString(c.second), 2, 3);
        else
            CHVLRegistry::DeleteSettings(c.first, 2, 3);
        {
            // What the caller writes next, as in a save.
            CHVLRegistry store(CString(c.first), CString(c.second), 2, 3, HKEY_CURRENT_USER, false);
            store.SetValue("New", 1);
        }
        // Taken after the store is destroyed, since that is the moment when an announced deletion
        // would be carried out.
        auto after = snapshot();
        // The two snapshots cannot simply be equal, because New has been added. So the loop asks
        // whether each earlier name is still there, and prints the names of the row that lost one.
        for (const auto& [name, bytes] : before)
            EXPECT_TRUE(after.count(name)) << (c.first ? c.first : "(null)") << " / "
                                           << (c.second ? c.second : "(null)") << ": lost " << name;
    }
}

TEST_F(HVLRegistryTest, ValueWrittenInOneProcessIsReadInAnotherAtOnce)
{
    // The store stays open until the end of the test, so the child sees a value whose writer has
    // not closed its key.
    CHVLRegistry store("App", "Drv", 2, 3, HKEY_CURRENT_USER, false);
    ASSERT_TRUE(store.SetValue("Speed", 4.25));
    // The child gets the hive folders through the environment that SetUp has changed. Speed has to
    // be written before this point, as the child reads it at once.
    pid_t pid = start_child("reader");
    // Stops here if the start failed: waitpid takes -1 to mean whichever child ends first.
    ASSERT_GT(pid, 0);
    // Waiting for the child puts its write before the read below. A skipped child would exit with
    // 0 too, so the answer is the real proof that it ran.
    ASSERT_EQ(wait_child(pid), 0);
    CString answer;
    // The same open store reads the other process's value, so it does not depend on what it saw
    // when it was opened.
    ASSERT_TRUE(store.GetValue("Answer", &answer));
    EXPECT_EQ(answer, "from child");
}
