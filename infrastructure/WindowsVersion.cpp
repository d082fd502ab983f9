#include "infrastructure/WindowsVersion.h"

#include "infrastructure/CodePageConversion.h"
#include "platform/win32/Error.h"
#include "platform/win32/Registry.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct NameEntry {
    int code;
    const char* name;
};

constexpr NameEntry kVersionNames[] = {
    {310, "Windows 3.1"},
    {400, "Windows 95"},
    {410, "Windows 98"},
    {490, "Windows ME"},
    {499, "Windows NT"},
    {500, "Windows 2000"},
    {510, "Windows XP"},
    {520, "Windows XP 64-Bit"},
    {521, "Windows Server 2003"},
    {522, "Windows Server 2003 R2"},
    {600, "Windows Vista"},
    {601, "Windows Server 2008"},
    {610, "Windows 7"},
    {611, "Windows Server 2008 R2"},
    {620, "Windows 8"},
    {621, "Windows Server 2012"},
    {630, "Windows 8.1"},
    {631, "Windows Server 2012 R2"},
    {1000, "Windows 10"},
    {1001, "Windows Server 2016"},
    {1002, "Windows Server 2019"},
    {1003, "Windows 11"},
    {1004, "Windows Server 2022"},
};

struct ReleaseEntry {
    DWORD build;
    const char* id;
};

constexpr ReleaseEntry kReleaseIds[] = {
    {10240, "1507"}, {10586, "1511"}, {14393, "1607"}, {15063, "1703"}, {16299, "1709"},
    {17134, "1803"}, {17763, "1809"}, {18362, "1903"}, {18363, "1909"}, {19041, "2004"},
    {19042, "20H2"}, {19043, "21H1"}, {19044, "21H2"},
};

// The distribution's name from os-release: PRETTY_NAME, else NAME and
// VERSION; empty when neither file gives one. HVL_OS_RELEASE_FILE lets tests
// hand in their own file.
std::string DistributionName()
{
    std::string path;
    if (const char* file = std::getenv("HVL_OS_RELEASE_FILE"); file && *file)
        path = file;
    std::ifstream in(path.empty() ? "/etc/os-release" : path.c_str());
    if (!in && path.empty())
        in.open("/usr/lib/os-release");
    std::string line, pretty, name, version;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (key == "PRETTY_NAME")
            pretty = value;
        else if (key == "NAME")
            name = value;
        else if (key == "VERSION")
            version = value;
    }
    if (!pretty.empty())
        return pretty;
    if (!name.empty() && !version.empty())
        return name + " " + version;
    return name;
}

// The first three numbers of a kernel release such as "6.1.0-18-amd64";
// missing numbers are 0.
void ParseKernelRelease(const char* release, DWORD& major, DWORD& minor, DWORD& build)
{
    unsigned values[3] = {0, 0, 0};
    const char* p = release;
    for (int i = 0; i < 3 && *p >= '0' && *p <= '9'; ++i) {
        char* end = nullptr;
        values[i] = static_cast<unsigned>(std::strtoul(p, &end, 10));
        p = end;
        if (*p != '.')
            break;
        ++p;
    }
    major = values[0];
    minor = values[1];
    build = values[2];
}

// The record's common fields from uname; false when uname fails.
bool QueryLinux(DWORD& major, DWORD& minor, DWORD& build)
{
    utsname u{};
    if (::uname(&u) != 0)
        return false;
    ParseKernelRelease(u.release, major, minor, build);
    return true;
}

// The distribution's name as ANSI text; characters beyond the code page
// become "?", text that is not UTF-8 is dropped.
CString DistributionNameAnsi()
{
    try {
        return Utf8ToMbcs(DistributionName());
    } catch (...) {
        return CString();
    }
}

template <typename Record>
bool IsZeroRecord(const Record& info)
{
    return info.dwPlatformId == 0 && info.dwMajorVersion == 0 && info.dwMinorVersion == 0 && info.dwBuildNumber == 0;
}

CString WideCsdText(const RTL_OSVERSIONINFOW& info)
{
    std::u16string text;
    for (WCHAR c : info.szCSDVersion) {
        if (c == 0)
            break;
        text.push_back(c);
    }
    try {
        return WideToAnsi(text);
    } catch (...) {
        return CString();
    }
}

CString AnsiCsdText(const OSVERSIONINFOEXA& info)
{
    return CString(info.szCSDVersion, static_cast<int>(strnlen(info.szCSDVersion, sizeof info.szCSDVersion)));
}

CString LinuxVersionText(DWORD major, DWORD minor, DWORD build, const CString& distribution)
{
    CString text;
    text.Format("Linux %u.%u.%u", major, minor, build);
    if (!distribution.IsEmpty())
        text.AppendFormat(" (%s)", static_cast<LPCSTR>(distribution));
    return text;
}

CString Windows10Detail(DWORD build)
{
    CString detail;
    detail.Format("build %d", static_cast<int>(build));
    const CString release = GetWindows10ReleaseId(build);
    if (!release.IsEmpty())
        detail.AppendFormat(" (%s)", static_cast<LPCSTR>(release));
    return detail;
}

} // namespace

void GetOsVersionInfoEx(OSVERSIONINFOEXA& info)
{
    std::memset(&info, 0, sizeof info);
    DWORD major = 0, minor = 0, build = 0;
    if (!QueryLinux(major, minor, build))
        return;
    info.dwOSVersionInfoSize = sizeof info;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.dwBuildNumber = build;
    info.dwPlatformId = VER_PLATFORM_LINUX;
    const CString distribution = DistributionNameAnsi();
    std::strncpy(info.szCSDVersion, distribution, sizeof info.szCSDVersion - 1);
    info.wProductType = VER_NT_WORKSTATION;
}

void GetRtlOsVersionInfo(RTL_OSVERSIONINFOW& info)
{
    std::memset(&info, 0, sizeof info);
    DWORD major = 0, minor = 0, build = 0;
    if (!QueryLinux(major, minor, build))
        return;
    info.dwOSVersionInfoSize = sizeof info;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    info.dwBuildNumber = build;
    info.dwPlatformId = VER_PLATFORM_LINUX;
    std::u16string wide;
    try {
        wide = AnsiToWide(DistributionNameAnsi());
    } catch (...) {
        wide.clear();
    }
    const size_t n = std::min(wide.size(), std::size(info.szCSDVersion) - 1);
    for (size_t i = 0; i < n; ++i)
        info.szCSDVersion[i] = wide[i];
}

int GetWindowsVersionCode(DWORD platformId, DWORD productType, DWORD major, DWORD minor, DWORD build)
{
    switch (platformId) {
    case VER_PLATFORM_WIN32s:
        return 310;
    case VER_PLATFORM_WIN32_WINDOWS:
        if (major != 4)
            return 0;
        return minor == 0 ? 400 : minor == 10 ? 410 : minor == 90 ? 490 : 0;
    case VER_PLATFORM_WIN32_NT:
        if (major >= 10) {
            if (productType == VER_NT_WORKSTATION)
                return build < 22000 ? 1000 : 1003;
            return build < 17763 ? 1001 : build < 20348 ? 1002 : 1004;
        }
        if (major >= 6)
            return static_cast<int>((major * 10 + minor) * 10) + (productType != VER_NT_WORKSTATION ? 1 : 0);
        if (major == 5) {
            switch (minor) {
            case 0:
                return 500;
            case 1:
                return 510;
            case 2:
                return productType == VER_NT_WORKSTATION ? 520 : productType == VER_NT_SERVER ? 521 : 0;
            default:
                return 0;
            }
        }
        return 499;
    default:
        return 0;
    }
}

CString GetWindowsVersionName(int code)
{
    for (const NameEntry& e : kVersionNames)
        if (e.code == code)
            return e.name;
    return "Unknown Windows";
}

CString GetWindows10ReleaseId(DWORD build)
{
    for (const ReleaseEntry& e : kReleaseIds)
        if (e.build == build)
            return e.id;
    return CString();
}

CString FormatVersionNumber(const OSVERSIONINFOEXA& info)
{
    CString text;
    text.Format("%u.%u.%u", info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
    return text;
}

CString FormatVersionNumber(const RTL_OSVERSIONINFOW& info)
{
    CString text;
    text.Format("%u.%u.%u", info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber);
    return text;
}

DWORD GetNtMajorVersion(const OSVERSIONINFOEXA& info)
{
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT ? info.dwMajorVersion : 0;
}

DWORD GetNtMajorVersion(const RTL_OSVERSIONINFOW& info)
{
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT ? info.dwMajorVersion : 0;
}

CString FormatVersionDetail(const OSVERSIONINFOEXA& info)
{
    if (info.dwPlatformId == VER_PLATFORM_LINUX)
        return AnsiCsdText(info);
    if (info.dwMajorVersion < 10) {
        CString detail;
        detail.Format("SP %d.%d", info.wServicePackMajor, info.wServicePackMinor);
        return detail;
    }
    return Windows10Detail(info.dwBuildNumber);
}

CString FormatVersionDetail(const RTL_OSVERSIONINFOW& info)
{
    if (info.dwPlatformId == VER_PLATFORM_LINUX)
        return WideCsdText(info);
    // The kernel's record carries the service pack only as text ("Service
    // Pack 3"), so that text follows "SP ".
    if (info.dwMajorVersion < 10)
        return "SP " + WideCsdText(info);
    return Windows10Detail(info.dwBuildNumber);
}

CString FormatWindowsVersion(const OSVERSIONINFOEXA& info)
{
    // A failed query must not pass for the oldest Windows of the table.
    if (IsZeroRecord(info))
        return "Unknown";
    if (info.dwPlatformId == VER_PLATFORM_LINUX)
        return LinuxVersionText(info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber, AnsiCsdText(info));
    const int code = GetWindowsVersionCode(info.dwPlatformId, info.wProductType, info.dwMajorVersion,
                                           info.dwMinorVersion, info.dwBuildNumber);
    CString text;
    text.Format("%s (%d.%d %s)", static_cast<LPCSTR>(GetWindowsVersionName(code)),
                static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion),
                static_cast<LPCSTR>(FormatVersionDetail(info)));
    return text;
}

CString FormatWindowsVersion(const RTL_OSVERSIONINFOW& info)
{
    if (IsZeroRecord(info))
        return "Unknown";
    if (info.dwPlatformId == VER_PLATFORM_LINUX)
        return LinuxVersionText(info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber, WideCsdText(info));
    const int code = GetWindowsVersionCode(info.dwPlatformId, VER_NT_WORKSTATION, info.dwMajorVersion,
                                           info.dwMinorVersion, info.dwBuildNumber);
    CString text;
    text.Format("%s (%d.%d %s)", static_cast<LPCSTR>(GetWindowsVersionName(code)),
                static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion),
                static_cast<LPCSTR>(FormatVersionDetail(info)));
    return text;
}

CString GetWindowsVersionText()
{
    RTL_OSVERSIONINFOW info;
    GetRtlOsVersionInfo(info);
    return FormatWindowsVersion(info);
}

int GetInternetExplorerVersion()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Internet Explorer", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return 0;
    char value[101] = {};
    DWORD size = 100;
    DWORD type = 0;
    const LONG rc = RegQueryValueExA(key, "Version", nullptr, &type, reinterpret_cast<LPBYTE>(value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return 0;
    value[std::min<DWORD>(size, 100)] = '\0';
    int major = 0, minor = 0;
    std::sscanf(value, "%d.%d", &major, &minor);
    switch (major) {
    case 4:
        return minor >= 71 ? 471 : 0;
    case 5:
        // Version 5.5 writes its minor number as "50" ("5.50.4134.0600").
        return minor < 50 ? 500 : 550;
    case 6:
    case 7:
    case 8:
        return 600;
    default:
        return 0;
    }
}
