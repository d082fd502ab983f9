/*
 * Gathers facts about the machine and the suite's processes from system calls and from text files
 * under /proc, /sys and /etc, and works out the processor load. CSysInfo keeps adapter addresses
 * and process ids in the object: the address getters read the adapters on first need, and
 * GetProcessMemory looks up a process when its slot is still empty. Host and domain names stay
 * empty until ReadNetworkParams is called. CCpuUsage objects hold nothing themselves; they share
 * one locked state, in which each measurement is compared with the one before.
 */
#include "infrastructure/SysInfo.h"

#include "infrastructure/FileUtils.h"
#include "infrastructure/WindowsVersion.h"
#include "platform/win32/Time.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/times.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

IMPLEMENT_DYNAMIC(CSysInfo, CObject)

namespace {

// The suite programs watched in slots 1 to 4.
constexpr const char* kSuitePrograms[4] = {"HvlOnline", "HvlHelmLink", "HvlDataLogger", "HvlReplay"};

// A file that cannot be opened gives an empty text, the same as an empty file.
std::string ReadFileText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The line comes without its newline, so callers can compare it directly with values such as "1"
// or "Battery". A missing file gives an empty string, which matches none of them.
std::string FirstLine(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// "VmRSS:  1234 kB" of a process, in bytes; 0 when missing.
unsigned long long StatusValue(int pid, const char* key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t n = std::strlen(key);
    // The colon test right after the key keeps a key from matching a longer one that starts with
    // it. strtoull skips the blanks and stops at " kB", so "VmRSS:  1234 kB" gives 1234 * 1024 =
    // 1263616.
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::strtoull(line.c_str() + n + 1, nullptr, 10) * 1024ull;
    return 0;
}

CString ExecutableName(int pid)
{
    char target[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink writes no terminating zero, so one byte is held back for it.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0) {
        target[n] = '\0';
        return GetFileNameFromPath(target);
    }
    // The link cannot be read for processes of other users or for kernel threads. The comm name
    // stands in; the kernel cuts it to 15 characters, which the names in kSuitePrograms stay
    // within.
    return FirstLine("/proc/" + std::to_string(pid) + "/comm").c_str();
}

// True when the version record tells of a Windows too old for the adapter
// query (before Windows 2000); a Linux system always has it.
bool LacksAdapterQuery()
{
    OSVERSIONINFOEXA info;
    GetOsVersionInfoEx(info);
    if (info.dwPlatformId == VER_PLATFORM_LINUX)
        return false;
    return GetWindowsVersionCode(info.dwPlatformId, info.wProductType, info.dwMajorVersion, info.dwMinorVersion,
                                 info.dwBuildNumber) < 500;
}

std::string PowerSupplyFolder()
{
    // An empty variable counts as unset, so the folder is never an empty path.
    if (const char* dir = std::getenv("HVL_POWER_SUPPLY_DIR"); dir && *dir)
        return dir;
    return "/sys/class/power_supply";
}

// ---------------------------------------------------------- CPU state

struct CpuState {
    // Guards the fields below, which all CCpuUsage objects in the process share.
    std::mutex lock;
    // Time of the last measurement, or of the last CCpuUsage construction if that was later.
    DWORD lastTick = 0;
    WORD lastResult = 0;
    // False until a first reading is stored; without one there is no difference to work a load
    // from.
    bool haveTime = false;
    ULONGLONG lastIdle = 0, lastKernel = 0, lastUser = 0;
    ULONGLONG lastProcessKernel = 0, lastProcessUser = 0;
    // A ring of load percentages: nextSample is the place written next, and sampleCount stops at 5
    // once the ring is full.
    WORD samples[5] = {};
    int sampleCount = 0;
    int nextSample = 0;
};

CpuState& Cpu()
{
    static CpuState state;
    return state;
}

// Multiplies before dividing so that no fraction of a second is lost: at 100 ticks per second, 1
// tick gives 100000 units.
ULONGLONG TicksTo100ns(unsigned long long ticks)
{
    const long perSecond = ::sysconf(_SC_CLK_TCK);
    return perSecond > 0 ? ticks * 10000000ull / static_cast<unsigned long long>(perSecond) : 0;
}

} // namespace

// ================================================================ CSysInfo

CSysInfo::CSysInfo() { Reset(); }

CSysInfo::~CSysInfo() { Reset(); }

// Host and domain names survive a reset. The slot vector keeps its size, since OpenProcessSlot
// sizes it only while it is empty.
void CSysInfo::Reset()
{
    m_adapterBuffer.RemoveAll();
    m_ipAddresses.RemoveAll();
    m_subnetMasks.RemoveAll();
    // Nothing to close on Linux: a slot only remembers the process id.
    for (int& process : m_processes)
        process = 0;
}

// Starts from a reset, which also forgets the process ids, so the next GetProcessMemory call
// searches for its process again.
void CSysInfo::ReadAdapters()
{
    Reset();
    if (LacksAdapterQuery())
        return;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        Reset();
        return;
    }
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        // An interface without an address has a null ifa_addr, so that is tested first; the family
        // test must come before the cast to sockaddr_in below.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        char address[INET_ADDRSTRLEN] = "";
        char mask[INET_ADDRSTRLEN] = "";
        const in_addr ip = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
        in_addr netmask{};
        if (a->ifa_netmask)
            netmask = reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr;
        ::inet_ntop(AF_INET, &ip, address, sizeof address);
        ::inet_ntop(AF_INET, &netmask, mask, sizeof mask);
        // The raw entries, as the adapter block holds them.
        for (size_t i = 0; i < sizeof ip; ++i)
            m_adapterBuffer.Add(reinterpret_cast<const BYTE*>(&ip)[i]);
        for (size_t i = 0; i < sizeof netmask; ++i)
            m_adapterBuffer.Add(reinterpret_cast<const BYTE*>(&netmask)[i]);
        CString addressText(address), maskText(mask);
        addressText.Trim();
        maskText.Trim();
        // Such an entry stays in m_adapterBuffer but not in the two lists. The lists grow only
        // together, so an address and its mask share one index.
        if (addressText.IsEmpty() || addressText == "0.0.0.0")
            continue;
        m_ipAddresses.Add(addressText);
        m_subnetMasks.Add(maskText);
    }
    ::freeifaddrs(list);
}

// The adapters are read only while the buffer is empty, so later address changes show only after
// Reset or ReadAdapters. With two addresses, index 1 gives the second and index 2 or -1 gives both
// joined.
CString CSysInfo::GetIpAddress(int index)
{
    if (m_adapterBuffer.GetSize() == 0)
        ReadAdapters();
    const int count = static_cast<int>(m_ipAddresses.GetSize());
    if (count == 0)
        return CString();
    if (index >= 0 && index < count)
        return m_ipAddresses[index];
    CString all;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            all += ", ";
        all += m_ipAddresses[i];
    }
    return all;
}

// Replaces the content of out rather than adding to it. Without addresses out ends up empty and
// the result is -1, not 0.
int CSysInfo::GetIpAddresses(CStringArray& out)
{
    if (m_adapterBuffer.GetSize() == 0)
        ReadAdapters();
    out.RemoveAll();
    if (m_ipAddresses.GetSize() == 0)
        return -1;
    for (INT_PTR i = 0; i < m_ipAddresses.GetSize(); ++i)
        out.Add(m_ipAddresses[i]);
    return static_cast<int>(m_ipAddresses.GetSize());
}

// Entry i is the mask of entry i in GetIpAddresses, as long as no new read happens between the two
// calls.
int CSysInfo::GetSubnetMasks(CStringArray& out)
{
    if (m_adapterBuffer.GetSize() == 0)
        ReadAdapters();
    out.RemoveAll();
    if (m_subnetMasks.GetSize() == 0)
        return -1;
    for (INT_PTR i = 0; i < m_subnetMasks.GetSize(); ++i)
        out.Add(m_subnetMasks[i]);
    return static_cast<int>(m_subnetMasks.GetSize());
}

bool CSysInfo::Contains(const CString& value, const CStringArray& values)
{
    for (INT_PTR i = 0; i < values.GetSize(); ++i)
        if (values[i] == value)
            return true;
    return false;
}

// The domain is taken from the host name if it has a dot, else from the first "domain" line, else
// from the first name on the first "search" line. A host "node.lab.local" gives "node" and
// "lab.local". If the host name cannot be read, both members keep their former values.
void CSysInfo::ReadNetworkParams()
{
    char host[256] = "";
    if (::gethostname(host, sizeof host - 1) != 0)
        return;
    // The host part, and the domain from the resolver's set-up.
    std::string name = host;
    std::string domain;
    if (const size_t dot = name.find('.'); dot != std::string::npos) {
        domain = name.substr(dot + 1);
        name.resize(dot);
    }
    // A missing file reads as empty text, so the loop ends at once and the domain stays as found
    // so far.
    std::istringstream resolv(ReadFileText("/etc/resolv.conf"));
    std::string line, search;
    while (std::getline(resolv, line)) {
        std::istringstream words(line);
        std::string key, value;
        words >> key >> value;
        if (key == "domain" && domain.empty())
            domain = value;
        else if (key == "search" && search.empty())
            search = value;
    }
    if (domain.empty())
        domain = search;
    m_hostName = name.c_str();
    m_domainName = domain.c_str();
}

// Looks up the effective user, whose rights the process runs with. A user id without an entry
// succeeds with a null result, hence the separate test.
CString CSysInfo::GetUserName()
{
    char buffer[4096];
    passwd pw{};
    passwd* result = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buffer, sizeof buffer, &result) != 0 || !result || !result->pw_name)
        return CString();
    if (std::strlen(result->pw_name) >= 256)
        return CString(); // longer than the name buffer
    return result->pw_name;
}

CString CSysInfo::GetComputerName()
{
    char host[256] = "";
    if (::gethostname(host, sizeof host - 1) != 0)
        return CString();
    // The name is cut at the first dot before the length is limited: "survey-workstation.lab"
    // becomes "survey-workstat".
    std::string name = host;
    name = name.substr(0, name.find('.'));
    // A computer name has at most 15 characters.
    if (name.size() > 15)
        name.resize(15);
    return name.c_str();
}

double CSysInfo::GetFreeDiskSpace(const CString& path)
{
    struct statvfs st {};
    if (::statvfs(path.IsEmpty() ? "." : static_cast<LPCSTR>(path), &st) != 0)
        return 0.0;
    // f_bavail counts blocks of f_frsize bytes and leaves out those reserved for the superuser.
    // Multiplying as doubles avoids integer overflow on large volumes.
    return static_cast<double>(st.f_bavail) * static_cast<double>(st.f_frsize);
}

// The result follows the GDI count, so handles is filled in even though the answer is false. If
// the folder cannot be opened, both counts are 0.
bool CSysInfo::GetResourceCounts(DWORD& gdiObjects, DWORD& handles)
{
    gdiObjects = 0;
    handles = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return false;
    DWORD count = 0;
    while (const dirent* e = ::readdir(dir))
        if (e->d_name[0] != '.')
            ++count;
    ::closedir(dir);
    handles = count > 0 ? count - 1 : 0; // less the folder's own descriptor
    // No GDI objects on Linux.
    return gdiObjects != 0;
}

// running is left as the caller passed it, so it means nothing after this call.
bool CSysInfo::GetServiceState(const CString& serviceName, bool& running)
{
    (void)serviceName;
    (void)running;
    return false; // no service control manager on Linux
}

// The result tells only whether the AC line state is known. With a battery but no mains entry it
// is false, yet batteryFlag may be set.
bool CSysInfo::GetPowerStatus(BYTE& acLineStatus, BYTE& batteryFlag)
{
    acLineStatus = 255;
    batteryFlag = 255;
    const std::string root = PowerSupplyFolder();
    DIR* dir = ::opendir(root.c_str());
    if (!dir)
        return false;
    bool mains = false, mainsOnline = false, battery = false, charging = false;
    // Stays -1 until some battery reports a charge; with several batteries the highest one counts.
    int capacity = -1;
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        const std::string folder = root + "/" + e->d_name;
        const std::string type = FirstLine(folder + "/type");
        if (type == "Mains") {
            mains = true;
            mainsOnline = mainsOnline || FirstLine(folder + "/online") == "1";
        } else if (type == "Battery") {
            // An empty bay is not counted, so it cannot hide the "no battery" flag.
            if (FirstLine(folder + "/present") == "0")
                continue;
            battery = true;
            const std::string status = FirstLine(folder + "/status");
            charging = charging || status == "Charging";
            const std::string cap = FirstLine(folder + "/capacity");
            if (!cap.empty())
                capacity = std::max(capacity, std::atoi(cap.c_str()));
        }
    }
    ::closedir(dir);
    if (!mains && !battery)
        return false; // nothing the system reports
    if (mains)
        acLineStatus = mainsOnline ? 1 : 0;
    if (!battery) {
        batteryFlag = 128;
    } else if (capacity >= 0) {
        // Charges of 80, 50, 20 and 3 percent give 1, 0, 2 and 6; the test below 5 must come
        // before the one below 33. Charging adds 8, so 20 percent on the charger gives 10.
        batteryFlag = capacity > 66 ? 1 : capacity < 5 ? 2 | 4 : capacity < 33 ? 2 : 0;
        if (charging)
            batteryFlag |= 8;
    } else if (charging) {
        batteryFlag = 8;
    }
    return acLineStatus != 255;
}

LPCSTR CSysInfo::GetSuiteProgramName(int slot)
{
    return slot >= 1 && slot <= 4 ? kSuitePrograms[slot - 1] : "";
}

int CSysInfo::OpenProcessSlot(int slot)
{
    // The vector is empty in a new object and gets its five slots at the first call.
    if (m_processes.empty())
        m_processes.assign(kProcessSlots, 0);
    if (slot < 0 || slot >= kProcessSlots)
        return 0;
    int found = 0;
    if (slot == 0) {
        found = static_cast<int>(::getpid());
    } else {
        DIR* dir = ::opendir("/proc");
        if (dir) {
            int seen = 0;
            while (const dirent* e = ::readdir(dir)) {
                // Process folders are named by their number, which never starts with 0; other
                // entries in /proc are passed over before they count towards the limit.
                if (e->d_name[0] < '1' || e->d_name[0] > '9')
                    continue;
                if (++seen > 1024)
                    break; // as many process ids as the system's list holds
                const int pid = std::atoi(e->d_name);
                if (IsEqualNoCase(ExecutableName(pid), GetSuiteProgramName(slot))) {
                    found = pid;
                    break;
                }
            }
            ::closedir(dir);
        }
    }
    // A failed search stores 0 and thereby drops an id remembered earlier.
    m_processes[slot] = found;
    return found;
}

SIZE_T CSysInfo::GetProcessMemory(int slot)
{
    if (slot < 0 || slot >= kProcessSlots)
        return 0;
    // A remembered id is used without a new search. An id of 0 means not found yet, so a program
    // started later is picked up by a later call. If the status file has no value, the result is
    // 0.
    int pid = m_processes.empty() ? 0 : m_processes[slot];
    if (pid == 0)
        pid = OpenProcessSlot(slot);
    if (pid == 0)
        return 0;
    return static_cast<SIZE_T>(StatusValue(pid, "VmRSS"));
}

// =============================================================== CCpuUsage

CCpuUsage::CCpuUsage()
{
    // Sets the shared tick, so once a first reading exists, a new object makes callers get the
    // previous result for the next 200 ms.
    std::lock_guard<std::mutex> guard(Cpu().lock);
    Cpu().lastTick = GetTickCount();
}

CCpuUsage::~CCpuUsage() = default;

void CCpuUsage::QuerySystemTimes(ULONGLONG& idle, ULONGLONG& kernel, ULONGLONG& user)
{
    idle = kernel = user = 0;
    std::istringstream in(FirstLine("/proc/stat"));
    std::string label;
    unsigned long long v[8] = {};
    in >> label;
    if (label != "cpu")
        return;
    // Fields the line does not have stay 0. Waiting for input or output counts as idle time, and
    // nice time as user time.
    for (unsigned long long& x : v)
        in >> x;
    // user nice system idle iowait irq softirq steal
    idle = TicksTo100ns(v[3] + v[4]);
    kernel = TicksTo100ns(v[2] + v[5] + v[6]) + idle; // kernel time includes idle time
    user = TicksTo100ns(v[0] + v[1]);
}

WORD CCpuUsage::GetCpuUsage()
{
    CpuState& s = Cpu();
    std::lock_guard<std::mutex> guard(s.lock);
    const DWORD now = GetTickCount();
    // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x64 is 116
    // ms, so the old result is still returned.
    if (s.haveTime && ((now - s.lastTick) & 0x7FFFFFFFu) <= 200)
        return s.lastResult;
    ULONGLONG idle, kernel, user;
    QuerySystemTimes(idle, kernel, user);
    tms process{};
    ::times(&process);
    const ULONGLONG processKernel = TicksTo100ns(static_cast<unsigned long long>(process.tms_stime));
    const ULONGLONG processUser = TicksTo100ns(static_cast<unsigned long long>(process.tms_utime));
    // The first call only stores the starting values, since the counters run from system start and
    // a load needs two readings.
    if (!s.haveTime) {
        s.haveTime = true;
        s.lastIdle = idle;
        s.lastKernel = kernel;
        s.lastUser = user;
        s.lastProcessKernel = processKernel;
        s.lastProcessUser = processUser;
        s.lastResult = 0;
        s.lastTick = now;
        return 0;
    }
    const ULONGLONG total = (kernel - s.lastKernel) + (user - s.lastUser);
    const ULONGLONG idleDelta = idle - s.lastIdle;
    // Kernel time includes idle time, so kernel plus user is the whole span. With differences of
    // 150 kernel, 50 user and 120 idle, total is 200 and the load is 80 * 100 / 200 = 40. An
    // unchanged counter gives 0 instead of a division by zero.
    const WORD load = total ? static_cast<WORD>((total - idleDelta) * 100 / total) : 0;
    s.lastIdle = idle;
    s.lastKernel = kernel;
    s.lastUser = user;
    s.lastProcessKernel = processKernel;
    s.lastProcessUser = processUser;
    s.samples[s.nextSample] = load;
    s.nextSample = (s.nextSample + 1) % 5;
    if (s.sampleCount < 5)
        ++s.sampleCount;
    unsigned sum = 0;
    // Only filled places are summed: after loads of 10, 20 and 60 the result is 90 / 3 = 30. The
    // count is at least 1 here, so the division is defined.
    for (int i = 0; i < s.sampleCount; ++i)
        sum += s.samples[i];
    s.lastResult = static_cast<WORD>(sum / static_cast<unsigned>(s.sampleCount));
    s.lastTick = now;
    return s.lastResult;
}
