/*
 * Checks how version records become numeric codes, names and display text, and how the running
 * system and the installed Internet Explorer are reported. Tables of raw numbers pin down the code
 * rules first; two small builders then make extended and kernel records for the formatting tests.
 * The live tests steer their input through an environment variable and the machine registry key,
 * and clean up both afterwards.
 */
#include "infrastructure/WindowsVersion.h"

#include "platform/win32/Error.h"
#include "platform/win32/Registry.h"

#include "scratch_folders.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstring>
#include <fstream>

namespace {

TEST(WindowsVersion, CodeRules)
{
    // For platform 2 from 5.0 to 6.4 a known code is major * 100 + minor * 10, plus 1 for product
    // 3: 6.1 gives 610 or 611. Product 2 counts like 3 in the 6.1 row but gives 0 at 5.2. Versions
    // 10 and up are told apart by build: with product 1, 21999 is still 1000 and 22000 is 1003;
    // with product 3, 20347 is 1002 and 20348 is 1004. Combinations without a rule give 0.
    struct Case {
        DWORD platform, product, major, minor, build;
        int code;
    } cases[] = {
        {0, 0, 0, 0, 0, 310},
        {1, 0, 4, 0, 950, 400},     {1, 0, 4, 10, 1998, 410},  {1, 0, 4, 90, 3000, 490},
        {1, 0, 4, 20, 0, 0},        {1, 0, 3, 0, 0, 0},
        {2, 1, 4, 0, 1381, 499},    {2, 1, 3, 51, 0, 499},
        {2, 1, 5, 0, 2195, 500},    {2, 1, 5, 1, 2600, 510},   {2, 1, 5, 2, 3790, 520},
        {2, 3, 5, 2, 3790, 521},    {2, 2, 5, 2, 3790, 0},     {2, 1, 5, 3, 0, 0},
        {2, 1, 6, 0, 6000, 600},    {2, 3, 6, 0, 6001, 601},   {2, 1, 6, 1, 7601, 610},
        {2, 3, 6, 1, 7601, 611},    {2, 2, 6, 1, 7601, 611},   {2, 1, 6, 2, 9200, 620},
        {2, 3, 6, 3, 9600, 631},    {2, 1, 6, 4, 0, 640},
        {2, 1, 10, 0, 19044, 1000}, {2, 1, 10, 0, 21999, 1000}, {2, 1, 10, 0, 22000, 1003},
        {2, 3, 10, 0, 14393, 1001}, {2, 3, 10, 0, 17763, 1002}, {2, 3, 10, 0, 20347, 1002},
        {2, 3, 10, 0, 20348, 1004}, {2, 2, 11, 0, 30000, 1004},
        {3, 1, 10, 0, 0, 0},        {VER_PLATFORM_LINUX, 1, 6, 1, 0, 0},
    };
    // The message repeats the inputs, since a failing row could not be found from its code alone.
    for (const Case& c : cases)
        EXPECT_EQ(GetWindowsVersionCode(c.platform, c.product, c.major, c.minor, c.build), c.code)
            << c.platform << " " << c.product << " " << c.major << "." << c.minor << " " << c.build;
}

TEST(WindowsVersion, NamesAndReleaseIds)
{
    EXPECT_STREQ(GetWindowsVersionName(310), "Windows 3.1");
    EXPECT_STREQ(GetWindowsVersionName(522), "Windows Server 2003 R2");
    EXPECT_STREQ(GetWindowsVersionName(611), "Windows Server 2008 R2");
    EXPECT_STREQ(GetWindowsVersionName(1003), "Windows 11");
    EXPECT_STREQ(GetWindowsVersionName(1004), "Windows Server 2022");
    // 640 is a code that the rules do produce, yet it has no name and falls back to the same text
    // as 0.
    EXPECT_STREQ(GetWindowsVersionName(640), "Unknown Windows");
    EXPECT_STREQ(GetWindowsVersionName(0), "Unknown Windows");

    EXPECT_STREQ(GetWindows10ReleaseId(10240), "1507");
    EXPECT_STREQ(GetWindows10ReleaseId(19042), "20H2");
    EXPECT_STREQ(GetWindows10ReleaseId(19044), "21H2");
    // A build without a known release id gives an empty string, not a null pointer, and the
    // formatter then leaves out the inner parentheses.
    EXPECT_STREQ(GetWindows10ReleaseId(19045), "");
    EXPECT_STREQ(GetWindows10ReleaseId(22000), "");
}

OSVERSIONINFOEXA ExRecord(DWORD platform, BYTE product, DWORD major, DWORD minor, DWORD build, WORD spMajor = 0,
                          WORD spMinor = 0)
{
    // Zeroing the record leaves the service pack text empty, so the extended records describe
    // their service pack by its two numbers.
    OSVERSIONINFOEXA info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwPlatformId = platform;
    info.wProductType = product;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.dwBuildNumber = build;
    info.wServicePackMajor = spMajor;
    info.wServicePackMinor = spMinor;
    return info;
}

RTL_OSVERSIONINFOW RtlRecord(DWORD platform, DWORD major, DWORD minor, DWORD build, const char* csd)
{
    RTL_OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    info.dwPlatformId = platform;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.dwBuildNumber = build;
    // The field holds 128 characters. Stopping at 127 leaves the last one zero from the
    // initialisation, so a longer text is cut but still terminated. The cast to unsigned char
    // keeps bytes from 0x80 up from being sign-extended into the wide characters.
    for (size_t i = 0; csd[i] && i < 127; ++i)
        info.szCSDVersion[i] = static_cast<unsigned char>(csd[i]);
    return info;
}

TEST(WindowsVersion, FormatsExtendedRecords)
{
    // Version 10 shows the build, with the release id where one is known; older versions show the
    // service pack instead, as in "6.1 SP 1.0".
    EXPECT_STREQ(FormatWindowsVersion(ExRecord(2, 1, 10, 0, 19044)), "Windows 10 (10.0 build 19044 (21H2))");
    EXPECT_STREQ(FormatWindowsVersion(ExRecord(2, 1, 10, 0, 22631)), "Windows 11 (10.0 build 22631)");
    EXPECT_STREQ(FormatWindowsVersion(ExRecord(2, 3, 10, 0, 17763)), "Windows Server 2019 (10.0 build 17763 (1809))");
    EXPECT_STREQ(FormatWindowsVersion(ExRecord(2, 1, 6, 1, 7601, 1, 0)), "Windows 7 (6.1 SP 1.0)");
    // The code for this record is 0, so the name is unknown, but the version numbers are still
    // printed.
    EXPECT_STREQ(FormatWindowsVersion(ExRecord(2, 2, 5, 2, 3790, 2, 0)), "Unknown Windows (5.2 SP 2.0)");
    EXPECT_STREQ(FormatVersionNumber(ExRecord(2, 1, 10, 0, 19044)), "10.0.19044");
    EXPECT_EQ(GetNtMajorVersion(ExRecord(2, 1, 6, 3, 9600)), 6u);
    // Platform 1 is not NT, so the NT major version is 0 although the record says 4.
    EXPECT_EQ(GetNtMajorVersion(ExRecord(1, 0, 4, 10, 0)), 0u);
}

TEST(WindowsVersion, FormatsKernelRecordsAsWorkstations)
{
    // No product type: a server build is named as its workstation sibling.
    EXPECT_STREQ(FormatWindowsVersion(RtlRecord(2, 10, 0, 17763, "")), "Windows 10 (10.0 build 17763 (1809))");
    // The kernel record carries its service pack as text, which is copied whole after "SP", where
    // the extended record would give "1.0".
    EXPECT_STREQ(FormatWindowsVersion(RtlRecord(2, 6, 1, 7601, "Service Pack 1")),
                 "Windows 7 (6.1 SP Service Pack 1)");
    EXPECT_STREQ(FormatVersionDetail(RtlRecord(2, 10, 0, 19045, "")), "build 19045");
    EXPECT_STREQ(FormatVersionNumber(RtlRecord(2, 6, 3, 9600, "")), "6.3.9600");
}

TEST(WindowsVersion, FailedQueryIsUnknownNotWindows31)
{
    // A zero record is what a failed query leaves; it reads as "Unknown", not
    // as "Windows 3.1 (0.0 SP 0.0)".
    OSVERSIONINFOEXA ex{};
    // Platform 0 would map to code 310, so the formatter has to recognise the empty record before
    // it looks up a name.
    RTL_OSVERSIONINFOW rtl{};
    EXPECT_STREQ(FormatWindowsVersion(ex), "Unknown");
    EXPECT_STREQ(FormatWindowsVersion(rtl), "Unknown");
    // The code rule itself stays as it is.
    EXPECT_EQ(GetWindowsVersionCode(0, 0, 0, 0, 0), 310);
}

TEST(WindowsVersion, LinuxRecords)
{
    // The build number serves as the third part of the kernel version, hence "6.1.0". The service
    // pack field carries the distribution's name, and the parentheses disappear when it is empty.
    OSVERSIONINFOEXA ex = ExRecord(VER_PLATFORM_LINUX, 1, 6, 1, 0);
    std::strcpy(ex.szCSDVersion, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_STREQ(FormatWindowsVersion(ex), "Linux 6.1.0 (Debian GNU/Linux 12 (bookworm))");
    EXPECT_STREQ(FormatVersionDetail(ex), "Debian GNU/Linux 12 (bookworm)");
    EXPECT_STREQ(FormatWindowsVersion(RtlRecord(VER_PLATFORM_LINUX, 5, 15, 167, "")), "Linux 5.15.167");
    EXPECT_EQ(GetNtMajorVersion(ex), 0u);
}

// The variable names the file that the version query reads in place of the system's own. Removing
// it in TearDown covers a failed ASSERT too, so later tests see the normal setting.
class LiveVersionTest : public ::testing::Test {
protected:
    void TearDown() override { ::unsetenv("HVL_OS_RELEASE_FILE"); }
};

TEST_F(LiveVersionTest, RunningSystemIsTheKernelAndDistribution)
{
    const auto dir = scratch::NewFolder("osrelease");
    const auto file = dir / "os-release";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the first query.
    std::ofstream(file) << "NAME=\"Test Linux\"\nVERSION=\"7 (seven)\"\nID=test\n"
                           "PRETTY_NAME=\"Test Linux 7 (seven)\"\n";
    ::setenv("HVL_OS_RELEASE_FILE", file.c_str(), 1);

    utsname u{};
    ASSERT_EQ(::uname(&u), 0);
    unsigned major = 0, minor = 0, build = 0;
    // Scanning stops at the first character that does not fit: "5.15.167-generic" gives 5, 15 and
    // 167. Parts that are absent keep their zero.
    std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build);
    char expected[128];
    std::snprintf(expected, sizeof expected, "Linux %u.%u.%u (Test Linux 7 (seven))", major, minor, build);
    EXPECT_STREQ(GetWindowsVersionText(), expected);

    // Left uninitialised, so the checks below show that the call itself fills in the size and the
    // other fields.
    OSVERSIONINFOEXA ex;
    GetOsVersionInfoEx(ex);
    EXPECT_EQ(ex.dwOSVersionInfoSize, sizeof ex);
    EXPECT_EQ(ex.dwPlatformId, VER_PLATFORM_LINUX);
    EXPECT_EQ(ex.dwMajorVersion, major);
    EXPECT_EQ(ex.dwMinorVersion, minor);
    EXPECT_STREQ(ex.szCSDVersion, "Test Linux 7 (seven)");

    // Without PRETTY_NAME the name and version make the text.
    std::ofstream(file) << "NAME=Plain\nVERSION='2'\n";
    // The file was rewritten between two queries in one process, so the expected change also shows
    // that the text is not cached from the first call.
    std::snprintf(expected, sizeof expected, "Linux %u.%u.%u (Plain 2)", major, minor, build);
    EXPECT_STREQ(GetWindowsVersionText(), expected);
    // Without a file, the kernel alone.
    ::setenv("HVL_OS_RELEASE_FILE", (dir / "missing").c_str(), 1);
    std::snprintf(expected, sizeof expected, "Linux %u.%u.%u", major, minor, build);
    EXPECT_STREQ(GetWindowsVersionText(), expected);
}

TEST(WindowsVersion, InternetExplorerVersionFromTheMachineKey)
{
    const char* key = "Software\\Microsoft\\Internet Explorer";
    // Starts from a known state; the result is ignored because the key may not exist yet.
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, key);
    EXPECT_EQ(GetInternetExplorerVersion(), 0); // no key

    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              static_cast<LONG>(ERROR_SUCCESS));
    EXPECT_EQ(GetInternetExplorerVersion(), 0); // no value
    // Within major version 5 the minor number is reduced to two steps: 5.49 gives 500 and 5.54
    // gives 550. 4.71 is the lowest version listed with a code, 6 to 8 all give 600, and 9.11
    // gives 0, as does text without a usable number.
    struct Case {
        const char* text;
        int code;
    } cases[] = {
        {"5.50", 550}, {"5.00.3103.1000", 500}, {"5.49", 500}, {"5.54", 550}, {"4.71", 471}, {"4.70", 0},
        {"4", 0},      {"6.0.2900.2180", 600},  {"7", 600},    {"8.0.6001", 600}, {"9.11.19041.0", 0},
        {"", 0},       {"x", 0},
    };
    for (const Case& c : cases) {
        // The size of a REG_SZ value counts the terminating zero, hence the + 1.
        ASSERT_EQ(RegSetValueExA(h, "Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(c.text),
                                 static_cast<DWORD>(std::strlen(c.text) + 1)),
                  static_cast<LONG>(ERROR_SUCCESS));
        EXPECT_EQ(GetInternetExplorerVersion(), c.code) << c.text;
    }
    RegCloseKey(h);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, key);
}

} // namespace
