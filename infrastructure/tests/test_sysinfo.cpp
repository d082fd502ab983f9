#include "infrastructure/SysInfo.h"

#include "scratch_folders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {

TEST(SysInfo, AddressesAndMasksBelongTogether)
{
    CSysInfo info;
    CStringArray addresses, masks;
    const int n = info.GetIpAddresses(addresses);
    const int m = info.GetSubnetMasks(masks);
    EXPECT_EQ(n, m);
    if (n == -1) {
        EXPECT_STREQ(info.GetIpAddress(-1), "");
        EXPECT_EQ(addresses.GetSize(), 0);
        return;
    }
    ASSERT_EQ(addresses.GetSize(), n);
    CString joined;
    for (int i = 0; i < n; ++i) {
        EXPECT_STRNE(addresses[i], "0.0.0.0");
        EXPECT_STRNE(addresses[i], "127.0.0.1"); // the loopback adapter is no adapter
        EXPECT_STREQ(info.GetIpAddress(i), addresses[i]);
        joined += (i ? ", " : "") + addresses[i];
    }
    EXPECT_STREQ(info.GetIpAddress(-1), joined);
    EXPECT_STREQ(info.GetIpAddress(n), joined);
    EXPECT_TRUE(CSysInfo::Contains(addresses[0], addresses));
}

TEST(SysInfo, ContainsIsExact)
{
    CStringArray values;
    values.Add("10.0.0.1");
    values.Add("Host");
    EXPECT_TRUE(CSysInfo::Contains("10.0.0.1", values));
    EXPECT_FALSE(CSysInfo::Contains("10.0.0.10", values));
    EXPECT_FALSE(CSysInfo::Contains("host", values));
    EXPECT_FALSE(CSysInfo::Contains("", CStringArray()));
}

TEST(SysInfo, NamesOfUserAndComputer)
{
    const passwd* pw = ::getpwuid(::geteuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_STREQ(CSysInfo::GetUserName(), pw->pw_name);
    char host[256] = "";
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const CString computer = CSysInfo::GetComputerName();
    EXPECT_LE(computer.GetLength(), 15);
    EXPECT_EQ(std::string(host).rfind(computer.str(), 0), 0u);
    CSysInfo info;
    info.ReadNetworkParams();
    EXPECT_EQ(std::string(host).rfind(info.GetHostName().str(), 0), 0u);
    EXPECT_FALSE(info.GetHostName().IsEmpty());
}

TEST(SysInfo, FreeDiskSpace)
{
    const fs::path dir = scratch::NewFolder("diskspace");
    struct statvfs st {};
    ASSERT_EQ(::statvfs(dir.c_str(), &st), 0);
    const double expected = static_cast<double>(st.f_bavail) * st.f_frsize;
    const double got = CSysInfo::GetFreeDiskSpace(dir.c_str());
    EXPECT_NEAR(got, expected, 64.0 * 1024 * 1024); // other writers meanwhile
    EXPECT_GT(got, 0.0);
    ASSERT_EQ(::statvfs(".", &st), 0);
    EXPECT_NEAR(CSysInfo::GetFreeDiskSpace(""), static_cast<double>(st.f_bavail) * st.f_frsize,
                64.0 * 1024 * 1024);
    EXPECT_EQ(CSysInfo::GetFreeDiskSpace((dir / "missing" / "deeper").c_str()), 0.0);
}

TEST(SysInfo, HandleCountsFollowOpenFilesAndGdiIsNotAvailable)
{
    DWORD gdi = 99, before = 0, after = 0;
    EXPECT_FALSE(CSysInfo::GetResourceCounts(gdi, before));
    EXPECT_EQ(gdi, 0u);
    const int fd = ::open("/dev/null", O_RDONLY);
    CSysInfo::GetResourceCounts(gdi, after);
    ::close(fd);
    EXPECT_EQ(after, before + 1);
    bool running = true;
    EXPECT_FALSE(CSysInfo::GetServiceState("ssh", running));
}

class PowerStatusTest : public ::testing::Test {
protected:
    void TearDown() override { ::unsetenv("HVL_POWER_SUPPLY_DIR"); }
    fs::path root = scratch::NewFolder("power");
    void Supply(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> files)
    {
        fs::create_directories(root / name);
        for (const auto& [file, text] : files)
            std::ofstream(root / name / file) << text << "\n";
    }
};

TEST_F(PowerStatusTest, FromThePowerSupplyClass)
{
    struct Case {
        const char* legend;
        bool ac, acOnline, battery;
        const char *capacity, *status;
        bool ok;
        BYTE acLine, flag;
    } cases[] = {
        {"desktop on mains", true, true, false, "", "", true, 1, 128},
        {"laptop discharging at 50 %", true, false, true, "50", "Discharging", true, 0, 0},
        {"laptop charging at 90 %", true, true, true, "90", "Charging", true, 1, 1 | 8},
        {"laptop low at 20 %", true, false, true, "20", "Discharging", true, 0, 2},
        {"laptop critical at 3 %", true, false, true, "3", "Discharging", true, 0, 2 | 4},
        {"battery without mains information", false, false, true, "80", "Discharging", false, 255, 1},
    };
    for (const Case& c : cases) {
        fs::remove_all(root);
        fs::create_directories(root);
        if (c.ac)
            Supply("AC", {{"type", "Mains"}, {"online", c.acOnline ? "1" : "0"}});
        if (c.battery)
            Supply("BAT0", {{"type", "Battery"}, {"present", "1"}, {"capacity", c.capacity}, {"status", c.status}});
        ::setenv("HVL_POWER_SUPPLY_DIR", root.c_str(), 1);
        BYTE acLine = 0, flag = 0;
        EXPECT_EQ(CSysInfo::GetPowerStatus(acLine, flag), c.ok) << c.legend;
        EXPECT_EQ(acLine, c.acLine) << c.legend;
        EXPECT_EQ(flag, c.flag) << c.legend;
    }
    // No power information at all: both stay unknown.
    fs::remove_all(root);
    fs::create_directories(root);
    BYTE acLine = 0, flag = 0;
    EXPECT_FALSE(CSysInfo::GetPowerStatus(acLine, flag));
    EXPECT_EQ(acLine, 255);
    EXPECT_EQ(flag, 255);
    ::setenv("HVL_POWER_SUPPLY_DIR", (root / "missing").c_str(), 1);
    EXPECT_FALSE(CSysInfo::GetPowerStatus(acLine, flag));
    EXPECT_EQ(acLine, 255);
}

TEST(SysInfo, ProcessSlotsAndWorkingSets)
{
    CSysInfo info;
    EXPECT_EQ(info.OpenProcessSlot(0), static_cast<int>(::getpid()));
    const SIZE_T own = info.GetProcessMemory(0);
    EXPECT_GT(own, 1u << 20);
    EXPECT_EQ(info.OpenProcessSlot(5), 0);
    EXPECT_EQ(info.GetProcessMemory(-1), 0u);

    // A suite program running: a copy of sleep under the slot's name.
    const fs::path dir = scratch::NewFolder("suiteprog");
    const fs::path program = dir / CSysInfo::GetSuiteProgramName(4);
    fs::copy_file("/bin/sleep", program);
    fs::permissions(program, fs::perms::owner_all);
    EXPECT_EQ(info.OpenProcessSlot(4), 0);
    std::string path = program.string(), seconds = "30";
    char* argv[] = {path.data(), seconds.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    info.ReadAdapters(); // the reset forgets the slots: the next query opens again
    EXPECT_GT(info.GetProcessMemory(4), 0u);
    EXPECT_EQ(info.OpenProcessSlot(4), pid);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(CpuUsage, FirstCallIsZeroAndCallsWithin200msRepeat)
{
    CCpuUsage cpu;
    ULONGLONG idle = 0, kernel = 0, user = 0;
    cpu.QuerySystemTimes(idle, kernel, user);
    EXPECT_GT(kernel, 0u);
    EXPECT_GE(kernel, idle); // kernel time includes idle time
    EXPECT_EQ(cpu.GetCpuUsage(), 0);
    EXPECT_EQ(cpu.GetCpuUsage(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // Keep a processor busy for the next measurement.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    volatile unsigned spin = 0;
    while (std::chrono::steady_clock::now() < until)
        spin = spin + 1;
    const WORD load = cpu.GetCpuUsage();
    EXPECT_LE(load, 100);
    EXPECT_EQ(cpu.GetCpuUsage(), load);
}

} // namespace
