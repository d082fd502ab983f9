/*
 * Checks the file helpers against tables of expected values and against real files in scratch
 * folders. Where byte order matters, one side of the transfer is plain stdio, so reading and
 * writing are each checked without relying on the other. The expected bytes of the swapped write
 * hold for a little-endian machine. The tests for temporary files change the environment of the
 * whole process; they therefore begin with a TempVariables object, which clears the variables
 * concerned and restores them when the test ends.
 */
#include "infrastructure/FileHelpers.h"

#include "foundation/unicode.h"
#include "scratch_folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace
{

// Sets or clears the temporary-folder variables for one test and restores
// them afterwards.
class TempVariables
{
  public:
    // m_saved gets one entry for each name, in the order of kNames, and the destructor pairs them
    // by index. An empty optional stands for a variable that was not set, as opposed to one set to
    // "".
    TempVariables()
    {
        for (const char* name : kNames) {
            const char* value = std::getenv(name);
            m_saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    ~TempVariables()
    {
        for (size_t i = 0; i < std::size(kNames); ++i) {
            if (m_saved[i])
                ::setenv(kNames[i], m_saved[i]->c_str(), 1);
            else
                ::unsetenv(kNames[i]);
        }
    }
    // Only the names in kNames are restored, so use no others here.
    void Set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

  private:
    static constexpr const char* kNames[] = {"VEQTMP", "TMP", "TEMP", "TMPDIR"};
    std::vector<std::optional<std::string>> m_saved;
};

} // namespace

TEST(FileHelpers, DegreesToDmsRecord)
{
    // The first case in numbers: 10.999999999 degrees are 10 degrees, 59 minutes and about
    // 59.9999964 seconds. The seconds become 60 and carry into the minutes, which become 60 and
    // carry into the degrees: 11, 0, 0.
    const struct {
        double angle;
        bool longitude;
        int degrees, minutes;
        float seconds;
        char hemisphere;
    } cases[] = {
        {-10.999999999, false, 11, 0, 0.0f, 'S'}, // the seconds reach the limit and carry twice
        {179.5, true, 179, 30, 0.0f, 'E'},
        {-0.5, true, 0, 30, 0.0f, 'W'},
        {52.25, false, 52, 15, 0.0f, 'N'},
        {0.0, false, 0, 0, 0.0f, 'N'},
        {1.0 + 1.0 / 60 + 1.5 / 3600, false, 1, 1, 1.5f, 'N'},
    };
    for (const auto& c : cases) {
        // The numbers hold the magnitude and the hemisphere letter holds the sign. For -0.5 the
        // degrees are 0, so only the 'W' tells it from 0.5; zero itself counts as 'N'.
        const sDms dms = DegreesToDmsRecord(c.angle, c.longitude);
        EXPECT_EQ(dms.degrees, c.degrees) << c.angle;
        EXPECT_EQ(dms.minutes, c.minutes) << c.angle;
        EXPECT_NEAR(dms.seconds, c.seconds, 1e-3) << c.angle;
        EXPECT_EQ(dms.hemisphere, c.hemisphere) << c.angle;
        // The OR is zero only if all three bytes are.
        EXPECT_EQ(dms.reserved[0] | dms.reserved[1] | dms.reserved[2], 0);
    }
    // Back through the shared conversion: 'w' and 's' negate, others not.
    sDms west = DegreesToDmsRecord(-12.5, true);
    EXPECT_DOUBLE_EQ(DmsToDegrees(west), -12.5);
    west.hemisphere = 'w';
    EXPECT_DOUBLE_EQ(DmsToDegrees(west), -12.5);
    west.hemisphere = 'X';
    EXPECT_DOUBLE_EQ(DmsToDegrees(west), 12.5);
}

TEST(FileHelpers, ItemsInBothByteOrders)
{
    const auto dir = scratch::NewFolder("file_helpers_items");
    const std::string path = (dir / "items.bin").string();
    // Three items of four bytes, each a big-endian 1. Swapped, each must become 1, 0, 0, 0; read
    // natively, the bytes must arrive as they are in the file.
    const unsigned char bytes[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fwrite(bytes, 1, sizeof bytes, f);
        std::fclose(f);
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    unsigned char buffer[12];
    EXPECT_EQ(ReadItems(buffer, 4, 3, f, ITEMS_SWAPPED), 3u);
    for (int i = 0; i < 3; ++i) {
        const unsigned char expected[4] = {1, 0, 0, 0};
        EXPECT_EQ(std::memcmp(buffer + 4 * i, expected, 4), 0) << i;
    }
    ASSERT_EQ(SeekFile64(f, 0, SEEK_SET), 0);
    EXPECT_EQ(ReadItems(buffer, 4, 3, f, ITEMS_NATIVE), 3u);
    EXPECT_EQ(std::memcmp(buffer, bytes, 12), 0);
    ASSERT_EQ(SeekFile64(f, 0, SEEK_SET), 0);
    // The order 2 is refused before anything is read: the fill byte stays in the buffer and the
    // file position stays at 0.
    std::memset(buffer, 0x55, sizeof buffer);
    EXPECT_EQ(ReadItems(buffer, 4, 3, f, 2), 0u);
    EXPECT_EQ(buffer[0], 0x55);
    EXPECT_EQ(TellFile64(f), 0);
    std::fclose(f);

    // Writing swapped leaves the caller's buffer as it was.
    const std::string out = (dir / "out.bin").string();
    f = std::fopen(out.c_str(), "wb");
    ASSERT_TRUE(f);
    // In little-endian memory the first word lies as 02 01, so the swapped write puts 01 02 in the
    // file.
    const uint16_t words[2] = {0x0102, 0x0304};
    EXPECT_EQ(WriteItems(words, 2, 2, f, ITEMS_SWAPPED), 2u);
    EXPECT_EQ(WriteItems(words, 2, 2, f, 5), 0u);
    EXPECT_EQ(words[0], 0x0102);
    // Two items of two bytes make 4, so the refused call with order 5 has added nothing.
    EXPECT_EQ(TellFile64(f), 4);
    std::fclose(f);
    f = std::fopen(out.c_str(), "rb");
    unsigned char written[4] = {};
    ASSERT_EQ(std::fread(written, 1, 4, f), 4u);
    std::fclose(f);
    const unsigned char expected[4] = {0x01, 0x02, 0x03, 0x04}; // big-endian on this machine
    EXPECT_EQ(std::memcmp(written, expected, 4), 0);
}

TEST(FileHelpers, SwapItemBytes)
{
    // Bytes are reversed within each item, while the items keep their places.
    unsigned char eight[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    SwapItemBytes(eight, 8, 2);
    const unsigned char swapped[16] = {8, 7, 6, 5, 4, 3, 2, 1, 16, 15, 14, 13, 12, 11, 10, 9};
    EXPECT_EQ(std::memcmp(eight, swapped, 16), 0);
    unsigned char three[3] = {1, 2, 3};
    SwapItemBytes(three, 3, 1);
    EXPECT_EQ(three[0], 3);
    EXPECT_EQ(three[2], 1);
    // Items of one byte, or a count of zero, change nothing: the array keeps the order 3, 2, 1
    // from the swap above.
    SwapItemBytes(three, 1, 3);
    SwapItemBytes(three, 3, 0);
    EXPECT_EQ(three[0], 3);
}

TEST(FileHelpers, OpenFileByWidePath)
{
    const auto dir = scratch::NewFolder("file_helpers_open");
    // The second special letter is in neither Latin-1 nor cp1252, so the name survives only if the
    // path goes through as Unicode.
    const std::string name = (dir / "Øresund ∆.bin").string();
    FILE* f = OpenFileW(Hvl::utf8_to_utf16(name), "wb");
    ASSERT_TRUE(f);
    ASSERT_EQ(std::fwrite("abc", 1, 3, f), 3u);
    std::fclose(f);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(name)));

    f = OpenFileW(Hvl::utf8_to_utf16(name), "rb");
    ASSERT_TRUE(f);
    ASSERT_EQ(SeekFile64(f, 0, SEEK_END), 0);
    EXPECT_EQ(TellFile64(f), 3);
    std::fclose(f);

    // Each of these failures gives a null pointer. The lone surrogate has no UTF-8 form, and here
    // that must not surface as an exception.
    EXPECT_EQ(OpenFileW(Hvl::utf8_to_utf16((dir / "missing").string()), "rb"), nullptr);
    EXPECT_EQ(OpenFileW(u"", "rb"), nullptr);
    EXPECT_EQ(OpenFileW(std::u16string(1, char16_t(0xD800)), "rb"), nullptr); // a lone surrogate
    EXPECT_EQ(OpenFileW(Hvl::utf8_to_utf16(name), nullptr), nullptr);
}

TEST(FileHelpers, WideTextConversions)
{
    EXPECT_EQ(Utf8ToWideString("a\xC3\xB8"), u"a\u00F8");
    EXPECT_EQ(WideToUtf8String(u"a\u00F8"), "a\xC3\xB8");
    // The conversion itself throws for a lone surrogate, where OpenFileW returns null.
    EXPECT_THROW(WideToUtf8String(std::u16string(1, char16_t(0xDC00))), Hvl::utf_encoding_error);
}

TEST(FileHelpers, RelativePaths)
{
    // In the second case only "/a" is shared: "b" and "c" of the base cost one ".." each, then
    // "x/y" follows. Equal paths give an empty text, not the "." of std::filesystem.
    const struct {
        const char* path;
        const char* base;
        const char* relative;
    } cases[] = {
        {"/a/b/c/d.txt", "/a/b", "c/d.txt"},
        {"/a/x/y", "/a/b/c", "../../x/y"},
        {"/a/b", "/a/b", ""},
        {"/a/b", "/a/b/c/", ".."}, // the trailing "." of the base is no step
        {"/x", "/a", "../x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FsRelativePath(c.path, c.base), c.relative) << c.path << " from " << c.base;

    // Relative inputs are taken against the current folder.
    EXPECT_EQ(FsRelativePath("sub/file", "."), "sub/file");
}

TEST(FileHelpers, ToForwardSlashes)
{
    EXPECT_EQ(ToForwardSlashes("C:\\a\\b/c"), "C:/a/b/c");
    EXPECT_EQ(ToForwardSlashes(""), "");
}

TEST(FileHelpers, TempVariableName)
{
    TempVariables vars;
    EXPECT_EQ(GetTempVariableName(), nullptr);
    // Variables are added from the lowest rank up and stay set, so each step shows that the new
    // one wins over those before it.
    vars.Set("TMPDIR", "/x");
    EXPECT_STREQ(GetTempVariableName().get(), "TMPDIR");
    vars.Set("TMP", "");
    EXPECT_STREQ(GetTempVariableName().get(), "TMP"); // set, even when empty
    vars.Set("VEQTMP", "/y");
    EXPECT_STREQ(GetTempVariableName().get(), "VEQTMP");
}

TEST(FileHelpers, MakeTempFileNameCreatesAPrivateFile)
{
    TempVariables vars;
    const auto veq = scratch::NewFolder("file_helpers_veq");
    const auto tmp = scratch::NewFolder("file_helpers_tmp");
    vars.Set("VEQTMP", ""); // empty counts as missing
    vars.Set("TMP", tmp.string() + "/");
    // TEMP points to another existing folder, so the check of the parent folder shows that TMP
    // comes first.
    vars.Set("TEMP", veq.string());

    const std::string first = MakeTempFileName("hvl");
    const std::string second = MakeTempFileName("hvl");
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ(std::filesystem::path(first).parent_path(), tmp);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(std::filesystem::path(first).filename().string().rfind("hvl", 0), 0u);

    // The file exists at once, so no one else can take the name first, and
    // only its owner may open it.
    struct stat st;
    // lstat does not follow a symbolic link, so a link in place of the file would fail the next
    // check.
    ASSERT_EQ(::lstat(first.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);

    // A missing folder gives an empty name; there is no fallback to TEMP, although its folder
    // exists.
    vars.Set("TMP", (tmp / "missing").string());
    EXPECT_EQ(MakeTempFileName("hvl"), "");
}

TEST(FileHelpers, CompareNoCaseNullSafe)
{
    // A null first argument gives -1 whatever the second is, so two nulls do not count as equal.
    EXPECT_EQ(CompareNoCaseNullSafe(nullptr, nullptr), -1);
    EXPECT_EQ(CompareNoCaseNullSafe(nullptr, "a"), -1);
    EXPECT_EQ(CompareNoCaseNullSafe("a", nullptr), 1);
    EXPECT_EQ(CompareNoCaseNullSafe("Abc", "aBC"), 0);
    EXPECT_LT(CompareNoCaseNullSafe("abc", "abd"), 0);
    EXPECT_GT(CompareNoCaseNullSafe("b", "A"), 0);
    EXPECT_EQ(CompareNoCaseNullSafe("\xC6", "\xE6"), 0); // cp1252 letters fold too
}
