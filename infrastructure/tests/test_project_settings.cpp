// Project settings: the settings file of versions 8 to 11 (fixtures written
// by tests/data/make_project_settings.py), loads that fail, storing, the
// project information file beside it, the folders, and the watcher that a
// second process triggers through "Console_Global_Settings".
#include "infrastructure/ProjectSettings.h"
#include "infrastructure/project_crs_service.h"
#include "foundation/HVLRegistry.h"
#include "infrastructure/tests/scratch_folders.h"
#include "platform/win32/Kernel.h"

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// Runs CProjectSettings against fixture files, with the registry naming the file to load. The
// constructor loads at once, so the settings file and the registry value must be in place before
// the object is built. A mode 0 load also reads hvl.project beside the settings file, or writes it
// when missing; tests that would be disturbed by that use mode 1. The last tests start the
// watcher, once triggered by a child process running this same program, for which environ is
// declared here.
extern char** environ;

namespace fs = std::filesystem;
namespace pt = boost::property_tree;
using Clock = std::chrono::steady_clock;

namespace {

// Binary mode keeps the bytes exactly as given, with no line end conversion, and truncation lets a
// test replace a longer file by a shorter one without a leftover tail.
void WriteSettingsFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string SettingsFixture(const char* name) { return scratch::ReadFile(fs::path(HVL_TEST_DATA_DIR) / name); }

// The two modes look up their settings path in different places: mode 1 under "Last Project" of
// the "Project" key, the other under "ProjectSettingsFile 9". A path stored for one mode is not
// seen by an object of the other.
void SetRegistryPath(int mode, const CString& path)
{
    if (mode == 1) {
        CHVLRegistry registry(CString("Project"), 3, 0, HKEY_CURRENT_USER, false);
        registry.SetValue(CString("Last Project"), path);
    } else {
        CHVLRegistry registry(0, 0, HKEY_CURRENT_USER, false);
        registry.SetValue(CString("ProjectSettingsFile 9"), path);
    }
}

class ProjectSettingsTest : public ::testing::Test {
protected:
    // Both registry values are emptied because they outlive a test: a path left by the previous
    // one would be loaded by the next constructor. An object built straight after this holds its
    // defaults.
    void SetUp() override
    {
        project = scratch::NewFolder("projset") / "Harbour 2024.prj";
        fs::create_directories(project);
        settings = project / "project.kdt";
        SetRegistryPath(0, "");
        SetRegistryPath(1, "");
    }

    // The fixture as the project's settings file, named in the registry.
    void UseSettings(const char* fixture, int mode = 0)
    {
        WriteSettingsFile(settings, SettingsFixture(fixture));
        SetRegistryPath(mode, settings.c_str());
    }

    fs::path project;
    fs::path settings;
};

// ------------------------------------------------------------- versions

TEST_F(ProjectSettingsTest, LoadsVersions8To11)
{
    static const BYTE kReserved[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    static const BYTE kZero[16] = {};
    // Each version adds to the one before: option K comes with 9, the reserved block with 10 and
    // the job number with 11. State 1 stands for a file of version 11, state 2 for an older one
    // that was converted on loading.
    struct Case {
        const char* fixture;
        int state;
        LONG optionK;
        bool reserved;
        const char* job;
    } cases[] = {
        {"settings_v8.kdt", 2, 0, false, ""},
        {"settings_v9.kdt", 2, 7, false, ""},
        {"settings_v10.kdt", 2, 7, true, ""},
        {"settings_v11.kdt", 1, 7, true, "J-2024-17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // The previous pass left an information file behind, and its values win over those of the
        // settings file. Without the removal, the version 11 pass would take over the job number
        // written by the version 8 pass.
        fs::remove(project / "hvl.project");
        UseSettings(c.fixture);
        CProjectSettings ps(FALSE, 0);
        const CProjectSettingsData d = ps.GetData();
        EXPECT_EQ(d.m_nFileVersionState, c.state);
        EXPECT_EQ(d.m_nOptionK, c.optionK);
        EXPECT_EQ(std::memcmp(d.m_reserved, kReserved, 16) == 0, c.reserved);
        if (!c.reserved) {
            // Where the file has no such block, the bytes must be zero; merely differing from the
            // pattern would let uninitialised memory pass.
            EXPECT_EQ(std::memcmp(d.m_reserved, kZero, 16), 0);
        }
        EXPECT_EQ(d.m_strJobNumber, c.job);
        // The rows every version holds.
        EXPECT_EQ(d.m_strProjectFolder, project.string());
        EXPECT_EQ(d.m_strProjectName, "Harbour 2024");
        EXPECT_EQ(d.m_strAlternativeRootFolder, "/srv/hvl/shared");
        EXPECT_EQ(d.m_strSecondFolder, "second");
        EXPECT_EQ(d.m_strGeodeticDatabase, "geodesy.gdb");
        EXPECT_EQ(d.m_dwKeepLocalMask, 0x0000A85Bu);
        EXPECT_EQ(d.m_strUser, "Surveyor \xE9");
        EXPECT_EQ(d.m_nOptionI, 0);
        EXPECT_EQ(d.m_nOptionD, 1);
        EXPECT_EQ(d.m_nOptionE, 0);
        EXPECT_EQ(d.m_nOptionG, 2);
        EXPECT_EQ(d.m_nOptionA, 14);
        EXPECT_EQ(d.m_nOptionC, 1); // the file's 3 is dropped: the value held before stays
        EXPECT_EQ(d.m_nOptionB, 0);
        EXPECT_EQ(d.m_nBearingReference, 1);
        EXPECT_EQ(d.m_nOptionF, 3);
        EXPECT_EQ(d.m_nDefaultDecimals, 3);
        EXPECT_EQ(d.m_nSpeedUnit, 22);
        EXPECT_EQ(d.m_nOptionH, 2);
        EXPECT_EQ(d.m_nOptionL, -12);
        EXPECT_EQ(d.m_nOptionJ, 0);
        EXPECT_STREQ(d.m_szText1, "first");
        EXPECT_STREQ(d.m_szText2, "second");
        EXPECT_STREQ(d.m_szText3, "third");
        EXPECT_STREQ(d.m_szSurveyType, "Multibeam");
        EXPECT_STREQ(d.m_szDescription, "Harbour entrance\r\nSecond line");
        // The ranges lie in groups of seven, so index 34 is group 4, entry 6 (4 * 7 + 6). Checking
        // this high index shows that the rows before it were read without a shift.
        EXPECT_EQ(d.m_ranges[34].nValue, 34);
        EXPECT_EQ(d.m_ranges[34].dMin, -34.0);
        EXPECT_EQ(d.m_ranges[34].dMax, 51.0);
        EXPECT_STREQ(d.m_ranges[34].szText, "range 34");
        // The format follows the default decimals loaded from the file, 3 here.
        EXPECT_EQ(ps.GetDecimalFormat(), "%.3lf");
    }
}

// Forcing reads a file of the current layout whatever its version byte says.
TEST_F(ProjectSettingsTest, ForcedVersionState)
{
    UseSettings("settings_v12.kdt");
    CProjectSettings ps(FALSE, 0);
    EXPECT_EQ(ps.GetData().m_strJobNumber, ""); // refused without forcing
    // A null path means the file named in the registry, and the second argument forces the load.
    // State 3 then marks data whose version byte was overridden.
    EXPECT_TRUE(ps.Load(nullptr, TRUE, FALSE));
    EXPECT_EQ(ps.GetData().m_nFileVersionState, 3);
    EXPECT_EQ(ps.GetData().m_strJobNumber, "J-2024-17");
}

// A failing load leaves every value as it was: a default decimals of 13 in
// the file must not reach the number format.
TEST_F(ProjectSettingsTest, FailingLoadsRaiseTheirCauseAndChangeNothing)
{
    // Versions 7 and 12 lie just outside the accepted 8 to 11 and give badSchema. A value out of
    // range gives badIndex, and a file that stops early gives endOfFile.
    struct Case {
        const char* fixture;
        int cause;
    } cases[] = {
        {"settings_v7.kdt", CArchiveException::badSchema},
        {"settings_v12.kdt", CArchiveException::badSchema},
        {"settings_decimals13.kdt", CArchiveException::badIndex},
        {"settings_truncated.kdt", CArchiveException::endOfFile},
    };
    CProjectSettings ps(FALSE, 0); // nothing in the registry: defaults
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        fs::path other = project.parent_path() / "Other.prj";
        fs::create_directories(other);
        WriteSettingsFile(other / "bad.kdt", SettingsFixture(c.fixture));
        // The start value matches none of the expected causes, so a load that raises nothing fails
        // the comparison below.
        int cause = -1;
        CString name;
        try {
            // Load passes the exception on to its caller, while LoadSettingsFile, called further
            // down with the same file, turns it into a FALSE result.
            ps.Load((other / "bad.kdt").c_str(), FALSE, FALSE);
        } catch (CArchiveException* e) {
            cause = e->m_cause;
            name = e->m_strFileName;
            // MFC exceptions are thrown as pointers, and whoever catches one has to release it
            // through Delete.
            e->Delete();
        }
        EXPECT_EQ(cause, c.cause);
        if (c.cause != CArchiveException::endOfFile) {
            EXPECT_EQ(name, "File " + (other / "bad.kdt").string());
        }
        const CProjectSettingsData d = ps.GetData();
        // These are the defaults from construction. The same object goes through all four files,
        // so a value leaking from one failing load would also show up in the following passes.
        EXPECT_EQ(d.m_nDefaultDecimals, 2);
        EXPECT_EQ(d.m_nFileVersionState, 1);
        EXPECT_EQ(d.m_strUser, "");
        EXPECT_EQ(d.m_strProjectFolder, "");
        EXPECT_EQ(ps.GetDecimalFormat(), "%.2lf");
        EXPECT_FALSE(fs::exists(other / "hvl.project")); // neither read nor written
        EXPECT_FALSE(ps.LoadSettingsFile((other / "bad.kdt").c_str()));
        // The archive must be closed on the failure path too, or the object would keep the bad
        // file open.
        EXPECT_EQ(ps.GetArchive(), nullptr);
    }
}

TEST_F(ProjectSettingsTest, FailedLoadKeepsThePreviousProject)
{
    UseSettings("settings_v11.kdt");
    CProjectSettings ps(FALSE, 0);
    const CProjectSettingsData before = ps.GetData();
    fs::path other = project.parent_path() / "Other.prj";
    fs::create_directories(other);
    WriteSettingsFile(other / "bad.kdt", SettingsFixture("settings_decimals13.kdt"));
    // The file is read up to the bad value before the load fails, so the values have to be
    // gathered apart from the live ones and taken over only on success.
    EXPECT_FALSE(ps.LoadSettingsFile((other / "bad.kdt").c_str()));
    const CProjectSettingsData after = ps.GetData();
    EXPECT_EQ(after.m_strProjectFolder, before.m_strProjectFolder);
    EXPECT_EQ(after.m_nDefaultDecimals, 3);
    EXPECT_EQ(after.m_strJobNumber, "J-2024-17");
    // The remembered path must not move to bad.kdt either; it still names the file the current
    // values came from.
    EXPECT_EQ(ps.GetSettingsFilePath(), settings.string());
    EXPECT_TRUE(ps.LoadSettingsFile(nullptr)); // the watcher's reload still finds the good file
}

TEST_F(ProjectSettingsTest, ReportedErrorsNameTheirKind)
{
    CProjectSettings ps(FALSE, 0);
    // Reporting is switched on after construction, so the empty registry value met by the
    // constructor adds nothing to the captured text.
    ps.SetReportErrors(TRUE);
    struct Case {
        const char* fixture;
        const char* appended;
    } cases[] = {
        {"settings_v12.kdt", "\nIncompatible file version detected.\n"},
        {"settings_decimals13.kdt", "\nCorrupt KDT file detected.\n"},
    };
    for (const Case& c : cases) {
        WriteSettingsFile(project / "bad.kdt", SettingsFixture(c.fixture));
        ::testing::internal::CaptureStderr();
        // The message goes to stderr and the call just returns FALSE. Both the kind of error and
        // the path of the file have to appear in the text.
        EXPECT_FALSE(ps.LoadSettingsFile((project / "bad.kdt").c_str()));
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.appended), std::string::npos) << err;
        EXPECT_NE(err.find((project / "bad.kdt").string()), std::string::npos) << err;
    }
}

TEST_F(ProjectSettingsTest, EmptyRegistryValueFailsQuietly)
{
    ::testing::internal::CaptureStderr();
    CProjectSettings ps(FALSE, 0);
    // With no path in the registry there is nothing to load. That gives FALSE without a message,
    // since a user without a last project is an ordinary case.
    EXPECT_FALSE(ps.LoadSettingsFile(nullptr));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const CProjectSettingsData d = ps.GetData();
    EXPECT_EQ(d.m_dwKeepLocalMask, 0xF9FFFFFFu);
    EXPECT_EQ(d.m_nSpeedUnit, 24);
    EXPECT_EQ(d.m_nOptionC, 1);
    EXPECT_EQ(d.m_ranges[0].dMin, -25.0);
    EXPECT_EQ(d.m_ranges[3].dMin, 1136073600.0);
    EXPECT_EQ(d.m_ranges[3].dMax, 1136160000.0);
    // Index 33 is 4 * 7 + 5, counting seven entries to a group from zero.
    EXPECT_EQ(d.m_ranges[33].dMin, -128.0); // group 4, entry 5
    EXPECT_EQ(d.m_ranges[33].dMax, 127.0);
    EXPECT_EQ(d.m_ranges[34].dMin, 0.0); // entry 6 of each group stays (0, 0)
    EXPECT_EQ(d.m_ranges[6].dMax, 0.0);
    EXPECT_EQ(ps.GetProjectFolder(), "");
    // The default keep-local mask depends on the mode. The registry value of mode 1 is empty as
    // well, so what is seen here is the default and not a loaded value.
    CProjectSettings mode1(FALSE, 1);
    EXPECT_EQ(mode1.GetData().m_dwKeepLocalMask, 0x0710A85Bu);
}

TEST_F(ProjectSettingsTest, WindowsFormRootIsConvertedWhereItComesIn)
{
    UseSettings("settings_windows_root.kdt");
    // Putting "C:" in front gives a path that does not exist here. The constructor does not throw;
    // it leaves the project folder empty.
    SetRegistryPath(0, ("C:" + settings.string()).c_str()); // a drive letter cannot be found
    CProjectSettings bad(FALSE, 0);
    EXPECT_EQ(bad.GetProjectFolder(), "");
    CString windows = settings.string();
    // Backslashes alone can be converted, so this form of the path finds the same file, and the
    // object reports it with forward slashes.
    windows.Replace('/', '\\');
    SetRegistryPath(0, windows);
    CProjectSettings ps(FALSE, 0);
    EXPECT_EQ(ps.GetSettingsFilePath(), settings.string());
    // The alternative root stored inside the settings file is converted as well, so later code can
    // join folder names to it with forward slashes.
    EXPECT_EQ(ps.GetAlternativeRootFolder(), "//server/share/hvl");
}

// -------------------------------------------------------------- storing

TEST_F(ProjectSettingsTest, StoreWritesVersion11AndRoundTripsByteForByte)
{
    // The version 8 file is written out in the version 11 layout, hence a stored fixture of its
    // own. Its state goes from 2 on loading to 3 after storing, while a version 11 file stays at
    // 1.
    struct Case {
        const char* fixture;
        const char* stored;
        int stateAfter;
    } cases[] = {
        {"settings_v11.kdt", "settings_v11_stored.kdt", 1},
        {"settings_v8.kdt", "settings_v8_stored.kdt", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Mode 1 keeps the project information file out of the way.
        UseSettings(c.fixture, 1);
        CProjectSettings ps(FALSE, 1);
        const fs::path first = project / "first.kdt";
        // Storing takes three steps: Open with 0 creates the file and its archive,
        // SerializeSettings writes through GetArchive, and Close finishes the file. The bytes may
        // be compared only after Close, because the archive buffers them.
        ASSERT_TRUE(ps.Open(first.c_str(), 0));
        ps.SerializeSettings(*ps.GetArchive(), FALSE);
        EXPECT_TRUE(ps.Close());
        // With nothing left open, Close returns FALSE and does no harm, so callers may call it
        // twice.
        EXPECT_FALSE(ps.Close());
        EXPECT_EQ(ps.GetData().m_nFileVersionState, c.stateAfter);
        EXPECT_EQ(scratch::ReadFile(first), SettingsFixture(c.stored));

        // Store, load, store again: the same bytes.
        CProjectSettings again(FALSE, 1);
        // The stored file is loaded by a fresh object, so the second file can contain only what
        // the first one carried.
        ASSERT_TRUE(again.LoadSettingsFile(first.c_str()));
        const fs::path second = project / "second.kdt";
        ASSERT_TRUE(again.Open(second.c_str(), 0));
        again.SerializeSettings(*again.GetArchive(), FALSE);
        again.Close();
        EXPECT_EQ(scratch::ReadFile(second), scratch::ReadFile(first));
        // Open also changes the remembered settings path: it now names the file opened last, not
        // the one loaded.
        EXPECT_EQ(again.GetSettingsFilePath(), second.string());
    }
}

TEST_F(ProjectSettingsTest, OpenRefusesNullAndRaisesForMissingFile)
{
    CProjectSettings ps(FALSE, 0);
    // A null path is refused with FALSE, whereas a missing file raises CFileException. Callers
    // that open for reading, which is the 1, have to handle both.
    EXPECT_FALSE(ps.Open(nullptr, 1));
    bool thrown = false;
    try {
        ps.Open((project / "missing.kdt").c_str(), 1);
    } catch (CFileException* e) {
        thrown = true;
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

// ------------------------------------------------- project information file

TEST_F(ProjectSettingsTest, MissingInformationFileIsWrittenInUtf8)
{
    UseSettings("settings_v11.kdt");
    CProjectSettings ps(FALSE, 0);
    // Building the object was enough to write this file: a mode 0 load that finds none creates it
    // from the settings just read.
    ASSERT_TRUE(fs::exists(project / "hvl.project"));
    pt::ptree tree;
    pt::read_xml((project / "hvl.project").string(), tree, pt::xml_parser::trim_whitespace);
    EXPECT_EQ(tree.get<std::string>("user"), "Surveyor \xC3\xA9"); // cp1252 0xE9 as UTF-8
    EXPECT_EQ(tree.get<std::string>("survey_type"), "Multibeam");
    EXPECT_EQ(tree.get<std::string>("job_number"), "J-2024-17");
    EXPECT_EQ(tree.get<std::string>("crs_wkt"), ""); // no registration is installed in this program
    EXPECT_EQ(tree.get<std::string>("version"), "100");
    EXPECT_FALSE(ps.ProjectInformationFailed());

    // And read back into ANSI text by the next load.
    CProjectSettings again(FALSE, 0);
    // This time the file exists, so the user is taken from it. Its two UTF-8 bytes C3 A9 have to
    // become the single byte E9 again.
    EXPECT_EQ(again.GetData().m_strUser, "Surveyor \xE9");
}

TEST_F(ProjectSettingsTest, ExistingInformationFileIsTakenOverNotRewritten)
{
    UseSettings("settings_v11.kdt");
    const std::string info = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<user>J\xC3\xB8rgen</user>\n"
                             "<description>From the file</description>\n"
                             "<crs_wkt>GEOGCRS[\"WGS 84\"]</crs_wkt>\n"
                             "<other_app>kept</other_app>\n"
                             "<version>100</version>\n";
    WriteSettingsFile(project / "hvl.project", info);
    CProjectSettings ps(FALSE, 0);
    const CProjectSettingsData d = ps.GetData();
    // UTF-8 C3 B8 becomes F8 in the ANSI text. The user and description of the settings file give
    // way to those found here.
    EXPECT_EQ(d.m_strUser, "J\xF8rgen");
    EXPECT_STREQ(d.m_szDescription, "From the file");
    EXPECT_EQ(d.m_strCrsWkt, "GEOGCRS[\"WGS 84\"]");
    EXPECT_STREQ(d.m_szSurveyType, "Multibeam"); // not in the file: the settings file's value
    // Loading must not write an existing file, so elements of other applications and the layout of
    // the text stay byte for byte.
    EXPECT_EQ(scratch::ReadFile(project / "hvl.project"), info);
}

// The distance reference lives in the information file, never in the
// settings file: absent or unreadable it reads 1 (grid); each load reads it
// afresh, so a reload of another project does not carry the last one's.
TEST_F(ProjectSettingsTest, DistanceReferenceIsKeptInTheInformationFile)
{
    UseSettings("settings_v11.kdt");
    struct Case {
        const char* element;  // null: no element
        LONG reference;
    };
    // The text "0" is the sole case that gives 0. A number out of range, a word, an empty element
    // and no element all fall back to 1.
    const Case cases[] = {{nullptr, 1}, {"0", 0}, {"1", 1}, {"2", 1}, {"zero", 1}, {"", 1}};
    for (const Case& c : cases) {
        std::string info = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version>100</version>\n";
        if (c.element)
            info += std::string("<distance_reference>") + c.element + "</distance_reference>\n";
        WriteSettingsFile(project / "hvl.project", info);
        CProjectSettings ps(FALSE, 0);
        EXPECT_EQ(ps.GetDistanceReference(), c.reference) << (c.element ? c.element : "(none)");
        EXPECT_EQ(ps.GetData().m_nDistanceReference, c.reference);
    }

    // Kept to show below that setting the reference leaves the settings file alone.
    const std::string settingsBytes = scratch::ReadFile(settings);
    CProjectSettings ps(FALSE, 0);
    ASSERT_TRUE(ps.SetDistanceReference(0));
    EXPECT_EQ(ps.GetDistanceReference(), 0);
    // A value out of range is refused with FALSE, and the 0 set before stays in force.
    EXPECT_FALSE(ps.SetDistanceReference(-1));
    EXPECT_EQ(ps.GetDistanceReference(), 0);
    EXPECT_EQ(scratch::ReadFile(settings), settingsBytes);
    pt::ptree tree;
    pt::read_xml((project / "hvl.project").string(), tree, pt::xml_parser::trim_whitespace);
    EXPECT_EQ(tree.get<std::string>("distance_reference"), "0");
    EXPECT_EQ(tree.get<std::string>("version"), "100");

    // Another project that never chose: grid again on the reload.
    const fs::path other = scratch::NewFolder("projset_other") / "Other.prj";
    fs::create_directories(other);
    WriteSettingsFile(other / "project.kdt", SettingsFixture("settings_v11.kdt"));
    // The object still holds 0 from the first project. The other folder has no information file,
    // so the load must go back to 1 and not keep the old value.
    ASSERT_TRUE(ps.LoadSettingsFile((other / "project.kdt").c_str()));
    EXPECT_EQ(ps.GetDistanceReference(), 1);
}

TEST_F(ProjectSettingsTest, MalformedInformationFileIsReportedAndLeftAlone)
{
    UseSettings("settings_v11.kdt");
    const std::string broken = SettingsFixture("hvl_project_malformed.xml");
    WriteSettingsFile(project / "hvl.project", broken);
    CProjectSettings ps(FALSE, 0);
    // A broken information file does not fail the load. It is flagged apart, and the values of the
    // settings file stand.
    EXPECT_TRUE(ps.ProjectInformationFailed());
    EXPECT_EQ(ps.GetData().m_strUser, "Surveyor \xE9"); // nothing taken over
    EXPECT_EQ(scratch::ReadFile(project / "hvl.project"), broken);

    ps.SetReportErrors(TRUE);
    ::testing::internal::CaptureStderr();
    // The load succeeds although it reports an error, so its result alone does not tell whether
    // the information file was usable; ProjectInformationFailed does.
    EXPECT_TRUE(ps.LoadSettingsFile(nullptr)); // the settings themselves load
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("hvl.project"), std::string::npos) << err;
    EXPECT_EQ(scratch::ReadFile(project / "hvl.project"), broken);
}

TEST_F(ProjectSettingsTest, Mode1WritesNoInformationFile)
{
    UseSettings("settings_v11.kdt", 1);
    CProjectSettings ps(FALSE, 1);
    // The job number comes straight from the settings file here, since mode 1 leaves the
    // information file out.
    EXPECT_EQ(ps.GetData().m_strJobNumber, "J-2024-17");
    EXPECT_FALSE(fs::exists(project / "hvl.project"));
}

// ----------------------------------------------------------------- folders

TEST_F(ProjectSettingsTest, FoldersByFlag)
{
    UseSettings("settings_v11.kdt"); // alternative root /srv/hvl/shared, keep-local mask 0xA85B
    CProjectSettings ps(FALSE, 0);
    const std::string p = project.string();
    // A folder moves to the alternative root when it is relocatable and its flag is not in the
    // keep-local mask. In 0xA85B the last digit B is 1011: bit 0x4 is clear, so GridData moves,
    // while 0x8 and 0x1 are set and stay. 0x4000 and 0x10000 are clear too but stay in the
    // project, as they cannot be relocated.
    struct Case {
        DWORD flag;
        BOOL trailing;
        std::string folder;
    } cases[] = {
        {0x8, TRUE, p + "/LineData/"},           // in the keep-local mask
        {0x4, FALSE, "/srv/hvl/shared/GridData"}, // relocatable, not kept local
        {0x80000, FALSE, "/srv/hvl/shared/Geoid"},
        {0x800, FALSE, p + "/LogFiles"}, // not relocatable
        {0x2000, TRUE, p + "/TEMP/"},
        {0x4000, FALSE, p + "/Database"},        // same folder as 0x1, not relocatable
        {0x1, FALSE, p + "/Database"},           // relocatable but kept local
        {0x10000, FALSE, p + "/Export/PRO"},
        {0x0, FALSE, p},
        {0x3, TRUE, p + "/"}, // a combination names no sub-folder
        {0x80000000u, FALSE, p},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ps.GetFolder(c.flag, c.trailing), c.folder) << std::hex << c.flag;
    EXPECT_EQ(CProjectSettings::GetSubFolderName(0x20000000), "/Annotations/Icons");
    // Flags are matched as whole values and not bit by bit, so two of them together give an empty
    // name.
    EXPECT_EQ(CProjectSettings::GetSubFolderName(0x2 | 0x8000), "");
    // An explicit count replaces the project's own 3 decimals for this call.
    EXPECT_EQ(ps.GetDecimalFormat(5), "%.5lf");
}

TEST_F(ProjectSettingsTest, CopyTakesValuesAndItsOwnMode)
{
    UseSettings("settings_v11.kdt");
    CProjectSettings ps(FALSE, 0);
    // The mode comes from the last argument and not from the source, which runs in mode 0. The
    // open archive is not shared either, so two objects cannot close the same one.
    CProjectSettings copy(ps, FALSE, 1);
    EXPECT_EQ(copy.GetMode(), 1);
    EXPECT_EQ(copy.GetData().m_strJobNumber, "J-2024-17");
    EXPECT_EQ(copy.GetProjectFolder(), project.string());
    EXPECT_EQ(copy.GetArchive(), nullptr);
    EXPECT_FALSE(copy.RegisterProjectCrs(false)); // no registration installed: nothing added
}

TEST_F(ProjectSettingsTest, RegistersTheCrsThroughTheInstalledRegistration)
{
    UseSettings("settings_v11.kdt");
    CProjectSettings ps(FALSE, 0);
    std::string seen;
    // Starts as true so that the false checked below must have been passed in by the call.
    bool seenFlag = true;
    int calls = 0;
    std::string answer = "GEOGCS[\"Registered\"]";
    // The registration is global to the program and the lambda refers to locals of this test. The
    // previous one is therefore kept and put back before the test ends.
    const auto previous = Hvl::geo2::db::set_project_crs_registration(
        [&](const std::filesystem::path& database, bool flag) {
            seen = database.string();
            seenFlag = flag;
            ++calls;
            return answer;
        });
    EXPECT_TRUE(ps.RegisterProjectCrs(false));
    EXPECT_EQ(ps.GetData().m_strCrsWkt, "GEOGCS[\"Registered\"]");
    // The database is looked for in the Database folder of the project, because flag 0x1 is in the
    // keep-local mask of this file.
    EXPECT_EQ(seen, (project / "Database" / "geodesy.gdb").string());
    EXPECT_FALSE(seenFlag);
    // Only when missing: the text registered is kept and nothing is asked.
    EXPECT_FALSE(ps.RegisterProjectCrs(true));
    EXPECT_EQ(calls, 1);
    // An empty answer registers nothing and keeps the text.
    answer.clear();
    EXPECT_FALSE(ps.RegisterProjectCrs(false));
    EXPECT_EQ(ps.GetData().m_strCrsWkt, "GEOGCS[\"Registered\"]");
    Hvl::geo2::db::set_project_crs_registration(previous);
    EXPECT_FALSE(ps.RegisterProjectCrs(false));
}

// Readers never see half of a reload: a v8 file has no job number and no
// reserved block, a v11 file both.
TEST_F(ProjectSettingsTest, ReadersSeeWholeLoadsOnly)
{
    WriteSettingsFile(project / "v8.kdt", SettingsFixture("settings_v8.kdt"));
    WriteSettingsFile(project / "v11.kdt", SettingsFixture("settings_v11.kdt"));
    CProjectSettings ps(FALSE, 1); // mode 1: no project information file in between
    std::atomic<bool> stop{false};
    // Even passes load version 11 and odd ones version 8, so nearly every load changes the three
    // markers compared below.
    std::thread loader([&] {
        for (int i = 0; !stop; ++i)
            ps.LoadSettingsFile((project / (i % 2 ? "v8.kdt" : "v11.kdt")).c_str());
    });
    int mixed = 0;
    const auto end = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < end) {
        const CProjectSettingsData d = ps.GetData();
        // Before the first load the defaults carry state 1 without a job number. The check below
        // would count that as mixed, so such copies are skipped.
        if (d.m_strProjectFolder.IsEmpty())
            continue;
        const bool v11 = d.m_strJobNumber == "J-2024-17";
        // The three markers have to agree within one copy: job number, filled block and state 1
        // for version 11, or none of them for version 8. A single mismatch means that values of
        // two loads were seen together.
        if (v11 != (d.m_reserved[0] == 1) || v11 != (d.m_nFileVersionState == 1))
            ++mixed;
    }
    stop = true;
    // The thread uses ps and stop by reference, so it must have ended before they go out of scope.
    loader.join();
    EXPECT_EQ(mixed, 0);
}

// ----------------------------------------------------------------- watcher

// The second process: sets the event and ends.
TEST(ProjectSettingsChild, SetsGlobalSettingsEvent)
{
    // In an ordinary run this test skips itself; otherwise it would look for an event that nobody
    // may have created.
    if (!std::getenv("HVL_PS_CHILD"))
        GTEST_SKIP() << "runs only in the child process";
    // The event is opened and not created, so this succeeds only while the parent's watcher holds
    // it. That also shows that the name is shared between processes.
    HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, "Console_Global_Settings");
    ASSERT_NE(event, nullptr);
    EXPECT_TRUE(SetEvent(event));
    CloseHandle(event);
}

// Starts this program again with a filter for the child test and waits for it. Returns the child's
// exit code, 0 when the test passed, or -1 when it could not be started, could not be waited for
// or was ended by a signal.
int RunSettingsChild()
{
    std::string program = fs::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=ProjectSettingsChild.SetsGlobalSettingsEvent";
    // posix_spawn wants writable strings and a null pointer at the end. The vector only points
    // into program and filter, which therefore have to outlive the call.
    std::vector<char*> argv = {program.data(), filter.data(), nullptr};
    ::setenv("HVL_PS_CHILD", "1", 1);
    pid_t pid;
    // The child gets the environment as it is at this moment, so the variable is set just around
    // the call. Without it the child would skip its test and still exit with 0, hiding that no
    // event was set.
    int spawned = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    ::unsetenv("HVL_PS_CHILD");
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ProjectSettingsTest, SecondProcessTriggersReload)
{
    UseSettings("settings_v8.kdt");
    // The TRUE starts the watcher, which has to exist before the child runs because the child only
    // opens the event.
    CProjectSettings ps(TRUE, 0);
    ASSERT_EQ(ps.GetData().m_nOptionK, 0);
    // The new contents must be complete before the event is set, or the watcher could reload the
    // old file.
    WriteSettingsFile(settings, SettingsFixture("settings_v11.kdt")); // the other process changed the settings

    ASSERT_EQ(RunSettingsChild(), 0);
    // Timing starts after the child has ended, so the cost of starting a process does not count
    // against the 200 ms allowed below.
    const auto announced = Clock::now(); // the child set the event before it ended
    // Option K comes with version 9 (the job number would come from the
    // project information file, which the first load wrote).
    while (ps.GetData().m_nOptionK != 7 && Clock::now() - announced < std::chrono::seconds(2))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - announced);
    EXPECT_EQ(ps.GetData().m_nOptionK, 7);
    EXPECT_EQ(ps.GetData().m_nFileVersionState, 1);
    EXPECT_LT(took.count(), 200) << "reload took " << took.count() << " ms";

    // About 100 ms after the reload the event is reset again.
    HANDLE event = OpenEventA(EVENT_ALL_ACCESS, FALSE, "Console_Global_Settings");
    ASSERT_NE(event, nullptr);
    bool reset = false;
    for (int i = 0; i < 100 && !reset; ++i) {
        // A zero timeout only asks for the state: WAIT_TIMEOUT means the event is no longer set.
        // The loop gives the watcher up to about one second (100 times 10 ms) to get there.
        reset = WaitForSingleObject(event, 0) == WAIT_TIMEOUT;
        if (!reset)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(reset);
    CloseHandle(event);
}

// An event that stays set while the reload fails must not spin the watcher,
// and the object still ends at once.
TEST_F(ProjectSettingsTest, FailingReloadBacksOff)
{
    UseSettings("settings_v11.kdt");
    auto ps = std::make_unique<CProjectSettings>(TRUE, 0);
    // The constructor has already loaded the good file, so the reloads alone meet the bad value.
    WriteSettingsFile(settings, SettingsFixture("settings_decimals13.kdt"));
    ps->SetReportErrors(TRUE); // every failed reload then writes one line

    // If the watcher has already made the event, this returns a handle to that same one; the TRUE
    // asks for manual reset, so a wait does not clear it.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, "Console_Global_Settings");
    ASSERT_NE(event, nullptr);
    ::testing::internal::CaptureStderr();
    SetEvent(event);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const auto stopping = Clock::now();
    // The event is still set and the watcher may be in the middle of a pause, so the destructor
    // has to cut that pause short. It also comes before the captured text is fetched, so that no
    // later attempt is missed.
    ps.reset();
    const auto stopTook = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopping);
    std::string err = ::testing::internal::GetCapturedStderr();
    // The event is cleared by hand because no reload succeeded.
    ResetEvent(event);
    CloseHandle(event);

    size_t attempts = 0;
    for (size_t at = err.find("Corrupt KDT file detected."); at != std::string::npos;
         at = err.find("Corrupt KDT file detected.", at + 1))
        ++attempts;
    // Tries at about 0, 100, 300 and 700 ms.
    EXPECT_GE(attempts, 2u);
    // The pauses double from 100 ms, so a fifth try would come at about 1500 ms, after the object
    // is gone. The bounds leave room for a slow machine, while a watcher without pauses would far
    // exceed 6.
    EXPECT_LE(attempts, 6u);
    EXPECT_LT(stopTook.count(), 500);
}

} // namespace
