// The filesystem-library path helpers on "/" and "\" paths.
#include "infrastructure/fs_path.h"

#include "infrastructure/tests/scratch_folders.h"

#include <boost/filesystem/exception.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// Creates the parent folders first, because an output stream does not create them. The stream is a
// temporary, so the file is written and closed when the statement ends, before any helper looks at
// it.
void Touch(const std::filesystem::path& path, const std::string& content = "x")
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << content;
}

// Takes a copy, so the caller's vector keeps its order. The sort is by character code, which puts
// "B.TXT" before "a.txt"; expected lists have to be written in that order.
std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

// Dot segments go at the two ends and stay in the middle, and separators keep their form. ".//.\a"
// loses "./", the spare "/" and ".\", which leaves "a"; "a/b/./." loses both trailing dots and
// keeps the separator after b.
TEST(FsPath, NormalizeDotSegments)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"./a/b", "a/b"},
        {"a/b/.", "a/b/"},
        {"a/./b", "a/./b"},
        {"./", ""},
        {".\\a\\b", "a\\b"},
        {".//.\\a", "a"},
        {"a\\b\\.\\", "a\\b\\"},
        {"a/b/./.", "a/b/"},
        {"../a", "../a"},
        // A trailing dot that does not begin a segment stays: "a/.." is the
        // parent of a, not a itself.
        {"a/..", "a/.."},
        {"a/b/../", "a/b/../"},
        {"name.", "name."},
        {"a/b../.", "a/b../"},
        {"", ""},
        {".", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeDotSegments(c.in), c.out) << c.in;
}

// Inside is strict: a folder is not inside itself, however it is spelled. Both arguments are
// normalised, so "/data/a/x/../b" counts as "/data/a/b", while "/data/a/b/.." shrinks to the
// folder and fails.
TEST(FsPath, IsPathInside)
{
    struct Case {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"C:\\a\\b\\c.txt", "C:\\a\\", true},
        {"C:\\a\\b\\c.txt", "C:\\a", true},
        {"C:\\a", "C:\\a\\", false},   // equal
        {"C:\\ab\\c", "C:\\a", false}, // element-wise, not text-wise
        {"/data/a/b", "/data/a", true},
        {"/data/a/b", "/data/a/", true},
        {"/data/a", "/data/a", false},
        {"/data/a/", "/data/a", false}, // the same folder with a separator
        {"/data/ab", "/data/a", false},
        {"/data/a/x/../b", "/data/a", true},
        {"/data/a/../b", "/data/a", false}, // normalised before comparing
        {"/data/a/b/..", "/data/a", false}, // the folder itself
        {"./rel/x", "rel", true},
        {"rel/x", "./rel/.", true},
        {"/data", "/data/a", false},
        {"data/a/b", "/data/a", false},  // relative against absolute
        {"/data/a\\b", "/data/a", true}, // "\" separates as well
    };
    for (const Case& c : cases)
        EXPECT_EQ(FsIsPathInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

// Without parentSteps, a result that would have to climb is given up and the path comes back as it
// was passed, backslashes included. With it, "/other/f" against "/base/sub" takes two steps up and
// then goes down, giving "../../other/f". Relative results use "/" even for "\" input.
TEST(FsPath, MakeRelative)
{
    struct Case {
        const char* path;
        const char* base;
        bool parentSteps;
        const char* result;
    } cases[] = {
        {"C:\\a\\b\\f.txt", "C:\\a", false, "b/f.txt"},
        {"C:\\x\\f.txt", "C:\\a", false, "C:\\x\\f.txt"},
        {"C:\\x\\f.txt", "C:\\a", true, "../x/f.txt"},
        {"/base/sub/f.txt", "/base", false, "sub/f.txt"},
        {"/base", "/base/sub", false, ".."}, // exactly ".." is returned anyway
        {"/base/sub", "/base/sub", false, "."},
        {"/other/f", "/base/sub", true, "../../other/f"},
        {"/base/./sub/../f", "/base", false, "f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FsMakeRelative(c.path, c.base, c.parentSteps), c.result) << c.path << " against " << c.base;
}

// Parent and stem come back with "/" for "\", and just the last extension is cut, so "a.b.c" gives
// "a.b". A path that ends in a separator has the name ".", where std::filesystem would give an
// empty one.
TEST(FsPath, NameParentAndExtension)
{
    struct Case {
        const char* path;
        const char* name;
        const char* parent;
        const char* stem;
    } cases[] = {
        {"/logs/tool.log", "tool.log", "/logs", "/logs/tool"},
        {"C:\\Logs\\tool.exe", "tool.exe", "C:/Logs", "C:/Logs/tool"},
        {"a.b.c", "a.b.c", "", "a.b"},
        {"noext", "noext", "", "noext"},
        {"/dir/", ".", "/dir", "/dir/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FsGetFileName(c.path), c.name) << c.path;
        EXPECT_EQ(FsGetParentPath(c.path), c.parent) << c.path;
        EXPECT_EQ(FsRemoveExtension(c.path), c.stem) << c.path;
    }
}

TEST(FsPath, DirectoryTestsAndCreation)
{
    std::filesystem::path dir = scratch::NewFolder("fs_dirs");
    Touch(dir / "file");
    EXPECT_TRUE(FsIsDirectory(dir.string()));
    EXPECT_FALSE(FsIsDirectory((dir / "file").string()));
    EXPECT_TRUE(FsExists((dir / "file").string()));
    EXPECT_FALSE(FsExists((dir / "none").string()));
    // Asking for something below a regular file has to answer false rather than throw.
    EXPECT_FALSE(FsIsDirectory((dir / "file" / "below").string()));
    // The result tells whether a folder was created, not whether it exists. Callers who need the
    // folder cannot take false as failure: an existing folder and an error give the same answer.
    EXPECT_TRUE(FsCreateDirectories((dir / "x" / "y" / "z").string()));
    EXPECT_FALSE(FsCreateDirectories((dir / "x" / "y").string()));      // nothing new
    EXPECT_FALSE(FsCreateDirectories((dir / "file" / "sub").string())); // error
    // Where "\" is an ordinary character in file names, an unconverted path would create one
    // folder called "w\v". The next check therefore looks for two nested levels through the
    // standard library.
    EXPECT_TRUE(FsCreateDirectories(dir.string() + "\\w\\v"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "w" / "v"));
    EXPECT_EQ(FsGetCurrentPath(), std::filesystem::current_path().string());
}

// Patterns are matched without regard to case and against the whole path, so "*" has to cover the
// folder part. The tree holds near misses for this: a longer extension, a second a.txt further
// down and a folder with a matching name.
TEST(FsPath, FindFiles)
{
    std::filesystem::path dir = scratch::NewFolder("fs_find");
    Touch(dir / "a.txt");
    Touch(dir / "B.TXT");
    Touch(dir / "a.txt.bak");
    Touch(dir / "sub" / "c.txt");
    Touch(dir / "sub" / "deeper" / "a.txt");
    // Matches "*.txt" by name but is missing from the expected lists, because folders are not
    // reported.
    std::filesystem::create_directories(dir / "folder.txt");
    // If the braces worked as a regular expression count, the pattern "*x{2}.txt" would look for
    // "xx.txt" and miss this file.
    Touch(dir / "x{2}.txt");
    const std::string root = dir.string();

    // The names are in the order that Sorted produces. Equal names from different folders are
    // kept, so the recursive cases list a.txt twice.
    struct Case {
        const char* pattern;
        bool recursive;
        std::vector<std::string> names;
    } cases[] = {
        {"*.TXT", false, {"B.TXT", "a.txt", "x{2}.txt"}},
        {"*.txt", true, {"B.TXT", "a.txt", "a.txt", "c.txt", "x{2}.txt"}},
        {"a.txt", false, {}},           // a bare name has to match the folder too
        {"*\\a.txt", false, {"a.txt"}}, // the suite's form
        {"*/a.txt", true, {"a.txt", "a.txt"}},
        {"*\\?.txt", false, {"B.TXT", "a.txt"}},
        {"*x{2}.txt", false, {"x{2}.txt"}}, // braces are no repetition
        {"*.txt.bak", false, {"a.txt.bak"}},
        {"*(", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        // The entry already present proves that results are appended and that the vector is not
        // cleared first.
        std::vector<std::string> found{"kept"};
        bool appended = FsFindFiles(found, root, c.pattern, c.recursive, false);
        // True means that this call added something; the entry put in beforehand does not count.
        // The unbalanced "*(" must simply find nothing, not raise a pattern error.
        EXPECT_EQ(appended, !c.names.empty());
        // Stops here if the vector was emptied, since front() and erase() below need an element.
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.front(), "kept");
        found.erase(found.begin());
        EXPECT_EQ(Sorted(found), c.names);
    }

    std::vector<std::string> full;
    EXPECT_TRUE(FsFindFiles(full, root, "*\\c.txt", true, true));
    EXPECT_EQ(full, (std::vector<std::string>{(dir / "sub" / "c.txt").string()}));
    full.clear();
    // The folder given with "\" separators is the same folder.
    std::string windowsForm = root;
    // The expected path below stays in native form, so the separators of the folder argument must
    // not leak into the results.
    std::replace(windowsForm.begin(), windowsForm.end(), '/', '\\');
    EXPECT_TRUE(FsFindFiles(full, windowsForm, "*\\c.txt", true, true));
    EXPECT_EQ(full, (std::vector<std::string>{(dir / "sub" / "c.txt").string()}));

    // A missing folder is an ordinary "nothing found" that leaves the vector alone, unlike the
    // file passed as a folder further down, which throws.
    std::vector<std::string> none{"kept"};
    EXPECT_FALSE(FsFindFiles(none, (dir / "missing").string(), "*", true, true));
    EXPECT_EQ(none, (std::vector<std::string>{"kept"}));
    // A file given as the folder: the iteration's error reaches the caller.
    EXPECT_THROW(FsFindFiles(none, (dir / "a.txt").string(), "*", false, false),
                 boost::filesystem::filesystem_error);
}

// The last flag stops the search at the first folder that yields a match.
TEST(FsPath, FindFilesInFolders)
{
    std::filesystem::path dir = scratch::NewFolder("fs_folders");
    Touch(dir / "one" / "f.ini");
    Touch(dir / "two" / "f.ini");
    Touch(dir / "two" / "g.ini");
    // The missing folder comes first to show that it is skipped and does not end the search.
    std::vector<std::string> folders{(dir / "missing").string(), (dir / "one").string(),
                                     (dir / "two").string()};
    std::vector<std::string> found;
    // Folder "one" already has f.ini, so "two" is not searched and g.ini stays out.
    EXPECT_TRUE(FsFindFilesInFolders(found, folders, "*.ini", false, false, true));
    EXPECT_EQ(found, (std::vector<std::string>{"f.ini"}));
    found.clear();
    // Without the early stop both folders contribute, and f.ini appears twice because names are
    // not merged.
    EXPECT_TRUE(FsFindFilesInFolders(found, folders, "*.ini", false, false, false));
    EXPECT_EQ(Sorted(found), (std::vector<std::string>{"f.ini", "f.ini", "g.ini"}));
    found.clear();
    EXPECT_FALSE(FsFindFilesInFolders(found, {}, "*", true, true, false));
    EXPECT_FALSE(FsFindFilesInFolders(found, folders, "*.none", true, true, false));
}

// Folders are tried in the order given, and the first that holds a regular file of the name
// supplies the copy. The differing contents show which folder it came from.
TEST(FsPath, CopyFileFromFolders)
{
    std::filesystem::path dir = scratch::NewFolder("fs_copy");
    Touch(dir / "first" / "sub", "folder, not file");
    std::filesystem::remove(dir / "first" / "sub");
    // An existence test alone would pick this folder and fail to copy it; the search has to go on
    // to "second".
    std::filesystem::create_directories(dir / "first" / "data.bin"); // a folder of that name
    Touch(dir / "second" / "data.bin", "second");
    Touch(dir / "third" / "data.bin", "third");
    std::filesystem::create_directories(dir / "target");
    std::vector<std::string> folders{(dir / "first").string(), (dir / "second").string(),
                                     (dir / "third").string()};

    EXPECT_TRUE(FsCopyFileFromFolders("data.bin", folders, (dir / "target").string()));
    std::ifstream in(dir / "target" / "data.bin");
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "second");
    // The target holds it now: no overwrite, and no later folder is tried.
    EXPECT_FALSE(FsCopyFileFromFolders("data.bin", folders, (dir / "target").string()));
    EXPECT_FALSE(FsCopyFileFromFolders("none.bin", folders, (dir / "target").string()));
    EXPECT_FALSE(FsCopyFileFromFolders("data.bin", {}, (dir / "target").string()));
}
