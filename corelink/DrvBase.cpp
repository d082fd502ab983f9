#include "corelink/DrvBase.h"

#include "corelink/SettingsBufferMap.h"
#include "foundation/HVLTime.h"
#include "foundation/TimeUtils.h"
#include "infrastructure/Environment.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Time.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// The nice value of a driver process ("high priority"); unprivileged
// processes cannot raise it and simply stay where they are.
constexpr int kHighPriorityNice = -10;

bool BaudToSpeed(LONG baud, speed_t& speed)
{
    struct rate {
        LONG baud;
        speed_t speed;
    };
    static constexpr rate kRates[] = {
        {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
        {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
        {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
        {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
    };
    for (const rate& r : kRates)
        if (r.baud == baud) {
            speed = r.speed;
            return true;
        }
    return false;
}

std::string PortDevice(const CString& format, LONG port)
{
    std::string device = format.GetString();
    const size_t at = device.find("%d");
    if (at != std::string::npos)
        device.replace(at, 2, std::to_string(port - 1));
    return device;
}

} // namespace

LONG DriverExceptionFilter(EXCEPTION_POINTERS* exceptionInformation)
{
    static std::atomic<bool> s_handled{false};
    if (s_handled.exchange(true))
        return EXCEPTION_CONTINUE_SEARCH;
    CCrashHandler::HandleOnThread(exceptionInformation);
    // A crash is a failure: the core must not mistake it for a normal end.
    _exit(kDriverCrashExitCode);
}

CDrvBase::CDrvBase(std::unique_ptr<IDefinitionLists> lists) : m_lists(std::move(lists))
{
    CCrashHandler::EnableFullDump(true);
    SetUnhandledExceptionFilter(DriverExceptionFilter);

    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    if (!(nice == -1 && errno != 0) && nice > kHighPriorityNice &&
        setpriority(PRIO_PROCESS, 0, kHighPriorityNice) == 0)
        m_priorityRaised = true;

    const CString prefix = GetEnvironmentString("Prefix");
    m_link = std::make_unique<CChildProcess>(prefix.GetString());

    m_ioEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    GetSystemTime(&m_passTime);
    m_lastOutputTime = m_passTime;
}

CDrvBase::~CDrvBase()
{
    FreeInputBuffer();
    // OnExit closes the port; a driver destroyed without it must not keep
    // the device busy.
    if (m_portOpen) {
        ioctl(m_port, TIOCNXCL);
        ::close(m_port);
    }
    m_link.reset();
    if (m_lists)
        m_lists->DeleteAll();
    m_monitorName.Empty();
    if (m_ioEvent)
        CloseHandle(m_ioEvent);
    if (m_priorityRaised)
        setpriority(PRIO_PROCESS, 0, 0);
}

void CDrvBase::FreeInputBuffer()
{
    delete[] m_inBuffer;
    m_inBuffer = nullptr;
    m_inBufferSize = 0;
    m_inBufferUsed = 0;
}

void CDrvBase::ReadSettings()
{
    if (m_lists)
        m_lists->DeleteAll();
    m_monitorName.Empty();
    CIpcBuffer* buffer = m_link->GetSettingsBuffer();
    if (!buffer || !buffer->Lock())
        return;
    // Every reader checks its block against the buffer's block count, so a
    // core that writes fewer blocks leaves the missing items at their
    // defaults.
    ReadDriverSettings(*buffer, m_settings);
    ReadBufferName(*buffer, SETTINGS_BLOCK_MONITOR_NAME, m_monitorName);
    if (m_lists)
        m_lists->ReadFromSettings(*buffer);
    ReadSettingsRecord(*buffer, SETTINGS_BLOCK_DATUM_SETUP, 1, m_datumSetup, sizeof m_datumSetup);
    ReadValue18(*buffer, m_value18);
    buffer->Unlock();
}

bool CDrvBase::OnInit()
{
    m_monitor = std::make_unique<CIpcBuffer>(m_monitorName.GetString(), 1);
    if (m_monitor->Lock()) {
        const DWORD id = kMonitorBlockId;
        const DWORD dataSize = kMonitorBlockDataSize;
        const DWORD recordSize = kMonitorBlockRecordSize;
        // The new block is the last one: its number is the block count.
        m_monitorBlock = m_monitor->AddBlocks(1, &id, &dataSize, &recordSize);
        m_monitor->Unlock();
    }
    if (m_settings.nPort == -1)
        return true;
    return ResetPort() != 0;
}

bool CDrvBase::OnRecord()
{
    m_recording = 1;
    m_paused = 0;
    return true;
}

bool CDrvBase::OnStop()
{
    m_recording = 0;
    m_paused = 0;
    return true;
}

bool CDrvBase::OnPause()
{
    m_recording = 1;
    m_paused = 1;
    return true;
}

bool CDrvBase::IsTimeToOutput()
{
    const double interval = m_settings.fOutputInterval;
    // At interval 0 the gate opens on every pass: no time to convert then.
    if (interval == 0.0) {
        m_lastOutputTime = m_passTime;
        return true;
    }
    const CHVLTime last(SystemTimeToHVLTime(m_lastOutputTime));
    const CHVLTime pass(SystemTimeToHVLTime(m_passTime));
    const double elapsed = pass - last;
    if (elapsed >= interval) {
        m_lastOutputTime = m_passTime;
        return true;
    }
    return false;
}

int CDrvBase::ResetPort()
{
    FreeInputBuffer();
    if (m_settings.nPort < 0)
        return 1;
    if (m_portOpen) {
        ioctl(m_port, TIOCNXCL); // the device stays exclusive until we let go
        ::close(m_port);
        m_port = -1;
        m_portOpen = false;
    }
    const std::string device = PortDevice(m_portDeviceFormat, m_settings.nPort);
    m_port = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    m_portOpen = m_port >= 0;
    if (!m_portOpen)
        return 0;
    // Not shared: a second opener of the device is refused.
    ioctl(m_port, TIOCEXCL);
    // Pending input and output of an earlier user are dropped.
    tcflush(m_port, TCIOFLUSH);
    if (!SetUpPort())
        return 0;
    ComputeByteLength();
    return 1;
}

bool CDrvBase::MakePortAttributes(const sSysDef& settings, termios& tio)
{
    speed_t speed = B0;
    if (!BaudToSpeed(settings.nBaudRate, speed))
        return false;
    cfmakeraw(&tio);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);

    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS);
    tio.c_cflag |= CREAD | CLOCAL;
    switch (settings.nByteSize) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    case 8: tio.c_cflag |= CS8; break;
    default: return false;
    }
    switch (settings.nStopBits) {
    case 0: break;
    case 1: // 1.5 stop bits exist only with 5 data bits, where the UART gives them for CSTOPB
        if (settings.nByteSize != 5)
            return false;
        tio.c_cflag |= CSTOPB;
        break;
    case 2: tio.c_cflag |= CSTOPB; break;
    default: return false;
    }
    switch (settings.nParity) {
    case 1: tio.c_cflag |= PARENB | PARODD; break;
    case 2: tio.c_cflag |= PARENB; break;
    case 3: tio.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    // Parity checked on input; no software flow control, no stripping, no
    // replacement of bad characters.
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | ISTRIP | PARMRK | IGNPAR);
    if (tio.c_cflag & PARENB)
        tio.c_iflag |= INPCK;
    // Reads return what is there at once.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return true;
}

bool CDrvBase::SetUpPort()
{
    termios tio{};
    if (tcgetattr(m_port, &tio) != 0 || !MakePortAttributes(m_settings, tio))
        return false;
    if (tcsetattr(m_port, TCSANOW, &tio) != 0)
        return false;

    const int dtr = TIOCM_DTR;
    const int rts = TIOCM_RTS;
    // Pseudo-terminals have no modem lines; that is not a failure of the set-up.
    ioctl(m_port, m_dtr ? TIOCMBIS : TIOCMBIC, &dtr);
    ioctl(m_port, m_rts ? TIOCMBIS : TIOCMBIC, &rts);
    return true;
}

bool CDrvBase::ComputeByteLength()
{
    const LONG d = m_settings.nByteSize;
    const LONG s = m_settings.nStopBits;
    const LONG p = m_settings.nParity;
    if (d < 5 || d > 8)
        m_byteLength = 10.0;
    else
        m_byteLength = d + 1.0 + (s == 1 ? 1.5 : s == 2 ? 2.0 : 1.0) + (p >= 1 && p <= 4 ? 1.0 : 0.0);
    return m_byteLength >= 7.0 && m_byteLength <= 12.0;
}

void CDrvBase::ClosePort()
{
    if (m_portOpen) {
        ioctl(m_port, TIOCNXCL); // the device stays exclusive until we let go
        ::close(m_port);
        m_port = -1;
        m_portOpen = false;
    }
    m_monitor.reset();
}
