// The project object: opening and creating, the template, units, versions,
// file names, and the lock file against a real second process.
#include "dtm_test_support.h"

#include "platform/win32/Error.h"
#include "platform/win32/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <pwd.h>
#include <sys/wait.h>
#include <thread>

namespace
{

using dtm_test::ProjectFixture;

// Tests CTMProjectFile on real files: what an object reads when it opens, what a new project
// starts with, and what allows or stops a write. The usual course is a block that opens a project,
// adds points and writes it, then another object that reads the file back. The lock tests add a
// child process driven over two pipes, so that both sides wait for each other at known points
// instead of relying on timing. Status, lock state and the message boxes collected by the fixture
// tell why a call was refused.
class ProjectFileTest : public ProjectFixture
{
};

TEST_F(ProjectFileTest, NullAndShortPathsNameTheTemplateInTheCurrentFolderAndWriteNothing)
{
    // The cast gives both entries the type const char*; with a bare nullptr the type of the list
    // could not be deduced.
    for (const char* path : {static_cast<const char*>(nullptr), "a.p"}) {
        CTMProjectFile pf(path, 1, 1, 1);
        EXPECT_EQ(pf.GetStatus(), 0);
        EXPECT_STREQ(pf.GetFileName(0), "Template.pro");
        EXPECT_TRUE(Files().empty());
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProjectFileTest, TemplateInTheCurrentFolderIsReadForANullPath)
{
    {
        auto pf = Open(Path("Template.pro"));
        AddPoint(*pf, 1, 2, 3);
        ASSERT_EQ(Write(*pf), 0);
    }
    // No path leads to Template.pro in the current folder, which has to be the fixture's folder
    // for the file written above to be found.
    CTMProjectFile pf(nullptr, 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0);
    EXPECT_EQ(pf.GetObjectCount(), 1);
}

TEST_F(ProjectFileTest, MissingProjectBesideATemplateStartsAsItsCopy)
{
    {
        auto pf = Open(Path("Template.pro"));
        pf->SetUnitFactor(0.3048);
        AddPoint(*pf, 1, 2, 3);
        AddPoint(*pf, 4, 5, 6);
        ASSERT_EQ(Write(*pf), 0);
    }
    auto pf = Open(Path("new.pro"));
    ASSERT_EQ(pf->GetStatus(), 0);
    EXPECT_EQ(pf->GetObjectCount(), 2);
    EXPECT_EQ(pf->GetUnitFactor(), 0.3048); // the template's, not reset to metres
    // The copy is a file on disk as soon as the object is open. Without a template, a new project
    // has no file at that stage.
    EXPECT_TRUE(std::filesystem::exists(Path("new.pro")));
    EXPECT_FALSE(pf->IsDirty());
}

TEST_F(ProjectFileTest, AFailedTemplateCopyLeavesTheObjectWithoutAProject)
{
    {
        auto pf = Open(Path("Template.pro"));
        ASSERT_EQ(Write(*pf), 0);
    }
    // Fails the copy alone and lets all other file calls proceed, so the template is still found
    // in the usual way.
    HvlSetFileCallHook([](const char* call, LPCSTR, LPCSTR) {
        return std::string(call) == "CopyFileA" ? DWORD{ERROR_ACCESS_DENIED} : HVL_FILE_CALL_PROCEED;
    });
    CTMProjectFile pf(Path("new.pro").c_str(), 1, 1, 0);
    // The hook is global, so it is taken out right after the constructor, before any check and
    // before other tests can meet it.
    HvlSetFileCallHook({});
    EXPECT_NE(pf.GetStatus(), 0); // no copy to read, and no empty project in its place
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProjectFileTest, NewProjectWithoutTemplateIsMetricWithOneLayer)
{
    auto pf = Open(Path("fresh.pro"));
    ASSERT_EQ(pf->GetStatus(), 0);
    EXPECT_EQ(pf->GetUnitFactor(), 1.0);
    {
        // The TM_ functions take no project and work on the selected one, so the guard has to be
        // alive during the call.
        CTMProjectFile::Guard guard(*pf);
        double f = 0, d2 = 0, d3 = 0;
        int code = 0, i[8] = {};
        ASSERT_EQ(TM_GetUnitSettings(&f, &d2, &d3, &code, &i[0], &i[1], &i[2], &i[3], &i[4], &i[5], &i[6], &i[7]), 0);
        EXPECT_EQ(code, 77);
    }
    EXPECT_EQ(pf->GetLayerCount(), 1);
    EXPECT_EQ(pf->GetCurrentLayer(), 0);
    EXPECT_EQ(pf->GetViewNumber(), 0);
    EXPECT_FALSE(pf->IsDirty());
    EXPECT_FALSE(std::filesystem::exists(Path("fresh.pro"))); // created in the engine only
}

TEST_F(ProjectFileTest, CurrentLayerAfterOpeningIsOneWithTwoOrMoreLayers)
{
    for (int layers : {2, 3}) {
        const std::string path = Path("layers" + std::to_string(layers) + ".pro");
        {
            auto pf = Open(path);
            // Starts at 1 because a new project already has one layer: for 3 layers, L1 and L2 are
            // added.
            for (int k = 1; k < layers; ++k)
                pf->NewLayer(("L" + std::to_string(k)).c_str());
            ASSERT_EQ(Write(*pf), 0);
        }
        auto pf = Open(path);
        EXPECT_EQ(pf->GetLayerCount(), layers);
        // The result is 1 for two layers and for three. A project with a single layer has 0 as its
        // current layer.
        EXPECT_EQ(pf->GetCurrentLayer(), 1);
    }
}

TEST_F(ProjectFileTest, UnitNames)
{
    struct Case {
        double factor;
        const char* name;
    };
    // 0.3048 is the international foot, and the next two are the US survey foot, 1200/3937, with
    // fewer and more digits. The last factor is off by about 1e-8, which is already too far to
    // count as feet.
    const Case cases[] = {{1.0, "Meters"},
                          {0.3048, "Feet"},
                          {0.304800609601, "Feet"},
                          {0.304800609601219, "Feet"},
                          {0.3048006, "User-Defined"}};
    auto pf = Open(Path("units.pro"));
    for (const Case& c : cases) {
        EXPECT_EQ(pf->SetUnitFactor(c.factor), 0);
        EXPECT_STREQ(pf->GetUnitName(), c.name) << c.factor;
    }
}

TEST_F(ProjectFileTest, VersionsFromTheEngineIntegers)
{
    // The engine's integer is the version times 100, so 1234 gives 12.34.
    EXPECT_FLOAT_EQ(CTMProjectFile::VersionFromInteger(700), 7.0f);
    EXPECT_FLOAT_EQ(CTMProjectFile::VersionFromInteger(1234), 12.34f);
    EXPECT_FLOAT_EQ(CTMProjectFile::VersionFromInteger(0), 0.0f);
    auto pf = Open(Path("v.pro"));
    EXPECT_FLOAT_EQ(pf->GetVersion(1), 7.0f);
    {
        CTMProjectFile::Guard guard(*pf);
        ASSERT_EQ(TM_SetAppVersion(5, 700), 0);
    }
    // The project is written before its header is read. The 5 and 700 set above come back as
    // value9 and value10.
    ASSERT_EQ(Write(*pf), 0);
    TMProjectHeader header{};
    pf->ReadProjectHeader(&header);
    EXPECT_EQ(pf->GetStatus(), 0);
    EXPECT_FLOAT_EQ(header.version, 7.0f);
    EXPECT_EQ(header.value9, 5);
    EXPECT_EQ(header.value10, 700);
}

TEST_F(ProjectFileTest, FileNameFolderSplitsAtEitherSeparatorOrAColon)
{
    struct Case {
        const char* path;
        const char* folder;
    };
    // The folder keeps its closing separator or colon. A name without either comes back whole, not
    // as an empty string.
    const Case cases[] = {
        {"/p/a.pro", "/p/"}, {"C:\\p\\a.pro", "C:\\p\\"}, {"C:a.pro", "C:"}, {"a.pro", "a.pro"}};
    auto pf = Open(Path("names.pro"));
    for (const Case& c : cases) {
        pf->SetFileName(c.path);
        EXPECT_STREQ(pf->GetFileName(1), c.folder) << c.path;
        EXPECT_STREQ(pf->GetFileName(0), c.path);
    }
}

TEST_F(ProjectFileTest, ViewNumberOutsideZeroToFourChangesNothing)
{
    auto pf = Open(Path("view.pro"));
    // Here 1 means accepted and 0 refused, unlike the setters and engine calls that report success
    // with 0.
    EXPECT_EQ(pf->SetViewNumber(3), 1);
    EXPECT_EQ(pf->SetViewNumber(5), 0);
    EXPECT_EQ(pf->SetViewNumber(-1), 0);
    EXPECT_EQ(pf->GetViewNumber(), 3);
}

TEST_F(ProjectFileTest, CompressKeepsEveryRecordNumber)
{
    auto pf = Open(Path("compress.pro"));
    int numbers[3] = {};
    for (int k = 0; k < 3; ++k)
        AddPoint(*pf, k, k, k, 0, &numbers[k]);
    {
        // Selects this project for the engine call that deletes the middle one of the three
        // records.
        CTMProjectFile::Guard guard(*pf);
        ASSERT_EQ(TM_DeleteRecs(2), 0);
    }
    ASSERT_TRUE(pf->CompressProject(1));
    EXPECT_TRUE(pf->IsValidRecord(1));
    EXPECT_FALSE(pf->IsValidRecord(2));
    EXPECT_TRUE(pf->IsValidRecord(3));
    TMPointInfo p{};
    ASSERT_TRUE(pf->GetPointXyz(3, &p));
    // Record 3 was added with k = 2, so x = 2.0 shows that it did not move into the place of the
    // deleted record 2.
    EXPECT_EQ(p.x, 2.0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ProjectFileTest, MaxObjects)
{
    auto pf = Open(Path("max.pro"));
    EXPECT_EQ(pf->GetMaxObjects(), 9999999);
    EXPECT_TRUE(pf->SetMaxObjects(1000));
    EXPECT_EQ(pf->GetMaxObjects(), 1000);
}

// A path longer than the engine's 255 characters is kept whole: it is never
// cut to name another file. The engine refuses it with its status.
// A path of 300 characters is read and written as given, never cut.
TEST_F(ProjectFileTest, LongPathIsReadAndWrittenAsGiven)
{
    std::string folder = dir.string();
    const std::string name = "/long.pro";
    // The length comes from many short folder names, since a single name of that size would break
    // the limit for one name. Each round adds 11 characters, so a path that starts below 300 ends
    // between 300 and 310.
    while (folder.size() + name.size() < 300)
        folder += "/abcdefghij";
    std::filesystem::create_directories(folder);
    const std::string path = folder + name;
    ASSERT_GE(path.size(), 300u);
    {
        CTMProjectFile pf(path.c_str(), 0, 0, 0);
        EXPECT_EQ(std::string(pf.GetFileName(0)), path);
        ASSERT_EQ(pf.GetStatus(), 0);
        AddPoint(pf, 1, 2, 3);
        ASSERT_EQ(Write(pf), 0);
    }
    EXPECT_TRUE(std::filesystem::exists(path));
    CTMProjectFile again(path.c_str(), 0, 0, 0);
    ASSERT_EQ(again.GetStatus(), 0);
    EXPECT_EQ(again.GetObjectCount(), 1);
    // Nothing appeared under a cut version of the path.
    std::size_t files = 0;
    // The search goes through all subfolders, as a shortened path could end in any of the nested
    // ones.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        files += e.is_regular_file() && e.path().extension() == ".pro" ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST_F(ProjectFileTest, OpenFailureOfAnExistingFileShowsTheLockText)
{
    {
        // The block closes the stream, so the text is on disk before the project is opened.
        std::ofstream out(Path("broken.pro"));
        out << "not a project";
    }
    CTMProjectFile pf(Path("broken.pro").c_str(), 0, 1, 0);
    EXPECT_NE(pf.GetStatus(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Could not open project file " + Path("broken.pro")), std::string::npos);
    // The lock state is part of the message even when, as here, no lock caused the failure.
    EXPECT_NE(boxes[0].text.find("Lock Status: Not locked"), std::string::npos);
}

TEST_F(ProjectFileTest, LockStatusTexts)
{
    auto pf = Open(Path("texts.pro"));
    EXPECT_STREQ(pf->GetLockStatusText(), "Not locked");
}

// --- Lock file ----------------------------------------------------------------

class SecondProcess
{
  public:
    // Starts the helper program with its standard input and output on two pipes. The test then
    // follows it with Line() and releases it with GoOn().
    SecondProcess(const char* mode, const std::string& project, int points = 1, const char* tag = "0")
    {
        // "to" runs from the test to the child and "from" runs back; index 0 is the reading end
        // and 1 the writing end.
        int to[2], from[2];
        // After a failure here the members keep their defaults, so Line() returns "<end>" and the
        // caller's first check fails.
        if (pipe(to) != 0 || pipe(from) != 0)
            return;
        const std::string n = std::to_string(points);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(to[0], 0);
            dup2(from[1], 1);
            // After dup2 the child needs none of the four descriptors. If it kept the writing end
            // of its own input, it would not see the end of that input when the test closes its
            // side.
            close(to[0]);
            close(to[1]);
            close(from[0]);
            close(from[1]);
            execl(DTM_LOCK_HELPER, DTM_LOCK_HELPER, mode, project.c_str(), n.c_str(), tag,
                  static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the exit handlers and stream buffers copied
            // from the test process.
            _exit(127);
        }
        // The test gives up its copies of the child's ends. With from[1] still open here, reading
        // would wait forever after the child ended.
        close(to[0]);
        close(from[1]);
        m_in = to[1];
        m_out = fdopen(from[0], "r");
    }
    // Closing the input comes before waitpid: a child still waiting for "go" then sees the end of
    // its input and can finish. Waiting first could block both sides.
    ~SecondProcess()
    {
        if (m_in >= 0)
            close(m_in);
        if (m_out)
            std::fclose(m_out);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    // Blocks until the child has written a line, which makes it the point where both processes
    // meet. "<end>" stands for a child that ended or did not start.
    std::string Line()
    {
        char buf[128] = {};
        if (!m_out || !std::fgets(buf, sizeof buf, m_out))
            return "<end>";
        std::string s(buf);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        return s;
    }
    void GoOn()
    {
        const ssize_t n = write(m_in, "go\n", 3);
        (void)n;
    }

  private:
    // The defaults mean "not started", and the destructor skips whatever still has them.
    pid_t m_pid = -1;
    int m_in = -1;
    FILE* m_out = nullptr;
};

// Works on p.pro and its lock file, which has the same name with the extension .plk.
class LockFileTest : public ProjectFixture
{
  protected:
    // The first line names the owner and a process number, the second the kind of lock. The stream
    // closes on return, so the file is complete for the next call.
    void WriteLock(const char* line2)
    {
        std::ofstream out(Path("p.plk"));
        out << "someone elsewhere 1\n" << line2 << "\n";
    }
    // The write of the full opening sequence: the lock file decides first.
    int WriteIfAllowed(CTMProjectFile& pf)
    {
        // -1 marks a write that was not tried, as distinct from the 0 of a successful one.
        return pf.ReadLockStatus() ? Write(pf) : -1;
    }
};

TEST_F(LockFileTest, NoLockFileAllowsWriting)
{
    auto pf = Open(Path("p.pro"));
    EXPECT_EQ(pf->ReadLockStatus(), 1);
    pf->SetFileName("noextension");
    EXPECT_EQ(pf->ReadLockStatus(), 1);
}

TEST_F(LockFileTest, AReadLockIsDeletedBeforeReadingAndBeforeWriting)
{
    {
        auto pf = Open(Path("p.pro"));
        AddPoint(*pf, 1, 1, 1);
        ASSERT_EQ(Write(*pf), 0);
    }
    WriteLock("Locked for Read");
    auto pf = Open(Path("p.pro"));
    EXPECT_EQ(pf->GetStatus(), 0);
    EXPECT_EQ(pf->GetObjectCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(Path("p.plk")));

    // This lock is laid after the project was opened, so it is the check before writing that has
    // to remove it.
    WriteLock("Locked for Read");
    AddPoint(*pf, 2, 2, 2);
    EXPECT_EQ(WriteIfAllowed(*pf), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("p.plk")));
    EXPECT_EQ(Open(Path("p.pro"))->GetObjectCount(), 2);
}

TEST_F(LockFileTest, AnyOtherSecondLineRefusesTheWriteAndNothingIsWritten)
{
    {
        auto pf = Open(Path("p.pro"));
        AddPoint(*pf, 1, 1, 1);
        ASSERT_EQ(Write(*pf), 0);
    }
    auto pf = Open(Path("p.pro"));
    AddPoint(*pf, 2, 2, 2);
    // The second line has to match "Locked for Read" exactly: a different case or an empty line
    // counts as a lock that refuses.
    for (const char* line : {"Locked for Write", "locked for read", ""}) {
        WriteLock(line);
        const auto before = std::filesystem::last_write_time(Path("p.pro"));
        EXPECT_EQ(WriteIfAllowed(*pf), -1) << line;
        EXPECT_TRUE(std::filesystem::exists(Path("p.plk")));
        EXPECT_EQ(std::filesystem::last_write_time(Path("p.pro")), before);
    }
    std::filesystem::remove(Path("p.plk"));
    // One object shows that the second point stayed in memory and did not reach the file.
    EXPECT_EQ(Open(Path("p.pro"))->GetObjectCount(), 1);
}

TEST_F(LockFileTest, ASecondProcessStillReadingLosesItsReadLockButReadsTheWholeProject)
{
    {
        auto pf = Open(Path("p.pro"));
        for (int k = 0; k < 3; ++k)
            AddPoint(*pf, k, k, k);
        ASSERT_EQ(Write(*pf), 0);
    }
    SecondProcess reader("read", Path("p.pro"));
    // "held" tells that the child has its lock in place; looking for the file before that would be
    // a race.
    ASSERT_EQ(reader.Line(), "held");
    ASSERT_TRUE(std::filesystem::exists(Path("p.plk")));

    // Reading: the reader's lock goes first.
    auto pf = Open(Path("p.pro"));
    EXPECT_EQ(pf->GetStatus(), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("p.plk")));

    // Writing while it still reads: the write goes through.
    AddPoint(*pf, 9, 9, 9);
    EXPECT_EQ(WriteIfAllowed(*pf), 0);

    reader.GoOn();
    // The file has four points by now, but the child reports the three that were there when it
    // opened the project.
    EXPECT_EQ(reader.Line(), "done 0 1 3"); // the whole project it opened
    EXPECT_EQ(Open(Path("p.pro"))->GetObjectCount(), 4);
}

TEST_F(LockFileTest, ASecondProcessWritingBlocksOurWrite)
{
    {
        auto pf = Open(Path("p.pro"));
        AddPoint(*pf, 1, 1, 1);
        ASSERT_EQ(Write(*pf), 0);
    }
    auto pf = Open(Path("p.pro"));
    AddPoint(*pf, 2, 2, 2);
    // Started after our own object was opened, so the child's lock is met by the write and not by
    // the opening.
    SecondProcess writer("write", Path("p.pro"), 5);
    ASSERT_EQ(writer.Line(), "held");
    EXPECT_EQ(WriteIfAllowed(*pf), -1);
    writer.GoOn();
    EXPECT_EQ(writer.Line(), "done 0 1 5");
    // The 5 objects are the number the writer was asked for; our second point is not added to
    // them.
    EXPECT_EQ(Open(Path("p.pro"))->GetObjectCount(), 5);
}

// A write refused by the lock file says why: the status is TM_LOCKED and the
// lock state the kind of lock, for every kind that refuses; nothing is shown
// and nothing written.
TEST_F(LockFileTest, AWriteRefusedByALockFileTellsWhichKindOfLock)
{
    {
        auto pf = Open(Path("p.pro"));
        AddPoint(*pf, 1, 1, 1);
        ASSERT_TRUE(pf->WriteProject(nullptr, 0, 0));
    }
    // Zero-filled and passed with one byte less, so the text is terminated even if the host name
    // is cut.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    const std::string me = std::string(getpwuid(geteuid())->pw_name) + " " + host + " ";
    // Provides the number of a process that has surely ended. Without the waitpid below, the child
    // would remain as a zombie and its number would still be in use.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    waitpid(gone, nullptr, 0);

    // The process number decides for locks of our own user: an ended process or this very one
    // makes a leftover, while another live process counts as writing, as tested at the end.
    struct Case {
        const char* what;
        std::string line1;
        const char* line2; // null: a folder stands in the lock file's place
        int state;
    } cases[] = {
        {"another user's write lock", "someone elsewhere 1", "Locked for Write", TM_LOCK_OTHER_USER},
        {"an empty lock file", "", "", TM_LOCK_UNREADABLE},
        {"a folder as lock file", "", nullptr, TM_LOCK_UNREADABLE},
        {"our user's lock of an ended process", me + std::to_string(gone), "Locked for Write",
         TM_LOCK_OWN_LEFTOVER},
        {"a lock of this very process", me + std::to_string(getpid()), "Locked for Write", TM_LOCK_OWN_LEFTOVER},
    };
    auto pf = Open(Path("p.pro"));
    AddPoint(*pf, 2, 2, 2);
    const auto before = std::filesystem::last_write_time(Path("p.pro"));
    for (const Case& c : cases) {
        if (!c.line2) {
            std::filesystem::create_directory(Path("p.plk"));
        } else if (c.line1.empty()) {
            // Creates an empty file; the temporary stream is closed at the end of the statement.
            std::ofstream(Path("p.plk")).flush();
        } else {
            std::ofstream out(Path("p.plk"));
            out << c.line1 << "\n" << c.line2 << "\n";
        }
        boxes.clear();
        EXPECT_FALSE(pf->WriteProject(nullptr, 0, 1)) << c.what;
        EXPECT_EQ(pf->GetStatus(), TM_LOCKED) << c.what;
        EXPECT_EQ(pf->GetLockState(), c.state) << c.what;
        EXPECT_NE(std::string(pf->GetMessage()).find(std::string(pf->GetLockStatusText())), std::string::npos)
            << c.what;
        // The same arguments do show a box for a file error or a changed file, as later tests
        // check. A refusal by a lock stays silent and leaves its text in GetMessage().
        EXPECT_TRUE(boxes.empty()) << c.what;
        EXPECT_EQ(std::filesystem::last_write_time(Path("p.pro")), before) << c.what;
        // Handles the file and the folder alike, and clears the place for the next case.
        std::filesystem::remove_all(Path("p.plk"));
    }

    // A live process of ours writing.
    SecondProcess writer("write", Path("p.pro"), 5);
    ASSERT_EQ(writer.Line(), "held");
    EXPECT_FALSE(pf->WriteProject(nullptr, 0, 1));
    EXPECT_EQ(pf->GetStatus(), TM_LOCKED);
    // Same user, but the process number belongs to another process that is alive, so this is no
    // leftover.
    EXPECT_EQ(pf->GetLockState(), TM_LOCK_OTHER_WRITING);
    EXPECT_STREQ(pf->GetLockStatusText(), "Temporarily locked for writing by another process");
    writer.GoOn();
    EXPECT_EQ(writer.Line(), "done 0 1 5");
}

// A file name longer than a folder takes is the file error, not a lock.
TEST_F(LockFileTest, AFileNameTooLongIsTheFileErrorNotALock)
{
    for (const size_t length : {255u, 256u, 300u}) {
        // ".pro" takes 4 characters, so the whole name has exactly the given length. 255 is the
        // usual limit for one name and still works, while 256 and 300 fail.
        const std::string path = Path(std::string(length - 4, 'n') + ".pro");
        CTMProjectFile pf(path.c_str(), 0, 0, 0);
        ASSERT_EQ(pf.GetStatus(), 0) << length; // a new project, in memory
        AddPoint(pf, 1, 2, 3);
        boxes.clear();
        const BOOL written = pf.WriteProject(nullptr, 0, 1);
        EXPECT_EQ(written != FALSE, length <= 255) << length;
        if (length <= 255)
            continue;
        EXPECT_EQ(pf.GetStatus(), TM_FILE_ERROR) << length;
        EXPECT_EQ(pf.GetLockState(), TM_LOCK_NONE) << length;
        ASSERT_EQ(boxes.size(), 1u) << length;
        // The text ends after the lock status; the further line about another writer belongs to
        // TM_CHANGED.
        EXPECT_EQ(boxes[0].text, "Could not write project file " + path + "\nLock Status: Not locked");
    }
}

// Two objects on one project, and another process writing it: a write over
// what another wrote since this object read the file is refused with
// TM_CHANGED and its message; opened again, it lands beside the other's.
TEST_F(LockFileTest, AWriteOverAnotherWritersChangesIsRefusedAndNoneIsLost)
{
    {
        auto pf = Open(Path("p.pro"));
        AddPoint(*pf, 1, 1, 1);
        ASSERT_TRUE(pf->WriteProject(nullptr, 0, 0));
    }
    // Both objects read the same state with one point, so whichever writes second would overwrite
    // the other's work.
    auto first = Open(Path("p.pro"));
    auto second = Open(Path("p.pro"));
    AddPoint(*first, 2, 2, 2);
    AddPoint(*second, 3, 3, 3);
    ASSERT_TRUE(first->WriteProject(nullptr, 0, 1));
    const auto written = std::filesystem::last_write_time(Path("p.pro"));
    boxes.clear();
    EXPECT_FALSE(second->WriteProject(nullptr, 0, 1));
    EXPECT_EQ(second->GetStatus(), TM_CHANGED);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not write project file " + Path("p.pro") +
                                 "\nLock Status: Not locked\nAnother writer changed it since this project read it");
    EXPECT_EQ(std::filesystem::last_write_time(Path("p.pro")), written);
    EXPECT_TRUE(first->WriteProject(nullptr, 0, 0)); // its own write is what it knows

    {
        // The child adds one point with the tag 7, which turns up as the x value 7 in the final
        // list.
        SecondProcess other("append", Path("p.pro"), 1, "7");
        ASSERT_EQ(other.Line(), "ready");
        other.GoOn();
        EXPECT_EQ(other.Line(), "w 0 0");
    }
    AddPoint(*first, 4, 4, 4);
    EXPECT_FALSE(first->WriteProject(nullptr, 0, 0));
    EXPECT_EQ(first->GetStatus(), TM_CHANGED);

    // Opening again gives the object the current file. The point refused before went with the old
    // object, so it is added once more.
    second = Open(Path("p.pro"));
    AddPoint(*second, 3, 3, 3);
    ASSERT_TRUE(second->WriteProject(nullptr, 0, 0));
    auto back = Open(Path("p.pro"));
    std::vector<double> xs;
    for (int rec = 1; rec <= back->GetObjectCount(); ++rec) {
        TMPointInfo p{};
        if (back->GetPointXyz(rec, &p))
            xs.push_back(p.x);
    }
    // Sorted, because the record order follows the order of the writes. 1 is the original point, 2
    // the first object's, 7 the child's and 3 the reopened object's; the refused 4 is missing.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<double>{1, 2, 3, 7}));
}

} // namespace

namespace
{

// Each object selects its own context for every member, so two objects on
// two threads never see each other's project.
TEST_F(ProjectFileTest, TwoObjectsOnTwoThreadsKeepToTheirOwnProjects)
{
    auto first = Open(Path("one.pro"));
    auto second = Open(Path("two.pro"));
    // Adds points and reads each one back. Round k has to give record k + 1 and the same count,
    // which a point from the other thread would upset, and the x value shows whose point it is.
    // The loop stops at the first mismatch.
    auto work = [](CTMProjectFile* pf, double x, bool* ok) {
        for (int k = 0; k < 200 && *ok; ++k) {
            TMRecordInfo info{};
            TMPointInfo p{};
            p.x = x;
            const int rec = pf->NewPoint(&info, &p);
            TMPointInfo back{};
            *ok = rec == k + 1 && pf->GetObjectCount() == k + 1 && pf->GetPointXyz(rec, &back) && back.x == x;
        }
    };
    // One flag for each thread, read only after both joins, so the flags need no lock.
    bool ok1 = true, ok2 = true;
    std::thread t1(work, first.get(), 1.0, &ok1);
    std::thread t2(work, second.get(), 2.0, &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

} // namespace
