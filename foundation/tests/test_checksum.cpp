#include "foundation/Checksum.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reference values: python3 with explicit bitwise CRC loops (reflected
// 0x8408 from 0, no final XOR; reflected 0xEDB88320 from 0, no final XOR),
// zlib.crc32 for the contrast, and the CRC catalogue's check value of
// CRC-16/KERMIT, 0x2189 for "123456789".
TEST(Checksum, ModesOverAbcAndTheCheckString)
{
    struct Case {
        const char* text;
        int start;
        int mode;
        const char* digits;
    };
    const Case cases[] = {
        {"abc", 0, 1, "60"},
        {"abc", 0, 2, "26"},
        {"abc", 0, 3, "58E9"},
        {"abc", 0, 4, "CA6598D0"}, // the common CRC-32 of abc is 352441C2
        {"123456789", 0, 3, "2189"},
        {"123456789", 0, 4, "2DFD2D88"}, // the common CRC-32 is CBF43926
        {"$abc", 1, 1, "60"},
        {"abc", 0, 0, "60"},  // any other mode is mode 1
        {"abc", 0, 5, "60"},
        {"abc", 0, -1, "60"},
        {"abc", 2, 1, "63"},
        {"abc", 3, 1, "00"},  // start at the end: nothing covered
        {"abc", 9, 2, "00"},
        {"", 0, 3, "0000"},
        {"", 0, 4, "00000000"},
        {"\x80\xFF", 0, 1, "7F"}, // codes 128-255 count unsigned
        {"\xFF\xFF", 0, 2, "FE"}, // the sum wraps at 256
        {"\x10", 0, 1, "10"},     // zero-padded to two digits
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ComputeChecksum(CString(c.text), c.start, c.mode), c.digits)
            << c.text << " start " << c.start << " mode " << c.mode;
}

TEST(Checksum, Crc16TableEntriesShowInSingleByteTexts)
{
    // From 0, a single byte b leaves exactly table[b].
    struct Case {
        char byte;
        const char* entry;
    };
    const Case cases[] = {{'\x01', "1189"}, {'\x80', "8408"}, {'\xFF', "0F78"}, {'\x00', "0000"}};
    for (const Case& c : cases)
        EXPECT_STREQ(ComputeChecksum(CString(&c.byte, 1), 0, 3), c.entry) << int(static_cast<unsigned char>(c.byte));
}

TEST(Checksum, Crc32TableEntries)
{
    EXPECT_EQ(Crc32TableEntry(0), 0u);
    EXPECT_EQ(Crc32TableEntry(1), 0x77073096u);
    EXPECT_EQ(Crc32TableEntry(128), 0xEDB88320u);
    EXPECT_EQ(Crc32TableEntry(255), 0x2D02EF8Du);
}

TEST(Checksum, AppendPerMode)
{
    struct Case {
        const char* sentence;
        int mode;
        const char* result;
    };
    const Case cases[] = {
        {"$abc", 1, "$abc*60"},
        {"$abc", 2, "$abc26"},
        {"$abc", 3, "$abc58E9"},
        {"$abc", 4, "$abc*CA6598D0"},
        {"$abc", 0, "$abc*60"},
        {"$abc", 5, "$abc*60"},
        {"$", 1, "$*00"},
        // An existing checksum is covered, not replaced.
        {"$abc*60", 1, "$abc*60*4C"},
    };
    for (const Case& c : cases) {
        CString sentence(c.sentence);
        AppendChecksum(sentence, 1, c.mode);
        EXPECT_STREQ(sentence, c.result) << c.sentence << " mode " << c.mode;
    }
}

TEST(Checksum, AppendToStandardStringGivesUtf8)
{
    std::string ascii = "$GPHDT,123.4,T";
    CString same("$GPHDT,123.4,T");
    AppendChecksum(ascii, 1, 1);
    AppendChecksum(same, 1, 1);
    EXPECT_EQ(ascii, same.str());

    // The ANSI degree sign 0xB0 is covered as one byte and comes back as UTF-8.
    std::string degree = "$A\xB0";
    AppendChecksum(degree, 1, 1);
    EXPECT_EQ(degree, "$A\xC2\xB0*F1");

    // Only the bytes before the first NUL are the sentence.
    std::string cut("$abc\0zz", 7);
    AppendChecksum(cut, 1, 2);
    EXPECT_EQ(cut, "$abc26");
}

TEST(Checksum, Verify)
{
    struct Case {
        const char* sentence;
        bool valid;
    };
    const Case cases[] = {
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47", true}, // the published example
        {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48", false},
        {"$J*4A", true},
        {"$J*4a", true},
        {"$*00", true},
        {"$*", true},          // nothing readable: expected 0, empty body 0
        {"$abc*60\r\n", true}, // reading stops at CR
        {"abc*60", false},     // no "$" first
        {" $abc*60", false},
        {"$abc", false},       // no "*"
        {"", false},
        {"$a*b*60", false},    // the last "*" counts: XOR of "a*b" is 29
        {"$a*b*29", true},
        {"$abc*6", false},
        {"$abc*060", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VerifySentenceChecksum(CString(c.sentence)), c.valid) << c.sentence;

    // Every appended mode-1 checksum verifies.
    CString sentence("$PRDID,1.00,-2.50,359.99");
    AppendChecksum(sentence, 1, 1);
    EXPECT_TRUE(VerifySentenceChecksum(sentence));
}

} // namespace
