// The binary archive interface over an MFC archive: typed values land as the
// byte-vector archive puts them, strings in MFC's prefixed form, and the
// MFC archive's own failures pass through.
#include "corelink/mfc_archive_wrapper.h"

#include "platform/mfc/Archive.h"

#include "corelink/tests/session_defs_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Runs fn on the wrapper over an MFC archive in memory and returns the bytes that reached the
// file. The cast makes fn work through the abstract interface, so the same callable can also be
// given to WriteThroughVector.
template <typename Fn>
Bytes WriteThroughWrapper(Fn fn)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 128); // a small buffer, so values straddle flushes
        Hvl::MFCArchiveWrapper wrapper(ar);
        fn(static_cast<Hvl::IArchive&>(wrapper));
        // Closing flushes what the archive still buffers. Without it the length taken below could
        // miss the last bytes.
        ar.Close();
    }
    Bytes out(static_cast<size_t>(file.GetLength()));
    // Writing left the position at the end, so it has to go back before the bytes are read.
    file.SeekToBegin();
    if (!out.empty())
        file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

// The reference side of the comparisons: the same calls, with the archive writing straight into
// the vector, so there is nothing to flush or close.
template <typename Fn>
Bytes WriteThroughVector(Fn fn)
{
    Bytes out;
    Hvl::ByteVectorArchive archive(out);
    fn(static_cast<Hvl::IArchive&>(archive));
    return out;
}

// One value of each typed operation, chained, and three raw bytes.
void WriteValues(Hvl::IArchive& a)
{
    // The sum binds tighter than the stream operator, so 2^63 + 5 goes out as one value. It uses
    // both the top bit and low bits, so a cut to 32 bits would be seen. The explicit types pick
    // the overload for each width.
    a << true << 1.5 << -2.25f << int64_t{-3} << (uint64_t{1} << 63) + 5 << int32_t{-123456}
      << uint32_t{0xDEADBEEF} << int16_t{-2} << uint16_t{0xBEEF} << int8_t{-5} << uint8_t{250};
    const uint8_t raw[3] = {1, 2, 3};
    a.write(raw, 3);
}

TEST(MFCArchiveWrapperTest, TypedValuesAreTheBytesOfTheByteVectorArchive)
{
    const Bytes wrapped = WriteThroughWrapper(WriteValues);
    EXPECT_EQ(wrapped, WriteThroughVector(WriteValues));
    // Agreement between the two archives alone would not notice a change made to both, so the
    // bytes are also held against a stored stream.
    EXPECT_EQ(wrapped, session_defs_test::Golden("wrapper_values.bin"));

    Bytes bytes = wrapped;
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    CArchive ar(&file, CArchive::load, 128);
    Hvl::MFCArchiveWrapper w(ar);
    bool b = false;
    double d = 0;
    float f = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int8_t i8 = 0;
    uint8_t u8 = 0;
    uint8_t raw[3] = {};
    // Values come back in the order and with the types WriteValues used; one wrong width would
    // shift all that follow.
    w >> b >> d >> f >> i64 >> u64 >> i32 >> u32 >> i16 >> u16 >> i8 >> u8;
    w.read(raw, 3);
    EXPECT_TRUE(b);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(f, -2.25f);
    EXPECT_EQ(i64, -3);
    EXPECT_EQ(u64, (uint64_t{1} << 63) + 5);
    EXPECT_EQ(i32, -123456);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(i8, -5);
    EXPECT_EQ(u8, 250);
    EXPECT_EQ(raw[2], 3);
}

TEST(MFCArchiveWrapperTest, StringsTakeTheMfcPrefix)
{
    // 254 is the longest text whose length fits the one-byte prefix. From 255 on, the prefix is
    // 0xFF followed by a 16-bit length.
    const size_t lengths[] = {0, 1, 254, 255};
    auto writeStrings = [&](Hvl::IArchive& a) {
        for (size_t k = 0; k < std::size(lengths); ++k)
            a << std::string(lengths[k], static_cast<char>('a' + k % 26));
    };
    EXPECT_EQ(WriteThroughWrapper(writeStrings), session_defs_test::Golden("wrapper_strings.bin"));

    // At the 16- and 32-bit edges the prefix is that of the foundation's
    // string helper, which frames survey-line texts the same way.
    for (size_t n : {size_t{0xFFFD}, size_t{0xFFFE}, size_t{70000}}) {
        const std::string text(n, 'q');
        Bytes expected;
        Hvl::ByteVectorArchive helper(expected);
        Hvl::write_string(helper, text);
        const Bytes wrapped = WriteThroughWrapper([&](Hvl::IArchive& a) { a << text; });
        EXPECT_EQ(wrapped, expected) << n;
        // 0xFFFD is the last length in the 16-bit form: the mark FF, then FD FF with the low byte
        // first. 0xFFFE written that way would be FF FE FF, which marks wide text, so it moves on
        // to the 32-bit form behind FF FF FF.
        if (n == 0xFFFD)
            EXPECT_EQ(Bytes(wrapped.begin(), wrapped.begin() + 3), (Bytes{0xFF, 0xFD, 0xFF}));
        else
            EXPECT_EQ(Bytes(wrapped.begin(), wrapped.begin() + 3), (Bytes{0xFF, 0xFF, 0xFF}));
    }
    // The byte-vector archive frames strings with a 32-bit length instead.
    EXPECT_NE(WriteThroughWrapper(writeStrings), WriteThroughVector(writeStrings));
}

TEST(MFCArchiveWrapperTest, StringsReadBackCutAtTheFirstNul)
{
    Bytes bytes = session_defs_test::Golden("wrapper_strings.bin");
    // One more: "ab\0cd" in the one-byte form, then the wide form of "\xE9t\xE9".
    const Bytes more = {5, 'a', 'b', 0, 'c', 'd', 0xFF, 0xFE, 0xFF, 3, 0xE9, 0, 't', 0, 0xE9, 0};
    // In the wide form the count 3 is in 16-bit units, so six bytes follow the prefix and become
    // three characters.
    bytes.insert(bytes.end(), more.begin(), more.end());
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    CArchive ar(&file, CArchive::load);
    Hvl::MFCArchiveWrapper w(ar);
    std::string s;
    for (size_t n : {0, 1, 254, 255}) {
        w >> s;
        EXPECT_EQ(s.size(), n);
    }
    w >> s;
    // All five bytes are consumed although only two are kept. If reading stopped at the NUL, the
    // next text would begin in the wrong place.
    EXPECT_EQ(s, "ab");
    w >> s;
    EXPECT_EQ(s, "\xE9t\xE9");
}

TEST(MFCArchiveWrapperTest, ByteVectorStringsDoNotReadThroughTheWrapper)
{
    Bytes bytes;
    Hvl::ByteVectorArchive archive(bytes);
    archive << std::string("hello") << int32_t{7};
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    CArchive ar(&file, CArchive::load);
    Hvl::MFCArchiveWrapper w(ar);
    std::string s = "x";
    int32_t v = 0;
    w >> s >> v; // 05 00 00 00 reads as a 5-byte text "\0\0\0he"
    // The text took the length 05 and five bytes up to "he", and its leading NUL cuts it to
    // nothing. The number is then made from "llo" and 07, which is 0x076F6C6C.
    EXPECT_EQ(s, "");
    EXPECT_NE(v, 7);
}

TEST(MFCArchiveWrapperTest, WrongDirectionAndEndOfFile)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << static_cast<BYTE>(1);
        ar.Close();
    }
    // This path is expected back in the exception, so it is set before the loading archive is
    // made.
    file.SetFilePath("/survey/lines.ses");
    file.SeekToBegin();
    {
        CArchive ar(&file, CArchive::load);
        Hvl::MFCArchiveWrapper w(ar);
        try {
            w << int32_t{1};
            ADD_FAILURE();
        } catch (CArchiveException* e) {
            EXPECT_EQ(e->m_cause, CArchiveException::readOnly);
            EXPECT_STREQ(e->m_strFileName, "/survey/lines.ses");
            e->Delete();
        }
        // The refused write must not disturb reading: the stored byte is still delivered after the
        // exception.
        uint8_t one = 0;
        w >> one;
        EXPECT_EQ(one, 1);
        try {
            // Four bytes are wanted and none are left, since the single stored byte has just been
            // taken.
            int32_t v;
            w >> v;
            ADD_FAILURE();
        } catch (CArchiveException* e) {
            EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
            e->Delete();
        }
    }
    CMemFile out;
    CArchive ar(&out, CArchive::store);
    Hvl::MFCArchiveWrapper w(ar);
    try {
        double d;
        w >> d;
        ADD_FAILURE();
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::writeOnly);
        e->Delete();
    }
    // Ends the archive without the flush and possible exceptions of Close; there is nothing to
    // store.
    ar.Abort();
}

TEST(MFCArchiveWrapperTest, ShortRawReadRaisesEndOfFile)
{
    Bytes bytes = {1, 2};
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()), 0);
    CArchive ar(&file, CArchive::load);
    Hvl::MFCArchiveWrapper w(ar);
    uint8_t buf[4] = {};
    try {
        w.read(buf, 4);
        ADD_FAILURE();
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        e->Delete();
    }
    // The data is used up by now, but a request for zero bytes must still not raise end of file.
    w.read(buf, 0); // nothing at all
}

TEST(MFCArchiveWrapperTest, RaiseErrorThrowsTheArchiveException)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    Hvl::MFCArchiveWrapper w(ar);
    try {
        w.raise_error(7, "Survey line");
        // Unlike the MFC failures above, this one is thrown as an object, so it is caught by
        // reference and there is no Delete.
        ADD_FAILURE();
    } catch (const Hvl::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_NE(e.message().find("Survey line"), std::string::npos);
    }
    ar.Abort();
}

} // namespace
