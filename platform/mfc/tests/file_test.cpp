/*
 * Checks the file classes at three levels: memory files with their growth and buffer ownership,
 * real files with open modes, status and errors, and archives on top of either. Failures arrive as
 * exceptions held by pointer, which the catching code gives back with Delete. The real-file tests
 * each take their own scratch folder, so they share no state.
 */
#include "platform/mfc/Afx.h"
#include "platform/mfc/tests/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using mfctest::ScratchDir;

TEST(CMemFileTest, GrowsInStepsAndSeeks)
{
    CMemFile f(100);
    std::vector<BYTE> data(250, 0xAB);
    f.Write(data.data(), 250);
    EXPECT_EQ(f.GetLength(), 250u);
    EXPECT_EQ(f.GetBufferSize(), 300u); // three steps of 100
    EXPECT_EQ(f.GetPosition(), 250u);

    // Offsets from the end are negative: 250 - 10 = 240, which leaves 10 bytes for a read that
    // asks for 32.
    EXPECT_EQ(f.Seek(-10, CFile::end), 240u);
    BYTE buf[32];
    EXPECT_EQ(f.Read(buf, sizeof buf), 10u);
    EXPECT_EQ(f.Read(buf, sizeof buf), 0u);

    // Seeking beyond the end is allowed; writing there leaves a zero gap.
    EXPECT_EQ(f.Seek(300, CFile::begin), 300u);
    // A read beyond the end returns 0 and does not move the position, so the byte below lands at
    // 300 and makes the length 301.
    EXPECT_EQ(f.Read(buf, 1), 0u);
    BYTE one = 0x11;
    f.Write(&one, 1);
    EXPECT_EQ(f.GetLength(), 301u);
    // The gap runs from 250 to 299; the 32 bytes read here cover 250 to 281 and must all come from
    // it.
    f.Seek(250, CFile::begin);
    EXPECT_EQ(f.Read(buf, 32), 32u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[31], 0);

    try {
        f.Seek(-1, CFile::begin);
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
        e->Delete();
    }
    // The refused seek leaves the position where the last read ended: 250 + 32 = 282.
    EXPECT_EQ(f.GetPosition(), 282u);

    // Cutting the file below the current position pulls the position back to the new end.
    f.SetLength(5);
    EXPECT_EQ(f.GetLength(), 5u);
    EXPECT_EQ(f.GetPosition(), 5u);
}

TEST(CMemFileTest, AttachedFixedBufferCannotGrow)
{
    BYTE block[4] = {1, 2, 3, 4};
    CMemFile f;
    f.Attach(block, sizeof block); // grow step 0: the content is the block
    EXPECT_EQ(f.GetLength(), 4u);
    BYTE buf[4];
    EXPECT_EQ(f.Read(buf, 4), 4u);
    EXPECT_EQ(buf[3], 4);

    f.SeekToBegin();
    BYTE two[2] = {9, 9};
    f.Write(two, 2);
    EXPECT_EQ(block[0], 9); // writes land in the caller's block
    BYTE eight[8] = {};
    try {
        // The position is 2, so this needs 10 bytes where the block has 4. The write raises and
        // the length stays 4.
        f.Write(eight, 8);
        FAIL() << "no exception";
    } catch (CMemoryException* e) {
        e->Delete();
    }
    EXPECT_EQ(f.GetLength(), 4u);
    // Detach hands back the caller's own block and leaves the file empty.
    EXPECT_EQ(f.Detach(), block);
    EXPECT_EQ(f.GetLength(), 0u);
}

TEST(CMemFileTest, AttachedGrowableBufferMovesWithoutTouchingTheCaller)
{
    BYTE block[4] = {7, 7, 7, 7};
    CMemFile f(block, sizeof block, 16); // starts empty inside the block
    EXPECT_EQ(f.GetLength(), 0u);
    BYTE data[6] = {1, 2, 3, 4, 5, 6};
    f.Write(data, 3);
    EXPECT_EQ(block[2], 3);
    f.Write(data + 3, 3); // needs more than the block: moves to its own block
    EXPECT_EQ(f.GetLength(), 6u);
    // The first write filled three bytes of the block. The byte after them keeps its 7, because
    // the second write went to the new block.
    EXPECT_EQ(block[3], 7);
    f.SeekToBegin();
    BYTE back[6];
    EXPECT_EQ(f.Read(back, 6), 6u);
    EXPECT_EQ(0, std::memcmp(back, data, 6));
    BYTE* own = f.Detach();
    ASSERT_NE(own, block);
    std::free(own); // a block the file allocated is the caller's after Detach
}

// Storage-backed memory file, as a user of the hooks builds one.
class VectorFile : public CMemFile {
public:
    // The base part is built before m_v is bound, so the storage may be touched after construction
    // but not during it. m_bAutoDelete makes closing release the buffer through Free.
    explicit VectorFile(std::vector<BYTE>& v) : CMemFile(8), m_v(v) { m_bAutoDelete = TRUE; }
    // Close has to run here: in the base destructor a virtual call no longer reaches the Free
    // below. The check on the buffer skips a file that holds none.
    ~VectorFile() override
    {
        if (m_lpBuffer)
            Close();
    }
    int reallocs = 0;

protected:
    BYTE* Alloc(SIZE_T n) override
    {
        m_v.assign(n, 0);
        return m_v.data();
    }
    // The old pointer is not needed, since the vector still holds the bytes. resize keeps them but
    // may move them, so the caller must go on with the returned address.
    BYTE* Realloc(BYTE*, SIZE_T n) override
    {
        ++reallocs;
        m_v.resize(n, 0);
        return m_v.data();
    }
    void Free(BYTE*) override { m_v.clear(); }

private:
    std::vector<BYTE>& m_v;
};

TEST(CMemFileTest, HooksManageCallerStorage)
{
    std::vector<BYTE> storage;
    {
        VectorFile f(storage);
        CArchive ar(&f, CArchive::store);
        for (int i = 0; i < 5; ++i) {
            ar << static_cast<DWORD>(i);
            // Without the flush the archive could pass on all 20 bytes in one write, and the
            // single growth steps would not show.
            ar.Flush(); // each value reaches the file on its own
        }
        ar.Close();
        EXPECT_EQ(f.GetLength(), 20u);
        EXPECT_EQ(storage.size(), 24u); // three steps of 8
        // The first value takes 8 bytes through Alloc, which is not counted here. The third value
        // ends at 12 and the fifth at 20, and each of them needs one more step.
        EXPECT_EQ(f.reallocs, 2); // 8 -> 16 -> 24
        // Byte 4 is the low byte of the second value, 1, as values are stored low byte first.
        EXPECT_EQ(storage[4], 1);
    }
    EXPECT_TRUE(storage.empty()); // closed on destruction through Free
}

TEST(CMemFileTest, OpenByNameIsNotSupported)
{
    CMemFile f;
    try {
        f.Open("x", CFile::modeRead);
        FAIL() << "no exception";
    } catch (CNotSupportedException* e) {
        e->Delete();
    }
}

TEST(CFileTest, MissingFileGivesFileNotFoundWithOsError)
{
    fs::path dir = ScratchDir();
    std::string path = (dir / "missing.bin").string();
    CFile f;
    CFileException error;
    // With an error object Open reports failure by returning FALSE and filling the object in,
    // while the constructor further down raises the same cause.
    EXPECT_FALSE(f.Open(path.c_str(), CFile::modeRead | CFile::typeBinary, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_lOsError, ENOENT);
    EXPECT_EQ(error.m_strFileName, path.c_str());

    try {
        CFile g(path.c_str(), CFile::modeRead);
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_lOsError, ENOENT);
        e->Delete();
    }

    // A missing folder gives the same cause as a missing file, even though modeCreate is set.
    std::string inMissingFolder = (dir / "nofolder" / "x.bin").string();
    EXPECT_FALSE(f.Open(inMissingFolder.c_str(), CFile::modeCreate | CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);

    // A directory exists but cannot be opened as a file, which counts as accessDenied and not as
    // fileNotFound.
    EXPECT_FALSE(f.Open(dir.string().c_str(), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
}

TEST(CFileTest, CreateTruncateAndNoTruncate)
{
    fs::path dir = ScratchDir();
    std::string path = (dir / "data.bin").string();
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
        f.Write("abcdef", 6);
        EXPECT_EQ(f.GetLength(), 6u);
        EXPECT_EQ(f.GetFileName(), "data.bin");
        EXPECT_EQ(f.GetFileTitle(), "data");
        EXPECT_EQ(f.GetFilePath(), path.c_str());
    }
    {
        // modeNoTruncate keeps the six bytes already there. The same modeCreate without it empties
        // the file further down.
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(f.GetLength(), 6u);
        EXPECT_EQ(f.SeekToEnd(), 6u);
        f.Write("gh", 2);
        f.SeekToBegin();
        // The zeroed buffer supplies the terminator for the string comparison: the read delivers 8
        // bytes and adds none of its own.
        char buf[16] = {};
        EXPECT_EQ(f.Read(buf, sizeof buf), 8u);
        EXPECT_STREQ(buf, "abcdefgh");
        f.SetLength(3);
        EXPECT_EQ(f.GetLength(), 3u);
        f.Flush();
        f.Close();
        EXPECT_FALSE(f.IsOpen());
    }
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(f.GetLength(), 0u);
    }
    {
        // Writing to a file opened for reading fails with the OS error.
        CFile f(path.c_str(), CFile::modeRead);
        try {
            f.Write("x", 1);
            FAIL() << "no exception";
        } catch (CFileException* e) {
            EXPECT_EQ(e->m_lOsError, EBADF);
            e->Delete();
        }
    }
}

TEST(CFileTest, StatusRenameRemove)
{
    fs::path dir = ScratchDir();
    std::string a = (dir / "a.txt").string();
    std::string b = (dir / "b.txt").string();
    {
        CStdioFile f(a.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        // The lines take 7 + 7 + 4 = 18 bytes, so text mode must write the line ends as given.
        f.WriteString("first\r\nsecond\nlast");
    }
    CFileStatus st;
    ASSERT_TRUE(CFile::GetStatus(a.c_str(), st));
    EXPECT_EQ(st.m_size, 18u);
    EXPECT_EQ(st.m_attribute & CFile::readOnly, 0);

    // Status works as a round trip: read it, change fields, write it back, then read again to see
    // that both the attribute and the time arrived.
    st.m_attribute |= CFile::readOnly;
    st.m_mtime = CTime(1000000000);
    CFile::SetStatus(a.c_str(), st);
    CFileStatus st2;
    ASSERT_TRUE(CFile::GetStatus(a.c_str(), st2));
    EXPECT_NE(st2.m_attribute & CFile::readOnly, 0);
    EXPECT_EQ(st2.m_mtime, CTime(1000000000));
    // Takes the read-only mark off again, so the steps below work on an ordinary file.
    st2.m_attribute &= static_cast<BYTE>(~CFile::readOnly);
    CFile::SetStatus(a.c_str(), st2);

    CFile::Rename(a.c_str(), b.c_str());
    EXPECT_FALSE(CFile::GetStatus(a.c_str(), st));
    {
        CStdioFile f(b.c_str(), CFile::modeRead | CFile::typeText);
        CString line;
        std::vector<std::string> lines;
        // Both kinds of line end are stripped, and the last line counts although no line end
        // follows it.
        while (f.ReadString(line))
            lines.push_back(line.GetString());
        EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "last"}));
    }
    CFile::Remove(b.c_str());
    try {
        // The second removal finds nothing and must raise instead of passing silently.
        CFile::Remove(b.c_str());
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        e->Delete();
    }
}

TEST(CFileTest, ArchiveOverRealFile)
{
    fs::path dir = ScratchDir();
    std::string path = (dir / "settings.dat").string();
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        ar << static_cast<BYTE>(11) << CString("project") << 2.5;
        // The archive is closed before its file, because it still has to write its buffered bytes
        // there.
        ar.Close();
        f.Close();
    }
    CFileStatus st;
    ASSERT_TRUE(CFile::GetStatus(path.c_str(), st));
    // One byte, then the text as a length byte plus 7 characters, then the 8 bytes of the double:
    // 17 in all.
    EXPECT_EQ(st.m_size, 1u + 8u + 8u);
    CFile f(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
    CArchive ar(&f, CArchive::load);
    BYTE v;
    CString name;
    double x;
    ar >> v >> name >> x;
    EXPECT_EQ(v, 11);
    EXPECT_EQ(name, "project");
    EXPECT_EQ(x, 2.5);
    try {
        // All 17 bytes are used up, so one more read must raise, and the exception names the file
        // behind the archive.
        ar >> v;
        FAIL() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        EXPECT_EQ(e->m_strFileName, path.c_str());
        e->Delete();
    }
}

} // namespace
