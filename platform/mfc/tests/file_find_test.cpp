// CFileFind on a real temporary folder: wildcards without regard to case,
// the folded-name order, the MFC stepping, dots, lengths and links.
#include "platform/mfc/FileFind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds a new folder for each test with names in mixed case, one empty file, a subfolder and a
// link to that subfolder.
class FileFindTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_dir = fs::temp_directory_path() / ("hvl_file_find_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "Sub");
        std::ofstream(m_dir / "b.TXT") << "12345";
        std::ofstream(m_dir / "a.txt") << "1";
        std::ofstream(m_dir / "C.dat") << "";
        fs::create_symlink(m_dir / "Sub", m_dir / "link");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Collects the names a pattern finds, in the order the finder delivers them.
    std::vector<std::string> Names(const std::string& pattern)
    {
        std::vector<std::string> names;
        CFileFind finder;
        BOOL more = finder.FindFile((m_dir.string() + "/" + pattern).c_str());
        while (more) {
            // The step loads an entry and its result tells whether another follows. The name is
            // therefore read after the step, even when it returned FALSE; otherwise the last match
            // would be lost.
            more = finder.FindNextFile();
            names.push_back(std::string(static_cast<LPCSTR>(finder.GetFileName())));
        }
        return names;
    }

    fs::path m_dir;
};

} // namespace

TEST_F(FileFindTest, MatchesWithoutCaseInFoldedOrder)
{
    EXPECT_EQ(Names("*.txt"), (std::vector<std::string>{"a.txt", "b.TXT"}));
    // "*.*" also takes names without a dot, such as Sub. Plain byte order would put C.dat and Sub
    // before a.txt.
    EXPECT_EQ(Names("*.*"), (std::vector<std::string>{".", "..", "a.txt", "b.TXT", "C.dat", "link", "Sub"}));
    EXPECT_EQ(Names("c.DAT"), (std::vector<std::string>{"C.dat"}));
    EXPECT_EQ(Names("?.t*"), (std::vector<std::string>{"a.txt", "b.TXT"}));
    EXPECT_TRUE(Names("*.doc").empty());
    CFileFind finder;
    EXPECT_FALSE(finder.FindFile((m_dir.string() + "/missing/*.*").c_str()));
    EXPECT_FALSE(finder.FindNextFile());
}

TEST_F(FileFindTest, EntryDetails)
{
    CFileFind finder;
    // A backslash works as separator, and the path comes back with a slash and the spelling on
    // disk.
    ASSERT_TRUE(finder.FindFile((m_dir.string() + "\\b.txt").c_str()));
    EXPECT_EQ(std::string(static_cast<LPCSTR>(finder.GetFileName())), ""); // not stepped yet
    EXPECT_FALSE(finder.FindNextFile()); // the only match
    EXPECT_EQ(std::string(static_cast<LPCSTR>(finder.GetFilePath())), m_dir.string() + "/b.TXT");
    EXPECT_EQ(std::string(static_cast<LPCSTR>(finder.GetFileTitle())), "b");
    EXPECT_EQ(finder.GetLength(), 5u);
    EXPECT_FALSE(finder.IsDirectory());
    EXPECT_FALSE(finder.IsDots());
    CTime written;
    EXPECT_TRUE(finder.GetLastWriteTime(written));
    EXPECT_GT(written.GetTime(), 0);

    // Matches just the link, which reports itself as a link and also as the directory it points
    // to.
    ASSERT_TRUE(finder.FindFile((m_dir.string() + "/l*").c_str()));
    finder.FindNextFile();
    EXPECT_TRUE(finder.IsDirectory());
    EXPECT_TRUE(finder.IsLink());
    ASSERT_TRUE(finder.FindFile((m_dir.string() + "/.").c_str()));
    finder.FindNextFile();
    EXPECT_TRUE(finder.IsDots());
    finder.Close();
    EXPECT_EQ(std::string(static_cast<LPCSTR>(finder.GetFileName())), "");
}
