/*
 * Formats log messages and spreads each one over a message box, the console, subscribed observers
 * and a log file. The logging calls end in the narrow Write, which combines the outputs asked for
 * by the call with the process-wide flags, splits the text into lines and sends them out. Settings
 * and the open file live in one static state behind a mutex, which is recursive because these
 * functions call each other with the lock held. The level is checked before a message is formatted
 * and not in Write, so direct calls of Write and the forced forms pass it by.
 */
#include "infrastructure/HLog.h"

#include "foundation/HVLTime.h"
#include "foundation/string_format.h"
#include "foundation/unicode.h"
#include "infrastructure/CodePageConversion.h"
#include "infrastructure/Environment.h"
#include "infrastructure/fs_path.h"
#include "platform/mfc/MessageBox.h"

#include <boost/dll/runtime_symbol_info.hpp>
#include <boost/signals2/signal.hpp>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

namespace
{

using LogSignal = boost::signals2::signal<void(const CHVLTime&, HLog::eSeverity, const std::string&)>;

// The process-wide settings. Destroyed at exit like any static: an open file
// then gets its closing lines.
struct LogState {
    std::recursive_mutex lock;
    std::ofstream file;
    bool fileOpen = false;
    std::string logPath;
    std::string applicationName;
    int level = 0;
    unsigned flags = 0;
    unsigned defaultOutputs = 0;
    int timeStampDecimals = 0;
    bool localTime = true;
    bool splitLines = true;
    LogSignal signal;

    ~LogState();
};

// Built at first use, so logging also works from the constructors of other static objects.
LogState& State()
{
    static LogState state;
    return state;
}

// One setting of the log under its lock: read, or replaced with the old
// value returned.
template <class T> T ReadSetting(T LogState::*member)
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return s.*member;
}

// Reading and replacing happen under one lock, so the value returned is exactly the one that was
// replaced.
template <class T> T ExchangeSetting(T LogState::*member, T value)
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return std::exchange(s.*member, value);
}

const char* SeverityWord(int severity)
{
    switch (severity) {
    case HLog::Info:
        return "Info";
    case HLog::Warning:
        return "Warning";
    case HLog::Error:
        return "Error";
    case HLog::Fatal:
        return "Fatal";
    default:
        return "Debug";
    }
}

// Each prefix is nine characters wide, so the texts after it line up.
const char* SeverityPrefix(int severity)
{
    switch (severity) {
    case HLog::Info:
        return "INFO   : ";
    case HLog::Warning:
        return "WARNING: ";
    case HLog::Error:
        return "ERROR  : ";
    case HLog::Fatal:
        return "FATAL  : ";
    default:
        return "DEBUG  : ";
    }
}

// Observers get a value outside Info to Fatal as Debug, in line with the default branches of the
// two functions above.
HLog::eSeverity SeverityValue(int severity)
{
    return severity >= HLog::Info && severity <= HLog::Fatal ? static_cast<HLog::eSeverity>(severity)
                                                             : HLog::Debug;
}

CHVLTime Now(bool localTime)
{
    CHVLTime now;
    if (localTime)
        now.SetToNowLocal();
    else
        now.SetToNowUtc();
    return now;
}

// "dd/mm/yyyy hh:mm:ss[.f]" as the file's stamps and banners show it.
std::string DateTimeText(const CHVLTime& time, int decimals)
{
    return time.FormatWithFacet("%d/%m/%Y") + " " + time.TimeOfDayString(decimals, ':');
}

void WriteOpeningLines(LogState& s)
{
    std::string zone = s.localTime ? "LTZ" : "UTC";
    s.file << '\n'
           << std::string(80, '=') << '\n'
           << "===================== Logging Started " << DateTimeText(Now(s.localTime), 0) << " " << zone
           << " ==================\n"
           << '\n';
    s.file.flush();
}

void WriteClosingLines(LogState& s)
{
    s.file << '\n'
           << "===================== Logging Stopped " << DateTimeText(Now(s.localTime), 0)
           << " ======================\n"
           << std::string(80, '=') << '\n'
           << '\n';
    s.file.flush();
}

// Runs before the members are destroyed, so the stream can still be written; its own destructor
// then closes the file.
LogState::~LogState()
{
    if (fileOpen)
        WriteClosingLines(*this);
}

// The broken bar separates lines when the text holds one. It is taken only
// as the two-byte UTF-8 sequence: a lone byte 0xA6 is the continuation byte
// of characters such as "æ" (C3 A6) or "…" (E2 80 A6) and must stay text.
std::vector<std::string> SplitLines(const std::string& text, bool split)
{
    std::vector<std::string> lines;
    if (!split) {
        if (!text.empty())
            lines.push_back(text);
        return lines;
    }
    static const std::string brokenBar = "\xC2\xA6";
    // Once a broken bar is present, "|" is ordinary text, so a text holding both is cut only at
    // the broken bars.
    const std::string separator = text.find(brokenBar) != std::string::npos ? brokenBar : std::string("|");
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        // Empty pieces are dropped: "a||b" gives the two lines "a" and "b", and an empty text
        // gives none.
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    return lines;
}

// The debugger's output channel of the original platform has no counterpart
// here; the console and the file are the outputs that reach a developer.
void SendToDebugger(const std::string&) {}

std::string Utf16ToUtf8(const std::u16string& text)
{
    return Hvl::ucs2_to_utf8(text);
}

// Gets a message into the file whatever the level and flags say. Outputs 0 asks for neither box
// nor console but leaves file and signal open. Flags and level are put back afterwards, while a
// file opened here stays open and takes later forced messages too.
void ForceWrite(int severity, const std::string& text)
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    unsigned flags = s.flags;
    int level = s.level;
    s.flags |= HLog::FlagLogFile;
    if (s.level < 1)
        s.level = 1;
    if (!s.fileOpen)
        HLog::OpenLogFile(HLog::DefaultLogPath(), false);
    HLog::Write(0, severity, text);
    s.flags = flags;
    s.level = level;
}

} // namespace

// ------------------------------------------------------------ subscriptions

struct HLog::Subscription::Impl {
    // Disconnects when destroyed, so an observer stays subscribed only as long as its Subscription
    // lives.
    boost::signals2::scoped_connection connection;
};

// These members are defaulted here, after Impl is defined, because destroying an Impl needs its
// complete type.
HLog::Subscription::Subscription() = default;
HLog::Subscription::~Subscription() = default;
HLog::Subscription::Subscription(Subscription&& other) noexcept = default;
HLog::Subscription& HLog::Subscription::operator=(Subscription&& other) noexcept = default;

void HLog::Subscription::Disconnect()
{
    if (m_impl)
        m_impl->connection.disconnect();
}

bool HLog::Subscription::IsConnected() const
{
    return m_impl && m_impl->connection.connected();
}

HLog::Subscription HLog::Subscribe(Observer observer)
{
    Subscription subscription;
    subscription.m_impl = std::make_unique<Subscription::Impl>();
    // The signal does its own locking, so the state's mutex is not taken. A caller that drops the
    // returned object disconnects the observer at once.
    subscription.m_impl->connection = State().signal.connect(std::move(observer));
    return subscription;
}

// ------------------------------------------------------------------ logging

bool HLog::IsEnabled(int severity)
{
    // Level 1 lets Error and Fatal through, level 2 adds Info and Warning, and level 3 adds Debug
    // and unknown severities. Level 0 stops them all.
    int level = GetLevel();
    switch (severity) {
    case Info:
    case Warning:
        return level >= 2;
    case Error:
    case Fatal:
        return level >= 1;
    default:
        return level >= 3;
    }
}

void HLog::Log(int severity, const char* format, ...)
{
    if (!IsEnabled(severity))
        return;
    va_list arguments;
    va_start(arguments, format);
    std::string text = Hvl::vformat(format, arguments);
    va_end(arguments);
    // The default outputs are read only now, under a lock of their own, so a change made by
    // another thread during formatting still counts.
    Write(GetDefaultOutputs(), severity, text);
}

void HLog::LogTo(unsigned outputs, int severity, const char* format, ...)
{
    if (!IsEnabled(severity))
        return;
    va_list arguments;
    va_start(arguments, format);
    std::string text = Hvl::vformat(format, arguments);
    va_end(arguments);
    Write(outputs, severity, text);
}

void HLog::ForceLog(int severity, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string text = Hvl::vformat(format, arguments);
    va_end(arguments);
    ForceWrite(severity, text);
}

void HLog::Log(int severity, const char16_t* format, ...)
{
    if (!IsEnabled(severity))
        return;
    va_list arguments;
    va_start(arguments, format);
    // Formatted as UTF-16 and converted afterwards, so that the output code deals with UTF-8 only.
    std::u16string text = Hvl::vformat(format, arguments);
    va_end(arguments);
    Write(GetDefaultOutputs(), severity, Utf16ToUtf8(text));
}

void HLog::LogTo(unsigned outputs, int severity, const char16_t* format, ...)
{
    if (!IsEnabled(severity))
        return;
    va_list arguments;
    va_start(arguments, format);
    std::u16string text = Hvl::vformat(format, arguments);
    va_end(arguments);
    Write(outputs, severity, Utf16ToUtf8(text));
}

void HLog::ForceLog(int severity, const char16_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::u16string text = Hvl::vformat(format, arguments);
    va_end(arguments);
    // The same as the narrow form: the level is raised for the call too.
    ForceWrite(severity, Utf16ToUtf8(text));
}

void HLog::Write(unsigned outputs, int severity, const std::u16string& text)
{
    Write(outputs, severity, Utf16ToUtf8(text));
}

void HLog::Write(unsigned outputs, int severity, const std::string& text)
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);

    // The box comes before the splitting, so it shows the whole text once, separators included.
    if ((outputs & OutMessageBox) && (s.flags & FlagMessageBox)) {
        // No foreground window to borrow a title from: the application name.
        std::string title = s.applicationName;
        if (!title.empty())
            title += " : ";
        title += SeverityWord(severity);
        UINT icon = MB_ICONINFORMATION;
        if (severity == Warning)
            icon = MB_ICONWARNING;
        else if (severity == Error || severity == Fatal)
            icon = MB_ICONERROR;
        MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK | icon);
    }

    const std::string prefix = SeverityPrefix(severity);
    // File and signal are on unless outputs excludes them, whereas box and console have to be
    // asked for. All four also need their process-wide flag, and the file has to be open.
    const bool toFile = !(outputs & OutNoLogFile) && (s.flags & FlagLogFile) && s.fileOpen;
    const bool toSignal = !(outputs & OutNoSignal) && (s.flags & FlagSignal);

    CHVLTime time;
    std::string stamp;
    // The time is taken once, so all lines of a message share it. Negative decimals switch the
    // stamp off, and observers then get a default-constructed time.
    if ((toFile || toSignal) && s.timeStampDecimals >= 0) {
        time = Now(s.localTime);
        stamp = DateTimeText(time, s.timeStampDecimals) + " -> ";
    }
    // Further lines are indented by the stamp's width: without decimals that is 19 characters of
    // date and time plus 4 for the arrow, 23 blanks.
    const std::string blankStamp(stamp.size(), ' ');

    bool first = true;
    for (const std::string& line : SplitLines(text, s.splitLines)) {
        const std::string output = prefix + line + "\n";
        if ((outputs & OutConsole) && (s.flags & FlagConsole)) {
            std::fwrite(output.data(), 1, output.size(), stdout);
            std::fflush(stdout);
        }
        // Observers get the bare line, without prefix or line break, and run with the lock held.
        // One may log from the same thread, but doing so for each line it receives would make it
        // call itself without end.
        if (toSignal)
            s.signal(time, SeverityValue(severity), line);
        if (!(outputs & OutNoDebugger))
            SendToDebugger(output);
        if (toFile)
            s.file << (first ? stamp : blankStamp) << ' ' << output;
        first = false;
    }
    // One flush after the last line hands the whole message to the system before the call returns.
    if (toFile)
        s.file.flush();
}

// ----------------------------------------------------------------- settings

void HLog::Initialize(int level, unsigned flags, unsigned defaultOutputs, const char* logPath, bool append,
                      int timeStampDecimals, bool localTime, bool splitLines)
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.level = level;
    s.flags = flags;
    s.defaultOutputs = defaultOutputs;
    s.localTime = localTime;
    s.splitLines = splitLines;
    // 0 keeps the present number of decimals; going back to 0 takes SetTimeStampDecimals.
    if (timeStampDecimals != 0)
        s.timeStampDecimals = timeStampDecimals;
    // Has to come last, because it reads the level and flags set above to decide whether to open
    // the file.
    SetLogFile(logPath, append);
}

void HLog::SetLogFile(const char* path, bool append)
{
    if (!path)
        return;
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.logPath = path;
    // At level 0 or without the file flag the path is only remembered. Otherwise the current file
    // is closed first, since OpenLogFile does nothing while one is open.
    if (s.level != 0 && (s.flags & FlagLogFile)) {
        CloseLogFile();
        OpenLogFile(s.logPath, append);
    }
    // Fills only a name that is still empty, so "/tmp/app.log" gives "app" but a name set earlier
    // stays.
    if (s.applicationName.empty())
        s.applicationName = FsGetFileName(FsRemoveExtension(s.logPath));
}

void HLog::SetLogFile(const char16_t* path, bool append)
{
    if (!path)
        return;
    SetLogFile(Utf16ToUtf8(path).c_str(), append);
}

void HLog::SetApplicationName(const char* name)
{
    if (!name)
        return;
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    s.applicationName = name;
}

void HLog::SetApplicationName(const char16_t* name)
{
    if (!name)
        return;
    SetApplicationName(Utf16ToUtf8(name).c_str());
}

std::string HLog::GetApplicationName()
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return s.applicationName;
}

std::string HLog::GetLogPath()
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return s.logPath;
}

void HLog::SetInteractive(bool interactive)
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (interactive)
        s.flags |= FlagMessageBox;
    else
        s.flags &= ~static_cast<unsigned>(FlagMessageBox);
}

bool HLog::IsInteractive()
{
    return (GetFlags() & FlagMessageBox) != 0;
}

// Going interactive turns the box on and ignores openFile. Going non-interactive turns it off and
// directs messages to the file, which is opened for appending if a path is known and no file is
// open.
void HLog::SetInteractiveMode(bool interactive, bool openFile)
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (interactive) {
        s.flags |= FlagMessageBox;
        return;
    }
    s.flags &= ~static_cast<unsigned>(FlagMessageBox);
    s.flags |= FlagLogFile;
    if (openFile && !s.fileOpen && !s.logPath.empty()) {
        // At level 0 Log would let nothing through to the file, so Error and Fatal are enabled.
        if (s.level == 0)
            s.level = 1;
        OpenLogFile(s.logPath, true);
    }
}

int HLog::SetLevel(int level)
{
    return ExchangeSetting(&LogState::level, level);
}

// Changes the flags and nothing else: setting FlagLogFile here opens no file, and Write leaves the
// file out until one is open.
unsigned HLog::SetFlags(unsigned flags)
{
    return ExchangeSetting(&LogState::flags, flags);
}

unsigned HLog::SetDefaultOutputs(unsigned outputs)
{
    return ExchangeSetting(&LogState::defaultOutputs, outputs);
}

int HLog::SetTimeStampDecimals(int decimals)
{
    return ExchangeSetting(&LogState::timeStampDecimals, decimals);
}

int HLog::GetLevel()
{
    return ReadSetting(&LogState::level);
}

unsigned HLog::GetFlags()
{
    return ReadSetting(&LogState::flags);
}

unsigned HLog::GetDefaultOutputs()
{
    return ReadSetting(&LogState::defaultOutputs);
}

int HLog::GetTimeStampDecimals()
{
    return ReadSetting(&LogState::timeStampDecimals);
}

// Returns the old value, which SetTimeStampDecimals can restore. Switching off and on again does
// not bring it back: 3 becomes -1, then 0.
int HLog::EnableTimeStamp(bool enable)
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    int previous = s.timeStampDecimals;
    if (!enable)
        s.timeStampDecimals = -1;
    else if (s.timeStampDecimals < 0)
        s.timeStampDecimals = 0;
    return previous;
}

bool HLog::IsTimeStampEnabled()
{
    return GetTimeStampDecimals() >= 0;
}

// Path, application name and time settings survive. Observers stay connected but receive nothing
// while the signal flag is clear.
void HLog::Shutdown()
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    CloseLogFile();
    s.level = 0;
    s.flags = 0;
    s.defaultOutputs = OutNoLogFile | OutNoDebugger;
}

// A program "tool" gets "HVL/Logs/tool.log" below the local application data folder, or the
// relative "Logs/tool.log" when that folder is not known.
std::string HLog::DefaultLogPath()
{
    CString localAppData;
    std::string folder = "Logs";
    if (HvlShellFolderPath(CSIDL_LOCAL_APPDATA, localAppData) && !localAppData.IsEmpty())
        folder = MbcsToUtf8(localAppData) + "/HVL/Logs";
    boost::filesystem::path program = boost::dll::program_location();
    return folder + "/" + program.filename().replace_extension(".log").string();
}

// -------------------------------------------------------------------- files

void HLog::OpenLogFile(const std::string& path, bool append)
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    // An open file is left alone. The call also returns without opening one when the path names no
    // file or its folder cannot be made.
    if (s.fileOpen || FsGetFileName(path).empty())
        return;
    std::string parent = FsGetParentPath(path);
    if (!parent.empty() && !FsIsDirectory(parent) && !FsCreateDirectories(parent))
        return;
    s.file.clear();
    s.file.open(path, append ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    // A file that cannot be opened leaves the stream failed: writes to it are
    // dropped and the other outputs go on.
    s.fileOpen = true;
    WriteOpeningLines(s);
}

void HLog::CloseLogFile()
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    if (!s.fileOpen)
        return;
    WriteClosingLines(s);
    s.file.close();
    // close sets the error state on a stream that holds no file, so it is cleared before the
    // stream is used again.
    s.file.clear();
    s.fileOpen = false;
}

bool HLog::IsLogFileOpen()
{
    LogState& s = State();
    std::lock_guard<std::recursive_mutex> guard(s.lock);
    return s.fileOpen;
}
