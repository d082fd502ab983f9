/*
 * Runs WriteSystemReport against real tool programs in scratch folders and checks the joined text
 * it leaves in SystemReport.txt. The fixture gives each test a new output folder and puts a
 * recording function in place of the desktop opener, so the tests can see which folder or address
 * would have been opened. The report tests read the file back, split it at its three headers and
 * look at both sections, then list the folder to prove that nothing else was left there. Tool
 * folders are passed in explicitly, except in the one test of the default folder.
 */
#include "infrastructure/SystemReport.h"

#include "infrastructure/DesktopHelpers.h"
#include "infrastructure/tests/scratch_folders.h"

#include "platform/win32/Shell.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The three headers are compared byte for byte, line breaks included. The blank lines before the
// second and third headers belong to those headers, so a section's text ends right before them and
// can be compared exactly.
const char* const kDxHeader =
    " ==================== DirectX report (dxdiag) ====================================\n\n";
const char* const kInfoHeader =
    "\n\n\n\n\n\n ==================== MS System Information report (msinfo32) ====================\n\n";
const char* const kEndHeader =
    "\n\n\n\n\n\n ==================== END OF SYSTEM REPORT =======================================\n";

struct ShellCall {
    std::string verb;
    std::string path;
};

// Records the desktop opener's calls instead of starting a file manager.
class ReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = scratch::NewFolder("sysreport");
        // The lambda keeps a pointer to this fixture, so it must be uninstalled before the fixture
        // goes away. Returning TRUE lets the caller go on as if the folder had opened.
        HvlSetShellOpener([this](const std::string& verb, const std::string& path, bool, HANDLE*) {
            calls.push_back({verb, path});
            return TRUE;
        });
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT as well, so no later test can call into a destroyed fixture.
        HvlSetShellOpener(nullptr);
        fs::remove_all(folder);
    }
    // The report split at its headers: the two sections, empty on a mismatch.
    bool Sections(const std::string& report, std::string& dx, std::string& info)
    {
        // Both searches take the first match, while the checks below tie the opening header to
        // position 0 and the closing one to the very end. A report appended to an older one would
        // therefore fail, since its first closing header is not at the end. The outputs are
        // assigned after every check has passed.
        const size_t a = report.find(kInfoHeader);
        const size_t b = report.find(kEndHeader);
        if (report.rfind(kDxHeader, 0) != 0 || a == std::string::npos || b == std::string::npos || b < a ||
            b + std::strlen(kEndHeader) != report.size())
            return false;
        dx = report.substr(std::strlen(kDxHeader), a - std::strlen(kDxHeader));
        info = report.substr(a + std::strlen(kInfoHeader), b - a - std::strlen(kInfoHeader));
        return true;
    }
    std::vector<std::string> FolderEntries()
    {
        // Directory order is unspecified, so comparing the result with a list is stable here
        // because the tests expect a single entry.
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        return names;
    }

    fs::path folder;
    std::vector<ShellCall> calls;
};

TEST_F(ReportTest, JoinsBothReportsAndExploresTheFolder)
{
    ASSERT_TRUE(WriteSystemReport(folder.c_str(), HVL_SYSTEM_TOOLS_DIR));
    std::string dx, info;
    const std::string report = scratch::ReadFile(folder / "SystemReport.txt");
    ASSERT_TRUE(Sections(report, dx, info)) << report;
    EXPECT_EQ(dx.rfind("------------------\nSystem Information\n", 0), 0u) << dx;
    EXPECT_NE(dx.find("Display Devices"), std::string::npos);
    // Converted from UTF-16, the byte-order mark dropped.
    EXPECT_EQ(info.rfind("System Information report\n", 0), 0u) << info;
    EXPECT_NE(info.find("[Network Adapters]"), std::string::npos);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"SystemReport.txt"}); // no intermediate file
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].verb, "explore");
    EXPECT_EQ(calls[0].path, folder.string());
}

TEST_F(ReportTest, TheRunningProgramsFolderHoldsBothTools)
{
    // The build puts both tools beside its programs, this one among them.
    ASSERT_TRUE(WriteSystemReport(folder.c_str()));
    std::string dx, info;
    const std::string report = scratch::ReadFile(folder / "SystemReport.txt");
    ASSERT_TRUE(Sections(report, dx, info)) << report;
    EXPECT_NE(dx.find("Display Devices"), std::string::npos) << dx;
    EXPECT_NE(info.find("[Network Adapters]"), std::string::npos) << info;
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"SystemReport.txt"});
}

TEST_F(ReportTest, AMissingToolIsNotFoundAndTheOtherComplete)
{
    // A tool folder with one program at a time: a missing tool still gives true, and its section
    // holds a fixed line in place of the output.
    const fs::path tools = scratch::NewFolder("sysreport_tools");
    fs::copy_file(fs::path(HVL_SYSTEM_TOOLS_DIR) / "dxdiag", tools / "dxdiag");
    ASSERT_TRUE(WriteSystemReport(folder.c_str(), tools.c_str()));
    std::string dx, info;
    ASSERT_TRUE(Sections(scratch::ReadFile(folder / "SystemReport.txt"), dx, info));
    EXPECT_NE(dx.find("Display Devices"), std::string::npos);
    EXPECT_EQ(info, " **** MS System Information report NOT FOUND.");
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"SystemReport.txt"});

    // The tools swap places and the report goes to the same folder again, so this also shows that
    // an existing report is replaced and not extended.
    fs::remove(tools / "dxdiag");
    fs::copy_file(fs::path(HVL_SYSTEM_TOOLS_DIR) / "msinfo32", tools / "msinfo32");
    ASSERT_TRUE(WriteSystemReport(folder.c_str(), tools.c_str()));
    ASSERT_TRUE(Sections(scratch::ReadFile(folder / "SystemReport.txt"), dx, info));
    EXPECT_EQ(dx, " **** DirectX report NOT FOUND.");
    EXPECT_NE(info.find("[Drives]"), std::string::npos);
    fs::remove_all(tools);
}

TEST_F(ReportTest, AFolderThatCannotBeWrittenGivesFalse)
{
    // A regular file used as a folder makes the path unusable for every user, root included, which
    // permission bits would not do.
    std::ofstream(folder / "plain") << "x";
    const fs::path through = folder / "plain" / "sub";
    EXPECT_FALSE(WriteSystemReport(through.c_str(), HVL_SYSTEM_TOOLS_DIR));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"plain"});
    EXPECT_TRUE(calls.empty());
}

TEST_F(ReportTest, SameNamedProgramsElsewhereNeverRun)
{
    // Programs named like the tools in PATH and in the working folder leave
    // a mark when they run; the tool folder has neither tool.
    const fs::path planted = scratch::NewFolder("sysreport_planted");
    const fs::path empty = scratch::NewFolder("sysreport_empty");
    // An absolute path, so the mark lands in the same place whatever folder a script is started
    // from.
    const fs::path mark = planted / "ran";
    for (const char* name : {"dxdiag", "msinfo32"}) {
        const fs::path script = planted / name;
        std::ofstream(script) << "#!/bin/sh\ntouch '" << mark.string() << "'\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    const fs::path savedFolder = fs::current_path();
    setenv("PATH", (planted.string() + ":" + savedPath).c_str(), 1);
    fs::current_path(planted);
    const bool written = WriteSystemReport(folder.c_str(), empty.c_str());
    // Folder and PATH are restored before the first ASSERT, because a failing ASSERT leaves the
    // function at once and later tests would inherit both.
    fs::current_path(savedFolder);
    setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(written);
    EXPECT_FALSE(fs::exists(mark));
    std::string dx, info;
    ASSERT_TRUE(Sections(scratch::ReadFile(folder / "SystemReport.txt"), dx, info));
    EXPECT_EQ(dx, " **** DirectX report NOT FOUND.");
    EXPECT_EQ(info, " **** MS System Information report NOT FOUND.");
    fs::remove_all(planted);
    fs::remove_all(empty);
}

TEST_F(ReportTest, WebSiteHelpersOpenTheirAddresses)
{
    OpenMakerWebSite();
    OpenIssueTracker();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].verb, "open");
    EXPECT_EQ(calls[0].path, kMakerWebSiteAddress);
    EXPECT_EQ(calls[1].path, kIssueTrackerAddress);
}

} // namespace
