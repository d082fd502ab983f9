/*
 * Tests a crash handler by letting a real process die. RunChild starts this same program again
 * with a role in its environment, CrashChild.Run installs the handler and crashes as the role
 * says, and the parent then reads the wait status, the error output and the files left behind.
 * ListCrashFiles sorts those files and ParseDump takes the dumps apart, so that they can be
 * searched for markers the child held in memory. A second group calls the handler's functions
 * directly in the test process, mostly through ReportOf, without a crash.
 */
#include "infrastructure/CrashHandler.h"

#include "scratch_folders.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// This variable tells child from parent: RunChild sets it, and without it CrashChild.Run skips
// itself, so an ordinary run of all tests does not crash.
constexpr const char* kRoleVariable = "HVL_CRASH_TEST_ROLE";

// Markers the crashing child leaves in its data segment and on its heap, so
// that the dumps can be checked for the memory they claim to hold.
char g_dataMarker[] = "HVL-CRASH-MARKER-IN-DATA-SEGMENT";
// Volatile, so the compiler cannot know that the address is null; otherwise it could drop the
// store or put a trap in its place, and the child would not die of SIGSEGV.
volatile std::uintptr_t g_nullAddress = 0;
// Volatile, so the compiler has to assume that the recursion may end and must keep the test in
// each call.
volatile bool g_keepRecursing = true;

// HandleOnThread writes the reports. Answering "continue search" leaves the crash unhandled, so
// the child still dies of its own signal, which the parent checks with WTERMSIG.
LONG ReportingFilter(EXCEPTION_POINTERS* pointers)
{
    CCrashHandler::HandleOnThread(pointers);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Without the sanitizer attributes an instrumented build would report the store itself before the
// real fault reaches the handler.
__attribute__((noinline, no_sanitize("address", "undefined"))) void WriteToNull()
{
    *reinterpret_cast<volatile int*>(g_nullAddress) = 42;
}

// Uses up the stack until the guard is hit. The attributes keep each call a real one and the
// sanitizers out of it.
__attribute__((noinline, no_sanitize("address", "undefined"))) int Recurse(int depth)
{
    // At least 512 bytes go with each call, so a stack of 8 MiB is gone in fewer than 16384 calls.
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    // Reading frame[0] after the call keeps this frame alive; with nothing left to do, the
    // compiler could turn the recursion into a loop that never overflows.
    return (g_keepRecursing ? Recurse(depth + 1) : 0) + frame[0];
}

// ------------------------------------------------------------- children

// Runs only in a child started by the tests below: the role says how it dies.
TEST(CrashChild, Run)
{
    const char* role = std::getenv(kRoleVariable);
    if (!role || !*role)
        GTEST_SKIP() << "runs only as a crashing child";
    const std::string r = role;
    // Never freed, so the text is still on the heap when the dump is written; the parent looks for
    // it in the full dump.
    std::string* heapMarker = new std::string("HVL-CRASH-MARKER-ON-THE-HEAP-0123456789");
    (void)heapMarker;
    // The store leaves the text as it was, so the parent can search the dumps for its own copy of
    // the array.
    g_dataMarker[0] = 'H';
    // Has to be set before the crash. The other roles keep the default, under which a full dump is
    // expected.
    if (r == "nofull")
        CCrashHandler::EnableFullDump(false);
    SetUnhandledExceptionFilter(ReportingFilter);
    if (r == "segv" || r == "nofull")
        WriteToNull();
    else if (r == "stack")
        std::printf("%d\n", Recurse(0));
    else if (r == "abort")
        std::abort();
    else if (r == "twice") {
        // Two handlings without a crash: only the first writes.
        EXCEPTION_RECORD record{};
        record.ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO;
        CONTEXT context{};
        // Apart from the code, record and context are zero: this handling has no fault address and
        // no real registers to work with.
        EXCEPTION_POINTERS pointers{&record, &context};
        CCrashHandler::HandleOnThread(&pointers);
        CCrashHandler::HandleOnThread(&pointers);
        std::exit(0);
    }
    // Differs from the 0 of the "twice" role, so a child that survived or got an unknown role can
    // be told apart.
    std::exit(3); // not reached for a crash
}

struct ChildResult {
    fs::path dir; // the child's data folders; removed by a test that passed
    // The raw value from waitpid, to be read with WIFSIGNALED and its relatives. It stays 0 if the
    // start failed, which is why RunChild checks that separately.
    int status = 0;
    fs::path crashFolder;
    std::string stderrText;
};

// Starts this test program again as a child of the role, with its own data
// folders, and waits for it.
ChildResult RunChild(const std::string& role)
{
    const fs::path dir = scratch::NewFolder("crash_" + role);
    const fs::path local = dir / "local";
    const fs::path home = dir / "home";
    fs::create_directories(local);
    fs::create_directories(home);

    // The names set below are left out of the copy. With two entries of one name, getenv would
    // find the first, so an inherited value would win over the child's own.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name != "XDG_DATA_HOME" && name != "HOME" && name != "ASAN_OPTIONS" && name != kRoleVariable)
            env.push_back(entry);
    }
    env.push_back("XDG_DATA_HOME=" + local.string());
    env.push_back("HOME=" + home.string());
    env.push_back(std::string(kRoleVariable) + "=" + role);
    // The sanitizer's own handlers step aside for the handler under test.
    env.push_back("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0:"
                  "use_sigaltstack=0:detect_leaks=0");
    // These pointers lead into the strings of env, so env must not change from here until the
    // child has been started.
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    // posix_spawn finds the end of the environment by this null.
    envp.push_back(nullptr);

    // Resolved here to the real path of this program. Both texts are named variables because argv
    // wants writable characters that live until the call.
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=CrashChild.Run";
    char* argv[] = {self.data(), filter.data(), nullptr};

    const fs::path errPath = dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A file and not a pipe: nobody reads while the parent waits, and a full pipe would block the
    // child.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The child's own test output is dropped, so it does not mix with that of the parent.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ChildResult result;
    result.dir = dir;
    const int rc = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(rc, 0);
    // Only after a successful start: with pid still 0, waitpid would wait for any child of the
    // process group.
    if (rc == 0)
        waitpid(pid, &result.status, 0);
    result.crashFolder = local / "HVL" / "CrashDumps" / fs::read_symlink("/proc/self/exe").filename();
    // Read after the wait, when the child can add nothing more.
    std::ifstream err(errPath);
    std::stringstream ss;
    ss << err.rdbuf();
    result.stderrText = ss.str();
    return result;
}

// Binary, so the bytes arrive unchanged; a file that cannot be opened gives empty text.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// "yyyymmdd-hhmmss".
bool IsStamp(const std::string& text)
{
    // The length test comes first and makes text[8] valid. Only digits are checked, not their
    // ranges: "20241214-101113" passes, and so would a month of 13.
    if (text.size() != 15 || text[8] != '-')
        return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (i != 8 && (text[i] < '0' || text[i] > '9'))
            return false;
    return true;
}

// Whatever fits none of the three kinds goes to others, so a test can show that nothing else was
// written.
struct CrashFiles {
    std::vector<fs::path> logs, minis, fulls, others;
};

// "<kind>_<program>_yyyymmdd-hhmmss.<ext>".
bool IsStampedName(const std::string& name, const std::string& program)
{
    const size_t at = name.find("_" + program + "_");
    if (at == std::string::npos)
        return false;
    // The 2 stands for the underscores around the program name. In
    // "CrashLog_prog_20241214-101113.txt" at is 8, and 8 + 4 + 2 = 14 is where the stamp begins.
    const std::string rest = name.substr(at + program.size() + 2);
    // IsStamp has to come first: it fails for fewer than 15 characters, and substr(15) would throw
    // on such a text.
    return IsStamp(rest.substr(0, 15)) && (rest.substr(15) == ".txt" || rest.substr(15) == ".dmp");
}

CrashFiles ListCrashFiles(const fs::path& folder)
{
    CrashFiles files;
    // A child that wrote nothing may have no folder; that gives empty lists, not an exception from
    // the iterator.
    if (!fs::is_directory(folder))
        return files;
    const std::string program = fs::read_symlink("/proc/self/exe").filename().string();
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const bool named = IsStampedName(name, program);
        // rfind with position 0 looks only at the start of the name, so this is a prefix test.
        if (named && name.rfind("CrashLog", 0) == 0 && name.ends_with(".txt"))
            files.logs.push_back(entry.path());
        else if (named && name.rfind("MiniDump", 0) == 0 && name.ends_with(".dmp"))
            files.minis.push_back(entry.path());
        else if (named && name.rfind("FullDump", 0) == 0 && name.ends_with(".dmp"))
            files.fulls.push_back(entry.path());
        else
            files.others.push_back(entry.path());
    }
    return files;
}

// A parsed dump: header fields and the sections.
struct Dump {
    std::string magic;
    uint32_t version = 0, kind = 0, pid = 0, tid = 0, signal = 0, exceptionCode = 0, flags = 0;
    uint64_t faultAddress = 0;
    std::string maps;
    std::string memory; // every memory section, one after the other
    int memorySections = 0;
    bool hasContext = false;
    // Stays false whenever parsing stops early; the fields read up to then are kept.
    bool wellFormed = false;
};

// A dump is a header of 64 bytes followed by sections, each with a head of 16 bytes, the tag at 0
// and the payload length at 8, and then the payload.
Dump ParseDump(const fs::path& path)
{
    Dump d;
    const std::string bytes = ReadAll(path);
    // The readers below do not check their offsets, so the whole header must be there first.
    if (bytes.size() < 64)
        return d;
    // memcpy, because the bytes need not be aligned. The byte order is the machine's own, as the
    // dump was written on the same one.
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    auto u64 = [&](size_t at) {
        uint64_t v;
        std::memcpy(&v, bytes.data() + at, 8);
        return v;
    };
    d.magic = bytes.substr(0, 8);
    d.version = u32(8);
    d.kind = u32(12);
    d.pid = u32(16);
    d.tid = u32(20);
    d.signal = u32(24);
    d.faultAddress = u64(32);
    d.exceptionCode = u32(40);
    d.flags = u32(44);
    size_t at = 64;
    // Fewer than 16 bytes left over end the loop with at short of the size, and the dump then
    // counts as malformed.
    while (at + 16 <= bytes.size()) {
        const std::string tag = bytes.substr(at, 4);
        const uint64_t length = u64(at + 8);
        at += 16;
        // Compared with what is left rather than by adding to at, a sum that a huge length could
        // make wrap round.
        if (length > bytes.size() - at)
            return d;
        // The context counts only if it has exactly the size of CONTEXT in this build.
        if (tag == "CTXT")
            d.hasContext = length == sizeof(CONTEXT);
        else if (tag == "MAPS")
            d.maps = bytes.substr(at, length);
        else if (tag == "MEM ") {
            ++d.memorySections;
            // The first 16 bytes of a memory payload come before the memory itself and are left
            // out of the search text.
            d.memory += bytes.substr(at + 16, length - 16);
        } else
            return d;
        at += length;
    }
    d.wellFormed = at == bytes.size();
    return d;
}

struct CrashCase {
    const char* role;
    int signal;
    // With its article, as the log puts it straight after "caused".
    const char* description;
    bool expectFull;
};

class CrashChildTest : public ::testing::TestWithParam<CrashCase> {};

// Runs one role and checks the three files against each other as well as against the expected
// values.
TEST_P(CrashChildTest, LeavesOneLogAndTheDumps)
{
    const CrashCase& c = GetParam();
    const ChildResult child = RunChild(c.role);
    // Stops here if the child ended normally, since the signal and the files below would mean
    // nothing.
    ASSERT_TRUE(WIFSIGNALED(child.status)) << "status " << child.status << "\n" << child.stderrText;
    EXPECT_EQ(WTERMSIG(child.status), c.signal);

    const CrashFiles files = ListCrashFiles(child.crashFolder);
    // ASSERT for logs and minis, because their first entries are used below.
    ASSERT_EQ(files.logs.size(), 1u) << child.crashFolder << "\n" << child.stderrText;
    ASSERT_EQ(files.minis.size(), 1u);
    EXPECT_EQ(files.fulls.size(), c.expectFull ? 1u : 0u);
    EXPECT_TRUE(files.others.empty());
    // The three files of one crash carry one time stamp.
    const std::string stamp = files.logs[0].filename().string().substr(files.logs[0].filename().string().size() - 19, 15);
    // The stamp was taken from the end of the log's name: 15 characters before the 4 of ".txt",
    // hence 19.
    EXPECT_NE(files.minis[0].filename().string().find(stamp), std::string::npos);
    // Only the owner may read or write, since the files hold the memory of the process.
    for (const auto& path : {files.logs[0], files.minis[0]})
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << path;

    const std::string log = ReadAll(files.logs[0]);
    const std::string program = fs::read_symlink("/proc/self/exe").filename().string();
    EXPECT_NE(log.find(program + " caused " + c.description + " (0x"), std::string::npos) << log.substr(0, 400);
    // Looks for a piece of each part of the report; their order is not checked.
    for (const char* section :
         {" \r\nin module ", "Exception handler called in CCrashHandler::Handle.\r\n", "Error occurred at ",
          "Operating system:  Linux ", " processor(s), type ", "% memory in use.\r\n",
          " MBytes physical memory.\r\n", " MBytes user address space free.\r\n", "\r\nContext:\r\nRDI:    0x",
          "\r\nBytes at CS:EIP:\r\n", "\r\n\r\nStack:\r\n0x", "Module 1\r\n", "Version Information:\r\n",
          "\r\n===== [end of crash log] =====\r\n"})
        EXPECT_NE(log.find(section), std::string::npos) << section;
    // The log ends with its end line and lists the program itself.
    EXPECT_TRUE(log.ends_with("===== [end of crash log] =====\r\n"));
    EXPECT_NE(log.find(fs::read_symlink("/proc/self/exe").string() + "\r\nImage Base: 0x"), std::string::npos);
    EXPECT_EQ(log.find("?? ?? ?? ??"), std::string::npos); // the code at the crash is readable

    const Dump mini = ParseDump(files.minis[0]);
    EXPECT_TRUE(mini.wellFormed);
    EXPECT_EQ(mini.magic, std::string("HVLCORE1", 8));
    // Kind 1 marks the small dump, 2 the full one below.
    EXPECT_EQ(mini.kind, 1u);
    EXPECT_EQ(mini.signal, static_cast<uint32_t>(c.signal));
    EXPECT_TRUE(mini.hasContext);
    EXPECT_NE(mini.maps.find("[stack]"), std::string::npos);
    EXPECT_NE(mini.memory.find(g_dataMarker), std::string::npos); // data segment
    if (c.expectFull) {
        const Dump full = ParseDump(files.fulls[0]);
        EXPECT_TRUE(full.wellFormed);
        EXPECT_EQ(full.kind, 2u);
        // The same process id shows that both dumps come from one child.
        EXPECT_EQ(full.pid, mini.pid);
        EXPECT_NE(full.memory.find(g_dataMarker), std::string::npos);
        EXPECT_NE(full.memory.find("HVL-CRASH-MARKER-ON-THE-HEAP-0123456789"), std::string::npos);
        // 256 MiB plus an allowance of 4 MiB, 272629760 bytes.
        EXPECT_LE(fs::file_size(files.fulls[0]), (256u << 20) + (4u << 20)); // bounded
        EXPECT_EQ(fs::status(files.fulls[0]).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }

    // Made a std::string because comparing the pointers would not compare the text.
    if (std::string(c.role) == "segv") {
        EXPECT_EQ(mini.exceptionCode, EXCEPTION_ACCESS_VIOLATION);
        EXPECT_NE(log.find("Write to location 00000000 caused an access violation.\r\n"), std::string::npos);
        EXPECT_NE(log.find("in module " + program + " at "), std::string::npos);
    }
    // A stack overflow arrives as SIGSEGV just like the null write, so only the exception code and
    // the message tell them apart.
    if (std::string(c.role) == "stack") {
        EXPECT_EQ(mini.exceptionCode, EXCEPTION_STACK_OVERFLOW);
        EXPECT_NE(child.stderrText.find("A stack overflow occurred\n"), std::string::npos);
    }
    if (std::string(c.role) == "abort") {
        EXPECT_EQ(mini.exceptionCode, EXCEPTION_ABORT_SIGNAL);
    }
    // After a failure the folder stays, so the log and the dumps can be looked at.
    if (!HasFailure())
        fs::remove_all(child.dir); // the dumps are large
}

// The last argument names each case after its role, so a role may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Roles, CrashChildTest,
                         ::testing::Values(CrashCase{"segv", SIGSEGV, "an Access Violation", true},
                                           CrashCase{"stack", SIGSEGV, "a Stack Overflow", true},
                                           CrashCase{"abort", SIGABRT, "an Abort", true},
                                           CrashCase{"nofull", SIGSEGV, "an Access Violation", false}),
                         [](const auto& info) { return std::string(info.param.role); });

TEST(CrashHandler, SecondHandlingWritesNothing)
{
    const ChildResult child = RunChild("twice");
    // The child leaves through exit: handling alone does not end the process.
    ASSERT_TRUE(WIFEXITED(child.status)) << child.stderrText;
    EXPECT_EQ(WEXITSTATUS(child.status), 0);
    const CrashFiles files = ListCrashFiles(child.crashFolder);
    EXPECT_EQ(files.logs.size(), 1u);
    EXPECT_EQ(files.minis.size(), 1u);
    EXPECT_EQ(files.fulls.size(), 1u);
    // Checked again as ASSERT, since the next line reads the first entry.
    ASSERT_EQ(files.logs.size(), 1u);
    EXPECT_NE(ReadAll(files.logs[0]).find("caused an Integer Divide by Zero (0xc0000094)"), std::string::npos);
    if (!HasFailure())
        fs::remove_all(child.dir);
}

// ------------------------------------------------------------ in-process

std::string ReportOf(const std::function<void(int)>& write)
{
    // Gives the writer a real file descriptor, as the handler's functions take one, and returns
    // what arrived in the file.
    const fs::path path = scratch::NewFolder("report") / "report.txt";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    write(fd);
    // Report text is buffered; without this the last part would be missing from the file.
    CCrashHandler::FlushReport(fd);
    ::close(fd);
    return ReadAll(path);
}

TEST(CrashHandler, StackRowsArePaddedAndShownAsText)
{
    // Ten words up to the stack's base: two full rows and one of two words.
    alignas(16) uint32_t words[10];
    // Forty characters fill the ten words exactly, and the copy leaves out the closing null.
    const char text[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!\x01\x7f~";
    std::memcpy(words, text, sizeof words);
    const auto sp = reinterpret_cast<ULONG_PTR>(words);
    const std::string got = ReportOf([&](int fd) { CCrashHandler::WriteStack(fd, sp, sp + sizeof words); });
    // Built line by line: the text holds a control character and a DEL.
    std::string want = "\r\n\r\nStack:\r\n";
    char row[128];
    // The words are little-endian: the bytes 41 42 43 44 of "ABCD" read as 44434241.
    std::snprintf(row, sizeof row, "0x%016llx: 44434241 48474645 4c4b4a49 504f4e4d ABCDEFGHIJKLMNOP\r\n",
                  static_cast<unsigned long long>(sp));
    want += row;
    std::snprintf(row, sizeof row, "0x%016llx: 54535251 58575655 31305a59 35343332 QRSTUVWXYZ012345\r\n",
                  static_cast<unsigned long long>(sp + 16));
    want += row;
    // Blanks take the place of the two missing words, so the text column stays aligned. The bytes
    // 01 and 7f show as dots.
    std::snprintf(row, sizeof row, "0x%016llx: 39383736 7e7f0121                   6789!..~\r\n",
                  static_cast<unsigned long long>(sp + 32));
    want += row;
    want += "\r\n";
    EXPECT_EQ(got, want);
}

TEST(CrashHandler, UnreadableStackEndsTheSection)
{
    // Relies on address 0x1000 not being mapped: the failed read must become a line of the report,
    // not a crash.
    const std::string got = ReportOf([](int fd) { CCrashHandler::WriteStack(fd, 0x1000, 0x2000); });
    EXPECT_EQ(got, "\r\n\r\nStack:\r\nException encountered during stack dump.\r\n");
}

TEST(CrashHandler, LongReportIsTheSameTextAsUnbuffered)
{
    std::string want;
    const std::string got = ReportOf([&](int fd) {
        for (int i = 0; i < 400; ++i) {
            char line[64];
            std::snprintf(line, sizeof line, "line %04d of a long report\r\n", i);
            want += line;
            CCrashHandler::ReportPrintf(fd, "line %04d of a long report\r\n", i);
        }
        const std::string big(1500, 'x'); // one call gives at most 1024 characters
        CCrashHandler::ReportPrintf(fd, "%s", big.c_str());
        want += big.substr(0, 1024);
    });
    // 400 lines of 28 characters and the 1024 from the last call make 12224.
    EXPECT_GT(want.size(), 8192u);
    EXPECT_EQ(got, want);
}

TEST(CrashHandler, ModuleBlockForTheProgramAndNoneForOtherMemory)
{
    // The first mapping of this program is its ELF image.
    std::ifstream maps("/proc/self/maps");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string line;
    unsigned long long base = 0;
    while (std::getline(maps, line))
        if (line.size() > self.size() && line.ends_with(self)) {
            // A line starts with "start-end" in hex. The first match is taken because mappings are
            // listed by rising address.
            base = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
            break;
        }
    ASSERT_NE(base, 0u);
    // Starts as the opposite of what is expected, so the result must come from the call; other
    // below does the same.
    bool written = false;
    const std::string got = ReportOf([&](int fd) { written = CCrashHandler::WriteModuleInfo(fd, base, 7); });
    EXPECT_TRUE(written);
    EXPECT_EQ(got.rfind("Module 7\r\n" + self + "\r\nImage Base: 0x", 0), 0u) << got;
    EXPECT_NE(got.find("Build Id:   "), std::string::npos);
    EXPECT_NE(got.find("File Size:  " + std::to_string(fs::file_size(self))), std::string::npos);
    // The program's name carries no version, so all numbers are 0.
    EXPECT_NE(got.find("   FileVer:    0.0.0.0\r\n   ProdVer:    0.0.0.0\r\n\r\n"), std::string::npos);

    // The heap is no module.
    std::vector<char> heap(1 << 20);
    bool other = true;
    const std::string none = ReportOf(
        [&](int fd) { other = CCrashHandler::WriteModuleInfo(fd, reinterpret_cast<ULONG_PTR>(heap.data()), 1); });
    EXPECT_FALSE(other);
    // Not even the "Module 1" heading may appear.
    EXPECT_EQ(none, "");
}

TEST(CrashHandler, VersionFromTheSharedObjectName)
{
    // The numbers after ".so." are taken from the left: missing ones are 0, and a fifth is
    // dropped.
    struct Case {
        const char* path;
        WORD v[4];
    } cases[] = {
        {"/usr/lib/x86_64-linux-gnu/libexpat.so.1.8.10", {1, 8, 10, 0}},
        {"/lib/libc.so.6", {6, 0, 0, 0}},
        {"/lib/libfoo.so.1.2.3.4.5", {1, 2, 3, 4}},
        {"/usr/bin/program", {0, 0, 0, 0}},
        {"/lib/libbar.so", {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CVersionResource v(c.path);
        WORD f[4], p[4];
        v.GetFileVersion(f[0], f[1], f[2], f[3]);
        v.GetProductVersion(p[0], p[1], p[2], p[3]);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(f[i], c.v[i]) << c.path;
            EXPECT_EQ(p[i], c.v[i]) << c.path;
        }
        char company[8];
        // Filled with x first, so the comparison shows that the whole buffer is cleared and not
        // just its first byte.
        std::memset(company, 'x', sizeof company);
        v.GetCompanyName(company, sizeof company);
        EXPECT_EQ(std::string(company, sizeof company), std::string(sizeof company, '\0'));
    }
}

TEST(CrashHandler, NamesAndTimes)
{
    const std::string program = fs::read_symlink("/proc/self/exe").filename().string();
    EXPECT_STREQ(CCrashHandler::GetProgramName(false), program.c_str());
    // Needs XDG_DATA_HOME to be set for the test run.
    EXPECT_STREQ(CCrashHandler::GetCrashDumpFolder(false),
                 (std::string(std::getenv("XDG_DATA_HOME")) + "/HVL/CrashDumps/" + program).c_str());
    EXPECT_TRUE(IsStamp(CCrashHandler::GetTimestamp().str()));

    // 2024-12-14 10:11:13 UTC as a file time; DOS time keeps even seconds.
    ::setenv("TZ", "UTC", 1);
    const unsigned long long ticks = (1734171073ull * 10000000ull) + 116444736000000000ull;
    // The 64-bit count of 100 ns steps since 1601 is split into its low and high halves.
    FILETIME ft{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    EXPECT_STREQ(CCrashHandler::FormatFileTime(ft), "12/14/2024 10:11:12");
    ::setenv("TZ", "Europe/Oslo", 1);
    // Oslo is one hour ahead of UTC in December. The same file time giving another hour shows that
    // TZ is looked at again on this call.
    EXPECT_STREQ(CCrashHandler::FormatFileTime(ft), "12/14/2024 11:11:12");
    ::unsetenv("TZ");
}

TEST(CrashHandler, ExceptionDescriptions)
{
    EXPECT_STREQ(CCrashHandler::GetExceptionDescription(0xC0000005u), "an Access Violation");
    EXPECT_STREQ(CCrashHandler::GetExceptionDescription(0xC00000FDu), "a Stack Overflow");
    EXPECT_STREQ(CCrashHandler::GetExceptionDescription(0xC000008Cu), "a Array Bounds Exceeded");
    EXPECT_STREQ(CCrashHandler::GetExceptionDescription(0xE06D7363u), "a Microsoft C++ Exception");
    // A code without an entry still gets a text, so the log line stays complete.
    EXPECT_STREQ(CCrashHandler::GetExceptionDescription(0x12345678u), "an Unknown exception type");
}

} // namespace
