// The INI file reader: Windows' rules for names, blanks, quotes, defaults,
// cut copies and the name lists.
#include "platform/win32/Profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{

// Checks GetPrivateProfileStringA against a small INI file that SetUp writes anew for each test
// and TearDown removes. Read passes one lookup through a buffer of the given size and returns as
// many characters as the call reports, so tests can compare values and name lists alike. The
// cut-copy test calls the function directly, as it looks at the buffer itself.
class ProfileTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* base = std::getenv("HVL_TEST_TMP");
        // The process id in the name keeps test programs running at the same time off each other's
        // file.
        path = (std::filesystem::path(base ? base : "/tmp") / ("profile_" + std::to_string(getpid()) + ".ini")).string();
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before any test reads it.
        std::ofstream(path) << "; a comment\n[Colormaps]\n  CurrentColormap =  Sea  \r\nQuoted=\"  padded \"\n"
                               "[colormaps]\ncurrentcolormap=Second\n[Empty]\n[Palette.Deep]\n0=1 2 3\nNoValue=\n";
    }
    void TearDown() override { std::filesystem::remove(path); }
    std::string Read(const char* section, const char* key, const char* def, DWORD size, DWORD* n = nullptr)
    {
        std::string buffer(size + 4, '#');
        const DWORD got = GetPrivateProfileStringA(section, key, def, buffer.data(), size, path.c_str());
        if (n)
            *n = got;
        // Built from the reported length, not up to the first NUL, because name lists hold NULs
        // between their entries.
        return std::string(buffer.data(), got);
    }
    std::string path;
};

TEST_F(ProfileTest, ValuesByNameWithoutRegardToCase)
{
    struct Case {
        const char* section;
        const char* key;
        const char* def;
        const char* want;
    } cases[] = {
        {"Colormaps", "CurrentColormap", "x", "Sea"},  // blanks round the value dropped
        {"COLORMAPS", "currentCOLORMAP", "x", "Sea"},  // the first of repeated sections counts
        {"Colormaps", "Quoted", "x", "  padded "},     // quotes taken off, blanks inside kept
        {"Palette.Deep", "0", "x", "1 2 3"},
        {"Palette.Deep", "NoValue", "x", ""},          // present but empty: not the default
        {"Palette.Deep", "Missing", " fallback ", "fallback"},
        {"Missing", "0", nullptr, ""},
    };
    for (const Case& c : cases) {
        DWORD n = 0;
        EXPECT_EQ(Read(c.section, c.key, c.def, 260, &n), c.want) << c.section << "/" << c.key;
        EXPECT_EQ(n, std::string(c.want).size());
    }
}

TEST_F(ProfileTest, CopiesAreCutToTheBuffer)
{
    char buffer[4] = {'#', '#', '#', '#'};
    // The value has five characters; a size of 4 leaves room for three and the NUL, and the count
    // leaves the NUL out.
    EXPECT_EQ(GetPrivateProfileStringA("Palette.Deep", "0", "", buffer, 4, path.c_str()), 3u);
    EXPECT_STREQ(buffer, "1 2");
    EXPECT_EQ(GetPrivateProfileStringA("Palette.Deep", "0", "", buffer, 0, path.c_str()), 0u);
    // With no file the default applies, but a size of 1 holds only the NUL, which must replace the
    // '1' left by the first call.
    EXPECT_EQ(GetPrivateProfileStringA("Palette.Deep", "0", "dflt", buffer, 1, (path + ".none").c_str()), 0u);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(ProfileTest, NullNamesListSectionsAndKeys)
{
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs; the list's extra closing NUL is not in the count.
    EXPECT_EQ(Read(nullptr, nullptr, "", 260), "Colormaps\0colormaps\0Empty\0Palette.Deep\0"s);
    EXPECT_EQ(Read("palette.deep", nullptr, "", 260), "0\0NoValue\0"s);
    // 5 - 2 gives three characters, "0", NUL and "N", with two bytes left for the closing NULs.
    EXPECT_EQ(Read("palette.deep", nullptr, "", 5), "0\0N"s); // cut to size - 2
}

} // namespace
