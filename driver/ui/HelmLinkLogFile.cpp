/*
 * Keeps a log file that one writer at a time appends to, and builds the name and the settings text
 * that go with it. Opening takes an advisory lock and moves to the end of the file; each write
 * then follows on from there until a write fails or the log is closed. The descriptor doubles as
 * the open state, so a closed log ignores writes. The two free functions only format text and
 * touch no file.
 */
#include "driver/ui/HelmLinkLogFile.h"

#include "foundation/DateTimeText.h"
#include "infrastructure/HLog.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr const char* kLineBreak = "\r\n";

bool WriteAll(int fd, const char* data, size_t size)
{
    // A write may take fewer bytes than asked, so the loop goes on from the first byte not yet
    // written. A call interrupted by a signal before it wrote anything is simply repeated.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

CHelmLinkLogFile::~CHelmLinkLogFile()
{
    Close();
}

bool CHelmLinkLogFile::Open(const CString& path)
{
    Close();
    const int fd = ::open(path.GetString(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    // LOCK_NB makes a taken lock fail at once instead of blocking the caller. The lock comes
    // before the seek, so that another writer using the same lock cannot move the end afterwards.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // With 120 bytes in the file, end is 120, the line break fills bytes 120 and 121, and the
    // first text starts at 122. An empty file gets no break.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0 || (end > 0 && !WriteAll(fd, kLineBreak, 2))) {
        ::close(fd);
        return false;
    }
    // The members are set only once every step has succeeded; the failure paths above close the
    // local descriptor themselves and leave the object closed.
    m_fd = fd;
    m_path = path;
    return true;
}

void CHelmLinkLogFile::Write(const CString& text)
{
    if (m_fd < 0 || text.IsEmpty())
        return;
    if (WriteAll(m_fd, text.GetString(), static_cast<size_t>(text.GetLength())))
        return;
    // Reported before Close(), which empties the path shown in the message.
    HLog::Log(HLog::Warning, "HelmLink: writing to the log file \"%s\" failed; the log is closed",
              m_path.GetString());
    Close();
}

void CHelmLinkLogFile::Close()
{
    if (m_fd < 0)
        return;
    ::close(m_fd); // the lock goes with the descriptor
    m_fd = -1;
    m_path.Empty();
}

CString MakeHelmLinkLogPath(const CString& folder, const CString& moduleTitle, const CString& driverName,
                            const SYSTEMTIME& utc, LPCSTR kind)
{
    CString driver = driverName;
    // Only the driver name is cleaned: a "/" in it would otherwise split the path, while the
    // folder keeps its own separators. "A/B:C" becomes "A B C".
    for (const char c : {'\\', '?', '*', '/', '&', ':', '>', '<', '|', '"'})
        driver.Replace(c, ' ');
    CString path;
    path.Format("%s/%s (%s) %02d-%02d-%d.%s.log", folder.GetString(), moduleTitle.GetString(), driver.GetString(),
                utc.wDay, utc.wMonth, utc.wYear, kind);
    return path;
}

CString FormatSettingsLogBlock(const SYSTEMTIME& utc, const std::vector<sSettingsLogRow>& rows,
                               const sSettingsLogExtras& extras)
{
    auto yesNo = [](bool b) { return b ? "Yes" : "No"; };
    CString block;
    block.Format("--- Settings at %s UTC --------------------------------------------------%s",
                 FormatTimeDateText(&utc, false).GetString(), kLineBreak);
    for (const sSettingsLogRow& row : rows)
        block.AppendFormat("\t%s\t%s%s", row.Label.GetString(), row.Value.GetString(), kLineBreak);
    if (extras.SmoothBearingOutput)
        block.AppendFormat("\tNMEA Linebearing output:\t%s%s", "Filtered mean", kLineBreak);
    if (extras.CoverageStart) {
        block.AppendFormat("\tUpdateActiveMainline:\t%s%s", yesNo(extras.StoreActiveMainline), kLineBreak);
        block.AppendFormat("\tKeepHistory:\t%d%s", static_cast<int>(extras.KeepHistory), kLineBreak);
        block.AppendFormat("\tSwathTrackingAlways:\t%s%s", yesNo(extras.SwathTrackingAlways), kLineBreak);
        block.AppendFormat("\tSmooth Track Iterator:\t%d%s", static_cast<int>(extras.SmoothTrackIterator), kLineBreak);
        block.AppendFormat("\tSmooth Heading Iterator:\t%d%s", static_cast<int>(extras.SmoothHeadingIterator),
                           kLineBreak);
        block.AppendFormat("\tSection Reducer:\t%d%s", static_cast<int>(extras.SectionReducer), kLineBreak);
        for (const sSettingsLogExtras::System& system : extras.Systems)
            block.AppendFormat("\tUse %s (%d):\t%s%s", system.Name.GetString(), static_cast<int>(system.Id),
                               yesNo(system.Used), kLineBreak);
    }
    if (!extras.PortStatus.IsEmpty())
        block.AppendFormat("\tTCP port:\t%d\t%s%s", static_cast<int>(extras.Port), extras.PortStatus.GetString(),
                           kLineBreak);
    return block;
}
