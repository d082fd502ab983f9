/*
 * Checks how a session resolves its main line slots and builds the geometry to steer by. SetSlot
 * puts a file name, a record number and an offset into a slot; UpdateMainLines then looks the line
 * up among the session's lines, takes slot 0 from the current line, empties slots whose line is
 * gone and, for an offset in use, builds a parallel wing line. The tests therefore call it after
 * changing slots or lines, except where loading a stream does the same work. The last tests turn
 * routes into polygons for the area rules.
 */
#include "corelink/Session.h"

#include "corelink/tests/session_line_fixtures.h"
#include "foundation/ByteArrayFile.h"
#include "geometry/RealPolygon.h"
#include "platform/mfc/Archive.h"
#include "platform/mfc/Exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace session_lines_test;

constexpr double kTolM = 1e-9; // metres; offsets are exact sums and products of small numbers
const char* const kFile = "/data/lines.zmt";

// Makes one section per neighbouring pair of points, so n points give n - 1 sections and a joint
// is shared exactly. The type passed in is only a start: a line made here from three points is
// expected to resolve as a route.
CSurveyLine Straight(const char* file, const char* name, int32_t record, std::vector<std::pair<double, double>> pts)
{
    CSurveyLine line(file, name, CSurveyLine::eLineSingle, record, 0);
    std::vector<sSectionRecord> records;
    for (size_t i = 1; i < pts.size(); ++i) {
        sSectionRecord r;
        r.startX = pts[i - 1].first;
        r.startY = pts[i - 1].second;
        r.endX = pts[i].first;
        r.endY = pts[i].second;
        records.push_back(r);
    }
    line.SetSections(&records);
    return line;
}

// A clockwise quarter circle of radius 100 about (100, 0), from (0, 0) to (100, 100).
CSurveyLine Arc(const char* file, int32_t record)
{
    CSurveyLine line(file, "A1", CSurveyLine::eLineSingle, record, 0);
    // The start is not set, so the arc relies on a section record starting at (0, 0) by default;
    // the positive radius makes it turn clockwise.
    std::vector<sSectionRecord> records(1);
    records[0].endX = 100.0;
    records[0].endY = 100.0;
    records[0].radius = 100.0;
    line.SetSections(&records);
    return line;
}

CSurveyLine Point(const char* file, int32_t record)
{
    CSurveyLine line(file, "P1", CSurveyLine::eLinePoint, record, 0);
    line.SetToPoint(5, 5, 0, 0, 0);
    return line;
}

// Replaces the whole slot, so fields not given here fall back to their defaults, and resolves
// nothing: the caller follows up with UpdateMainLines.
void SetSlot(CSession& s, int i, const char* file, int32_t record, int32_t inUse = 0, float offset = 0.0f)
{
    CSession::sAddMainLine slot;
    std::strncpy(slot.fileName, file, sizeof(slot.fileName) - 1);
    slot.recordNumber = record;
    slot.offsetInUse = inUse;
    slot.wingLineOffset = offset;
    s.SetMainLine(i, slot);
}

// The exceptions are thrown as pointers, so each handler has to delete what it caught. The derived
// type must be caught first, or the CException handler would take it and the result would be
// false. Exceptions outside the CException family pass through to the test.
bool ThrowsInvalidArgument(const std::function<void()>& f)
{
    try {
        f();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    } catch (CException* e) {
        e->Delete();
    }
    return false;
}

// Cross-track of every section end of the wing line against its source.
std::vector<double> CrossTracks(const CSurveyLine& source, const CSurveyLine& wing)
{
    CSurveyLine ref(source);
    std::vector<double> out;
    for (const CSection& sec : wing.GetSections()) {
        out.push_back(ref.GetCrossTrackAt(sec.GetStart().x, sec.GetStart().y, 0.0));
        out.push_back(ref.GetCrossTrackAt(sec.GetEnd().x, sec.GetEnd().y, 0.0));
    }
    return out;
}

TEST(SessionMainLines, SlotZeroFollowsTheCurrentLine)
{
    CSession s;
    s.UpdateMainLines();
    EXPECT_EQ(s.GetMainLine(0).lineType, 0);
    EXPECT_EQ(s.GetMainLine(0).recordNumber, 0);
    EXPECT_STREQ(s.GetMainLine(0).fileName, "");
    EXPECT_STREQ(s.GetMainLine(0).label, "Current Point");

    struct Case {
        CSurveyLine line;
        const char* label;
    } cases[] = {
        {Point(kFile, 1), "Current Point"},
        {Straight(kFile, "L", 2, {{0, 0}, {0, 10}}), "Current Line"},
        {Straight(kFile, "R", 3, {{0, 0}, {0, 10}, {10, 10}}), "Current Route"},
    };
    for (const Case& c : cases) {
        CSession t;
        // Added first but not as the current line, so a slot 0 that simply took the first line
        // would fail.
        t.AddLine(Straight(kFile, "other", 50, {{0, 0}, {1, 1}}), FALSE);
        t.AddLine(c.line, TRUE);
        t.UpdateMainLines();
        const CSession::sAddMainLine& slot = t.GetMainLine(0);
        EXPECT_STREQ(slot.label, c.label);
        EXPECT_EQ(slot.lineType, c.line.line_type);
        EXPECT_EQ(slot.recordNumber, c.line.record_number);
        EXPECT_STREQ(slot.fileName, kFile);
        EXPECT_EQ(slot.offsetInUse, 0);
    }
}

TEST(SessionMainLines, SlotsResolveByFileAndRecordNumber)
{
    CSession s;
    // Both files hold a line with the same name and record number, so only the pair of file and
    // record number can tell them apart; the start at x = 50 shows which one slot 2 found.
    s.AddLine(Straight(kFile, "L1", 10, {{0, 0}, {0, 100}}), FALSE);
    s.AddLine(Straight("/data/other.zmt", "L1", 10, {{50, 0}, {50, 100}}), FALSE);
    s.AddLine(Straight(kFile, "R1", 12, {{0, 0}, {0, 100}, {100, 100}}), FALSE);
    SetSlot(s, 1, "/DATA/LINES.ZMT", 12);
    SetSlot(s, 2, "/data/other.zmt", 10);
    SetSlot(s, 3, kFile, 99);        // no such line
    SetSlot(s, 4, "", 10);           // no file
    s.UpdateMainLines();

    EXPECT_EQ(s.GetMainLine(1).lineType, CSurveyLine::eLineRoute);
    ASSERT_NE(s.GetMainLineGeometry(1), nullptr);
    EXPECT_EQ(s.GetMainLineGeometry(1)->line_name, "R1");
    ASSERT_NE(s.GetMainLineGeometry(2), nullptr);
    EXPECT_DOUBLE_EQ(s.GetMainLineGeometry(2)->GetSectionStartX(CSurveyLine::eSelFirst), 50.0);
    // A slot without a line loses its record number and file name too, not just its geometry.
    for (int i : {3, 4}) {
        EXPECT_EQ(s.GetMainLine(i).recordNumber, 0) << i;
        EXPECT_STREQ(s.GetMainLine(i).fileName, "") << i;
        EXPECT_EQ(s.GetMainLineGeometry(i), nullptr) << i;
    }
    EXPECT_EQ(s.CountResolvedMainLines(), 2);
    EXPECT_EQ(s.m_stateFlags & CSession::eWingLineOffsetInUse, 0u);

    // Once the line leaves the session the slot empties.
    s.RemoveProjectFile("/data/other.zmt");
    // The count has to drop with the removal itself, before the slots are updated.
    EXPECT_EQ(s.CountResolvedMainLines(), 1);
    s.UpdateMainLines();
    EXPECT_EQ(s.GetMainLine(2).recordNumber, 0);
    EXPECT_EQ(s.GetMainLineGeometry(2), nullptr);
}

TEST(SessionMainLines, WingLineIsParallelAtTheOffsetAndNamed)
{
    const CSurveyLine single = Straight(kFile, "L1", 10, {{0, 0}, {0, 100}});
    // Runs north, then east. At 10 to starboard the parallels are x = 10 and y = 90, which meet at
    // (10, 90); at 10 to port they are x = -10 and y = 110.
    const CSurveyLine route = Straight(kFile, "R1", 12, {{0, 0}, {0, 100}, {100, 100}});
    struct Case {
        const CSurveyLine* line;
        float offset;
        const char* name;
        std::vector<std::pair<double, double>> vertices; // expected start and section ends
    } cases[] = {
        // Positive is to starboard of the direction of travel.
        {&single, 25.0f, "L1 (25)", {{25, 0}, {25, 100}}},
        {&single, -10.0f, "L1 (-10)", {{-10, 0}, {-10, 100}}},
        // Inside corner: both offset sections end at the corner of the parallels.
        {&route, 10.0f, "R1 (10)", {{10, 0}, {10, 90}, {100, 90}}},
        // Outside corner: both are extended to it.
        {&route, -10.0f, "R1 (-10)", {{-10, 0}, {-10, 110}, {100, 110}}},
    };
    for (const Case& c : cases) {
        CSession s;
        s.AddLine(*c.line, FALSE);
        SetSlot(s, 1, kFile, c.line->record_number, 1, c.offset);
        s.UpdateMainLines();
        const CSurveyLine* wing = s.GetMainLineGeometry(1);
        ASSERT_NE(wing, nullptr) << c.name;
        EXPECT_EQ(wing->line_name, c.name);
        EXPECT_EQ(wing->file_name, kFile);
        // The record number is that of the engine's copy in its scratch project.
        EXPECT_GT(wing->record_number, 0) << c.name;
        // The expected list holds the first start plus each section's end, hence one more than the
        // sections; the assertion also keeps the k + 1 index below in range.
        ASSERT_EQ(wing->GetSectionCount() + 1, static_cast<int32_t>(c.vertices.size())) << c.name;
        const auto& sections = wing->GetSections();
        EXPECT_NEAR(sections[0].GetStart().x, c.vertices[0].first, kTolM) << c.name;
        EXPECT_NEAR(sections[0].GetStart().y, c.vertices[0].second, kTolM) << c.name;
        for (size_t k = 0; k < sections.size(); ++k) {
            EXPECT_NEAR(sections[k].GetEnd().x, c.vertices[k + 1].first, kTolM) << c.name << " " << k;
            EXPECT_NEAR(sections[k].GetEnd().y, c.vertices[k + 1].second, kTolM) << c.name << " " << k;
        }
        // At the outside corner (-10, 110) the distance to the route's corner is about 14.1, yet
        // the cross-track must still be -10, measured square to a section.
        for (double d : CrossTracks(*c.line, *wing))
            EXPECT_NEAR(d, c.offset, 1e-6) << c.name;
        EXPECT_NE(s.m_stateFlags & CSession::eWingLineOffsetInUse, 0u);
        // The session's own line is untouched.
        EXPECT_DOUBLE_EQ(s.m_lines[0]->GetSectionStartX(CSurveyLine::eSelFirst), 0.0);
    }
}

TEST(SessionMainLines, WingLineOfAnArcChangesItsRadius)
{
    // The arc turns clockwise, so its centre (100, 0) lies to starboard. Moving 20 that way
    // shortens the radius from 100 to 80, moving 20 to port lengthens it to 120.
    struct Case {
        float offset;
        double radius; // signed, clockwise positive
    } cases[] = {{20.0f, 80.0}, {-20.0f, 120.0}};
    for (const Case& c : cases) {
        CSession s;
        s.AddLine(Arc(kFile, 7), FALSE);
        SetSlot(s, 1, kFile, 7, 1, c.offset);
        s.UpdateMainLines();
        const CSurveyLine* wing = s.GetMainLineGeometry(1);
        ASSERT_NE(wing, nullptr);
        ASSERT_EQ(wing->GetSectionCount(), 1);
        const CSection& sec = wing->GetSections()[0];
        EXPECT_NEAR(sec.GetRadius(), c.radius, 1e-9);
        EXPECT_NEAR(std::hypot(sec.GetStart().x - 100.0, sec.GetStart().y), c.radius, 1e-9);
        EXPECT_NEAR(std::hypot(sec.GetEnd().x - 100.0, sec.GetEnd().y), c.radius, 1e-9);
        EXPECT_NEAR(sec.GetGeometry().centreX, 100.0, 1e-9);
        EXPECT_NEAR(sec.GetGeometry().centreY, 0.0, 1e-9);
        for (double d : CrossTracks(Arc(kFile, 7), *wing))
            EXPECT_NEAR(d, c.offset, 1e-6);
    }
}

TEST(SessionMainLines, OffsetsThatCannotApplyKeepTheUnshiftedLine)
{
    struct Case {
        const char* what;
        CSurveyLine line;
        int32_t inUse;
        float offset;
        // Whether the state flag is expected. On a line that is not a point it follows the slot's
        // in-use field, not whether the offset was applied, so a refused offset sets it as well.
        bool flag16;
    } cases[] = {
        {"beyond MaxWingLineOffset", Straight(kFile, "L1", 1, {{0, 0}, {0, 100}}), 1, 150.0f, true},
        {"not in use", Straight(kFile, "L1", 1, {{0, 0}, {0, 100}}), 0, 25.0f, false},
        {"zero offset", Straight(kFile, "L1", 1, {{0, 0}, {0, 100}}), 1, 0.0f, true},
        {"point line", Point(kFile, 1), 1, 25.0f, false},
        {"arc tighter than the offset", Arc(kFile, 1), 1, 100.0f, true},
    };
    // In the last case the offset of 100 equals the radius, so the parallel arc would shrink to a
    // point; the line itself is used instead.
    for (const Case& c : cases) {
        CSession s;
        s.AddLine(c.line, FALSE);
        SetSlot(s, 1, c.line.file_name.c_str(), 1, c.inUse, c.offset);
        s.UpdateMainLines();
        const CSurveyLine* geometry = s.GetMainLineGeometry(1);
        ASSERT_NE(geometry, nullptr) << c.what;
        EXPECT_EQ(geometry->line_name, c.line.line_name) << c.what;
        EXPECT_DOUBLE_EQ(geometry->GetSectionStartX(CSurveyLine::eSelFirst),
                         c.line.GetSectionStartX(CSurveyLine::eSelFirst))
            << c.what;
        EXPECT_EQ((s.m_stateFlags & CSession::eWingLineOffsetInUse) != 0, c.flag16) << c.what;
    }
}

// The vertices of corelink/tests/data/wing_line_reference.py (shapely's
// parallel_offset with mitre joins) for the route (0, 0), (100, 0), (160, 80).
TEST(SessionMainLines, WingLineOfARouteMatchesTheReferenceParallel)
{
    struct Case {
        const char* file;
        float offset;
        const char* name;
        // The second section heads (0.6, 0.8), so 25 to starboard shifts it by (20, -15), from
        // (100, 0) to (120, -15). Going back 12.5 along it reaches y = -25 at x = 112.5, the joint
        // with the first parallel; its end moves to (180, 65).
        std::vector<std::pair<double, double>> vertices;
    } cases[] = {
        {kFile, 25.0f, "L1 (25)", {{0, -25}, {112.5, -25}, {180, 65}}},
        {kFile, -25.0f, "L1 (-25)", {{0, 25}, {87.5, 25}, {140, 95}}},
        // A line of a PRO drawing is offset the same way.
        {"/data/drawing.pro", 25.0f, "L1 (25)", {{0, -25}, {112.5, -25}, {180, 65}}},
    };
    for (const Case& c : cases) {
        CSurveyLine route(c.file, "L1", CSurveyLine::eLineRoute, 3, 0);
        std::vector<sSectionRecord> records(2);
        records[0].endX = 100.0;
        // The KPs agree with the section lengths, 100 each, the second being hypot(60, 80). The
        // wing sections have other lengths, 112.5 for the first at 25 to starboard, so KPs worked
        // out afresh from the wing line would not pass the checks below.
        records[0].startKp = 2000.0;
        records[0].endKp = 2100.0;
        records[1].startX = 100.0;
        records[1].endX = 160.0;
        records[1].endY = 80.0;
        records[1].startKp = 2100.0;
        records[1].endKp = 2200.0;
        route.SetSections(&records);
        CSession s;
        s.AddLine(route, FALSE);
        SetSlot(s, 1, c.file, 3, 1, c.offset);
        s.UpdateMainLines();
        const CSurveyLine* wing = s.GetMainLineGeometry(1);
        ASSERT_NE(wing, nullptr);
        EXPECT_EQ(wing->line_name, c.name);
        EXPECT_EQ(wing->file_name, c.file);
        ASSERT_EQ(wing->GetSectionCount(), 2) << c.file << " " << c.offset;
        const auto& sections = wing->GetSections();
        EXPECT_NEAR(sections[0].GetStart().x, c.vertices[0].first, kTolM);
        EXPECT_NEAR(sections[0].GetStart().y, c.vertices[0].second, kTolM);
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_NEAR(sections[k].GetEnd().x, c.vertices[k + 1].first, 1e-9) << k;
            EXPECT_NEAR(sections[k].GetEnd().y, c.vertices[k + 1].second, 1e-9) << k;
        }
        // The copy carries the route's KPs.
        EXPECT_NEAR(sections[0].GetStartKp(), 2000.0, 1e-6);
        EXPECT_NEAR(sections[1].GetStartKp(), 2100.0, 1e-6);
        EXPECT_NEAR(sections[1].GetEndKp(), 2200.0, 1e-6);
    }
}

TEST(SessionMainLines, WingLineLeavesNoFileAndLogsAnArcTooTight)
{
    const std::string dir = ScratchDir("wing_files");
    const std::filesystem::path previous = std::filesystem::current_path();
    // The working directory belongs to the whole process. It is moved to a scratch folder to catch
    // any file written by relative path, and put back before the results are checked.
    std::filesystem::current_path(dir);
    std::vector<std::string> logged;
    {
        CapturedLog log;
        {
            // The session ends before the log capture does, so messages from its destructor would
            // count too.
            CSession s;
            s.AddLine(Straight(kFile, "L1", 1, {{0, 0}, {0, 100}}), FALSE);
            s.AddLine(Arc(kFile, 2), FALSE);
            SetSlot(s, 1, kFile, 1, 1, 25.0f);
            // No arc can be built at this offset, so the plain line is kept and one message naming
            // it is logged, the only one expected from the two slots.
            SetSlot(s, 2, kFile, 2, 1, 100.0f);
            s.UpdateMainLines();
            EXPECT_EQ(s.GetMainLineGeometry(1)->line_name, "L1 (25)");
            EXPECT_EQ(s.GetMainLineGeometry(2)->line_name, "A1");
        }
        logged = log.lines;
    }
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged.front().find("A1"), std::string::npos);
}

TEST(SessionMainLines, UpdateClearsTheWingLineFlagFirst)
{
    CSession s;
    s.AddLine(Straight(kFile, "L1", 1, {{0, 0}, {0, 100}}), FALSE);
    SetSlot(s, 1, kFile, 1, 1, 5.0f);
    s.UpdateMainLines();
    ASSERT_NE(s.m_stateFlags & CSession::eWingLineOffsetInUse, 0u);
    // Same line and offset, only no longer in use: a flag that was merely set and never cleared
    // would survive this update.
    SetSlot(s, 1, kFile, 1, 0, 5.0f);
    s.UpdateMainLines();
    EXPECT_EQ(s.m_stateFlags & CSession::eWingLineOffsetInUse, 0u);
    // Any non-zero in-use field applies the offset; only a positive one sets the flag.
    SetSlot(s, 1, kFile, 1, -1, 5.0f);
    s.UpdateMainLines();
    EXPECT_EQ(s.m_stateFlags & CSession::eWingLineOffsetInUse, 0u);
    ASSERT_NE(s.GetMainLineGeometry(1), nullptr);
    EXPECT_EQ(s.GetMainLineGeometry(1)->line_name, "L1 (5)");
}

TEST(SessionMainLines, SteeringMainLineIsSlotOneElseTheCurrentLine)
{
    CSession s;
    EXPECT_EQ(s.GetSteeringMainLine(), nullptr);

    s.AddLine(Straight(kFile, "current", 1, {{0, 0}, {0, 100}}), TRUE);
    s.AddLine(Straight(kFile, "main", 2, {{10, 0}, {10, 100}}), FALSE);
    s.AddLine(Point(kFile, 3), FALSE);
    // Cleared so that the check below can show GetSteeringMainLine setting it on the line it
    // returns.
    s.m_lines[0]->SetLineFlags(CSurveyLine::eFlagSearchAll, false);
    s.UpdateMainLines();
    CSurveyLine* steer = s.GetSteeringMainLine();
    // The pointer is compared, not the contents: the session's own line comes back, not a copy, so
    // the flag is set on that very line.
    ASSERT_EQ(steer, s.m_lines[0]);
    EXPECT_TRUE(steer->HasLineFlags(CSurveyLine::eFlagSearchAll));

    SetSlot(s, 1, kFile, 3); // a point is not steered along
    s.UpdateMainLines();
    EXPECT_EQ(s.GetSteeringMainLine(), s.m_lines[0]);

    SetSlot(s, 1, kFile, 2, 1, 5.0f);
    s.UpdateMainLines();
    steer = s.GetSteeringMainLine();
    ASSERT_EQ(steer, s.GetMainLineGeometry(1));
    EXPECT_EQ(steer->line_name, "main (5)");
    EXPECT_TRUE(steer->HasLineFlags(CSurveyLine::eFlagSearchAll));

    // Slot 1 now has no geometry entry, and below the slots are cut to nine; both must end in an
    // exception instead of a read past the array. These steps come last because they leave the
    // session's arrays out of step.
    s.m_mainLineGeometry.SetSize(1);
    EXPECT_TRUE(ThrowsInvalidArgument([&] { s.GetSteeringMainLine(); }));
    s.m_mainLines.SetSize(9);
    EXPECT_TRUE(ThrowsInvalidArgument([&] { s.CountResolvedMainLines(); }));
}

TEST(SessionMainLines, MainLinesFromAZmtFileResolveAfterReading)
{
    const std::string path = ScratchDir("mainzmt") + "/lines.ZMTLINE";
    WriteLineFile(path, FourLines());
    CSession s;
    ASSERT_EQ(s.AddProjectFile(path.c_str(), TRUE, FALSE), 4);
    SetSlot(s, 1, path.c_str(), 11, 1, 30.0f);
    SetSlot(s, 2, path.c_str(), 13);
    s.UpdateMainLines();

    EXPECT_EQ(s.GetMainLine(0).recordNumber, 10);
    EXPECT_STREQ(s.GetMainLine(0).label, "Current Line");
    EXPECT_EQ(s.GetMainLine(2).lineType, CSurveyLine::eLinePoint);
    // Slot 0 is resolved here as well, yet only slots 1 and 2 are counted.
    EXPECT_EQ(s.CountResolvedMainLines(), 2);
    const CSurveyLine* wing = s.GetMainLineGeometry(1);
    ASSERT_NE(wing, nullptr);
    EXPECT_EQ(wing->line_name, "L2 (30)");
    for (double d : CrossTracks(*s.FindLine(path.c_str(), 11), *wing))
        EXPECT_NEAR(d, 30.0, 1e-6);
}

TEST(SessionMainLines, LoadingAStreamResolvesTheSlots)
{
    CSession s;
    s.AddLine(Straight(kFile, "L1", 10, {{0, 0}, {0, 100}}), TRUE);
    SetSlot(s, 1, kFile, 10, 1, 20.0f);
    SetSlot(s, 2, kFile, 99);
    // Stored without UpdateMainLines: the stream's geometries are stale.
    std::vector<uint8_t> bytes;
    {
        ByteVectorFile file(&bytes, 4096);
        CArchive ar(&file, CArchive::store, 4096);
        s.SetSerializeMask(CSession::eMaskLines);
        s.Serialize(ar);
        ar.Close();
        file.Detach();
    }
    CByteArray array;
    array.SetSize(static_cast<INT_PTR>(bytes.size()));
    std::memcpy(array.GetData(), bytes.data(), bytes.size());
    CByteArrayFile file(4096);
    file.Attach(&array, FALSE);
    CArchive ar(&file, CArchive::load, 4096);
    CSession t;
    // Loading alone must bring the slots up to date: slot 0 gets its label, slot 1 its wing line,
    // and slot 2, whose record 99 does not exist, is emptied.
    ASSERT_TRUE(t.LoadFrom(ar));
    ar.Close();
    file.Detach();

    EXPECT_STREQ(t.GetMainLine(0).label, "Current Line");
    EXPECT_EQ(t.GetMainLine(0).recordNumber, 10);
    EXPECT_EQ(t.GetMainLine(2).recordNumber, 0);
    const CSurveyLine* wing = t.GetMainLineGeometry(1);
    ASSERT_NE(wing, nullptr);
    EXPECT_EQ(wing->line_name, "L1 (20)");
    EXPECT_NEAR(wing->GetSectionStartX(CSurveyLine::eSelFirst), 20.0, kTolM);
    EXPECT_NE(t.m_stateFlags & CSession::eWingLineOffsetInUse, 0u);
}

std::vector<uint8_t> StoreAll(CSession& s)
{
    std::vector<uint8_t> bytes;
    ByteVectorFile file(&bytes, 4096);
    CArchive ar(&file, CArchive::store, 4096);
    s.SetSerializeMask(CSession::eMaskAll);
    s.Serialize(ar);
    ar.Close();
    file.Detach();
    return bytes;
}

bool LoadBytes(CSession& s, const std::vector<uint8_t>& bytes)
{
    CByteArray array;
    array.SetSize(static_cast<INT_PTR>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(array.GetData(), bytes.data(), bytes.size());
    CByteArrayFile file(4096);
    file.Attach(&array, FALSE);
    CArchive ar(&file, CArchive::load, 4096);
    const bool ok = s.LoadFrom(ar);
    // Closed and detached whatever LoadFrom returned, while the array behind the file still
    // exists.
    ar.Close();
    file.Detach();
    return ok;
}

TEST(SessionMainLines, LoadingEmptiesSlotsOfMissingLinesAndKeepsTheirOtherFields)
{
    // Ten slots naming record 17 of a file, in a stream without lines.
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/session/v7_lines.bin", std::ios::binary);
    ASSERT_TRUE(in.good());
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    CSession s;
    ASSERT_TRUE(LoadBytes(s, bytes));
    EXPECT_STREQ(s.GetMainLine(0).label, "Current Point");
    EXPECT_EQ(s.GetMainLine(0).offsetInUse, 0);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(s.GetMainLine(i).recordNumber, 0) << i;
    // Starts at 1 because slot 0 is rebuilt from the current line, here none, and does not keep
    // its old label.
    for (int i = 1; i < 10; ++i) {
        EXPECT_STREQ(s.GetMainLine(i).fileName, "") << i;
        EXPECT_EQ(std::strlen(s.GetMainLine(i).label), 15u) << i;
        EXPECT_FLOAT_EQ(s.GetMainLine(i).wingLineOffset, -12.5f) << i;
        EXPECT_EQ(s.GetMainLine(i).carried1, 7) << i;
        EXPECT_DOUBLE_EQ(s.GetMainLine(i).carried4, 2.25) << i;
    }
}

TEST(SessionMainLines, ResolvedSessionRoundTripsByteExact)
{
    CSession a;
    a.AddLine(Straight(kFile, "L1", 10, {{0, 0}, {0, 100}}), TRUE);
    a.AddLine(Straight(kFile, "R1", 12, {{0, 0}, {0, 100}, {100, 100}}), FALSE);
    SetSlot(a, 1, kFile, 12, 1, -15.0f);
    SetSlot(a, 2, kFile, 10);
    // Needed for equal bytes: loading resolves the slots, so a stream stored from an unresolved
    // session would come back different.
    a.UpdateMainLines();
    const std::vector<uint8_t> first = StoreAll(a);
    CSession b;
    ASSERT_TRUE(LoadBytes(b, first));
    EXPECT_EQ(StoreAll(b), first);

    CSession fresh;
    fresh.UpdateMainLines();
    const std::vector<uint8_t> empty = StoreAll(fresh);
    CSession c;
    ASSERT_TRUE(LoadBytes(c, empty));
    EXPECT_EQ(StoreAll(c), empty);
}

sAreaRule Rule(const char* file, const char* line, int id)
{
    sAreaRule rule;
    rule.Where.File = file;
    rule.Where.Line = line;
    rule.Where.Id = id;
    rule.Where.Polygon.Add(1, 2, 3); // stale, must go
    return rule;
}

TEST(SessionMainLines, AreaPolygonsComeFromRoutes)
{
    CSession s;
    s.AddLine(Straight(kFile, "R1", 1, {{0, 0}, {0, 100}, {100, 100}, {100, 0}}), FALSE);
    s.AddLine(Straight(kFile, "single", 2, {{0, 0}, {0, 100}}), FALSE);
    std::vector<std::pair<double, double>> many;
    // Gives 52 points, so 51 sections, one more than is accepted; the copy of the first 51 points
    // below has 50 sections and still gets a polygon.
    for (int i = 0; i <= 51; ++i)
        many.push_back({i * 10.0, (i % 2) * 10.0});
    s.AddLine(Straight(kFile, "long", 3, many), FALSE);
    std::vector<std::pair<double, double>> fifty(many.begin(), many.begin() + 51);
    s.AddLine(Straight(kFile, "fifty", 4, fifty), FALSE);
    s.AddLine(Straight("/x/AutoPilot.ZMTLINE", "my swath_track 1", 5, {{0, 0}, {0, 9}, {9, 9}}), FALSE);
    s.AddLine(Straight("/x/other.zmtline", "my swath_track 1", 6, {{0, 0}, {0, 9}, {9, 9}}), FALSE);
    s.AddLine(Straight("/x/autopilot.zmtline", "Swath_Track", 7, {{0, 0}, {0, 9}, {9, 9}}), FALSE);
    // The second rule pairs the name R1 with number 2, which is the record number of the line
    // called single, and ends without a polygon.
    s.m_autoSurvey.AreaRules.Rules = {Rule("/DATA/lines.zmt", "r1", 1), Rule(kFile, "R1", 2),
                                      Rule("/x/autopilot.zmtline", "my swath_track 1", 5)};
    // Three stale entries, which the update must replace rather than add to.
    s.m_autoSurvey.AreaRules.Locations.resize(3);

    EXPECT_EQ(s.UpdateAreaRulePolygons(), 7);

    const auto& locations = s.m_autoSurvey.AreaRules.Locations;
    ASSERT_EQ(locations.size(), 4u);
    EXPECT_EQ(locations[0].Id, 1);
    EXPECT_EQ(locations[1].Id, 4);
    EXPECT_EQ(locations[2].Id, 6);
    EXPECT_EQ(locations[3].Id, 7); // "swath_track" is matched with its case
    EXPECT_STREQ(locations[0].File, kFile);
    EXPECT_STREQ(locations[0].Line, "R1");
    const CRealPolygon& p = locations[0].Polygon;
    ASSERT_EQ(p.GetSize(), 4);
    EXPECT_DOUBLE_EQ(p.GetAt(2).x, 100.0);
    EXPECT_DOUBLE_EQ(p.GetAt(2).y, 100.0);
    EXPECT_EQ(locations[1].Polygon.GetSize(), 51);

    const auto& rules = s.m_autoSurvey.AreaRules.Rules;
    EXPECT_EQ(rules[0].Where.Polygon.GetSize(), 4); // file and line name match without case
    EXPECT_EQ(rules[1].Where.Polygon.GetSize(), 0); // a single line gives no area
    EXPECT_EQ(rules[2].Where.Polygon.GetSize(), 0); // the driver's swath track
}

TEST(SessionMainLines, AreaPolygonOfAnArcRouteIsDensified)
{
    CSession s;
    CSurveyLine route("/d/a.zmt", "arc route", CSurveyLine::eLineRoute, 1, 0);
    std::vector<sSectionRecord> records(2);
    records[0].endX = 100.0;
    records[0].endY = 100.0;
    records[0].radius = 100.0;
    records[1].startX = 100.0;
    records[1].startY = 100.0;
    records[1].endX = 200.0;
    records[1].endY = 100.0;
    route.SetSections(&records);
    s.AddLine(route, FALSE);
    s.UpdateAreaRulePolygons();
    const auto& locations = s.m_autoSurvey.AreaRules.Locations;
    ASSERT_EQ(locations.size(), 1u);
    const CRealPolygon& p = locations[0].Polygon;
    // Start, joint and end alone would be three points, so more than three means the arc was
    // filled in. The joint (100, 100) is itself 100 from the centre; the last point, about 141
    // away, is the one left out of the loop.
    ASSERT_GT(p.GetSize(), 3);
    // Every point but the last lies on the arc.
    for (int i = 0; i + 1 < p.GetSize(); ++i)
        EXPECT_NEAR(std::hypot(p.GetAt(i).x - 100.0, p.GetAt(i).y), 100.0, 1e-9) << i;
}

} // namespace
