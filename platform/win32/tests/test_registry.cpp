// The registry calls over the SQLite hives. Every test moves both hives into
// a folder of its own (HVL_REGISTRY_DIR, XDG_CONFIG_HOME and HVL_COMMON_DATA
// under HVL_TEST_TMP). The tests between processes start this program again
// with --gtest_filter=RegistryChild.Run and the child's role in
// HVL_REGISTRY_CHILD. Every wait for a child is bounded.
#include "platform/win32/Error.h"
#include "platform/win32/Registry.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <spawn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Bytes = std::vector<BYTE>;

std::string make_test_folder(const std::string& stem)
{
    static std::atomic<int> counter{0};
    const char* base = std::getenv("HVL_TEST_TMP");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/registry_" + stem + "_" +
                      std::to_string(getpid()) + "_" + std::to_string(counter.fetch_add(1));
    std::string partial;
    for (size_t pos = 1; pos != std::string::npos;) {
        pos = dir.find('/', pos + 1);
        mkdir(dir.substr(0, pos).c_str(), 0700);
    }
    return dir;
}

// Points every folder the registry may use at a fresh folder.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = make_test_folder("win32");
        setenv("HVL_REGISTRY_DIR", m_dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_dir + "/config").c_str(), 1);
        setenv("HVL_COMMON_DATA", (m_dir + "/common").c_str(), 1);
    }
    void TearDown() override
    {
        for (HKEY k : m_open)
            RegCloseKey(k);
    }

    HKEY create(HKEY root, const char* path, REGSAM access = KEY_ALL_ACCESS)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr),
                  ERROR_SUCCESS)
            << path;
        m_open.push_back(key);
        return key;
    }
    HKEY open(HKEY root, const char* path, REGSAM access)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(root, path, 0, access, &key), ERROR_SUCCESS) << path;
        m_open.push_back(key);
        return key;
    }

    std::string m_dir;
    std::vector<HKEY> m_open;
};

LONG set_bytes(HKEY key, const char* name, DWORD type, const Bytes& data)
{
    return RegSetValueExA(key, name, 0, type, data.data(), static_cast<DWORD>(data.size()));
}

// The stored type and bytes of a value, read with a size query first.
bool query(HKEY key, const char* name, DWORD& type, Bytes& data)
{
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    data.assign(size, 0xCC);
    return RegQueryValueExA(key, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS && size == data.size();
}

std::vector<std::string> key_names(HKEY key)
{
    std::vector<std::string> names;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof(name);
        LONG status = RegEnumKeyExA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == static_cast<LONG>(ERROR_NO_MORE_ITEMS))
            break;
        EXPECT_EQ(status, ERROR_SUCCESS);
        if (status != ERROR_SUCCESS)
            break;
        EXPECT_EQ(length, std::strlen(name));
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> value_names(HKEY key)
{
    std::vector<std::string> names;
    char name[512];
    for (DWORD i = 0;; ++i) {
        DWORD length = sizeof(name);
        LONG status = RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == static_cast<LONG>(ERROR_NO_MORE_ITEMS))
            break;
        EXPECT_EQ(status, ERROR_SUCCESS);
        if (status != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    return names;
}

// The name at one index of an enumeration, "" past the end; a failing call
// gives "error <code>".
std::string value_at(HKEY key, DWORD index, Bytes* data = nullptr)
{
    char name[512];
    DWORD length = sizeof(name);
    BYTE bytes[64];
    DWORD size = sizeof(bytes);
    LONG status = RegEnumValueA(key, index, name, &length, nullptr, nullptr, bytes, &size);
    if (status == static_cast<LONG>(ERROR_NO_MORE_ITEMS))
        return "";
    if (status != ERROR_SUCCESS)
        return "error " + std::to_string(status);
    if (data)
        data->assign(bytes, bytes + size);
    return name;
}

std::string key_at(HKEY key, DWORD index)
{
    char name[256];
    DWORD length = sizeof(name);
    LONG status = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == static_cast<LONG>(ERROR_NO_MORE_ITEMS))
        return "";
    if (status != ERROR_SUCCESS)
        return "error " + std::to_string(status);
    return name;
}

// ------------------------------------------------------------ child processes

pid_t start_child(const std::string& role)
{
    std::string filter = "--gtest_filter=RegistryChild.Run";
    std::string exe = "/proc/self/exe";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "HVL_REGISTRY_CHILD=", 19) != 0)
            env.emplace_back(*e);
    env.push_back("HVL_REGISTRY_CHILD=" + role);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    return pid;
}

// The child's exit code; a child still running after the time-out is killed
// and answers -2, so a hung child fails the test instead of hanging it.
int wait_child(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(60))
{
    auto end = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0)
            return -1;
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

constexpr auto kStressTime = std::chrono::milliseconds(1000);

// The writer of the stress test: values "<tag>_<n>" = n as REG_DWORD, each
// after creating the key path anew, for kStressTime; then "<tag>_count".
void stress_writer(const std::string& tag)
{
    auto end = std::chrono::steady_clock::now() + kStressTime;
    DWORD n = 0;
    while (std::chrono::steady_clock::now() < end) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Stress\\Shared", 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        std::string name = tag + "_" + std::to_string(n);
        ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4), ERROR_SUCCESS);
        // A key of its own per write too, so that creates race as well.
        HKEY sub = nullptr;
        std::string subPath = "Sub" + std::to_string(n % 7);
        ASSERT_EQ(RegCreateKeyExA(key, subPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                  &sub, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(sub, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4), ERROR_SUCCESS);
        RegCloseKey(sub);
        RegCloseKey(key);
        ++n;
    }
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Stress\\Shared", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    std::string name = tag + "_count";
    ASSERT_EQ(RegSetValueExA(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), 4), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Rounds of the first-open race: every round a hive in a folder of its own
// that does not exist yet, opened by every racer at once.
constexpr int kFirstOpenRounds = 20;
constexpr int kFirstOpenRacers = 4;

// Waits until every racer has arrived at the round's gate (a folder holding
// one file per racer); false after the time-out.
bool pass_gate(const std::string& gate)
{
    mkdir(gate.c_str(), 0700);
    close(open((gate + "/" + std::to_string(getpid())).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
        std::error_code ec;
        auto arrived = std::distance(std::filesystem::directory_iterator(gate, ec), {});
        if (arrived >= kFirstOpenRacers)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return false;
}

// The racer: round by round, creates a key of its own in the round's new
// hive as soon as all racers are at the round's gate. Every call must succeed.
void first_open_racer(const std::string& base)
{
    const std::string own = "Software\\Race\\P" + std::to_string(getpid());
    for (int round = 0; round < kFirstOpenRounds; ++round) {
        ASSERT_TRUE(pass_gate(base + "/gate" + std::to_string(round))) << "round " << round;
        setenv("HVL_REGISTRY_DIR", (base + "/" + std::to_string(round)).c_str(), 1);
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, own.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS)
            << "round " << round;
        RegCloseKey(key);
    }
}

} // namespace

// The child side; does nothing in a normal run.
TEST(RegistryChild, Run)
{
    const char* role = std::getenv("HVL_REGISTRY_CHILD");
    if (!role)
        GTEST_SKIP() << "started only by the tests between processes";
    std::string r = role;
    if (r == "reader") {
        // Reads what the parent wrote, answers with a value of its own.
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Shared", 0, KEY_READ | KEY_SET_VALUE, &key),
                  ERROR_SUCCESS);
        DWORD type = 0;
        Bytes data;
        ASSERT_TRUE(query(key, "FromParent", type, data));
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(data, (Bytes{'h', 'e', 'l', 'l', 'o', 0}));
        ASSERT_EQ(set_bytes(key, "FromChild", REG_BINARY, {9, 8, 7}), ERROR_SUCCESS);
        RegCloseKey(key);
    } else if (r.rfind("stress:", 0) == 0) {
        stress_writer(r.substr(7));
    } else if (r == "enumwriter") {
        // Changes the key the parent is enumerating, between two of its calls.
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Walk", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteValueA(key, "v1"), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteValueA(key, "v2"), ERROR_SUCCESS);
        ASSERT_EQ(set_bytes(key, "late", REG_DWORD, {7, 0, 0, 0}), ERROR_SUCCESS);
        ASSERT_EQ(RegDeleteKeyA(key, "k1"), ERROR_SUCCESS);
        HKEY sub = nullptr;
        ASSERT_EQ(RegCreateKeyExA(key, "k0a", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &sub,
                                  nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(sub);
        RegCloseKey(key);
    } else if (r.rfind("firstopen:", 0) == 0) {
        first_open_racer(r.substr(10));
    } else {
        FAIL() << "unknown role " << r;
    }
}

TEST_F(RegistryTest, CreateThenOpenReportsDispositionAndMissingKeys)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\A\\B", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\a\\b", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(key);

    key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\A\\C", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Nothing\\B", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // The intermediate keys exist on their own.
    HKEY a = open(HKEY_CURRENT_USER, "Software\\A", KEY_READ);
    EXPECT_EQ(key_names(a), std::vector<std::string>{"B"});
}

TEST_F(RegistryTest, PathsWithEmptyOrOverlongComponentsAreRefused)
{
    std::string longName(256, 'k');
    const char* bad[] = {"\\Software", "Software\\", "Software\\\\A", "\\", longName.c_str()};
    for (const char* path : bad) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_BAD_PATHNAME)
            << path;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key), ERROR_BAD_PATHNAME) << path;
        EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, path), ERROR_BAD_PATHNAME) << path;
    }
    std::string okName(255, 'k');
    create(HKEY_CURRENT_USER, okName.c_str());
    EXPECT_EQ(key_names(HKEY_CURRENT_USER), std::vector<std::string>{okName});
}

// Each type keeps its number, its size and its bytes exactly.
TEST_F(RegistryTest, ValuesKeepTypeSizeAndBytes)
{
    struct Case {
        const char* name;
        DWORD type;
        Bytes data;
    };
    const Case cases[] = {
        {"none", REG_NONE, {}},
        {"sz", REG_SZ, {'a', 'b', 'c', 0}},
        {"sz without NUL", REG_SZ, {'a', 'b'}},
        {"expand", REG_EXPAND_SZ, {'%', 'T', '%', 0}},
        {"binary", REG_BINARY, {0, 0xFF, 0x80, 0}},
        {"dword", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
        {"qword", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"multi", REG_MULTI_SZ, {'a', 0, 'b', 'c', 0, 0}},
        {"", REG_SZ, {'d', 'e', 'f', 0}}, // the default value
        {"big", REG_BINARY, Bytes(100000, 0x5A)},
    };
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Types");
    for (const Case& c : cases)
        ASSERT_EQ(set_bytes(key, c.name, c.type, c.data), ERROR_SUCCESS) << c.name;
    HKEY again = open(HKEY_CURRENT_USER, "Software\\Types", KEY_QUERY_VALUE);
    for (const Case& c : cases) {
        DWORD type = 0xFFFF;
        Bytes data;
        ASSERT_TRUE(query(again, c.name, type, data)) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(data, c.data) << c.name;
    }
    // A null name is the default value too.
    DWORD type = 0;
    Bytes data;
    ASSERT_TRUE(query(again, nullptr, type, data));
    EXPECT_EQ(data, (Bytes{'d', 'e', 'f', 0}));
}

TEST_F(RegistryTest, QueryFollowsTheBufferRules)
{
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Buffer");
    ASSERT_EQ(set_bytes(key, "v", REG_SZ, {'1', '2', '3', '4', 0}), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS); // exists

    BYTE small[4] = {7, 7, 7, 7};
    size = sizeof(small);
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(small[0], 7); // untouched

    BYTE exact[5];
    size = sizeof(exact);
    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &type, exact, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::memcmp(exact, "1234", 5), 0);

    EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, &type, exact, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExA(key, "missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_BINARY, nullptr, 3), ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirSpelling)
{
    // "\xC4" is A with diaeresis in cp1252, "\xE4" its small letter.
    HKEY key = create(HKEY_CURRENT_USER, "Software\\\xC4rger");
    HKEY same = open(HKEY_CURRENT_USER, "SOFTWARE\\\xE4RGER", KEY_ALL_ACCESS);
    ASSERT_EQ(set_bytes(key, "First\xC4", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    ASSERT_EQ(set_bytes(key, "Second", REG_DWORD, {2, 0, 0, 0}), ERROR_SUCCESS);
    // Overwriting through another spelling keeps the first spelling and place.
    ASSERT_EQ(set_bytes(same, "FIRST\xE4", REG_BINARY, {3}), ERROR_SUCCESS);
    EXPECT_EQ(value_names(key), (std::vector<std::string>{"First\xC4", "Second"}));
    DWORD type = 0;
    Bytes data;
    ASSERT_TRUE(query(key, "first\xE4", type, data));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(data, Bytes{3});
    EXPECT_EQ(key_names(open(HKEY_CURRENT_USER, "software", KEY_READ)), std::vector<std::string>{"\xC4rger"});
    EXPECT_EQ(RegDeleteValueA(same, "SECOND"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "second"), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, EnumerationOrderAndEnd)
{
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Enum");
    for (const char* sub : {"b", "C", "a", "B2"})
        create(key, sub);
    // Sub-keys: by folded name.
    EXPECT_EQ(key_names(key), (std::vector<std::string>{"a", "b", "B2", "C"}));
    // Values: in the order they were first created.
    for (const char* v : {"zeta", "Alpha", "mid"})
        ASSERT_EQ(set_bytes(key, v, REG_DWORD, {0, 0, 0, 0}), ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteValueA(key, "alpha"), ERROR_SUCCESS);
    ASSERT_EQ(set_bytes(key, "Alpha", REG_DWORD, {0, 0, 0, 0}), ERROR_SUCCESS);
    EXPECT_EQ(value_names(key), (std::vector<std::string>{"zeta", "mid", "Alpha"}));

    // Buffers too small for the name or the data.
    char name[4];
    DWORD length = 4;
    EXPECT_EQ(RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    length = 3;
    EXPECT_EQ(RegEnumKeyExA(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "b");
    length = 2; // "B2" needs 3 with its NUL
    EXPECT_EQ(RegEnumKeyExA(key, 2, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    ASSERT_EQ(set_bytes(key, "zeta", REG_BINARY, Bytes(2000, 1)), ERROR_SUCCESS);
    char longName[64];
    BYTE data[1024];
    DWORD size = sizeof(data), type = 0;
    length = sizeof(longName);
    EXPECT_EQ(RegEnumValueA(key, 0, longName, &length, nullptr, &type, data, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 2000u);
    length = sizeof(longName);
    EXPECT_EQ(RegEnumValueA(key, 3, longName, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    length = sizeof(longName);
    EXPECT_EQ(RegEnumKeyExA(key, 4, longName, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
}

TEST_F(RegistryTest, KeyDeletion)
{
    HKEY parent = create(HKEY_CURRENT_USER, "Software\\Del");
    HKEY child = create(parent, "Child\\Grand");
    ASSERT_EQ(set_bytes(child, "v", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);

    // A key with sub-keys is not deleted by RegDeleteKeyA.
    EXPECT_EQ(RegDeleteKeyA(parent, "Child"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(parent, "Child\\Grand"), ERROR_SUCCESS);
    // The open handle of a deleted key.
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(child, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(set_bytes(child, "w", REG_DWORD, {1, 0, 0, 0}), ERROR_KEY_DELETED);
    HKEY tmp = nullptr;
    EXPECT_EQ(RegCreateKeyExA(child, "New", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &tmp, nullptr),
              ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyA(parent, "Child\\Grand"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(parent, nullptr), ERROR_INVALID_PARAMETER);

    // A whole tree in one call; with a null sub-key only the contents go.
    create(parent, "T\\U\\V");
    ASSERT_EQ(set_bytes(parent, "kept?", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Del\\T"), ERROR_SUCCESS);
    EXPECT_EQ(key_names(parent), std::vector<std::string>{"Child"});
    EXPECT_EQ(RegDeleteTreeA(parent, nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(key_names(parent).empty());
    EXPECT_TRUE(value_names(parent).empty());
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Del", 0, KEY_READ, &tmp), ERROR_SUCCESS);
    RegCloseKey(tmp);

    // The roots stay.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
}

TEST_F(RegistryTest, HandlesCarryTheirRights)
{
    create(HKEY_CURRENT_USER, "Software\\Rights\\Sub");
    HKEY readOnly = open(HKEY_CURRENT_USER, "Software\\Rights", KEY_QUERY_VALUE);
    EXPECT_EQ(set_bytes(readOnly, "v", REG_DWORD, {1, 0, 0, 0}), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueA(readOnly, "v"), ERROR_ACCESS_DENIED);
    char name[16];
    DWORD length = sizeof(name);
    EXPECT_EQ(RegEnumKeyExA(readOnly, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
    HKEY sub = nullptr;
    EXPECT_EQ(RegCreateKeyExA(readOnly, "New", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &sub, nullptr),
              ERROR_ACCESS_DENIED);

    HKEY writeOnly = open(HKEY_CURRENT_USER, "Software\\Rights", KEY_SET_VALUE);
    EXPECT_EQ(set_bytes(writeOnly, "v", REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(writeOnly, "v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueExA(readOnly, "v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);

    HKEY bogus = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x1234));
    EXPECT_EQ(RegQueryValueExA(bogus, "v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bogus), ERROR_INVALID_HANDLE);
    HKEY once = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &once), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(once), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(once), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(RegistryTest, MachineHiveHasASeparate32BitView)
{
    HKEY native = create(HKEY_LOCAL_MACHINE, "Software\\HVL\\Torvik\\2.0", KEY_ALL_ACCESS | KEY_WOW64_64KEY);
    HKEY view32 = create(HKEY_LOCAL_MACHINE, "Software\\HVL\\Torvik\\2.0", KEY_ALL_ACCESS | KEY_WOW64_32KEY);
    ASSERT_EQ(set_bytes(native, "Where", REG_SZ, {'6', '4', 0}), ERROR_SUCCESS);
    ASSERT_EQ(set_bytes(view32, "Where", REG_SZ, {'3', '2', 0}), ERROR_SUCCESS);
    DWORD type = 0;
    Bytes data;
    ASSERT_TRUE(query(open(HKEY_LOCAL_MACHINE, "Software\\HVL\\Torvik\\2.0", KEY_READ), "Where", type, data));
    EXPECT_EQ(data, (Bytes{'6', '4', 0}));
    ASSERT_TRUE(query(open(HKEY_LOCAL_MACHINE, "Software\\HVL\\Torvik\\2.0", KEY_READ | KEY_WOW64_32KEY), "Where",
                      type, data));
    EXPECT_EQ(data, (Bytes{'3', '2', 0}));

    // Only in the 32-bit view: the native view does not see it.
    create(HKEY_LOCAL_MACHINE, "Software\\Only32", KEY_READ | KEY_WRITE | KEY_WOW64_32KEY);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Only32", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // The user's hive is one tree, and a different one from the machine's.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\HVL", 0, KEY_READ | KEY_WOW64_32KEY, &key),
              ERROR_FILE_NOT_FOUND);
    create(HKEY_CURRENT_USER, "Software\\User", KEY_ALL_ACCESS | KEY_WOW64_32KEY);
    open(HKEY_CURRENT_USER, "Software\\User", KEY_READ);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\HVL", 0, KEY_READ | KEY_WOW64_32KEY | KEY_WOW64_64KEY, &key),
              ERROR_INVALID_PARAMETER);
}

TEST_F(RegistryTest, HiveFilesLiveInTheConfiguredFolders)
{
    create(HKEY_CURRENT_USER, "Software\\Where");
    create(HKEY_LOCAL_MACHINE, "Software\\Where");
    EXPECT_EQ(HvlRegistryHivePath(HKEY_CURRENT_USER), m_dir + "/registry-user.db");
    EXPECT_EQ(HvlRegistryHivePath(HKEY_LOCAL_MACHINE), m_dir + "/registry-machine.db");
    struct stat st {};
    ASSERT_EQ(stat((m_dir + "/registry-user.db").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // the user's settings are the user's alone
    ASSERT_EQ(stat((m_dir + "/registry-machine.db").c_str(), &st), 0);

    // Without HVL_REGISTRY_DIR: the user's configuration folder and the
    // common data folder.
    unsetenv("HVL_REGISTRY_DIR");
    create(HKEY_CURRENT_USER, "Software\\Where");
    create(HKEY_LOCAL_MACHINE, "Software\\Where");
    EXPECT_EQ(HvlRegistryHivePath(HKEY_CURRENT_USER), m_dir + "/config/hvl/registry-user.db");
    EXPECT_EQ(HvlRegistryHivePath(HKEY_LOCAL_MACHINE), m_dir + "/common/registry-machine.db");
    EXPECT_EQ(stat((m_dir + "/config/hvl/registry-user.db").c_str(), &st), 0);
    EXPECT_EQ(stat((m_dir + "/common/registry-machine.db").c_str(), &st), 0);
    // A handle stays on the hive it was opened in; a new open sees the new one.
    HKEY moved = open(HKEY_CURRENT_USER, "Software", KEY_READ);
    setenv("HVL_REGISTRY_DIR", m_dir.c_str(), 1);
    create(HKEY_CURRENT_USER, "Software\\OnlyInFirst");
    EXPECT_EQ(key_names(moved), std::vector<std::string>{"Where"});
}

// Without the right to make the machine's folder (as for a user without
// administration rights), the hive reads as empty and refuses writes.
TEST_F(RegistryTest, UnwritableMachineHiveReadsEmptyAndRefusesWrites)
{
    unsetenv("HVL_REGISTRY_DIR");
    setenv("HVL_COMMON_DATA", "/dev/null/hvl", 1); // a folder no one can create
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\HVL", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_READ | KEY_WRITE, nullptr, &key, nullptr),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\HVL", 0, KEY_QUERY_VALUE, &key), ERROR_FILE_NOT_FOUND);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(HKEY_LOCAL_MACHINE, "v", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(set_bytes(HKEY_LOCAL_MACHINE, "v", REG_DWORD, {1, 0, 0, 0}), ERROR_ACCESS_DENIED);
    char name[16];
    DWORD length = sizeof(name);
    EXPECT_EQ(RegEnumKeyExA(HKEY_LOCAL_MACHINE, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_NO_MORE_ITEMS);
    // The user's hive is not affected.
    create(HKEY_CURRENT_USER, "Software\\HVL");
}

TEST_F(RegistryTest, ValueWrittenByOneProcessIsReadByAnotherAtOnce)
{
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Shared");
    ASSERT_EQ(set_bytes(key, "FromParent", REG_SZ, {'h', 'e', 'l', 'l', 'o', 0}), ERROR_SUCCESS);
    pid_t pid = start_child("reader");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(wait_child(pid), 0);
    // Through the handle opened before the child wrote.
    DWORD type = 0;
    Bytes data;
    ASSERT_TRUE(query(key, "FromChild", type, data));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(data, (Bytes{9, 8, 7}));
}

TEST_F(RegistryTest, TwoProcessesWritingTogetherLoseNothing)
{
    pid_t a = start_child("stress:a");
    pid_t b = start_child("stress:b");
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // This process writes at the same time, from two threads.
    std::thread t1([] { stress_writer("c"); });
    std::thread t2([] { stress_writer("d"); });
    t1.join();
    t2.join();
    EXPECT_EQ(wait_child(a), 0);
    EXPECT_EQ(wait_child(b), 0);

    HKEY key = open(HKEY_CURRENT_USER, "Software\\Stress\\Shared", KEY_READ);
    size_t expected = 4; // the counts
    for (const char* tag : {"a", "b", "c", "d"}) {
        DWORD type = 0;
        Bytes data;
        ASSERT_TRUE(query(key, (std::string(tag) + "_count").c_str(), type, data)) << tag;
        ASSERT_EQ(data.size(), 4u);
        DWORD count = 0;
        std::memcpy(&count, data.data(), 4);
        EXPECT_GT(count, 0u) << tag;
        expected += count;
        for (DWORD n = 0; n < count; ++n) {
            std::string name = std::string(tag) + "_" + std::to_string(n);
            ASSERT_TRUE(query(key, name.c_str(), type, data)) << name;
            DWORD stored = 0;
            std::memcpy(&stored, data.data(), 4);
            ASSERT_EQ(stored, n) << name;
            std::string sub = "Sub" + std::to_string(n % 7);
            ASSERT_TRUE(query(open(key, sub.c_str(), KEY_READ), name.c_str(), type, data)) << sub << " " << name;
        }
    }
    EXPECT_EQ(value_names(key).size(), expected);
    EXPECT_EQ(key_names(key).size(), 7u);
}

// Another connection writing a hive that is still empty (as a process that
// makes the same new hive at that moment does): opening the hive waits for it
// instead of answering ERROR_BUSY.
TEST_F(RegistryTest, OpeningANewHiveWaitsWhileAnotherConnectionWritesIt)
{
    const std::string hive = HvlRegistryHivePath(HKEY_CURRENT_USER);
    close(::open(hive.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600));
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(hive.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The commit waits out a reader's shared lock as any writer of the hive
    // does; without the wait it can fail busy and keep the hive locked.
    sqlite3_busy_timeout(writer, 10000);
    int commit_result = SQLITE_OK;
    std::thread release([writer, &commit_result] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        commit_result = sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr);
    });
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\First", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    release.join();
    EXPECT_EQ(commit_result, SQLITE_OK);
    sqlite3_close(writer);
    RegCloseKey(key);
}

// Processes that start together on a hive that does not exist yet: the one
// that makes the hive a write-ahead-log database must not turn the others away
// busy (the switch is not covered by SQLite's busy wait).
TEST_F(RegistryTest, ProcessesOpeningANewHiveTogetherAllSucceed)
{
    const std::string base = m_dir + "/race";
    mkdir(base.c_str(), 0700);
    std::vector<pid_t> racers;
    for (int i = 0; i < kFirstOpenRacers; ++i) {
        racers.push_back(start_child("firstopen:" + base));
        ASSERT_GT(racers.back(), 0);
    }
    for (pid_t pid : racers)
        EXPECT_EQ(wait_child(pid, std::chrono::seconds(30)), 0);
    // Every racer's key is in every round's hive.
    for (int round = 0; round < kFirstOpenRounds; ++round) {
        setenv("HVL_REGISTRY_DIR", (base + "/" + std::to_string(round)).c_str(), 1);
        HKEY race = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Race", 0, KEY_READ, &race), ERROR_SUCCESS) << round;
        EXPECT_EQ(key_names(race).size(), racers.size()) << "round " << round;
        RegCloseKey(race);
    }
    setenv("HVL_REGISTRY_DIR", m_dir.c_str(), 1);
    std::filesystem::remove_all(base);
}

// An enumeration walks the key as it stands at each call: changes made
// between two calls, through this handle or another, show at the next index.
TEST_F(RegistryTest, EnumerationSeesChangesMadeBetweenCalls)
{
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Walk");
    HKEY other = create(HKEY_CURRENT_USER, "Software\\Walk");
    HKEY elsewhere = create(HKEY_CURRENT_USER, "Software\\Elsewhere");
    for (const char* v : {"a", "b", "c", "d", "e"})
        ASSERT_EQ(set_bytes(key, v, REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    for (const char* k : {"kb", "kd", "kf"})
        create(key, k);

    struct Step {
        const char* legend;
        std::function<void()> change;
        DWORD index;
        std::string value; // expected value name at index ("" past the end)
        std::string subKey; // expected sub-key name at index
    };
    const Step steps[] = {
        {"first look", [] {}, 0, "a", "kb"},
        {"second look", [] {}, 1, "b", "kd"},
        {"a value before the index deleted",
         [&] { ASSERT_EQ(RegDeleteValueA(other, "A"), ERROR_SUCCESS); }, 1, "c", "kd"},
        {"a value added at the end", [&] { ASSERT_EQ(set_bytes(key, "f", REG_DWORD, {2, 0, 0, 0}), ERROR_SUCCESS); },
         4, "f", ""},
        {"past the end", [] {}, 5, "", ""},
        {"a sub-key sorting first created",
         [&] { RegCloseKey(create(other, "ka")); }, 1, "c", "kb"},
        {"a sub-key deleted", [&] { ASSERT_EQ(RegDeleteKeyA(other, "kb"), ERROR_SUCCESS); }, 1, "c", "kd"},
        {"a deep path creates a sub-key in the middle",
         [&] { RegCloseKey(create(key, "kc\\deep")); }, 2, "d", "kd"},
        {"writes to another key change nothing here",
         [&] {
             ASSERT_EQ(set_bytes(elsewhere, "x", REG_DWORD, {3, 0, 0, 0}), ERROR_SUCCESS);
             RegCloseKey(create(elsewhere, "sub"));
         },
         3, "e", "kf"},
        {"the tree of a sub-key deleted",
         [&] { ASSERT_EQ(RegDeleteTreeA(other, "kc"), ERROR_SUCCESS); }, 2, "d", "kf"},
        {"the last value deleted", [&] { ASSERT_EQ(RegDeleteValueA(other, "f"), ERROR_SUCCESS); }, 4, "", ""},
    };
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(value_at(key, step.index), step.value) << step.legend;
        EXPECT_EQ(key_at(key, step.index), step.subKey) << step.legend;
    }

    // An overwritten value keeps its place and shows its new bytes.
    ASSERT_EQ(value_at(key, 1), "c");
    ASSERT_EQ(set_bytes(other, "c", REG_BINARY, {9, 9}), ERROR_SUCCESS);
    Bytes data;
    EXPECT_EQ(value_at(key, 1, &data), "c");
    EXPECT_EQ(data, (Bytes{9, 9}));
    EXPECT_EQ(value_names(key), (std::vector<std::string>{"b", "c", "d", "e"}));

    // Everything of the key deleted between two calls.
    ASSERT_EQ(RegDeleteTreeA(other, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(value_at(key, 1), "");
    EXPECT_EQ(key_at(key, 1), "");
    // The key itself deleted.
    RegCloseKey(create(key, "k"));
    EXPECT_EQ(key_at(key, 0), "k");
    ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Walk"), ERROR_SUCCESS);
    EXPECT_EQ(key_at(key, 1), "error " + std::to_string(ERROR_KEY_DELETED));
    EXPECT_EQ(value_at(key, 1), "error " + std::to_string(ERROR_KEY_DELETED));
}

TEST_F(RegistryTest, EnumerationSeesChangesOfAnotherProcessBetweenCalls)
{
    HKEY key = create(HKEY_CURRENT_USER, "Software\\Walk");
    for (const char* v : {"v0", "v1", "v2", "v3"})
        ASSERT_EQ(set_bytes(key, v, REG_DWORD, {1, 0, 0, 0}), ERROR_SUCCESS);
    for (const char* k : {"k0", "k1", "k2"})
        create(key, k);
    ASSERT_EQ(value_at(key, 0), "v0");
    ASSERT_EQ(value_at(key, 1), "v1");
    ASSERT_EQ(key_at(key, 1), "k1");
    ASSERT_EQ(key_at(key, 2), "k2");

    pid_t pid = start_child("enumwriter");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(wait_child(pid, std::chrono::seconds(30)), 0);

    // Values now v0, v3, late; sub-keys k0, k0a, k2.
    EXPECT_EQ(value_at(key, 1), "v3");
    EXPECT_EQ(value_at(key, 2), "late");
    EXPECT_EQ(value_at(key, 3), "");
    EXPECT_EQ(key_at(key, 1), "k0a");
    EXPECT_EQ(key_at(key, 2), "k2");
    EXPECT_EQ(key_at(key, 3), "");
}
