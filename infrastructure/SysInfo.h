// Facts about the machine and the running suite, for diagnostics and
// housekeeping: the adapters' IPv4 addresses and masks, host and domain,
// user and computer names, free disk space, handle counts, power status and
// the working sets of this process and of four other suite programs; and the
// processor load as a moving average (CCpuUsage).
//
// On Linux the facts come from getifaddrs (non-loopback IPv4 addresses, as
// the adapter list of Windows holds them), gethostname and resolv.conf, the
// user database, statvfs, /proc and /sys/class/power_supply. Linux has no
// GDI objects and no service control manager: GetResourceCounts reports the
// GDI count as 0 (so it answers false) and GetServiceState always answers
// false. Nothing here throws.
#pragma once

#include "platform/mfc/ByteArray.h"
#include "platform/mfc/Collections.h"
#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <vector>

class CSysInfo : public CObject {
    DECLARE_DYNAMIC(CSysInfo)
public:
    CSysInfo();
    ~CSysInfo() override;

    // Slots of OpenProcessSlot: 0 this process, 1 to 4 the suite programs of
    // GetSuiteProgramName.
    static constexpr int kProcessSlots = 5;

    void Reset();
    void ReadAdapters();
    // The address at index; all addresses joined by ", " for any other index;
    // empty without addresses.
    CString GetIpAddress(int index);
    // -1 without addresses, else their number (appended to out).
    int GetIpAddresses(CStringArray& out);
    int GetSubnetMasks(CStringArray& out);
    static bool Contains(const CString& value, const CStringArray& values);

    void ReadNetworkParams();
    const CString& GetHostName() const { return m_hostName; }
    const CString& GetDomainName() const { return m_domainName; }

    static CString GetUserName();
    static CString GetComputerName();
    // Bytes available to the caller on the path's volume (the current
    // folder's for an empty path); 0.0 on failure.
    static double GetFreeDiskSpace(const CString& path);
    static bool GetResourceCounts(DWORD& gdiObjects, DWORD& handles);
    static bool GetServiceState(const CString& serviceName, bool& running);
    // AC line 0 offline, 1 online, 255 unknown; battery flags 1 high, 2 low,
    // 4 critical, 8 charging, 128 no battery, 255 unknown.
    static bool GetPowerStatus(BYTE& acLineStatus, BYTE& batteryFlag);

    // The executable name watched in slot 1 to 4; empty for other slots.
    static LPCSTR GetSuiteProgramName(int slot);
    // The process of the slot (its id here; 0 when there is none).
    int OpenProcessSlot(int slot);
    // The working set (resident size) of the slot's process in bytes.
    SIZE_T GetProcessMemory(int slot);

private:
    std::vector<int> m_processes;
    CByteArray m_adapterBuffer;
    CStringArray m_ipAddresses;
    CStringArray m_subnetMasks;
    CString m_hostName;
    CString m_domainName;
};

class CCpuUsage {
public:
    CCpuUsage();
    ~CCpuUsage();
    CCpuUsage(const CCpuUsage&) = delete;
    CCpuUsage& operator=(const CCpuUsage&) = delete;

    // System idle, kernel (idle included) and user times in 100 ns units,
    // from /proc/stat; all 0 when it cannot be read.
    void QuerySystemTimes(ULONGLONG& idle, ULONGLONG& kernel, ULONGLONG& user);
    // The processor load in percent: the mean of the last five measurements,
    // measured at most every 200 ms; 0 at the first call.
    WORD GetCpuUsage();
};
