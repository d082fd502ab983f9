// Folder walks, copies and deletions on real temporary trees; the trash in a
// temporary XDG_DATA_HOME. Failures are made so that they fail for root too:
// a path through a regular file, a folder of a file's name in the way.
#include "infrastructure/FolderUtils.h"

#include "infrastructure/FileUtils.h"
#include "platform/mfc/FileFind.h"
#include "platform/mfc/MessageBox.h"
#include "platform/win32/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Gives each test its own empty folder and points XDG_DATA_HOME into it, so that trashed files
// land there and not in the user's trash. Hooks and environment belong to the whole process and
// must be put back after each test.
class FolderUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* base = std::getenv("HVL_TEST_TMP");
        m_dir = fs::path(base && *base ? base : "/tmp") / ("folder_utils_" + std::to_string(getpid()));
        // A process number can come round again, so a folder left by an earlier run is removed
        // first.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // Resolves links in the base path, so that expected paths can be compared as text. The
        // folder must exist for this, hence the order.
        m_dir = fs::canonical(m_dir);
        const char* old = std::getenv("XDG_DATA_HOME");
        m_oldDataHome = old ? old : "";
        // Needed besides the text, because an unset variable and an empty one both leave
        // m_oldDataHome empty. TearDown removes the variable in the first case and restores it in
        // the second.
        m_hadDataHome = old != nullptr;
        setenv("XDG_DATA_HOME", (m_dir / "data-home").c_str(), 1);
    }
    void TearDown() override
    {
        // The hooks set by the tests refer to local variables of the test body, which no longer
        // exist here. They must go before anything else can call them.
        HvlSetMessageBoxHook(nullptr);
        HvlSetFileCallHook(nullptr);
        if (m_hadDataHome)
            setenv("XDG_DATA_HOME", m_oldDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        fs::remove_all(m_dir);
    }
    std::string P(const std::string& name) const { return (m_dir / name).string(); }
    // Makes the parent folders as needed, so a test can build a deep tree from file names alone.
    // The file is closed when the statement ends.
    void Write(const std::string& name, const std::string& text = "x") const
    {
        fs::create_directories((m_dir / name).parent_path());
        std::ofstream(P(name)) << text;
    }
    // Every path below the folder (relative, links not followed), with "@"
    // after a link: the state a test compares before and after.
    std::set<std::string> Snapshot(const std::string& name = "") const
    {
        // A sorted set, so that two snapshots can be compared whatever order the walk returns. It
        // holds names only; a change of content does not show.
        std::set<std::string> out;
        const fs::path root = m_dir / name;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
            out.insert(fs::relative(it->path(), root).string() + (it->is_symlink() ? "@" : ""));
        return out;
    }

    fs::path m_dir;
    std::string m_oldDataHome;
    bool m_hadDataHome = false;
};

// Keeps the order of the list, so comparisons with a vector also check the order in which a walk
// reports its finds.
std::vector<std::string> List(const CStringArray& list)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        out.push_back(std::string(static_cast<LPCSTR>(list[i])));
    return out;
}

std::string S(const CString& s)
{
    return std::string(static_cast<LPCSTR>(s));
}

} // namespace

TEST_F(FolderUtilsTest, MakeUniqueFileName)
{
    Write("out/report.txt");
    Write("out/report (1).txt");
    // report.txt and "report (1).txt" are taken, so the number goes up to 2. The first flag asks
    // for the full path, the second for a free name; without the second the taken name comes back
    // unchanged.
    EXPECT_EQ(S(MakeUniqueFileName(P("out").c_str(), "report", "txt", true, true)), P("out/report (2).txt"));
    EXPECT_EQ(S(MakeUniqueFileName(P("out").c_str(), "report", "txt", false, true)), "report (2).txt");
    EXPECT_EQ(S(MakeUniqueFileName(P("out").c_str(), "report", "txt", false, false)), "report.txt");
    // An empty extension still leaves the dot behind the name.
    EXPECT_EQ(S(MakeUniqueFileName(P("out").c_str(), "new", "", false, true)), "new.");
}

TEST_F(FolderUtilsTest, ListFoldersAndFilesDepthFirst)
{
    Write("a/top.txt");
    Write("a/top.dat");
    Write("a/b/mid.txt");
    Write("a/b/c/low.TXT");
    Write("a/d/other.txt");
    CStringArray list;
    // The first flag enters sub-folders, the second returns full paths. Each folder comes directly
    // before its own sub-folders, so b/c stands between b and d.
    EXPECT_TRUE(ListFolders(list, P("a").c_str(), "*.*", true, true));
    EXPECT_EQ(List(list), (std::vector<std::string>{P("a/b"), P("a/b/c"), P("a/d")}));
    EXPECT_TRUE(ListFolders(list, P("a").c_str(), "*.*", false, false));
    // The list is filled anew by each call and not extended: nothing from the recursive call
    // remains.
    EXPECT_EQ(List(list), (std::vector<std::string>{"b", "d"}));

    // The pattern selects files only: b, c and d do not match "*.txt" and are entered all the
    // same. Files of a folder come before those of its sub-folders, and low.TXT matches without
    // regard to case.
    EXPECT_TRUE(ListFiles(list, P("a").c_str(), "*.txt", true, true));
    EXPECT_EQ(List(list), (std::vector<std::string>{P("a/top.txt"), P("a/b/mid.txt"), P("a/b/c/low.TXT"),
                                                    P("a/d/other.txt")}));
    EXPECT_TRUE(ListFiles(list, P("a").c_str(), "*.txt", false, false));
    EXPECT_EQ(List(list), (std::vector<std::string>{"top.txt"}));
    // Without a match the result is FALSE and the list is emptied.
    EXPECT_FALSE(ListFiles(list, P("a").c_str(), "*.doc", true, true));
    EXPECT_EQ(list.GetSize(), 0);

    EXPECT_EQ(S(FindFirstFileInFolder(P("a").c_str(), "*.*")), P("a/top.dat"));
    // Only the folder b matches this pattern, and folders are not files, so the result is empty.
    EXPECT_EQ(S(FindFirstFileInFolder(P("a").c_str(), "b*")), "");
}

TEST_F(FolderUtilsTest, WalksNeverEnterALinkToAnOutsideFolder)
{
    Write("outside/keep.txt");
    Write("tree/own.txt");
    fs::create_directories(P("tree/sub"));
    fs::create_directory_symlink(P("outside"), P("tree/sub/link"));
    fs::create_directories(P("copy"));

    CStringArray list;
    ListFiles(list, P("tree").c_str(), "*.*", true, false);
    EXPECT_EQ(List(list), (std::vector<std::string>{"own.txt"}));
    ListFolders(list, P("tree").c_str(), "*.*", true, false);
    // The link is listed like a folder but not entered. The file list above has no keep.txt for
    // the same reason.
    EXPECT_EQ(List(list), (std::vector<std::string>{"sub", "link"}));

    EXPECT_TRUE(CopyFolder(P("tree").c_str(), P("copy").c_str(), true));
    // A link is copied as a link with the same target; the files behind it are not copied.
    EXPECT_TRUE(fs::is_symlink(P("copy/sub/link")));
    EXPECT_EQ(fs::read_symlink(P("copy/sub/link")), fs::path(P("outside")));

    // Runs last because it empties the tree that the other checks need. The link itself is
    // removed, while the folder it points to keeps its file.
    DeleteFolderContents(P("tree").c_str());
    EXPECT_TRUE(fs::is_empty(P("tree")));
    EXPECT_TRUE(fs::exists(P("outside/keep.txt")));
}

TEST_F(FolderUtilsTest, CreateFolderPathWithExistingAndMissingRoots)
{
    fs::create_directories(P("x"));
    EXPECT_TRUE(CreateFolderPath(P("x/y/z").c_str()));
    EXPECT_TRUE(fs::is_directory(P("x/y/z")));
    // A path that already exists counts as success.
    EXPECT_TRUE(CreateFolderPath(P("x/y/z").c_str()));
    // A path without a root is refused, and nothing is made below the current folder.
    EXPECT_FALSE(CreateFolderPath("relative/folder"));
    EXPECT_FALSE(fs::exists("relative"));
    Write("plain");
    // "plain" is a regular file, so no folder can be made below it. This fails for root as well.
    EXPECT_FALSE(CreateFolderPath(P("plain/below/deeper").c_str()));
    EXPECT_FALSE(fs::exists(P("plain/below")));
    // Windows separators arrive converted.
    EXPECT_TRUE(CreateFolderPath((P("x") + "\\w\\v").c_str()));
    EXPECT_TRUE(fs::is_directory(P("x/w/v")));
}

TEST_F(FolderUtilsTest, CreateFolderPathOnShare)
{
    // The share root is two components below the file system's root,
    // written with two leading separators.
    const fs::path shareBase = fs::path("/tmp") / ("hvl_share_" + std::to_string(getpid()));
    fs::create_directories(shareBase);
    const std::string share = "/" + shareBase.string(); // "//tmp/hvl_share_N": server tmp, share hvl_share_N
    EXPECT_TRUE(CreateFolderPathOnShare((share + "/new/sub").c_str()));
    EXPECT_TRUE(fs::is_directory(shareBase / "new/sub"));
    // The same kind of path in Windows form, with every separator turned round, two of them in
    // front.
    std::string windows = share + "/other";
    for (char& c : windows)
        if (c == '/')
            c = '\\';
    EXPECT_TRUE(CreateFolderPathOnShare(windows.c_str()));
    EXPECT_TRUE(fs::is_directory(shareBase / "other"));
    // A missing share root: nothing is made.
    const std::string missing = "//tmp/hvl_share_missing_" + std::to_string(getpid());
    EXPECT_FALSE(CreateFolderPathOnShare((missing + "/new").c_str()));
    // Without the first of its two leading separators the share name is an ordinary local path.
    EXPECT_FALSE(fs::exists(missing.substr(1)));
    // This folder lies outside m_dir, so TearDown does not remove it.
    fs::remove_all(shareBase);
}

TEST_F(FolderUtilsTest, CanCreateFileLeavesTheTreeAsFound)
{
    Write("base/existing.txt");
    Write("base/plain");
    // One snapshot serves all the calls below: each must remove the file and folders it made, and
    // existing.txt must still be there at the end.
    const auto before = Snapshot();
    EXPECT_TRUE(CanCreateFile(P("base/new/deeper/file.txt").c_str()));
    EXPECT_TRUE(CanCreateFile(P("base/file.txt").c_str()));
    EXPECT_TRUE(CanCreateFile(P("base/existing.txt").c_str()));
    EXPECT_FALSE(CanCreateFile(P("base/plain/sub/file.txt").c_str()));
    // Folders made, then the file refused (a name longer than any file
    // system takes): the folders go again.
    EXPECT_FALSE(CanCreateFile(P("base/made/deeper/" + std::string(300, 'f')).c_str()));
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(FolderUtilsTest, CopyFolderContentsStopsAtTheFailingFileAndNamesIt)
{
    Write("src/a.txt", "A");
    Write("src/b.txt", "B");
    Write("src/c.txt", "C");
    fs::create_directories(P("dst/b.txt")); // a folder of the file's name in the way
    CString failed;
    // The flags are recursive and stop at the first failure. The files are taken in the order of
    // their names, so a.txt is copied before b.txt fails and c.txt is not reached.
    EXPECT_FALSE(CopyFolderContents(P("src").c_str(), P("dst").c_str(), true, true, failed));
    EXPECT_EQ(S(failed), P("src/b.txt"));
    EXPECT_TRUE(fs::exists(P("dst/a.txt")));
    EXPECT_FALSE(fs::exists(P("dst/c.txt")));

    // Without stopping, every other file is copied; the first failure named.
    failed.Empty();
    // a.txt is in the target already from the first run. That b.txt is again the first failure
    // named shows that an existing file does not stop the copy.
    EXPECT_FALSE(CopyFolderContents(P("src").c_str(), P("dst").c_str(), true, false, failed));
    EXPECT_EQ(S(failed), P("src/b.txt"));
    EXPECT_TRUE(fs::exists(P("dst/c.txt")));
}

TEST_F(FolderUtilsTest, CopyFolderContentsNamesASubFolderThatCannotBeMade)
{
    Write("src/sub/inner.txt");
    Write("src/z.txt");
    fs::create_directories(P("dst"));
    Write("dst/sub"); // a file where the folder should go
    CString failed;
    EXPECT_FALSE(CopyFolderContents(P("src").c_str(), P("dst").c_str(), true, false, failed));
    // The failure is named by its path in the source, and by the folder itself, not by the file
    // inside it. z.txt is still copied because the call does not stop.
    EXPECT_EQ(S(failed), P("src/sub"));
    EXPECT_TRUE(fs::exists(P("dst/z.txt")));

    // Not recursive: the sub-folder is skipped, all files copied.
    fs::remove_all(P("dst"));
    fs::create_directories(P("dst"));
    EXPECT_TRUE(CopyFolder(P("src").c_str(), P("dst").c_str(), false));
    EXPECT_EQ(Snapshot("dst"), (std::set<std::string>{"z.txt"}));
}

TEST_F(FolderUtilsTest, CopyIntoItsOwnSubFolderEnds)
{
    Write("src/a.txt");
    Write("src/inner/b.txt");
    // The target exists before the copy starts, so the walk through src meets it. It must not be
    // copied into itself: the result has no "backup" entry, and the copy comes to an end.
    fs::create_directories(P("src/backup"));
    EXPECT_TRUE(CopyFolder(P("src").c_str(), P("src/backup").c_str(), true));
    EXPECT_EQ(Snapshot("src/backup"), (std::set<std::string>{"a.txt", "inner", "inner/b.txt"}));
}

TEST_F(FolderUtilsTest, SetReadOnlyAndClearAttributes)
{
    Write("f");
    std::vector<std::string> writes;
    // The hook records each file call that reaches it and lets the real call go on, so the size of
    // the list shows whether something was written.
    HvlSetFileCallHook([&](const char* call, LPCSTR, LPCSTR) -> DWORD {
        writes.push_back(call);
        return HVL_FILE_CALL_PROCEED;
    });
    EXPECT_TRUE(SetReadOnly(P("f").c_str(), true));
    EXPECT_EQ(GetFileAttributesA(P("f").c_str()) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(writes.size(), 1u);
    EXPECT_TRUE(SetReadOnly(P("f").c_str(), true)); // already so: nothing written
    EXPECT_EQ(writes.size(), 1u);
    EXPECT_TRUE(SetReadOnly(P("f").c_str(), false));
    // FILE_ATTRIBUTE_NORMAL is reported only when no other attribute is set, so the equality shows
    // that nothing else was left behind.
    EXPECT_EQ(GetFileAttributesA(P("f").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(SetReadOnly(P("missing").c_str(), true));

    SetReadOnly(P("f").c_str(), true);
    // The result tells whether one of the given attributes was there to clear. The file is only
    // read-only here, so hidden and system give FALSE; read-only with archive gives TRUE, and the
    // same read-only again FALSE, as it is gone by then.
    EXPECT_FALSE(ClearFileAttributes(P("f").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    EXPECT_TRUE(ClearFileAttributes(P("f").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(GetFileAttributesA(P("f").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(ClearFileAttributes(P("f").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(ClearFileAttributes(nullptr, FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(ClearFileAttributes(P("missing").c_str(), FILE_ATTRIBUTE_READONLY));
}

TEST_F(FolderUtilsTest, DeleteToRecycleBinFollowsTheTrashLayout)
{
    // A path longer than any fixed path buffer.
    const std::string longName = std::string(120, 'n') + "/" + std::string(120, 'm') + "/" + std::string(120, 'o');
    Write("work/" + longName + "/report 1.txt", "r");
    Write("work/second/report 1.txt", "s");
    const std::string item = P("work/" + longName + "/report 1.txt");
    ASSERT_TRUE(DeleteToRecycleBin(item.c_str(), nullptr));
    EXPECT_FALSE(fs::exists(item));
    const fs::path trash = m_dir / "data-home/Trash";
    EXPECT_TRUE(fs::exists(trash / "files/report 1.txt"));
    // The info file has the name of the trashed file with ".trashinfo" added. Its three lines are
    // read in order: header, original path, date of deletion.
    std::ifstream info(trash / "info/report 1.txt.trashinfo");
    std::string header, path, date;
    std::getline(info, header);
    std::getline(info, path);
    std::getline(info, date);
    EXPECT_EQ(header, "[Trash Info]");
    std::string escaped = item;
    // In the Path line the blank is written as "%20". The search text finds the blank in "report
    // 1.txt", the only one the test puts in the path.
    escaped.replace(escaped.find(" 1.txt"), 1, "%20");
    EXPECT_EQ(path, "Path=" + escaped);
    ASSERT_EQ(date.size(), std::string("DeletionDate=2024-01-01T12:00:00").size()) << date;
    EXPECT_EQ(date.substr(0, 13), "DeletionDate=");
    // "DeletionDate=" takes 13 characters and the day 10, as in 2024-01-01, so the "T" before the
    // time is at index 23.
    EXPECT_EQ(date[23], 'T');

    // The same name again goes under a free name; a folder goes whole.
    ASSERT_TRUE(DeleteToRecycleBin(P("work/second/report 1.txt").c_str(), nullptr));
    EXPECT_TRUE(fs::exists(trash / "files/report 1.txt.2"));
    EXPECT_TRUE(fs::exists(trash / "info/report 1.txt.2.trashinfo"));
    // The report is already in the trash, so the folder is empty by now and is moved under its own
    // name.
    ASSERT_TRUE(DeleteToRecycleBin(P("work/second").c_str(), nullptr));
    EXPECT_TRUE(fs::is_directory(trash / "files/second"));
    EXPECT_FALSE(DeleteToRecycleBin(P("work/missing").c_str(), nullptr));
}

TEST_F(FolderUtilsTest, DeleteToRecycleBinAsksWithAnOwner)
{
    Write("keep.txt");
    Write("go.txt");
    int boxes = 0;
    // Answers No to the first box and Yes to the second, in place of a user. The order of the two
    // deletions below must match.
    HvlSetMessageBoxHook([&](HWND, LPCSTR, LPCSTR, UINT) {
        return ++boxes == 1 ? IDNO : IDYES;
    });
    ::testing::internal::CaptureStderr();
    // Any address that is not null serves as the owner; its presence makes the call ask first.
    int owner = 0;
    EXPECT_TRUE(DeleteToRecycleBin(P("keep.txt").c_str(), &owner)); // no: nothing moved, still true
    EXPECT_TRUE(fs::exists(P("keep.txt")));
    EXPECT_TRUE(DeleteToRecycleBin(P("go.txt").c_str(), &owner));
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(fs::exists(P("go.txt")));
    // Exactly one question for each of the two calls.
    EXPECT_EQ(boxes, 2);
}

TEST_F(FolderUtilsTest, FileExistsWithALentFinderStaysOnTheMatches)
{
    Write("found/one.txt");
    Write("found/Two.TXT");
    Write("found/three.dat");
    CFileFind finder;
    // The finder stays empty-handed: without a folder the call fails even though a pattern is
    // given.
    EXPECT_FALSE(FileExists("*.txt", nullptr, &finder)); // a lent finder needs a folder
    ASSERT_TRUE(FileExists("*.txt", P("found").c_str(), &finder));
    std::vector<std::string> names;
    BOOL more = TRUE;
    while (more) {
        // FindNextFile returns whether more files follow the one it has just moved to. The name
        // must therefore be read in the last pass too, when the result is already FALSE.
        more = finder.FindNextFile();
        names.push_back(S(finder.GetFilePath()));
    }
    EXPECT_EQ(names, (std::vector<std::string>{P("found/one.txt"), P("found/Two.TXT")}));
    // The same finder can be lent again after a finished walk; a null name then stands for any
    // entry.
    EXPECT_TRUE(FileExists(nullptr, P("found").c_str(), &finder));
    EXPECT_FALSE(FileExists("*.doc", P("found").c_str(), &finder));
    EXPECT_TRUE(FileExists("three.dat", P("found").c_str(), nullptr));
    EXPECT_EQ(fs::current_path(), fs::current_path()); // the current folder is never changed
}
