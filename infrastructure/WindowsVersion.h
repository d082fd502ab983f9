// The operating system the program runs on, reduced to a version code and
// rendered as text for logs and crash reports.
//
// The version records and the tables of codes, names and feature releases are
// those of Windows, so that records written on (or made up as) Windows render
// as Windows renders them. On Linux the version queries fill the records from
// the kernel (uname) and the distribution (/etc/os-release): the platform id
// is then VER_PLATFORM_LINUX, major, minor and build are the kernel release's
// first three numbers and the service-pack text holds the distribution's
// name; such a record formats as "Linux 6.1.0 (Debian GNU/Linux 12
// (bookworm))". Nothing here throws.
#pragma once

#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

// Platform ids of the version records.
inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
// Not a Windows id: the record describes a Linux kernel.
inline constexpr DWORD VER_PLATFORM_LINUX = 0x4C4E5800u;

// Product types.
inline constexpr BYTE VER_NT_WORKSTATION = 1;
inline constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
inline constexpr BYTE VER_NT_SERVER = 3;

// The extended version record (156 bytes; the first 148 are the plain one).
struct OSVERSIONINFOEXA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXA) == 156);

// The kernel's version record (276 bytes): no product type.
struct RTL_OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
static_assert(sizeof(RTL_OSVERSIONINFOW) == 276);

// Fill the record from the system's (the kernel's) version query; a record
// stays all zero when the query fails.
void GetOsVersionInfoEx(OSVERSIONINFOEXA& info);
void GetRtlOsVersionInfo(RTL_OSVERSIONINFOW& info);

// The version code of a Windows version: 310 "Windows 3.1" ... 1004 "Windows
// Server 2022"; 0 when no rule applies (also for VER_PLATFORM_LINUX).
int GetWindowsVersionCode(DWORD platformId, DWORD productType, DWORD major, DWORD minor, DWORD build);
// The name of a version code; "Unknown Windows" for a code without one.
CString GetWindowsVersionName(int code);
// The feature-release id of a Windows 10 or later build ("21H2"); empty for a
// build not in the table.
CString GetWindows10ReleaseId(DWORD build);

// "major.minor.build".
CString FormatVersionNumber(const OSVERSIONINFOEXA& info);
CString FormatVersionNumber(const RTL_OSVERSIONINFOW& info);
// The major version of an NT record, else 0.
DWORD GetNtMajorVersion(const OSVERSIONINFOEXA& info);
DWORD GetNtMajorVersion(const RTL_OSVERSIONINFOW& info);

// "SP 3.0" below Windows 10 ("SP " and the service-pack text for the kernel's
// record, which has no service-pack numbers), "build 19044 (21H2)" from
// Windows 10 on; the distribution's name for a Linux record.
CString FormatVersionDetail(const OSVERSIONINFOEXA& info);
CString FormatVersionDetail(const RTL_OSVERSIONINFOW& info);

// "Windows 10 (10.0 build 19044 (21H2))"; the kernel's record counts as a
// workstation. A Linux record gives "Linux 6.1.0 (distribution)" ("Linux
// 6.1.0" without a distribution name), an all-zero record (a failed query)
// "Unknown".
CString FormatWindowsVersion(const OSVERSIONINFOEXA& info);
CString FormatWindowsVersion(const RTL_OSVERSIONINFOW& info);

// FormatWindowsVersion of the running system's kernel record.
CString GetWindowsVersionText();

// The browser version code from the machine's registry value "Version" of
// "Software\Microsoft\Internet Explorer": 471, 500, 550, 600, or 0.
int GetInternetExplorerVersion();
