// Environment variables, module names, special folders and path joining.
#include "infrastructure/Environment.h"
#include "infrastructure/tests/scratch_folders.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// POSIX leaves the declaration of this array to the program. posix_spawn gets it below, so the
// child sees what setenv has put there.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Sets a variable for the lifetime of the object and restores it after.
class ScopedEnv {
public:
    // A null value removes the variable for the lifetime of the object, while "" leaves it set but
    // empty; the tests use both.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before the change: the text getenv points to may be overwritten
        // or freed by the setenv or unsetenv that follows.
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // m_had keeps "was not set" apart from "was set to an empty text", which m_old alone could not
    // tell. Objects for the same name may be nested, since they are destroyed in reverse order.
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name.c_str(), m_old.c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    bool m_had = false;
    std::string m_old;
};

TEST(GetEnvironmentString, EmptyForEmptyNameUnsetOrEmptyValue)
{
    ScopedEnv set("HVL_ENV_TEST_SET", "value with spaces");
    ScopedEnv empty("HVL_ENV_TEST_EMPTY", "");
    ScopedEnv unset("HVL_ENV_TEST_UNSET", nullptr);
    EXPECT_EQ(GetEnvironmentString("HVL_ENV_TEST_SET"), "value with spaces");
    EXPECT_EQ(GetEnvironmentString("HVL_ENV_TEST_EMPTY"), "");
    EXPECT_EQ(GetEnvironmentString("HVL_ENV_TEST_UNSET"), "");
    EXPECT_EQ(GetEnvironmentString(""), "");
}

TEST(CombinePath, OneSeparatorBetweenPieces)
{
    // A separator of either kind at the seam is kept as it was given, so "/srv/p" with "\LineData"
    // keeps the backslash. An empty piece brings no separator, so "a" with "" stays "a".
    struct Case {
        const char* first;
        const char* second;
        const char* joined;
    } cases[] = {
        {"C:\\a\\", "\\b", "C:\\a\\b"}, // both bring one: one is dropped
        {"C:\\a", "b", "C:\\a/b"},      // neither: the native separator goes between
        {"C:\\a/", "b", "C:\\a/b"},     // "/" counts and is not rewritten
        {"/srv/p", "\\LineData", "/srv/p\\LineData"},
        {"/srv/p/", "/x", "/srv/p/x"},
        {"", "b", "b"},
        {"a", "", "a"},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CombinePath(c.first, c.second), c.joined) << c.first << " + " << c.second;
}

TEST(PathPolicy, ToNativePathTurnsBackslashes)
{
    // Each backslash becomes one slash, so the double one that starts a server path stays double.
    EXPECT_EQ(ToNativePath("\\\\server\\p\\LineData\\a.zmt"), "//server/p/LineData/a.zmt");
    EXPECT_EQ(ToNativePath("/already/native"), "/already/native");
}

TEST(HvlShellFolderPath, MapsEachIdToItsFolder)
{
    const fs::path root = scratch::Home();
    struct Case {
        int csidl;
        fs::path folder;
    } cases[] = {
        {CSIDL_LOCAL_APPDATA, root / "home" / "local"},
        {CSIDL_APPDATA, root / "home" / "config"},
        {CSIDL_COMMON_APPDATA, root / "common"},
        {CSIDL_COMMON_DOCUMENTS, root / "common" / "Documents"},
        {CSIDL_PERSONAL, root / "home" / "Documents"},
        {CSIDL_PROGRAM_FILES_COMMON, root / "programfiles"},
        {CSIDL_PROGRAM_FILES_COMMONX86, root / "programfiles"},
    };
    for (const Case& c : cases) {
        // A new string for each case, so that a result left by the case before cannot pass for
        // this one.
        CString folder;
        ASSERT_TRUE(HvlShellFolderPath(c.csidl, folder)) << c.csidl;
        EXPECT_EQ(folder, c.folder.string()) << c.csidl;
    }
}

TEST(HvlShellFolderPath, DefaultsBelowHomeWithoutXdgVariables)
{
    const fs::path root = scratch::Home();
    // One variable is unset and the other empty: both must lead to the default below the home
    // folder.
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv config("XDG_CONFIG_HOME", "");
    CString folder;
    ASSERT_TRUE(HvlShellFolderPath(CSIDL_LOCAL_APPDATA, folder));
    EXPECT_EQ(folder, (root / "home" / ".local" / "share").string());
    ASSERT_TRUE(HvlShellFolderPath(CSIDL_APPDATA, folder));
    EXPECT_EQ(folder, (root / "home" / ".config").string());
}

TEST(HvlShellFolderPath, UnknownIdFailsAndLeavesFolder)
{
    // The text shows that a failed lookup writes nothing to the output argument.
    CString folder = "untouched";
    EXPECT_FALSE(HvlShellFolderPath(0x0024, folder)); // the Windows folder has no counterpart
    EXPECT_EQ(folder, "untouched");
}

TEST(HvlShellFolderPath, CreateFlagMakesMissingFolder)
{
    // Two levels are missing, so the parent "a" has to be made as well as "b".
    fs::path missing = scratch::NewFolder("shellfolder") / "a" / "b";
    ScopedEnv common("HVL_COMMON_DATA", missing.c_str());
    CString folder;
    // The flag shares one integer with the id, so the id must still be recognised with that bit
    // set.
    ASSERT_TRUE(HvlShellFolderPath(CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, folder));
    EXPECT_TRUE(fs::is_directory(missing));
}

TEST(GetSpecialFolderPath, WithoutCreateReportsMissingButGivesPath)
{
    const fs::path root = scratch::Home();
    CString path = "before";
    // False here means only that the folder does not exist; the path is filled in all the same,
    // unlike for an unknown id. The backslashes of the second argument come back unchanged.
    EXPECT_FALSE(GetSpecialFolderPath(CSIDL_LOCAL_APPDATA, "\\HVL\\NotThere", path, false));
    EXPECT_EQ(path, (root / "home" / "local").string() + "\\HVL\\NotThere");
    EXPECT_FALSE(fs::exists(root / "home" / "local" / "HVL" / "NotThere"));
}

TEST(GetSpecialFolderPath, CreateMakesTheWholeChain)
{
    const fs::path root = scratch::Home();
    CString path;
    // The last piece becomes a folder too, although it looks like a file name: no piece is split
    // off as a file.
    ASSERT_TRUE(GetSpecialFolderPath(CSIDL_COMMON_APPDATA, "/HVL/CrashDumps/prog.exe", path, true));
    EXPECT_EQ(path, (root / "common" / "HVL" / "CrashDumps" / "prog.exe").string());
    EXPECT_TRUE(fs::is_directory(path.str()));
    // An existing folder is found without create as well.
    CString again;
    EXPECT_TRUE(GetSpecialFolderPath(CSIDL_COMMON_APPDATA, "/HVL/CrashDumps/prog.exe", again, false));
    EXPECT_EQ(again, path);
}

TEST(GetSpecialFolderPath, UnknownIdLeavesPath)
{
    CString path = "before";
    // The create flag makes no difference when the id has no folder: the output stays as it was.
    EXPECT_FALSE(GetSpecialFolderPath(0x0024, "x", path, true));
    EXPECT_EQ(path, "before");
}

TEST(GetLocalAppDataFolder, MakerFolderIsCreated)
{
    const fs::path root = scratch::Home();
    // Removed first, so that the folder found at the end was made by the call with true and is not
    // left from an earlier run or test.
    fs::remove_all(root / "home" / "local" / "HVL");
    EXPECT_EQ(GetLocalAppDataFolder(false), (root / "home" / "local").string());
    EXPECT_EQ(GetLocalAppDataFolder(true), (root / "home" / "local" / "HVL").string());
    EXPECT_TRUE(fs::is_directory(root / "home" / "local" / "HVL"));
}

TEST(GetTempFolder, EndsWithSeparator)
{
    // The value already ends in a separator, and no second one may be added.
    ScopedEnv tmp("TMPDIR", "/var/tmp/");
    EXPECT_EQ(GetTempFolder(), "/var/tmp/");
    // This object saves "/var/tmp/" and is destroyed first; the outer one then brings back the
    // value from before the test.
    ScopedEnv none("TMPDIR", nullptr);
    EXPECT_EQ(GetTempFolder(), "/tmp/");
}

TEST(CurrentFolder, SetAndGet)
{
    // The current folder belongs to the whole process, so it is kept here and set again in the
    // last step for the tests that follow.
    const CString before = GetCurrentFolder(false);
    // The system reports the current folder with symbolic links resolved. Without canonical the
    // text comparisons below could fail for a scratch folder reached through a link.
    fs::path dir = fs::canonical(scratch::NewFolder("cwd"));
    EXPECT_FALSE(SetCurrentFolder(nullptr));
    EXPECT_EQ(GetCurrentFolder(false), before);
    ASSERT_TRUE(SetCurrentFolder(dir.c_str()));
    EXPECT_EQ(GetCurrentFolder(false), dir.string());
    EXPECT_EQ(GetCurrentFolder(true), dir.string() + "/");
    EXPECT_FALSE(SetCurrentFolder((dir / "missing").c_str()));
    ASSERT_TRUE(SetCurrentFolder(before));
}

TEST(GetUserUILanguage, EnglishUnitedStatesByDefault) { EXPECT_EQ(GetUserUILanguage(), 0x0409u); }

TEST(ModuleNames, OfThisProgram)
{
    // The kernel's link names the running program, which gives an expected value that does not
    // come from the functions under test.
    fs::path exe = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(GetModulePath(false), exe.string());
    EXPECT_EQ(GetModulePath(true), exe.parent_path().string() + "/");
    EXPECT_EQ(GetModuleFileTitle(true), exe.filename().string());
}

// Runs in a copy of this program named "Drv.Out.exe" (see the test below).
TEST(EnvironmentChild, ModuleNamesOfDottedProgram)
{
    // The variable does two jobs: it marks the process as the child, and it carries the folder the
    // child has to find itself in. In a plain run of all tests it is unset and the test is
    // skipped.
    const char* folder = std::getenv("HVL_ENV_CHILD_FOLDER");
    if (!folder)
        GTEST_SKIP() << "runs only in the child process";
    EXPECT_EQ(GetModuleFileTitle(false), "Drv.Out");
    EXPECT_EQ(GetModuleFileTitle(true), "Drv.Out.exe");
    EXPECT_EQ(GetModulePath(true), std::string(folder) + "/");
    EXPECT_EQ(GetModulePath(false), std::string(folder) + "/Drv.Out.exe");
}

// The module names depend on the file the process was started from, so a name with two dots needs
// a process of its own. The test gives this program a second name, runs only the child test under
// it and takes the verdict from the exit status.
TEST(ModuleNames, TitleCutsOnlyTheLastDot)
{
    fs::path dir = fs::canonical(scratch::NewFolder("module"));
    fs::path exe = dir / "Drv.Out.exe";
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe");
    // A hard link is a full name of its own, so the child sees "Drv.Out.exe"; a symbolic link
    // would be resolved to the old name. Hard links cannot cross file systems, hence the copy when
    // this fails.
    fs::create_hard_link(self, exe, ec);
    if (ec)
        fs::copy_file(self, exe);
    std::string filter = "--gtest_filter=EnvironmentChild.ModuleNamesOfDottedProgram";
    std::string program = exe.string();
    // The argument list takes writable char pointers and must end with a null. Both strings have
    // to live until the spawn call returns.
    std::vector<char*> argv = {program.data(), filter.data(), nullptr};
    ::setenv("HVL_ENV_CHILD_FOLDER", dir.c_str(), 1);
    pid_t pid;
    // The child gets its own copy of the environment in this call, so the variable can be cleared
    // right after it, before an assertion can leave the test. The result is an error number, with
    // 0 for success, and errno is not used.
    int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    ::unsetenv("HVL_ENV_CHILD_FOLDER");
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit code has a meaning only if the child ended by itself, so WIFEXITED is asked first;
    // a child killed by a signal fails here too.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
}

} // namespace
