/*
 * Checks that GetLanguageSymbol chooses between a Latin-1 byte and an ASCII spelling by language
 * and symbol index. Two parallel tables hold the expected texts, and the tests walk them for
 * languages on either side of the divide. The rest covers indices outside the table and the degree
 * sign for three locale constants.
 */
#include "foundation/LanguageSymbol.h"

#include "platform/win32/Locale.h"

#include <gtest/gtest.h>

namespace {

// Entry i here and entry i of kAscii spell the same symbol, so both tables must keep one order:
// index 3 is \xB0 here and deg there. Hex escapes keep the bytes independent of the source file's
// encoding.
const char* const kLatin1[] = {"\xA6", "\xA9", "\xAE", "\xB0", "\xB1", "\xDF", "\xDC", "\xFC", "\xD6", "\xF6", "\xB2"};
const char* const kAscii[] = {"|", "(c)", "(r)", "deg", "+/-", "B", "UE", "ue", "OE", "oe", "2"};

TEST(LanguageSymbol, LanguagesThatWriteLatin1GetTheSingleBytes)
{
    // Danish, German, English, Spanish, Finnish, French, Italian, Dutch,
    // Portuguese, Swedish, each with a sublanguage or two.
    const LANGID languages[] = {0x0006, 0x0406, 0x0407, 0x0C07, 0x0409, 0x0809, 0x040A, 0x040B,
                                0x040C, 0x0410, 0x0413, 0x0816, 0x0416, 0x041D, 0x081D};
    for (LANGID language : languages) {
        for (int index = 0; index < 11; ++index) {
            SCOPED_TRACE(testing::Message() << std::hex << language << " " << std::dec << index);
            const CString symbol = GetLanguageSymbol(language, index);
            EXPECT_EQ(symbol.GetLength(), 1); // one Latin-1 byte, not UTF-8
            EXPECT_EQ(symbol, kLatin1[index]);
        }
    }
}

TEST(LanguageSymbol, OtherLanguagesGetAsciiStandIns)
{
    // Neutral, Norwegian, Polish, Japanese, Czech: none of them in the list.
    const LANGID languages[] = {0x0000, 0x0414, 0x0814, 0x0415, 0x0411, 0x0405, 0x0008};
    for (LANGID language : languages) {
        for (int index = 0; index < 11; ++index) {
            SCOPED_TRACE(testing::Message() << std::hex << language << " " << std::dec << index);
            EXPECT_EQ(GetLanguageSymbol(language, index), kAscii[index]);
        }
    }
}

TEST(LanguageSymbol, OtherIndicesGiveNothing)
{
    // -1 and 11 lie just outside the valid indices 0 to 10.
    for (int index : {-1, 11, 100}) {
        EXPECT_EQ(GetLanguageSymbol(0x0409, index), "");
        EXPECT_EQ(GetLanguageSymbol(0x0414, index), "");
    }
}

TEST(LanguageSymbol, DegreeSignOfTheLocales)
{
    EXPECT_EQ(GetLanguageSymbol(LANGIDFROMLCID(HVL_LOCALE_EN_US), LANGUAGE_SYMBOL_DEGREE), "\xB0");
    EXPECT_EQ(GetLanguageSymbol(LANGIDFROMLCID(HVL_LOCALE_DE_DE), LANGUAGE_SYMBOL_DEGREE), "\xB0");
    // Norwegian is outside the Latin-1 list, as 0x0414 is above.
    EXPECT_EQ(GetLanguageSymbol(LANGIDFROMLCID(HVL_LOCALE_NB_NO), LANGUAGE_SYMBOL_DEGREE), "deg");
}

} // namespace
