// The suite's folders by kind and category, with every root pointed into a
// scratch folder. Root 1, the program's own folder, is checked in a second
// process started from a link to this program inside a scratch folder, with
// a different working directory.
#include "infrastructure/SuiteFolders.h"

#include "infrastructure/Environment.h"
#include "scratch_folders.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace
{

void TouchFile(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

std::vector<std::string> SortedNames(std::vector<std::string> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// The program folder without its trailing separator.
std::string ProgramFolder()
{
    std::string folder = GetModulePath(true).str();
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// Points the common documents and common program files at fresh folders for
// one test; the variables come back afterwards.
class SuiteFolders : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            m_saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        m_base = fs::canonical(scratch::NewFolder("suite_folders"));
        m_documents = m_base / "documents";
        m_programFiles = m_base / "programfiles";
        ::setenv("HVL_COMMON_DOCUMENTS", m_documents.c_str(), 1);
        ::setenv("HVL_COMMON_PROGRAM_FILES", m_programFiles.c_str(), 1);
        m_dataRoot = m_documents / "HVL" / "Marvo";
    }
    void TearDown() override
    {
        for (size_t i = 0; i < std::size(kVariables); ++i) {
            if (m_saved[i])
                ::setenv(kVariables[i], m_saved[i]->c_str(), 1);
            else
                ::unsetenv(kVariables[i]);
        }
    }

    static constexpr const char* kVariables[] = {"HVL_COMMON_DOCUMENTS", "HVL_COMMON_PROGRAM_FILES"};
    std::vector<std::optional<std::string>> m_saved;
    fs::path m_base, m_documents, m_programFiles, m_dataRoot;
};

} // namespace

TEST_F(SuiteFolders, RootsAndKinds)
{
    const std::string docs = m_documents.string();
    const std::string programs = m_programFiles.string();
    const std::string program = ProgramFolder();
    const struct {
        int kind;
        std::string path;
    } cases[] = {
        {19, docs + "/HVL/Marvo"},
        {0, docs + "/HVL/Marvo/Drivers/Settings"},
        {4, docs + "/HVL/Marvo/Drivers/Definitions/Input"},
        {13, docs + "/HVL/Marvo/Eventing"},
        {16, docs + "/HVL/Marvo/Settings"},
        {1, program},
        {5, program + "/Ini Files"},
        {27, program + "/XML/Driver/Tide"},
        {30, program + "/Drivers/Schema"},
        {17, programs + "/HVL/Drivers/Settings"},
        {23, programs + "/HVL/Geo"},
        {21, programs + "/HVL/CadIcons"}, // the x86 folder is the same one here
        {18, docs + "/HVL/Shared/Drivers/Settings"},
        {26, docs + "/HVL/Shared/Geo/Geoid"},
        {31, docs + "/HVL/Shared/ColorMaps/Default"},
    };
    for (const auto& c : cases) {
        std::string path = "unset";
        EXPECT_EQ(GetSuiteFolderPath(c.kind, path, false, false), fs::is_directory(c.path)) << c.kind;
        EXPECT_EQ(path, c.path) << c.kind;
        if (c.path.rfind(m_base.string(), 0) != 0)
            continue; // never create folders beside the program under test
        EXPECT_TRUE(GetSuiteFolderPath(c.kind, path, true, true)) << c.kind;
        EXPECT_EQ(path, c.path + "/") << c.kind;
        EXPECT_TRUE(fs::is_directory(c.path)) << c.kind;
    }
}

TEST_F(SuiteFolders, UnknownKindLeavesPathUntouched)
{
    for (int kind : {32, -1, 1000}) {
        std::string path = "kept";
        EXPECT_FALSE(GetSuiteFolder(kind, "x", path, true, true)) << kind;
        EXPECT_EQ(path, "kept");
    }
}

TEST_F(SuiteFolders, SubPathAndTrailingSeparator)
{
    std::string path;
    EXPECT_FALSE(GetSuiteFolder(0, "Printers", path, false, true));
    EXPECT_EQ(path, (m_dataRoot / "Drivers" / "Settings" / "Printers").string() + "/");
    // A sub-path in Windows form names the same folders.
    EXPECT_TRUE(GetSuiteFolder(0, "Printers\\Laser", path, true, false));
    EXPECT_EQ(path, (m_dataRoot / "Drivers" / "Settings" / "Printers" / "Laser").string());
    EXPECT_TRUE(fs::is_directory(path));
}

TEST_F(SuiteFolders, CreateMakesMissingParents)
{
    std::string path;
    EXPECT_FALSE(GetSuiteFolderPath(4, path, false, false));
    EXPECT_FALSE(fs::exists(m_dataRoot));
    EXPECT_TRUE(GetSuiteFolderPath(4, path, true, false));
    EXPECT_TRUE(fs::is_directory(m_dataRoot / "Drivers" / "Definitions" / "Input"));
}

TEST_F(SuiteFolders, UnobtainableRootFails)
{
    // The common documents lie below a file: that folder can never be had.
    TouchFile(m_base / "file");
    ::setenv("HVL_COMMON_DOCUMENTS", (m_base / "file" / "documents").c_str(), 1);
    CString root = "kept";
    EXPECT_FALSE(GetSuiteRootFolder(0, root));
    EXPECT_EQ(root, "kept");
    std::string path = "kept";
    EXPECT_FALSE(GetSuiteFolderPath(19, path, true, true));
    EXPECT_EQ(path, "kept");
    // Roots outside the table give an empty text and count as found.
    EXPECT_TRUE(GetSuiteRootFolder(5, root));
    EXPECT_EQ(root, "");
}

TEST_F(SuiteFolders, RootOneIsTheProgramFolderNotTheWorkingDirectory)
{
    const fs::path before = fs::current_path();
    fs::current_path(m_base);
    CString root;
    const bool ok = GetSuiteRootFolder(1, root);
    fs::current_path(before);
    ASSERT_TRUE(ok);
    EXPECT_EQ(root.str(), ProgramFolder());
    EXPECT_NE(root.str(), m_base.string());
}

TEST_F(SuiteFolders, Categories)
{
    const struct {
        int category;
        std::vector<int> kinds;
        std::vector<std::string> patterns;
    } cases[] = {
        {0, {11, 9, 10}, {"*/DRIVERS.IO", "*/DRIVERS.IO.json"}},
        {1, {5, 3, 4}, {"*.ini"}},
        {2, {8, 6, 7}, {"*.XML"}},
        {3, {12, 13}, {"*.XML"}},
        {4, {30}, {"*.json"}},
    };
    for (const auto& c : cases) {
        const SuiteFileCategory entry = GetSuiteFileCategory(c.category);
        EXPECT_EQ(entry.kinds, c.kinds) << c.category;
        EXPECT_EQ(entry.patterns, c.patterns) << c.category;
    }
    for (int category : {-1, 5, 7}) {
        try {
            GetSuiteFileCategory(category);
            ADD_FAILURE() << category;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "");
        }
        EXPECT_TRUE(GetExistingCategoryFolders(category).empty());
        std::vector<std::string> files = {"kept"};
        FindCategoryFiles(category, files, true);
        EXPECT_EQ(files, std::vector<std::string>{"kept"});
    }
    EXPECT_EQ(GetSuiteFolderKindSet(), (std::vector<int>{0, 4, 7, 13, 16, 17, 18, 19, 26, 29, 31}));
}

// The patterns are matched against the whole path, ignoring case.
TEST_F(SuiteFolders, CategoryPatternsMatchWholePaths)
{
    const fs::path drivers = m_dataRoot / "Drivers";
    for (const char* name : {"DRIVERS.IO", "drivers.io.json", "MYDRIVERS.IO", "DRIVERS.IO.bak", "x.json"})
        TouchFile(drivers / name);
    fs::create_directories(drivers / "DRIVERS.IO.json"); // a folder is no file
    TouchFile(drivers / "sub" / "DRIVERS.IO");               // not searched: no recursion

    std::vector<std::string> files = {"replaced"};
    FindCategoryFiles(0, files, false);
    EXPECT_EQ(files, (std::vector<std::string>{(drivers / "DRIVERS.IO").string(),
                                               (drivers / "drivers.io.json").string()}));

    const fs::path output = m_dataRoot / "Drivers" / "Definitions" / "Output";
    for (const char* name : {"b.xml", "A.XML", "c.xmlx", "d.txt"})
        TouchFile(output / name);
    fs::create_directories(output / "e.XML");
    FindCategoryFiles(2, files, false);
    EXPECT_EQ(SortedNames(files),
              (std::vector<std::string>{(output / "A.XML").string(), (output / "b.xml").string()}));
    FindCategoryFiles(2, files, true);
    EXPECT_EQ(files, (std::vector<std::string>{(output / "A.XML").string(), (output / "b.xml").string()}));

    EXPECT_EQ(GetExistingCategoryFolders(2), std::vector<std::string>{output.string() + "/"});
}

TEST_F(SuiteFolders, FindFileByNameStopsAtTheFirstFolderThatHasIt)
{
    TouchFile(m_dataRoot / "Settings" / "Rgb.txt");
    std::string path = "kept";
    EXPECT_TRUE(FindFileInSuiteDataFolders(path, "RGB.TXT"));
    EXPECT_EQ(path, (m_dataRoot / "Settings" / "Rgb.txt").string());

    // Kinds in the caller's order: 18 before 0.
    TouchFile(m_documents / "HVL" / "Shared" / "Drivers" / "Settings" / "a.ini");
    TouchFile(m_dataRoot / "Drivers" / "Settings" / "a.ini");
    EXPECT_TRUE(FindFileInSuiteFolders(path, {18, 0}, "a.ini"));
    EXPECT_EQ(path, (m_documents / "HVL" / "Shared" / "Drivers" / "Settings" / "a.ini").string());
    EXPECT_TRUE(FindFileInSuiteFolders(path, {0, 18}, "a.ini"));
    EXPECT_EQ(path, (m_dataRoot / "Drivers" / "Settings" / "a.ini").string());

    path = "kept";
    EXPECT_FALSE(FindFileInSuiteFolders(path, {0, 18, 32}, "missing.ini"));
    EXPECT_FALSE(FindFileInSuiteFolders(path, {0}, "a.in")); // the whole name
    EXPECT_EQ(path, "kept");
}

// Runs in the second process (see the test below): reports its look-ups.
TEST(SuiteFoldersChild, Report)
{
    const char* out = std::getenv("HVL_SUITE_CHILD_OUT");
    if (!out)
        GTEST_SKIP() << "runs only in the child process";
    std::ofstream report(out);
    std::vector<std::string> files;
    FindCategoryFiles(0, files, false);
    for (const auto& f : files)
        report << "all " << f << "\n";
    FindCategoryFiles(0, files, true);
    for (const auto& f : files)
        report << "unique " << f << "\n";
    std::string path;
    report << "driver " << (FindFileInDriverFolders(path, "drv.xml") ? path : "-") << "\n";
    path.clear();
    report << "data " << (FindFileInSuiteDataFolders(path, "cwd-only.txt") ? path : "-") << "\n";
}

TEST_F(SuiteFolders, ProgramFolderIsSearchedAndWorkingDirectoryIsNot)
{
    const fs::path bin = m_base / "bin";
    const fs::path work = m_base / "work";
    fs::create_directories(bin);
    fs::create_directories(work);
    const fs::path exe = bin / "infrastructure_tests";
    const fs::path self = fs::read_symlink("/proc/self/exe");
    std::error_code ec;
    fs::create_hard_link(self, exe, ec);
    if (ec)
        fs::copy_file(self, exe);

    // Planted in the working directory: must never be found.
    for (const char* name : {"DRIVERS.IO", "Drivers/DRIVERS.IO", "drv.xml", "cwd-only.txt"})
        TouchFile(work / name);
    TouchFile(bin / "DRIVERS.IO");
    TouchFile(bin / "Drivers" / "DRIVERS.IO");
    TouchFile(bin / "XML" / "Driver" / "drv.xml");
    TouchFile(m_dataRoot / "Drivers" / "DRIVERS.IO");

    const fs::path report = m_base / "report.txt";
    ::setenv("HVL_SUITE_CHILD_OUT", report.c_str(), 1);
    std::string program = exe.string();
    std::string filter = "--gtest_filter=SuiteFoldersChild.Report";
    std::vector<char*> argv = {program.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
    pid_t pid;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::unsetenv("HVL_SUITE_CHILD_OUT");
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;

    std::ifstream in(report);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    const std::vector<std::string> expected = {
        "all " + (bin / "DRIVERS.IO").string(),
        "all " + (bin / "Drivers" / "DRIVERS.IO").string(),
        "all " + (m_dataRoot / "Drivers" / "DRIVERS.IO").string(),
        // One per name: the data root's, found last, wins.
        "unique " + (m_dataRoot / "Drivers" / "DRIVERS.IO").string(),
        "driver " + (bin / "XML" / "Driver" / "drv.xml").string(),
        "data -",
    };
    EXPECT_EQ(lines, expected);
}
