// The driver's track file and line file, read back with the project's own
// zmt reader; and the activate-line command that follows a saved line file.
#include "cad/ZmtFile.h"
#include "corelink/RemoteCmd.h"
#include "driver/core/tests/track_fixture.h"

#include <cmath>
#include <fstream>
#include <iterator>

using namespace driver_test;
using Hvl::color;

namespace
{

// Vertices lie 100 apart in x with y alternating between 0 and 50, so TrackOf(3) runs (0, 0),
// (100, 50), (200, 0), (300, 50). As x differs at each vertex, the start x of a written line shows
// which section was left out.
CSurveyLine TrackOf(int sections)
{
    CSurveyLine line;
    line.Initialize("/survey/lines.zmt", "Turning Track to Main A", CSurveyLine::eLineRoute, 4, 3);
    for (int k = 0; k <= sections; ++k)
        line.AddPoint(100.0 * k, k % 2 ? 50.0 : 0.0, 0, 0, 0);
    return line;
}

// Colours are stored with 8 bits a channel, cut rather than rounded.
::testing::AssertionResult SameColour(const color& a, const color& b)
{
    const float channels[][2] = {{a.r, b.r}, {a.g, b.g}, {a.b, b.b}, {a.a, b.a}};
    // The tolerance is one full 8-bit step plus a little float slack, because cutting can lose
    // almost a step: 0.647 * 255 = 164.985 is stored as 164, which reads back as about 0.6431,
    // 0.0039 lower. Half a step would do only for rounded values.
    for (const auto& c : channels)
        if (std::fabs(c[0] - c[1]) > 1.0f / 255.0f + 1e-6f)
            return ::testing::AssertionFailure() << "(" << a.r << ", " << a.g << ", " << a.b << ", " << a.a
                                                 << ") is not (" << b.r << ", " << b.g << ", " << b.b << ", "
                                                 << b.a << ")";
    return ::testing::AssertionSuccess();
}

std::string Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, not as an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes)
{
    // The temporary stream is closed at the end of this statement, so the bytes are on file before
    // the driver is called. Existing contents are replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The descriptions of a layer's objects, in order; object_type 0 points.
std::vector<sCadObjectInfo> Objects(CZmtFile& file, const std::string& layer)
{
    std::vector<sCadObjectInfo> infos;
    Hvl::cad::group* group = file.FindLayerByName(layer, true);
    // A missing layer and an empty one both give an empty list; a test that has to tell them apart
    // looks the layer up itself.
    if (!group)
        return infos;
    for (const auto& child : group->children) {
        sCadObjectInfo info;
        // Children that the reader cannot describe are skipped, so the size of the result counts
        // described objects.
        if (file.GetObjectInfo(child->id, info))
            infos.push_back(info);
    }
    return infos;
}

std::vector<sCadObjectInfo> OfType(const std::vector<sCadObjectInfo>& infos, bool points)
{
    std::vector<sCadObjectInfo> out;
    // With points false this keeps every type other than 0, not one particular line type.
    for (const sCadObjectInfo& info : infos)
        if ((info.object_type == 0) == points)
            out.push_back(info);
    return out;
}

// Starts the driver with TurnStart 1, under which these tests look at the track file. Tests that
// also need the line file set TurnStart to 2 before saving.
class TrackFileTest : public TrackTest
{
  protected:
    void SetUp() override
    {
        TrackTest::SetUp();
        Start();
        view.shared.TurnStart = 1;
    }
    CString TurnStatus()
    {
        // The returned string is constructed before the lock is released, so the copy is made
        // under the lock.
        CSingleLock lock(&view.shared.Results, TRUE);
        return view.shared.Results.TurnStatus;
    }
};

} // namespace

TEST_F(TrackFileTest, TurningTrackAndWaypoints)
{
    struct row {
        const char* legend;
        int sections;
        bool reversed;
        const char* icon;
        int writtenSections;
        double firstX; // of the written line
        size_t waypoints;
    };
    // Vertices of the 3-section track are at x = 0, 100, 200, 300. Without its first section it
    // starts at 100. Reversed it runs from 300 down to 0, and dropping the last section leaves the
    // start at 300. Two written sections have three vertices, hence three waypoints.
    const row rows[] = {
        {"3 sections: the first left out", 3, false, "icon_solid_circle", 2, 100, 3},
        {"3 sections reversed: the last left out", 3, true, "icon_solid_circle", 2, 300, 3},
        {"2 sections whole", 2, false, "icon_solid_circle", 2, 0, 3},
        {"no icon: no waypoints", 3, false, "", 2, 100, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        CSurveyLine track = TrackOf(r.sections);
        if (r.reversed)
            track.Reverse(false);
        driver->TurningTrack() = track;
        view.shared.Advanced.IconName = r.icon;
        driver->SaveTrackFile(3);

        // A new reader on the path makes the checks below test what was saved to disk, not what
        // the driver holds in memory.
        CZmtFile file(TrackPath());
        ASSERT_TRUE(file.IsLoaded());
        const Hvl::cad::group* layer = file.FindLayerByName("AUTOPILOTTRACK", true);
        ASSERT_NE(layer, nullptr);
        EXPECT_TRUE(SameColour(layer->colour_attributes.at(Hvl::cad::four_cc("lcol")), color(1.0f, 0.647f, 0.0f, 1.0f)));
        const std::vector<sCadObjectInfo> objects = Objects(file, "AUTOPILOTTRACK");
        const std::vector<sCadObjectInfo> lines = OfType(objects, false);
        const std::vector<sCadObjectInfo> points = OfType(objects, true);
        // All rows save to the same path, so a single line here also shows that a save replaces
        // the previous row's line instead of adding to it.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].name, "");
        EXPECT_EQ(lines[0].info, "Turning Track to Main A");
        EXPECT_TRUE(SameColour(lines[0].colour, color(1.0f, 0.647f, 0.0f, 1.0f)));
        EXPECT_EQ(lines[0].lbpl, 1);
        EXPECT_EQ(lines[0].icpl, 0);
        CSurveyLine written;
        ASSERT_TRUE(file.GetLineAsSurveyLine(lines[0].id, written));
        EXPECT_EQ(written.GetSectionCount(), r.writtenSections);
        EXPECT_NEAR(written.GetSectionStartX(0), r.firstX, 1e-6);
        // The last row expects no points although the row before it saved three to the same file.
        ASSERT_EQ(points.size(), r.waypoints);
        for (const sCadObjectInfo& p : points) {
            EXPECT_EQ(p.icon_name, r.icon);
            EXPECT_EQ(p.name, "");
        }
        EXPECT_EQ(driver->GetDialog()->Shared().Action.HasTurningTrack, 1);
    }
}

TEST_F(TrackFileTest, EdgesAndAbortLocation)
{
    driver->AppliedCoverage() = StripAlong(4, 0.0, 20, 30);
    driver->SaveTrackFile(0);
    {
        // The block ends this reader's life before the next save writes the same path.
        CZmtFile file(TrackPath());
        const std::vector<sCadObjectInfo> objects = Objects(file, "AUTOPILOTTRACK");
        ASSERT_EQ(objects.size(), 3u); // no track, no abort record
        const struct {
            const char* name;
            color colour;
        } edges[] = {{"port_track", color(1, 0, 0, 1)}, {"stbd_track", color(0, 0.5f, 0, 1)},
                     {"center_track", color(0, 0, 1, 1)}};
        // The objects are matched by index, so the order port, starboard, centre is part of what
        // is tested.
        for (size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(objects[k].name, edges[k].name);
            EXPECT_EQ(objects[k].info, edges[k].name);
            EXPECT_TRUE(SameColour(objects[k].colour, edges[k].colour));
            EXPECT_EQ(objects[k].lbpl, 1);
        }
        CSurveyLine port;
        ASSERT_TRUE(file.GetLineAsSurveyLine(objects[0].id, port));
        EXPECT_NEAR(port.GetSectionStartX(0), 980.0, 1e-6);
    }
    // The remove action that clears the coverage writes no edges; a valid
    // abort record gives the abort location.
    view.shared.Action.ClearSwathCoverage = 1;
    // The test does not empty AppliedCoverage itself, so the edges missing below are down to the
    // remove action with ClearSwathCoverage set.
    driver->AbortRecord() = NodeAt(1234, 5678, -1.0f);
    driver->SaveTrackFile(ACTION_REMOVE);
    CZmtFile file(TrackPath());
    const std::vector<sCadObjectInfo> objects = Objects(file, "AUTOPILOTTRACK");
    // One object means that the three edges from the first save are gone as well.
    ASSERT_EQ(objects.size(), 1u);
    sCadPointInfo abort;
    ASSERT_TRUE(file.GetPointInfo(objects[0].id, abort));
    EXPECT_EQ(abort.name, "abort_location");
    EXPECT_EQ(abort.icon_name, "Stop");
    EXPECT_EQ(abort.info, "");
    EXPECT_TRUE(SameColour(abort.colour, color(0.545f, 0, 0, 1)));
    EXPECT_DOUBLE_EQ(abort.x, 1234);
    EXPECT_DOUBLE_EQ(abort.y, 5678);
}

TEST_F(TrackFileTest, UnreadableFilesAreKeptAside)
{
    // One case begins with the characters ZMT1 and continues with 40 filler bytes; the other has
    // no such beginning. Both have to be treated as unreadable.
    const std::string damaged = std::string("ZMT1") + std::string(40, '\x7f');
    const struct {
        const char* legend;
        std::string bytes;
    } rows[] = {
        {"damaged zmt", damaged},
        {"plain text", "these are the surveyor's own notes\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.legend);
        for (const std::string& path : {TrackPath(), LinePath()}) {
            // A backup left by the previous row could otherwise be mistaken for this row's.
            // Removing a file that does not exist is not an error.
            std::filesystem::remove(path + ".bak");
            Write(path, r.bytes);
        }
        view.shared.TurnStart = 2; // both files
        driver->AppliedCoverage() = StripAlong(4, 0.0, 20, 30);
        driver->TurningTrack() = TrackOf(3);
        driver->SaveTrackFile(0);
        // Both halves matter: the old bytes survive unchanged in the .bak file, and the original
        // path holds a file that loads.
        for (const std::string& path : {TrackPath(), LinePath()}) {
            EXPECT_EQ(Contents(path + ".bak"), r.bytes) << path;
            CZmtFile file(path);
            EXPECT_TRUE(file.IsLoaded()) << path;
        }
    }
}

TEST_F(TrackFileTest, RootObjectNamedLikeTheLayer)
{
    for (const char* name : {"AUTOPILOTTRACK", "ACTIVE"}) {
        SCOPED_TRACE(name);
        const bool track = std::string(name) == "AUTOPILOTTRACK";
        const std::string path = track ? TrackPath() : LinePath();
        {
            CZmtFile file;
            // The point is added directly to the root, so the layer's name is taken by an object
            // that is not a layer.
            auto& stray = file.GetRoot().add_point();
            stray.string_attributes[Hvl::cad::four_cc("name")] = name;
            ASSERT_TRUE(file.SaveAs(path));
        }
        const std::string before = Contents(path);
        view.shared.TurnStart = 2;
        // With edges, swath lines and a track all on offer, an unchanged file cannot be explained
        // by there being nothing to write.
        driver->AppliedCoverage() = StripAlong(4, 0.0, 20, 30);
        driver->AppliedCoverage().BuildSwathLines();
        driver->TurningTrack() = TrackOf(3);
        LogLines log;
        driver->SaveTrackFile(0);
        EXPECT_EQ(Contents(path), before);
        EXPECT_EQ(log.Containing(name), 1);
        if (track) {
            EXPECT_NE(TurnStatus().Find(path.c_str()), -1) << TurnStatus().GetString();
        }
        // The next pass saves both files again, and the track file left by the first pass would
        // still hold the clashing name.
        std::filesystem::remove(path);
    }
}

TEST_F(TrackFileTest, NoProjectFolderWritesNothing)
{
    driver->SetTrackFilePath("AutoPilotTrack.zmtline");
    driver->SetLineFilePath("/autopilot.zmtline");
    view.shared.TurnStart = 2;
    driver->AppliedCoverage() = StripAlong(4, 0.0, 20, 30);
    LogLines log;
    driver->SaveTrackFile(0);
    // Two saves, each with both files requested, must give a single log line, so the message is
    // not repeated per save or per file.
    driver->SaveTrackFile(0);
    EXPECT_FALSE(std::filesystem::exists("AutoPilotTrack.zmtline"));
    EXPECT_EQ(log.Containing("no current project folder"), 1);
}

// --- The line file ---------------------------------------------------------------------

namespace
{

// Adds a command reader and a stored swath line to the track fixture. Every test starts with an
// active line already in the line file, no history number and an empty command queue.
class LineFileTest : public TrackFileTest
{
  protected:
    void SetUp() override
    {
        TrackFileTest::SetUp();
        // The reader is opened before the first store, so that store's command can be taken out
        // below. If opening fails, the fatal assertion keeps the test body from running.
        ASSERT_TRUE(m_reader.OpenReader());
        view.shared.TurnStart = 2;
        driver->AppliedCoverage() = StripAlong(4, 0.0, 20, 30);
        driver->AppliedCoverage().BuildSwathLines();
        // Back to no history number.
        SetKeepHistory(0);
        driver->StoreActiveMainline(0);
        // The result is dropped on purpose: it removes the command sent by the store above, so
        // tests can count their own commands from zero.
        CommandsSent();
    }
    void TearDown() override
    {
        m_reader.Close();
        TrackFileTest::TearDown();
    }
    void SetKeepHistory(LONG keep)
    {
        CSingleLock lock(&view.shared.Advanced, TRUE);
        view.shared.Advanced.KeepHistory = keep;
    }
    std::vector<CRemoteCmd::sCmdData> CommandsSent() { return TakeCommands(m_reader, *driver); }
    CRemoteCmd m_reader;
};

std::vector<std::string> Names(const std::vector<sCadObjectInfo>& infos)
{
    std::vector<std::string> names;
    for (const sCadObjectInfo& info : infos)
        names.push_back(info.name);
    return names;
}

} // namespace

TEST_F(LineFileTest, ActiveLineAndTheCommand)
{
    SetKeepHistory(2);
    driver->StoreActiveMainline(0);
    CZmtFile file(LinePath());
    const std::vector<sCadObjectInfo> active = Objects(file, "ACTIVE");
    // SetUp has already stored a line once, so a size of 1 shows that the active line is replaced,
    // not appended.
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].name, "autopilot_swath_line");
    EXPECT_EQ(active[0].info, "autopilot_swath_line");
    EXPECT_TRUE(SameColour(active[0].colour, color(0.5f, 0, 0.5f, 1)));
    EXPECT_EQ(active[0].lbpl, 0);
    CSurveyLine line;
    ASSERT_TRUE(file.GetLineAsSurveyLine(active[0].id, line));
    const CSurveyLine& chosen = driver->AppliedCoverage().GetCurrentEdgeLine();
    EXPECT_NEAR(line.GetSectionStartX(0), chosen.GetSectionStartX(0), 1e-6);
    EXPECT_NEAR(line.GetSectionEndY(0), chosen.GetSectionEndY(0), 1e-6);

    const std::vector<CRemoteCmd::sCmdData> commands = CommandsSent();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].nCode, 1u);
    // The payload starts with the line file's path as a null-terminated string.
    EXPECT_STREQ(reinterpret_cast<const char*>(commands[0].payload), LinePath().c_str());
    DWORD id = 0;
    // The object id is at byte 456 of the payload. Copying it out avoids reading a DWORD through a
    // byte pointer. Together with the path it identifies the line, so it must equal the id a fresh
    // reader finds in the saved file.
    std::memcpy(&id, commands[0].payload + 456, sizeof id);
    EXPECT_EQ(id, active[0].id);
}

TEST_F(LineFileTest, NoCommandAfterAFailedSave)
{
    // The "missing" folder is not created here, so the save fails and no command may point a
    // receiver at a line that was not stored.
    driver->SetLineFilePath((m_files / "missing" / "autopilot.zmtline").c_str());
    LogLines log;
    driver->StoreActiveMainline(0);
    EXPECT_TRUE(CommandsSent().empty());
    EXPECT_EQ(log.Containing("was not saved"), 1);
}

TEST_F(LineFileTest, HistoryNumbering)
{
    // Another program's layer and a history numbered 7 and 12 already there.
    {
        CZmtFile file;
        const std::uint32_t other = file.GetLayer("SOUNDINGS", color(0, 1, 0, 1));
        CSurveyLine theirs = TrackOf(1);
        const std::uint32_t id = file.AddSurveyLine(other, theirs);
        sCadObjectInfo info;
        file.GetObjectInfo(id, info);
        // The trailing 99 is bait: if names outside HISTORY counted, the next number would be 100.
        // The info is read first and written back whole, so the name is the one property changed.
        info.name = "their line 99";
        file.SetObjectInfo(id, info);
        const std::uint32_t history = file.GetLayer("HISTORY", color(0, 0, 0, 1));
        // The two entries make the highest number differ from the count: continuing from the
        // highest gives 13, counting entries would give 3. One name is a track and the other a
        // line, as both kinds share one sequence.
        for (const auto& [name, sections] : {std::pair<const char*, int>{"swath_track_7", 3}, {"swath_line_12", 1}}) {
            const std::uint32_t h = file.AddSurveyLine(history, TrackOf(sections));
            file.GetObjectInfo(h, info);
            info.name = name;
            file.SetObjectInfo(h, info);
        }
        ASSERT_TRUE(file.SaveAs(LinePath()));
    }
    SetKeepHistory(2);
    driver->StoreActiveMainline(0);
    driver->AppliedCoverage().Settings.TurnSwathLineType = 1; // a route next
    driver->StoreActiveMainline(0);
    {
        CZmtFile file(LinePath());
        // SetUp left the driver without a number, so 13 has to come from the names in the file.
        // The second store continues with 14 although its prefix changes from line to track.
        EXPECT_EQ(Names(Objects(file, "HISTORY")),
                  (std::vector<std::string>{"swath_track_7", "swath_line_12", "swath_line_13", "swath_track_14"}));
        const std::vector<sCadObjectInfo> history = Objects(file, "HISTORY");
        // The name separates the number with an underscore, the info text does not.
        EXPECT_EQ(history[2].info, "autopilot_swath_line13");
        EXPECT_EQ(history[2].lbpl, 1);
        EXPECT_TRUE(SameColour(history[2].colour, color(0, 0, 0, 1)));
        EXPECT_EQ(Names(Objects(file, "ACTIVE")), (std::vector<std::string>{"autopilot_swath_track"}));
        EXPECT_EQ(Names(Objects(file, "SOUNDINGS")), (std::vector<std::string>{"their line 99"}));
    }
    // "No" clears the history and the counter.
    SetKeepHistory(0);
    // Clearing is limited to HISTORY; the other program's layer has to come through untouched.
    driver->StoreActiveMainline(0);
    {
        CZmtFile file(LinePath());
        EXPECT_TRUE(Objects(file, "HISTORY").empty());
        EXPECT_EQ(Names(Objects(file, "SOUNDINGS")), (std::vector<std::string>{"their line 99"}));
    }
    SetKeepHistory(1);
    driver->StoreActiveMainline(0);
    CZmtFile file(LinePath());
    // Without the counter reset this would be number 15. The prefix is still "track" because
    // TurnSwathLineType stays 1 from above.
    EXPECT_EQ(Names(Objects(file, "HISTORY")), (std::vector<std::string>{"swath_track_1"}));
}

TEST_F(LineFileTest, GuardsLeaveTheFileAlone)
{
    // With history on, a store that slipped past a guard would add an entry, so the byte
    // comparison below would notice it.
    SetKeepHistory(2);
    driver->StoreActiveMainline(0);
    CommandsSent();
    const std::string before = Contents(LinePath());
    struct row {
        const char* legend;
        int code;
        // Each undo reverses its own prepare, so a row is blocked by its own condition and not by
        // one left over from an earlier row.
        std::function<void()> prepare, undo;
    };
    const row rows[] = {
        {"store switched off", 0, [&] { view.shared.Advanced.StoreActiveMainline = false; },
         [&] { view.shared.Advanced.StoreActiveMainline = true; }},
        {"collecting", 0, [&] { driver->LiveCoverage().Collecting = true; },
         [&] { driver->LiveCoverage().Collecting = false; }},
        {"calculate to the mainline", ACTION_CALCULATE, [&] { view.shared.Action.CalculateChoice = 1; },
         [&] { view.shared.Action.CalculateChoice = 0; }},
        {"abort", ACTION_ABORT, [] {}, [] {}},
    };
    for (const row& r : rows) {
        r.prepare();
        driver->StoreActiveMainline(r.code);
        r.undo();
        EXPECT_EQ(Contents(LinePath()), before) << r.legend;
        EXPECT_TRUE(CommandsSent().empty()) << r.legend;
    }
}

TEST_F(LineFileTest, NoSwathLineClearsTheOnlineHistory)
{
    struct row {
        LONG keep;
        int code;
        bool cleared;
    };
    // History is cleared for code 1 with KeepHistory 0 or 1. Setting 2 keeps it under the same
    // code, and setting 1 keeps it under code 0, so both values decide.
    const row rows[] = {{0, 1, true}, {1, 1, true}, {2, 1, false}, {1, 0, false}};
    for (const row& r : rows) {
        driver->AppliedCoverage() = StripAlong(4, 0.0, 20, 30);
        driver->AppliedCoverage().BuildSwathLines();
        // Storing with setting 2 first puts an entry into HISTORY, so an empty layer afterwards
        // means it was cleared. The coverage is rebuilt per row because the previous row emptied
        // it.
        SetKeepHistory(2);
        driver->StoreActiveMainline(0);
        driver->AppliedCoverage().Clear();
        SetKeepHistory(r.keep);
        driver->StoreActiveMainline(r.code);
        CZmtFile file(LinePath());
        EXPECT_EQ(Objects(file, "HISTORY").empty(), r.cleared) << r.keep << " " << r.code;
        EXPECT_EQ(Objects(file, "ACTIVE").size(), 1u) << "the active line stays";
        // Two stores ran in this row but at most one command may result. Taking the commands here
        // also empties the queue for the next row.
        EXPECT_TRUE(CommandsSent().size() <= 1);
    }
}
