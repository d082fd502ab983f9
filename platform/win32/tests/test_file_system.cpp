// The file calls on real temporary folders: attributes of files, folders
// and links, copies that never leave a half file in the target's place,
// moves that keep an existing target, deletes, the test hook, and the
// wildcard match. Every failure case also fails for root.
#include "platform/win32/Error.h"
#include "platform/win32/FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder whose name holds the process id, so that test processes running
// side by side do not share files. Names passed to the helpers are relative to that folder. Tests
// within one process use the same path and depend on running one after the other.
class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("hvl_file_system_" + std::to_string(getpid()));
        // Removes what an earlier run with the same process id may have left behind.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        // A test's hook captures local variables by reference, so it must not stay installed once
        // the test body has returned.
        HvlSetFileCallHook(nullptr);
        fs::remove_all(m_dir);
    }
    std::string P(const std::string& name) const { return (m_dir / name).string(); }
    // The stream is a temporary: the file is flushed and closed at the end of the statement,
    // before the test makes its next file call. An existing file is overwritten.
    void Write(const std::string& name, const std::string& text) const { std::ofstream(P(name)) << text; }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(P(name));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Counts the direct entries of the folder, so a temporary file left beside a copy target
    // raises the number.
    size_t Count() const { return static_cast<size_t>(std::distance(fs::directory_iterator(m_dir), {})); }

    fs::path m_dir;
};

} // namespace

TEST_F(FileSystemTest, Attributes)
{
    Write("file", "x");
    fs::create_directory(P("folder"));
    fs::create_symlink(P("folder"), P("folder-link"));
    fs::create_symlink(P("file"), P("file-link"));
    fs::create_symlink(P("missing"), P("dangling"));
    EXPECT_EQ(GetFileAttributesA(P("file").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA(P("folder").c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA(P("folder-link").c_str()), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    // A link to a file and a link to nothing give the same value, as only a target that is a
    // folder adds a second flag. A dangling link still exists as a path and is not reported as
    // missing.
    EXPECT_EQ(GetFileAttributesA(P("file-link").c_str()), FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(GetFileAttributesA(P("dangling").c_str()), FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_EQ(GetFileAttributesA(P("missing").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // The hidden flag is accepted but not kept: the call succeeds and the next read gives
    // FILE_ATTRIBUTE_READONLY alone. The read-only state shows on disk as the absence of the three
    // write bits, which the permission check below singles out.
    ASSERT_TRUE(SetFileAttributesA(P("file").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesA(P("file").c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(fs::status(P("file")).permissions() & fs::perms::all & (fs::perms::owner_write | fs::perms::group_write |
                                                                      fs::perms::others_write),
              fs::perms::none);
    ASSERT_TRUE(SetFileAttributesA(P("file").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA(P("file").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(SetFileAttributesA(P("missing").c_str(), FILE_ATTRIBUTE_NORMAL));
}

TEST_F(FileSystemTest, CopyKeepsContentModeAndNeverAHalfTarget)
{
    Write("source", std::string(200000, 's'));
    ::chmod(P("source").c_str(), 0640);
    Write("target", "old target");
    ASSERT_TRUE(CopyFileA(P("source").c_str(), P("target").c_str(), FALSE));
    EXPECT_EQ(Read("target"), std::string(200000, 's'));
    // The mode must come from the source, not from the old target or from the defaults for a new
    // file.
    EXPECT_EQ(static_cast<int>(fs::status(P("target")).permissions() & fs::perms::all), 0640);

    Write("target", "old target");
    EXPECT_FALSE(CopyFileA(P("source").c_str(), P("target").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(Read("target"), "old target");

    // A source that fails half-way (a folder is no file) and a target that is
    // a folder: the old target stays, and no temporary file is left over.
    fs::create_directory(P("folder"));
    // The folder holds three entries here: source, target and folder. The failing copies below
    // must leave the number unchanged.
    const size_t before = Count();
    EXPECT_FALSE(CopyFileA(P("folder").c_str(), P("target").c_str(), FALSE));
    EXPECT_EQ(Read("target"), "old target");
    EXPECT_FALSE(CopyFileA(P("source").c_str(), P("folder").c_str(), FALSE));
    EXPECT_FALSE(CopyFileA(P("missing").c_str(), P("target").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CopyFileA(P("source").c_str(), P("target/below").c_str(), FALSE)); // through a regular file
    // A read that fails after the copy was begun: /proc/self/mem is a file
    // whose reads at offset 0 fail.
    EXPECT_FALSE(CopyFileA("/proc/self/mem", P("target").c_str(), FALSE));
    EXPECT_EQ(Read("target"), "old target");
    EXPECT_EQ(Count(), before);
    // A folder given as the target is an error; the copy is not placed inside it under the
    // source's name.
    EXPECT_TRUE(fs::is_empty(P("folder")));
}

TEST_F(FileSystemTest, MoveDeleteAndFolders)
{
    Write("a", "A");
    Write("b", "B");
    // POSIX rename would silently replace "b", so the call has to refuse an existing target
    // itself.
    EXPECT_FALSE(MoveFileA(P("a").c_str(), P("b").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(Read("b"), "B");
    ASSERT_TRUE(MoveFileA(P("a").c_str(), P("c").c_str()));
    EXPECT_EQ(Read("c"), "A");
    EXPECT_FALSE(fs::exists(P("a")));

    ASSERT_TRUE(CreateDirectoryA(P("d").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(P("d").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryA(P("b/x").c_str(), nullptr));
    EXPECT_FALSE(DeleteFileA(P("d").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    Write("d/inside", "i");
    EXPECT_FALSE(RemoveDirectoryA(P("d").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    fs::create_symlink(P("d"), P("d-link"));
    ASSERT_TRUE(DeleteFileA(P("d-link").c_str())); // the link goes, the folder stays
    EXPECT_TRUE(fs::exists(P("d/inside")));
    ASSERT_TRUE(DeleteFileA(P("d/inside").c_str()));
    ASSERT_TRUE(RemoveDirectoryA(P("d").c_str()));
    EXPECT_FALSE(DeleteFileA(P("d").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileSystemTest, HookDecidesCalls)
{
    Write("a", "A");
    std::vector<std::string> calls;
    // The hook's return value decides the call: HVL_FILE_CALL_PROCEED lets the real work happen,
    // ERROR_SUCCESS reports success with nothing done, and the sharing violation makes the call
    // fail with that code. The second path is null for calls that take one path, so it is tested
    // before use. Only file names are recorded, because the folder changes with the process id.
    HvlSetFileCallHook([&](const char* call, LPCSTR path, LPCSTR other) -> DWORD {
        calls.push_back(std::string(call) + " " + fs::path(path).filename().string() +
                        (other ? " " + fs::path(other).filename().string() : ""));
        if (std::string(call) == "DeleteFileA")
            return ERROR_SHARING_VIOLATION;
        if (std::string(call) == "CopyFileA")
            return ERROR_SUCCESS;
        return HVL_FILE_CALL_PROCEED;
    });
    EXPECT_FALSE(DeleteFileA(P("a").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_TRUE(CopyFileA(P("a").c_str(), P("b").c_str(), FALSE));
    EXPECT_FALSE(fs::exists(P("b"))); // reported done, left to the hook
    EXPECT_TRUE(MoveFileA(P("a").c_str(), P("c").c_str()));
    EXPECT_EQ(calls, (std::vector<std::string>{"DeleteFileA a", "CopyFileA a b", "MoveFileA a c"}));
}

TEST(WildcardMatch, Table)
{
    struct Case
    {
        const char* pattern;
        const char* name;
        bool match;
    };
    // The rows fix the less obvious rules. "*.*" matches a name without a dot, and "x.*" matches
    // "x" but not "xy". A question mark needs exactly one character here, so "report?.txt" refuses
    // "report.txt". Case is ignored beyond ASCII too: byte 0xC6 in the pattern matches 0xE6 in the
    // name.
    const Case cases[] = {
        {"*.*", "name", true},        {"*.*", "a.b.c", true},       {"*", ".", true},
        {"*.txt", "A.TXT", true},     {"*.txt", "a.txt.bak", false}, {"report?.txt", "report1.txt", true},
        {"report?.txt", "report.txt", false}, {"x.*", "x", true},   {"x.*", "xy", false},
        {"\xC6*", "\xE6r\xF8", true}, {"a*b*c", "aXbYc", true},     {"a*b*c", "aXbY", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HvlWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}
