// Path texts with "\" and "/" separators, and the file-system tests.
#include "infrastructure/FileUtils.h"
#include "infrastructure/tests/scratch_folders.h"
#include "platform/mfc/File.h"
#include "tools/test-support/unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;

namespace {

// Replaces any earlier content; an empty text leaves a file of 0 bytes. The stream closes on
// return, so the bytes are in the file before the caller goes on.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Collects the names directly in the folder, without entering sub-folders. The set sorts them, so
// two listings compare equal whatever order the file system returns.
std::set<std::string> Listing(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(PathTexts, FileNameAndFolder)
{
    // name and title are the results of GetFileNameFromPath without and with its flag, folder and
    // folderNoSep those of GetFolderFromPath. Only the last "." ends a title, so "file.tar.gz"
    // becomes "file.tar".
    struct Case {
        const char* path;
        const char* name;
        const char* title;
        const char* folder;
        const char* folderNoSep;
    } cases[] = {
        {"file.txt", "file.txt", "file.txt", "", ""}, // no separator: extension stays
        {"C:\\a\\file.txt", "file.txt", "file", "C:\\a\\", "C:\\a"},
        {"C:\\a.b\\file", "file", "file", "C:\\a.b\\", "C:\\a.b"},
        {"/srv/a.b/file", "file", "file", "/srv/a.b/", "/srv/a.b"},
        {"/srv/p/file.tar.gz", "file.tar.gz", "file.tar", "/srv/p/", "/srv/p"},
        {"C:\\a/b\\c.txt", "c.txt", "c", "C:\\a/b\\", "C:\\a/b"}, // mixed separators
        {"/srv/p/", "", "", "/srv/p/", "/srv/p"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetFileNameFromPath(c.path, false), c.name) << c.path;
        EXPECT_EQ(GetFileNameFromPath(c.path, true), c.title) << c.path;
        EXPECT_EQ(GetFolderFromPath(c.path, false), c.folder) << c.path;
        EXPECT_EQ(GetFolderFromPath(c.path, true), c.folderNoSep) << c.path;
    }
}

TEST(PathTexts, Extensions)
{
    // "file." and "plain" both have the extension text "", but only the first counts as having an
    // extension. Asking with the dot tells them apart: "." against "".
    struct Case {
        const char* path;
        bool has;
        const char* ext;
        const char* extWithDot;
        const char* removed;
    } cases[] = {
        {"C:\\a.b\\file", false, "", "", "C:\\a.b\\file"}, // the "." in the folder does not count
        {"/a.b/file", false, "", "", "/a.b/file"},
        {"C:\\a\\file.tar.gz", true, "gz", ".gz", "C:\\a\\file.tar"},
        {"/a/file.tar.gz", true, "gz", ".gz", "/a/file.tar"},
        {"file.", true, "", ".", "file"},
        {"plain", false, "", "", "plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasFileExtension(c.path), c.has) << c.path;
        EXPECT_EQ(GetFileExtension(c.path, false), c.ext) << c.path;
        EXPECT_EQ(GetFileExtension(c.path, true), c.extWithDot) << c.path;
        EXPECT_EQ(RemoveFileExtension(c.path), c.removed) << c.path;
    }
}

TEST(PathTexts, SetFileExtension)
{
    // The extension may come with or without its leading ".", and an empty one also removes the
    // dot. With onlyIfMissing an existing extension stays, while "/a.b/file" gets one because its
    // only dot belongs to the folder.
    struct Case {
        const char* path;
        const char* ext;
        bool onlyIfMissing;
        const char* result;
    } cases[] = {
        {"C:\\a\\file.dat", "txt", false, "C:\\a\\file.txt"},
        {"C:\\a\\file.dat", ".txt", false, "C:\\a\\file.txt"},
        {"C:\\a\\file.dat", "", false, "C:\\a\\file"},
        {"C:\\a\\file.dat", "txt", true, "C:\\a\\file.dat"},
        {"/a.b/file", "txt", true, "/a.b/file.txt"},
        {"/a/file.dat", "tar.gz", false, "/a/file.tar.gz"}, // a "." inside does not count as leading
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithFileExtension(c.path, c.ext, c.onlyIfMissing), c.result) << c.path << " " << c.ext;
        // The in-place form must agree with the form that returns a new text, so both run on the
        // same case.
        CString inPlace = c.path;
        SetFileExtension(inPlace, c.ext, c.onlyIfMissing);
        EXPECT_EQ(inPlace, c.result);
    }
}

TEST(PathTexts, ReplaceFileExtension)
{
    // The extension is found in all upper or all lower case, and the replacement takes the case
    // found in the path, not the one passed in: "dat" to "txt" turns FILE.DAT into FILE.TXT.
    struct Case {
        const char* path;
        const char* from;
        const char* to;
        const char* result;
    } cases[] = {
        {"C:\\a\\FILE.DAT", "dat", "txt", "C:\\a\\FILE.TXT"},
        {"C:\\a\\file.dat", ".DAT", "TXT", "C:\\a\\file.txt"},
        {"C:\\a\\File.Dat", "dat", "txt", "C:\\a\\File.Dat"}, // mixed case stays
        {"/p/a.dat/b.dat", "dat", "txt", "/p/a.txt/b.txt"},   // every occurrence
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithReplacedFileExtension(c.path, c.from, c.to), c.result) << c.path;
        CString inPlace = c.path;
        ReplaceFileExtension(inPlace, c.from, c.to);
        EXPECT_EQ(inPlace, c.result);
    }
}

TEST(PathTexts, ValidNames)
{
    // The flag chooses between putting the given character in place of each invalid one and
    // dropping it. When dropping, the '_' is ignored.
    EXPECT_EQ(MakeValidFileName("a:b/c?d", true, '_'), "a_b_c_d");
    EXPECT_EQ(MakeValidFileName("a:b/c?d", false, '_'), "abcd");
    EXPECT_EQ(MakeValidFileName("\\?*/&:><\"|x", false, '_'), "x");
    EXPECT_TRUE(IsValidFileName("Line 1.zmt"));
    EXPECT_FALSE(IsValidFileName("a&b"));
    EXPECT_FALSE(IsValidFileName(""));
    // In a path the separators stay and so does the colon of the drive; the second colon, in
    // "x:y", is removed like any other invalid character.
    EXPECT_EQ(MakeValidPath("C:\\x:y\\z*w", false, '_'), "C:\\xy\\zw");
    EXPECT_EQ(MakeValidPath("C:/x:y/z*w", true, '-'), "C:/x-y/z-w");
    EXPECT_EQ(MakeValidPath("/srv/a:b&c", false, '_'), "/srv/ab&c"); // no drive: every colon goes
    EXPECT_TRUE(HasNoLeadingDot("a.b"));
    EXPECT_FALSE(HasNoLeadingDot(".hidden"));
    // An empty name is refused too, although it has no dot.
    EXPECT_FALSE(HasNoLeadingDot(""));
}

TEST(PathTexts, ShortenPath)
{
    struct Case {
        const char* path;
        // The longest length allowed. A path that just fits stays whole, as the one of 17
        // characters does at 17. With 19, the path of 20 loses "aaaa" and comes to exactly 19.
        // With 20, "/.../LineData/line.zmt" has 22 and is still too long, so LineData goes as
        // well. The file name is never cut, even when the result exceeds the limit.
        int max;
        const char* result;
    } cases[] = {
        // Runs through C:\...\b\c\file.txt and C:\...\c\file.txt; still too long at the end.
        {"C:\\a\\b\\c\\file.txt", 12, "C:\\...\\file.txt"},
        {"C:\\a\\b\\c\\file.txt", 17, "C:\\a\\b\\c\\file.txt"},
        {"C:\\aaaa\\b\\c\\file.txt", 19, "C:\\...\\b\\c\\file.txt"},
        {"/srv/project/LineData/line.zmt", 20, "/.../line.zmt"},
        {"/srv/project/LineData/line.zmt", 27, "/.../LineData/line.zmt"},
        {"no-separator-at-all", 5, "no-separator-at-all"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortenPath(c.path, c.max), c.result) << c.path << " " << c.max;
}

TEST(PathTexts, SplitPath)
{
    CString drive, folder, name, ext;
    // The drive comes without a separator, the folder with one at both ends, and the extension
    // with its dot. Joined in order, the four parts give the path again.
    SplitPath("C:\\a\\b\\file.tar.gz", &drive, &folder, &name, &ext);
    EXPECT_EQ(drive, "C:");
    EXPECT_EQ(folder, "\\a\\b\\");
    EXPECT_EQ(name, "file.tar");
    EXPECT_EQ(ext, ".gz");
    // The same strings are reused, so "C:" from the call before must be cleared. A name that
    // begins with its only dot is all extension.
    SplitPath("/srv/p/.hidden", &drive, &folder, &name, &ext);
    EXPECT_EQ(drive, "");
    EXPECT_EQ(folder, "/srv/p/");
    EXPECT_EQ(name, "");
    EXPECT_EQ(ext, ".hidden");
    // Parts that are not wanted are passed as null. The name of 300 characters is cut to 255.
    SplitPath(CString('x', 300), nullptr, nullptr, &name, nullptr);
    EXPECT_EQ(name.GetLength(), 255);
}

TEST(PathTexts, FirstWordAndNoCase)
{
    // The word ends before the first blank; a text without a blank is returned whole.
    EXPECT_EQ(GetFirstWord("prog.exe --mode=\"x\""), "prog.exe");
    EXPECT_EQ(GetFirstWord("single"), "single");
    // In cp1252 0xC9 and 0xE9 are the upper and lower case of one letter, so folding only A to Z
    // would report a difference here.
    EXPECT_TRUE(IsEqualNoCase("LineData\\\xC9T\xC9", "linedata\\\xE9t\xE9")); // cp1252 letters fold
    EXPECT_FALSE(IsEqualNoCase("abc", "abd"));
}

TEST(PathTexts, MakeRelativePath)
{
    // result is 1 when a relative path exists and 0 when the two paths share no start. The
    // relative text uses "/" even for paths with a drive and "\".
    struct Case {
        const char* from;
        const char* to;
        int result;
        const char* relative;
    } cases[] = {
        {"/srv/p/LineData", "/srv/p/LineData/a.zmt", 1, "./a.zmt"},
        {"/srv/p/LineData", "/srv/p/Geoid/g.gtx", 1, "../Geoid/g.gtx"},
        {"/srv/p/settings.kdt", "/srv/p/Geoid/g.gtx", 1, "./Geoid/g.gtx"}, // a file starts in its folder
        {"C:\\p\\a", "C:\\p\\b\\c", 1, "../b/c"},
        {"/srv/p", "/srv/p", 1, "."},
        {"a/b", "c/d", 0, ""}, // nothing in common
        {"/srv/p", "rel/x", 0, ""},
    };
    for (const Case& c : cases) {
        // The old text shows that a call returning 0 empties its output.
        CString out = "stale";
        EXPECT_EQ(MakeRelativePath(c.from, c.to, out), c.result) << c.from << " -> " << c.to;
        EXPECT_EQ(out, c.relative) << c.from << " -> " << c.to;
    }
}

// Gives each test a new folder with a fixed content. The tests depend on its details: the mixed
// case of Alpha.TXT and its 5 bytes, beta without extension or content, and one folder that stays
// empty.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = scratch::NewFolder("fileutils");
        WriteFile(dir / "Alpha.TXT", "alpha");
        WriteFile(dir / "beta", "");
        fs::create_directory(dir / "sub");
        fs::create_directory(dir / "empty");
    }
    fs::path dir;
};

TEST_F(FileSystemTest, FileExistsWithWildcards)
{
    const std::string d = dir.string();
    struct Case {
        // The pattern applies to the last part of the path only. It must match the whole name:
        // "alpha" does not find Alpha.TXT, and "*" finds nothing in the empty folder because "."
        // and ".." are not counted.
        std::string name;
        bool exists;
    } cases[] = {
        {d + "/Alpha.TXT", true},
        {d + "/alpha.txt", true}, // names match without regard to case
        {d + "/*.txt", true},
        {d + "/a?pha.*", true},
        {d + "/beta.*", true},    // "x.*" also names "x"
        {d + "/*.*", true},
        {d + "/sub", true},       // folders count
        {d + "/*.dat", false},
        {d + "/alpha", false},
        {d + "/empty/*", false},
        {d + "/missing/*.txt", false},
        {d + "\\Alpha.TXT", true}, // a Windows separator splits as well
        {d + "/Alpha.TXT/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileExists(c.name.c_str()), c.exists) << c.name;
}

TEST_F(FileSystemTest, FileExistsInFolder)
{
    const CString before = fs::current_path().string();
    EXPECT_TRUE(FileExists("ALPHA.txt", dir.c_str()));
    EXPECT_TRUE(FileExists("*.TXT", dir.c_str()));
    EXPECT_FALSE(FileExists("gamma", dir.c_str()));
    EXPECT_TRUE(FileExists(nullptr, dir.c_str()));              // any entry
    EXPECT_FALSE(FileExists(nullptr, (dir / "empty").c_str())); // no entry
    // With neither a name nor a folder there is nothing to search, so the answer is no.
    EXPECT_FALSE(FileExists(nullptr, nullptr));
    EXPECT_EQ(CString(fs::current_path().string()), before); // the current folder stays
}

TEST_F(FileSystemTest, IsDirectoryAndSizes)
{
    EXPECT_TRUE(IsDirectory(dir.c_str()));
    EXPECT_FALSE(IsDirectory((dir / "Alpha.TXT").c_str()));
    EXPECT_FALSE(IsDirectory((dir / "missing").c_str()));
    EXPECT_FALSE(IsDirectory(nullptr));
    EXPECT_EQ(GetFileSize64((dir / "Alpha.TXT").c_str()), 5);
    EXPECT_EQ(GetFileSize64((dir / "beta").c_str()), 0);
    // -1 stands for no size, for a missing path as well as for a folder, because 0 is the valid
    // size of the empty file beta.
    EXPECT_EQ(GetFileSize64((dir / "missing").c_str()), -1);
    EXPECT_EQ(GetFileSize64(dir.c_str()), -1);
}

TEST_F(FileSystemTest, IsFolderReadOnlyLeavesExistingFilesAlone)
{
    // A file under the old fixed probe name must survive the probe untouched.
    WriteFile(dir / "~1BBC170.tmp", "keep me");
    // Taken after the file is written, so that the later comparison covers both a removed file and
    // a leftover one.
    const auto before = Listing(dir);
    EXPECT_FALSE(IsFolderReadOnly(dir.c_str()));
    EXPECT_EQ(scratch::ReadFile(dir / "~1BBC170.tmp"), "keep me");
    EXPECT_EQ(Listing(dir), before); // no probe left behind
}

TEST_F(FileSystemTest, IsFolderReadOnlyOfMissingOrLockedFolder)
{
    // No file can be created under a null or missing path, so both count as read-only.
    EXPECT_TRUE(IsFolderReadOnly(nullptr));
    EXPECT_TRUE(IsFolderReadOnly((dir / "missing").c_str()));
    // Permissions do not bind the super-user: the probe runs as a throw-away
    // user that owns the folder.
    fs::path locked = dir / "locked";
    fs::create_directory(locked);
    // The folder must belong to the other user before the probes run: the mode bits for the owner
    // then decide the outcome.
    ASSERT_TRUE(hvl_test::GiveToThrowAwayUser(locked.c_str()));
    ::chmod(locked.c_str(), 0555);
    HVL_EXPECT_UNPRIVILEGED(IsFolderReadOnly(locked.c_str()));
    ::chmod(locked.c_str(), 0755);
    // The same user and folder, now with write permission. This shows that the refusal above came
    // from the mode and not from the user.
    HVL_EXPECT_UNPRIVILEGED(!IsFolderReadOnly(locked.c_str()));
}

TEST_F(FileSystemTest, HasFileAccessMapsGenericRights)
{
    // access is both input and output: the call replaces generic rights by the file rights they
    // stand for. It is therefore set again before each further check.
    DWORD access = GENERIC_READ;
    EXPECT_TRUE(HasFileAccess((dir / "Alpha.TXT").c_str(), access));
    EXPECT_EQ(access, FILE_GENERIC_READ);
    access = GENERIC_READ | GENERIC_WRITE;
    EXPECT_TRUE(HasFileAccess((dir / "Alpha.TXT").c_str(), access));
    EXPECT_EQ(access, FILE_GENERIC_READ | FILE_GENERIC_WRITE);
    access = FILE_GENERIC_READ;
    EXPECT_FALSE(HasFileAccess((dir / "missing").c_str(), access));
    access = FILE_EXECUTE;
    ::chmod((dir / "beta").c_str(), 0644);
    // Mode 0644 has no execute bit at all, so this fails for the super-user as well.
    EXPECT_FALSE(HasFileAccess((dir / "beta").c_str(), access)); // no one may execute it
}

TEST_F(FileSystemTest, OpenAndCloseFile)
{
    EXPECT_TRUE(OpenAndCloseFile((dir / "Alpha.TXT").c_str(), CFile::modeRead));
    // The flag catches a call that returns normally, which would otherwise pass the try block
    // unnoticed.
    bool thrown = false;
    try {
        OpenAndCloseFile((dir / "missing").c_str(), CFile::modeRead);
    } catch (CFileException* e) {
        thrown = true;
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        // MFC throws a pointer to the exception, and whoever catches it must release it with
        // Delete.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

// Only the failing side is tested; no existing file is handed to the shell.
TEST_F(FileSystemTest, ShellOpenFileOfMissingFile) { EXPECT_FALSE(ShellOpenFile((dir / "missing").c_str())); }

} // namespace
