// CFileVersion and CModuleVersionInfo on PE fixtures made with mingw windres
// (tests/data/version/make_fixtures.sh) against the values python3-pefile
// reads from them (pefile_values.txt), and on this test program's own
// version block, which cmake/VersionBlock.cmake gives it.
#include "infrastructure/FileVersion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// The trailing slash lets a fixture name be appended directly; one test also passes this text on
// its own, as the path of a folder.
const std::string kData = std::string(HVL_TEST_DATA_DIR) + "/version/";

std::string Fixture(const char* name)
{
    return kData + name;
}

// "file|table|translation|key" -> text, "file|fixed|product" -> "a.b.c.d",
// as pefile read them (texts stored as cp1252 hex).
std::map<std::string, std::string> PefileValues()
{
    std::map<std::string, std::string> values;
    std::ifstream in(kData + "pefile_values.txt");
    std::string line;
    while (std::getline(in, line)) {
        const size_t last = line.rfind('|');
        std::string value = line.substr(last + 1);
        std::string key = line.substr(0, last);
        // Table texts are stored as two hex digits for each byte, so "A9" becomes the single byte
        // 0xA9. Values of "fixed" lines are not hex and stay as they are.
        if (key.find("|table|") != std::string::npos) {
            std::string text;
            for (size_t i = 0; i + 1 < value.size(); i += 2)
                text += static_cast<char>(std::stoi(value.substr(i, 2), nullptr, 16));
            value = text;
        }
        values[key] = value;
    }
    return values;
}

// Turns a CString into a std::string, so that comparisons go by content and a failure prints
// readable text.
std::string Text(const CString& s)
{
    return std::string(static_cast<LPCSTR>(s));
}

// Pairs a key of the string table with the getter that must return its text. The getters are not
// const, so a version object used with (version.*t.get)() cannot be const either.
struct Twelve
{
    const char* key;
    CString (CFileVersion::*get)();
};
const Twelve kTwelve[] = {
    {"Comments", &CFileVersion::GetComments},
    {"CompanyName", &CFileVersion::GetCompanyName},
    {"FileDescription", &CFileVersion::GetFileDescription},
    {"FileVersion", &CFileVersion::GetFileVersion},
    {"InternalName", &CFileVersion::GetInternalName},
    {"LegalCopyright", &CFileVersion::GetLegalCopyright},
    {"LegalTrademarks", &CFileVersion::GetLegalTrademarks},
    {"OriginalFilename", &CFileVersion::GetOriginalFilename},
    {"PrivateBuild", &CFileVersion::GetPrivateBuild},
    {"ProductName", &CFileVersion::GetProductName},
    {"ProductVersion", &CFileVersion::GetProductVersion},
    {"SpecialBuild", &CFileVersion::GetSpecialBuild},
};

} // namespace

TEST(FileVersion, TwelveTextsOfATableAsPefileReadsThem)
{
    const auto values = PefileValues();
    // A values file that cannot be opened yields an empty map without an error, so the test stops
    // here with a clear cause.
    ASSERT_FALSE(values.empty());
    CFileVersion version(Fixture("b0only.exe").c_str(), "040904B0", "040904E4");
    for (const Twelve& t : kTwelve) {
        const auto it = values.find("b0only.exe|table|040904B0|" + std::string(t.key));
        // This must be an ASSERT: the next line dereferences the iterator, which is not allowed at
        // end().
        ASSERT_NE(it, values.end()) << t.key;
        EXPECT_EQ(Text((version.*t.get)()), it->second) << t.key;
    }
    EXPECT_EQ(version.GetTranslationCount(), 2); // the first translation answered
}

TEST(FileVersion, SecondTranslationAnswersAndIsKeptAlone)
{
    const auto values = PefileValues();
    CFileVersion version(Fixture("e4only.exe").c_str(), "040904B0", "040904E4");
    // The count is read before and after the first query because the query itself narrows the
    // list: two translations after construction, one once the second has answered.
    EXPECT_EQ(version.GetTranslationCount(), 2);
    EXPECT_EQ(Text(version.GetProductVersion()), values.at("e4only.exe|table|040904E4|ProductVersion"));
    EXPECT_EQ(version.GetTranslationCount(), 1);
    EXPECT_EQ(Text(version.GetTranslation(0)), "040904E4");
    // An index past the remaining translations yields an empty text.
    EXPECT_EQ(Text(version.GetTranslation(1)), "");
    // The copyright sign and the Danish letters come back in cp1252.
    EXPECT_EQ(Text(version.GetLegalCopyright()), values.at("e4only.exe|table|040904E4|LegalCopyright"));
    // This literal checks the bytes without relying on the hex decoding in PefileValues. Each
    // escape ends after two digits because the blank and the "r" behind them are not hex digits.
    EXPECT_EQ(Text(version.GetLegalCopyright()), "\xA9 2024 \xC6r\xF8");
}

TEST(FileVersion, FirstTranslationWinsWhereBothHaveTheKey)
{
    // The order of the queries matters here: ProductVersion is found under B0 and leaves both
    // translations in place, then CompanyName drops B0, and the same ProductVersion query then
    // gives the E4 text.
    CFileVersion version(Fixture("both.exe").c_str(), "040904B0", "040904E4");
    EXPECT_EQ(Text(version.GetProductVersion()), "7.8 B0");
    EXPECT_EQ(version.GetTranslationCount(), 2);
    // Only the second has it: from now on only the second is asked.
    EXPECT_EQ(Text(version.GetCompanyName()), "Only in E4");
    EXPECT_EQ(version.GetTranslationCount(), 1);
    EXPECT_EQ(Text(version.GetProductVersion()), "7.8 E4");
    EXPECT_EQ(Text(version.GetFileVersion()), ""); // only in the B0 table, no longer tried
}

TEST(FileVersion, OneTranslationAndTranslationTextIgnoresCase)
{
    CFileVersion lower(Fixture("both.exe").c_str(), "040904e4");
    EXPECT_EQ(Text(lower.GetProductVersion()), "7.8 E4");
    // The file has no table for this translation, and no second one is given to fall back on.
    CFileVersion missing(Fixture("both.exe").c_str(), "04070000");
    EXPECT_EQ(Text(missing.GetProductVersion()), "");
}

TEST(FileVersion, FixedProductVersion)
{
    const auto values = PefileValues();
    struct Case
    {
        const char* file;
        DWORD major, minor, release, build;
    };
    const Case cases[] = {
        {"fixed1234.exe", 1, 2, 3, 4},
        {"both.exe", 7, 8, 9, 10},
        {"e4only.exe", 2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CFileVersion version(Fixture(c.file).c_str(), "040904B0");
        DWORD parts[4] = {9, 9, 9, 9};
        EXPECT_TRUE(version.GetFixedProductVersion(parts[0], parts[1], parts[2], parts[3])) << c.file;
        EXPECT_EQ(parts[0], c.major) << c.file;
        EXPECT_EQ(parts[1], c.minor) << c.file;
        EXPECT_EQ(parts[2], c.release) << c.file;
        EXPECT_EQ(parts[3], c.build) << c.file;
        EXPECT_EQ(std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
                      std::to_string(parts[3]),
                  values.at(std::string(c.file) + "|fixed|product"));
    }
}

TEST(FileVersion, WithoutVersionBlockEverythingIsEmpty)
{
    // A PE file without a version resource, a missing file, a text file and
    // a folder: twelve empty texts and no fixed version.
    const std::string files[] = {Fixture("none.exe"), Fixture("no-such-file.exe"), Fixture("make_fixtures.sh"),
                                 kData};
    for (const std::string& file : files) {
        CFileVersion version(file.c_str(), "040904B0", "040904E4");
        for (const Twelve& t : kTwelve)
            EXPECT_EQ(Text((version.*t.get)()), "") << file << " " << t.key;
        DWORD a = 9, b = 9, c = 9, d = 9;
        EXPECT_FALSE(version.GetFixedProductVersion(a, b, c, d)) << file;
        // A failing call sets all four parts to zero and does not leave the 9s in place.
        EXPECT_EQ(a + b + c + d, 0u);
        EXPECT_FALSE(version.Load(file.c_str()));
    }
}

TEST(FileVersion, LoadReplacesTheBlock)
{
    CFileVersion version(Fixture("b0only.exe").c_str(), "040904B0");
    EXPECT_EQ(Text(version.GetProductVersion()), "3.1");
    EXPECT_TRUE(version.Load(Fixture("both.exe").c_str()));
    EXPECT_EQ(Text(version.GetProductVersion()), "7.8 B0");
    // A failing Load also drops the block held before: the text afterwards is empty, not "7.8 B0".
    EXPECT_FALSE(version.Load(Fixture("none.exe").c_str()));
    EXPECT_EQ(Text(version.GetProductVersion()), "");
}

TEST(ModuleVersionInfo, ReadsTheLowerCaseTable)
{
    CModuleVersionInfo info;
    EXPECT_FALSE(info.IsLoaded());
    // The old content shows that a failing GetString empties its output.
    CString value = "stale";
    EXPECT_FALSE(info.GetString("ProductVersion", value));
    EXPECT_EQ(Text(value), "");

    EXPECT_TRUE(info.Load(Fixture("b0only.exe").c_str()));
    EXPECT_EQ(Text(info.GetFileName()), Fixture("b0only.exe"));
    EXPECT_TRUE(info.GetString("ProductVersion", value));
    EXPECT_EQ(Text(value), "3.1");
    // Keys are matched without regard to case; the table has this one as FileDescription.
    EXPECT_TRUE(info.GetString("filedescription", value));
    EXPECT_EQ(Text(value), "Description B0");
    EXPECT_FALSE(info.GetString("NoSuchKey", value));
    EXPECT_EQ(Text(value), "");

    // Only the E4 table: 040904b0 finds nothing.
    EXPECT_TRUE(info.Load(Fixture("e4only.exe").c_str()));
    // Load succeeds because the file has a version block; only the lookup in the 040904b0 table
    // fails.
    EXPECT_FALSE(info.GetString("ProductVersion", value));

    // Free drops the block but keeps the file name, which is what Reload needs to read the same
    // file again.
    info.Free();
    EXPECT_FALSE(info.IsLoaded());
    EXPECT_TRUE(info.Reload());
    EXPECT_EQ(Text(info.GetFileName()), Fixture("e4only.exe"));
}

TEST(ModuleVersionInfo, ReloadHasNoFallback)
{
    CModuleVersionInfo info;
    // The file exists but has no version block, so Load fails. A name that leads to no file is
    // another case: there Load takes the program's own block, as the last test expects.
    EXPECT_FALSE(info.Load(Fixture("none.exe").c_str()));
    EXPECT_EQ(Text(info.GetFileName()), Fixture("none.exe"));
    EXPECT_FALSE(info.Reload());
}

// ------------------------------------------------ the program's own block

namespace {

// Reads the section as raw bytes. If the file cannot be opened the result is empty, which the
// caller checks by size.
std::vector<uint8_t> ExtractedSection()
{
    std::ifstream in(HVL_OWN_VERSION_SECTION, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A reader of its own, by another road than the platform's tree walk: the
// UTF-16 key followed by its null, then the 32-bit aligned text behind it.
std::string FindText(const std::vector<uint8_t>& block, const std::string& key)
{
    std::vector<uint8_t> pattern;
    for (char c : key) {
        pattern.push_back(static_cast<uint8_t>(c));
        pattern.push_back(0);
    }
    // The closing null is part of the pattern, so a longer key that merely begins with this one
    // does not match.
    pattern.push_back(0);
    pattern.push_back(0);
    // UTF-16 units lie at even offsets, hence the step of 2. The bound keeps the comparison inside
    // the block, also when the block is shorter than the pattern.
    for (size_t at = 0; at + pattern.size() <= block.size(); at += 2) {
        if (!std::equal(pattern.begin(), pattern.end(), block.begin() + static_cast<std::ptrdiff_t>(at)))
            continue;
        // Rounds up to the next multiple of 4, counted from the start of the block. "FileVersion"
        // makes a pattern of 24 bytes; found at 6 it ends at 30, and the text starts at 32.
        size_t p = (at + pattern.size() + 3) & ~size_t{3};
        std::string text;
        while (p + 1 < block.size() && (block[p] | block[p + 1]) != 0) {
            text += static_cast<char>(block[p]);
            p += 2;
        }
        return text;
    }
    // Not an empty text, so that a missing key can be told from a key with an empty value.
    return "<missing>";
}

std::string FixedProduct(const std::vector<uint8_t>& block)
{
    // Looks for the VS_FIXEDFILEINFO structure by its signature. The two product version words lie
    // 16 and 20 bytes behind it, so 24 bytes must remain.
    for (size_t at = 0; at + 24 <= block.size(); at += 4) {
        // Builds a little-endian 32-bit value. The top byte is made unsigned before the shift, as
        // a shift by 24 could otherwise reach the sign bit of an int.
        auto word = [&](size_t o) {
            return static_cast<uint32_t>(block[o] | block[o + 1] << 8 | block[o + 2] << 16 |
                                         static_cast<uint32_t>(block[o + 3]) << 24);
        };
        if (word(at) != 0xFEEF04BDu)
            continue;
        const uint32_t ms = word(at + 16), ls = word(at + 20);
        return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) + "." +
               std::to_string(ls & 0xFFFF);
    }
    return "<missing>";
}

} // namespace

TEST(OwnVersionBlock, ReadAsTheExtractedSectionSays)
{
    const std::vector<uint8_t> section = ExtractedSection();
    ASSERT_GT(section.size(), 92u);
    const std::string product = FindText(section, "ProductVersion");
    EXPECT_EQ(product, HVL_PROJECT_VERSION);
    EXPECT_EQ(FindText(section, "FileVersion"), HVL_PROJECT_VERSION);
    EXPECT_EQ(FindText(section, "SpecialBuild"), "test build");
    const std::string copyright = FindText(section, "LegalCopyright");
    EXPECT_NE(copyright, "<missing>");

    CFileVersion own;
    EXPECT_EQ(Text(own.GetProductVersion()), product);
    EXPECT_EQ(Text(own.GetFileVersion()), product);
    EXPECT_EQ(Text(own.GetSpecialBuild()), "test build");
    EXPECT_EQ(Text(own.GetLegalCopyright()), copyright);
    EXPECT_EQ(Text(own.GetCompanyName()), "");
    DWORD a = 0, b = 0, c = 0, d = 0;
    ASSERT_TRUE(own.GetFixedProductVersion(a, b, c, d));
    EXPECT_EQ(std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d),
              FixedProduct(section));
    EXPECT_EQ(FixedProduct(section).rfind(HVL_PROJECT_VERSION, 0), 0u);

    // For each of these names Load falls back to the running program's own block. The cast gives
    // the null pointer the type of the two texts; a bare nullptr would leave the list without a
    // common type.
    for (const char* name : {"", "/no/such/program", static_cast<const char*>(nullptr)}) {
        CModuleVersionInfo info;
        EXPECT_TRUE(info.Load(name));
        CString value;
        EXPECT_TRUE(info.GetString("ProductVersion", value));
        EXPECT_EQ(Text(value), product);
        EXPECT_TRUE(info.GetString("FileVersion", value));
        EXPECT_EQ(Text(value), product);
    }
}
