/*
 * Checks the stored form of CByteArray in both directions. Storing goes through a memory file and
 * is compared byte by byte; loading starts from raw bytes, once complete and once cut short.
 */
#include "platform/mfc/Afx.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes StoreArray(const CByteArray& a)
{
    CMemFile file(256);
    {
        CArchive ar(&file, CArchive::store);
        const_cast<CByteArray&>(a).Serialize(ar);
        // Close pushes out what the archive still buffers, so the length read below covers the
        // whole form.
        ar.Close();
    }
    Bytes out(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

// The count in its WriteCount form, then the bytes.
TEST(CByteArrayTest, ArchiveFormRoundTrips)
{
    CByteArray a;
    for (BYTE b : {0x10, 0x00, 0xFF})
        a.Add(b);
    Bytes stored = StoreArray(a);
    EXPECT_EQ(stored, (Bytes{0x03, 0x00, 0x10, 0x00, 0xFF}));

    CMemFile file(stored.data(), static_cast<UINT>(stored.size()));
    CArchive ar(&file, CArchive::load);
    CByteArray b;
    // Put in beforehand to show that loading replaces the content: the size ends at 3, not 4.
    b.Add(9);
    b.Serialize(ar);
    ASSERT_EQ(b.GetSize(), 3);
    EXPECT_EQ(b[2], 0xFF);
}

// A count that promises more bytes than the archive holds.
TEST(CByteArrayTest, ShortArchiveEndsInEndOfFile)
{
    // FF FF announces a wide count and the next four bytes give 0x7FFFFFFF, with two data bytes
    // behind it.
    Bytes stored = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
    CMemFile file(stored.data(), static_cast<UINT>(stored.size()));
    CArchive ar(&file, CArchive::load);
    CByteArray b;
    b.Add(5);
    try {
        b.Serialize(ar);
        FAIL() << "no exception";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        e->Delete();
    }
    ASSERT_EQ(b.GetSize(), 1); // unchanged
    EXPECT_EQ(b[0], 5);
}

} // namespace
