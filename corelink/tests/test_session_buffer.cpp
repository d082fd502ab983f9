/*
 * Sends whole sessions through the shared block of CSessionBuffer and checks that a reader gets
 * them back intact, and only when something new was stored. Sessions are compared by their
 * serialized bytes, which works because a filled session is built the same way every time. One
 * test starts this same program again as a second process, with an environment variable telling
 * the child test to act as the reader. The SessionBuffer tests open a scoped kernel namespace
 * before they make a buffer.
 */
#include "corelink/IpcBuffer.h"
#include "corelink/Session.h"
#include "corelink/SessionBuffer.h"

#include "foundation/ByteArrayFile.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/tests/scoped_kernel_namespace.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;
constexpr const char* kRoleVariable = "HVL_SESSION_BUFFER_TEST_ROLE";

// Sets the mask on the session itself, so the argument cannot be const; with eMaskAll set before
// Serialize, two results are equal only if the complete streams are.
Bytes Store(CSession& s)
{
    Bytes out;
    ByteVectorFile file(&out, 4096);
    CArchive ar(&file, CArchive::store, 4096);
    s.SetSerializeMask(CSession::eMaskAll);
    s.Serialize(ar);
    ar.Close();
    file.Detach();
    return out;
}

// A session whose stream is at least `size` bytes; the same in every process.
void FillSession(CSession& s, size_t size, int32_t counter)
{
    s.UniqueCounter = counter;
    // The automatic survey's default times are "now": fix them so that two
    // processes build the same stream.
    const SYSTEMTIME fixed{2024, 5, 3, 17, 8, 30, 0, 0};
    s.m_autoSurvey.StartTime = fixed;
    s.m_autoSurvey.StopTime = fixed;
    s.UserFormat = "#V big";
    auto* line = new CSurveyLine("/proj/a.zmt", "Line 1", 1, 1, 0);
    line->SetToSection(0, 0, 0, 500, 0, 0, 0, 500, 0, 0, 0);
    s.m_lines.Add(line);
    CSession::PRIORITY p{};
    std::strcpy(p.fileName, "/proj/a.zmt");
    // Each pass serializes the session again and adds one record, numbered from index 0 and record
    // 1, until the stream reaches the size; the last record may take it past that.
    while (Store(s).size() < size) {
        p.index = static_cast<int32_t>(s.m_selection.GetSize());
        p.recordNumber = p.index + 1;
        s.m_selection.Add(p);
    }
    // A loaded session's main lines are always resolved.
    s.UpdateMainLines();
}

CByteArray ToArray(const Bytes& b)
{
    CByteArray a;
    a.SetSize(static_cast<INT_PTR>(b.size()));
    if (!b.empty())
        std::memcpy(a.GetData(), b.data(), b.size());
    return a;
}

// Returns 0 if the block cannot be locked, which fails a caller's lower bound check.
DWORD BlockDataSize()
{
    CIpcBuffer probe(CSessionBuffer::kBufferName, 0);
    if (!probe.Lock())
        return 0;
    const DWORD size = probe.Buffer().GetBlockDataSize(0);
    probe.Unlock();
    return size;
}

// Runs this test program again with only the child test and its role set.
int RunChild(const std::string& role)
{
    // Yields the child's exit code, so 0 means that none of its tests failed; a failed fork or
    // wait, or a child ended by a signal, gives -1.
    const pid_t pid = fork();
    if (pid == 0) {
        // Set after the fork, so only the child's environment gets the role; execve then passes it
        // on through environ.
        setenv(kRoleVariable, role.c_str(), 1);
        std::string filter = "--gtest_filter=SessionBufferChild.*";
        char* argv[] = {const_cast<char*>("corelink_tests"), filter.data(), nullptr};
        execve("/proc/self/exe", argv, environ);
        // Reached only if execve failed; _exit skips the exit handlers and stream flushing
        // inherited from the parent.
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// The reader process of SessionBuffer.AnotherProcessLoadsOnlyANewSession.
TEST(SessionBufferChild, LoadsWhatAnotherProcessStored)
{
    const char* role = std::getenv(kRoleVariable);
    if (!role || std::string(role) != "reader")
        GTEST_SKIP() << "runs as a child process only";
    // Size and counter have to be the same as in the parent test, or the streams differ.
    CSession expected;
    FillSession(expected, 60000, 5);
    CSessionBuffer buffer;
    CSession s;
    bool changed = false;
    ASSERT_TRUE(buffer.LoadSession(s, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(Store(s), Store(expected));
    // Preset to the opposite value, so the check below shows that the call wrote it. The buffer
    // object remembers what it has loaded: a fresh session passed to it stays empty.
    changed = true;
    CSession untouched;
    ASSERT_TRUE(buffer.LoadSession(untouched, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(untouched.m_selection.GetSize(), 0);
}

TEST(SessionBuffer, AnotherProcessLoadsOnlyANewSession)
{
    ScopedKernelNamespace ns("sesbuf");
    CSession big;
    FillSession(big, 60000, 5);
    ASSERT_GT(Store(big).size(), 51200u);
    CSessionBuffer writer;
    ASSERT_TRUE(writer.StoreSession(big));
    EXPECT_GE(BlockDataSize(), 60000u);
    EXPECT_EQ(RunChild("reader"), 0);
}

TEST(SessionBuffer, ReaderWaitsForTheWriterAndForANewTime)
{
    ScopedKernelNamespace ns("sesbuf");
    CSessionBuffer reader;
    CSession s;
    s.UniqueCounter = 3;
    bool changed = true;
    EXPECT_FALSE(reader.LoadSession(s, &changed));

    CSessionBuffer writer;
    writer.Open(false);
    // Opened but never stamped: nothing to load yet.
    EXPECT_TRUE(reader.LoadSession(s, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(s.UniqueCounter, 3);

    CSession big;
    FillSession(big, 60000, 11);
    ASSERT_TRUE(writer.StoreSession(big));
    ASSERT_TRUE(reader.LoadSession(s, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(Store(s), Store(big));

    ASSERT_TRUE(reader.LoadSession(s, &changed));
    EXPECT_FALSE(changed);

    // A shorter session after a longer one.
    usleep(2000);
    // The pause before this lets the next store carry a time different from the last one, by which
    // the reader knows it as new. The default survey times do no harm here, since this session is
    // compared only with its own copy.
    CSession small;
    small.UniqueCounter = 12;
    small.UpdateMainLines();
    ASSERT_TRUE(writer.StoreSession(small));
    ASSERT_TRUE(reader.LoadSession(s, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(Store(s), Store(small));
}

TEST(SessionBuffer, WriterReopenKeepsOneBlock)
{
    ScopedKernelNamespace ns("sesbuf");
    CSessionBuffer first, second;
    first.Open(false);
    second.Open(false);
    second.Open(false);
    CIpcBuffer probe(CSessionBuffer::kBufferName, 0);
    ASSERT_TRUE(probe.Lock());
    EXPECT_EQ(probe.Buffer().GetBlockCount(), 1u);
    EXPECT_EQ(probe.Buffer().GetBlockDataSize(0), CSessionBuffer::kBlockSize);
    probe.Unlock();
}

TEST(SessionBuffer, DamagedStreamLeavesTheSessionUnchanged)
{
    ScopedKernelNamespace ns("sesbuf");
    CSession source;
    FillSession(source, 1000, 21);
    Bytes stream = Store(source);
    stream.resize(stream.size() / 2);
    // The block holds zeros behind the cut, which a count then reads as
    // empty groups: damage the head instead so that the load must fail.
    Bytes foreign = {7, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};

    CSessionBuffer writer, reader;
    CSession s;
    s.UniqueCounter = 4;
    // Taken before any load attempt, so a load that fails halfway through would show up as a
    // difference.
    const Bytes before = Store(s);
    for (const Bytes& bad : {foreign, stream}) {
        usleep(2000);
        ASSERT_TRUE(writer.StoreSessionBytes(ToArray(bad)));
        bool changed = true;
        EXPECT_FALSE(reader.LoadSession(s, &changed));
        EXPECT_FALSE(changed);
        EXPECT_EQ(Store(s), before);
        // The same stream is not parsed again.
        EXPECT_TRUE(reader.LoadSession(s, &changed));
        EXPECT_FALSE(changed);
    }
}
