// The process-wide, printf-style log facility of the suite's libraries.
//
// A call names a severity and a text; when the severity passes the level, the
// text goes to up to five outputs: a message box, the console, the debugger's
// output, a time-stamped log file and a signal that observers subscribe to.
// The level starts at 0, where nothing passes, and the program leaves it
// there unless it configures the facility.
//
// Level: 0 off, 1 errors (Error, Fatal), 2 also Info and Warning, 3 also
// Debug. Flags enable outputs at all: 1 log file, 2 message boxes, 4 console,
// 8 signal. The outputs of one call mix senses: 1 show a box, 2 write to the
// console, 4 no log file, 8 no debugger output, 16 no signal.
//
// Texts are UTF-8; a message is split into lines at the broken bar (U+00A6,
// the UTF-8 bytes C2 A6) when it holds one, else at "|". The wide forms take
// UTF-16.
#pragma once

#include <functional>
#include <memory>
#include <string>

class CHVLTime;

class HLog
{
  public:
    enum eSeverity { Info = 0, Warning = 1, Error = 2, Fatal = 3, Debug = 4 };

    enum : unsigned {
        FlagLogFile = 1,
        FlagMessageBox = 2,
        FlagConsole = 4,
        FlagSignal = 8,
    };
    enum : unsigned {
        OutMessageBox = 1,
        OutConsole = 2,
        OutNoLogFile = 4,
        OutNoDebugger = 8,
        OutNoSignal = 16,
    };

    using Observer = std::function<void(const CHVLTime& time, eSeverity severity, const std::string& line)>;

    // An observer's connection to the log signal; ends it when destroyed.
    class Subscription
    {
      public:
        Subscription();
        ~Subscription();
        Subscription(Subscription&& other) noexcept;
        Subscription& operator=(Subscription&& other) noexcept;
        void Disconnect();
        bool IsConnected() const;

      private:
        friend class HLog;
        struct Impl;
        std::unique_ptr<Impl> m_impl;
    };

    HLog() = delete;

    // Logging. Severities other than 0 to 3 are Debug.
    static void Log(int severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void LogTo(unsigned outputs, int severity, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    // Writes whatever the level and flag 1: opens the default log file when
    // none is open.
    static void ForceLog(int severity, const char* format, ...) __attribute__((format(printf, 2, 3)));
    static void Log(int severity, const char16_t* format, ...);
    static void LogTo(unsigned outputs, int severity, const char16_t* format, ...);
    static void ForceLog(int severity, const char16_t* format, ...);
    // One message to the selected outputs, without the level gate.
    static void Write(unsigned outputs, int severity, const std::string& text);
    static void Write(unsigned outputs, int severity, const std::u16string& text);
    static bool IsEnabled(int severity);

    // Settings. Decimals 0 keep the current time-stamp decimals.
    static void Initialize(int level, unsigned flags, unsigned defaultOutputs, const char* logPath,
                           bool append, int timeStampDecimals, bool localTime, bool splitLines);
    static void SetLogFile(const char* path, bool append);
    static void SetLogFile(const char16_t* path, bool append);
    static void SetApplicationName(const char* name);
    static void SetApplicationName(const char16_t* name);
    static std::string GetApplicationName();
    static std::string GetLogPath();
    static void SetInteractive(bool interactive);
    static bool IsInteractive();
    static bool AreMessageBoxesEnabled() { return IsInteractive(); }
    static void SetInteractiveMode(bool interactive, bool openFile);
    static int SetLevel(int level);
    static unsigned SetFlags(unsigned flags);
    static unsigned SetDefaultOutputs(unsigned outputs);
    static int SetTimeStampDecimals(int decimals);
    static int GetLevel();
    static unsigned GetFlags();
    static unsigned GetDefaultOutputs();
    static int GetTimeStampDecimals();
    static int EnableTimeStamp(bool enable);
    static bool IsTimeStampEnabled();
    static void Shutdown();

    // <local application data>/HVL/Logs/<program file name>.log. Throws when
    // the program's own location cannot be found.
    static std::string DefaultLogPath();

    static void OpenLogFile(const std::string& path, bool append);
    static void CloseLogFile();
    static bool IsLogFileOpen();

    static Subscription Subscribe(Observer observer);
};
