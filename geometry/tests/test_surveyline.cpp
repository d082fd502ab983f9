// Survey lines: building, KP numbering, reversal, merging, storage, the active
// section search and the line queries.

#include "geometry/SurveyLine.h"

#include "foundation/archive.h"
#include "geometry/RealPolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>

namespace {

// Checks a survey line from construction to queries, mostly against short lines whose lengths, KPs
// and offsets can be worked out by hand. Small builders lay out lines by vertices, and the tests
// then renumber, reverse, merge, store or search them and compare the results with literal
// numbers. Coordinates are x east and y north, bearings run clockwise from north, and a positive
// offset lies to the right of the running direction. Searches and some KP queries change the
// line's active section, so the order of calls within a test matters and many table cases build a
// new line.
constexpr double line_tol_m = 1e-9; // metres; exact arithmetic on short lines

// One right-angled corner at (0, 100) between two 100 m legs. The zero KPs passed in mean "not
// given", so the line numbers itself by length: 0, 100, 200.
CSurveyLine NorthThenEast()
{
    CSurveyLine line;
    line.AddPoint(0, 0, 0, 0, 0);
    line.AddPoint(0, 100, 0, 0, 0);
    line.AddPoint(100, 100, 0, 0, 0);
    return line;
}

// n straight sections of the given length running north from (0, 0).
CSurveyLine NorthSections(int n, double length)
{
    CSurveyLine line;
    for (int i = 0; i <= n; ++i)
        line.AddPoint(0, i * length, 0, 0, 0);
    return line;
}

// The archive writes into the vector it was constructed on, so the bytes can be returned as soon
// as serialize_to is done.
Hvl::ByteVector SaveLine(const CSurveyLine& line)
{
    Hvl::ByteVector bytes;
    Hvl::ByteVectorArchive ar(bytes);
    line.serialize_to(ar);
    return bytes;
}

// Appends the four bytes in the machine's own order. The tests that patch or read byte 0 of a blob
// as the version rely on the low byte coming first.
void PutInt(Hvl::ByteVector& b, int32_t v)
{
    uint8_t raw[4];
    std::memcpy(raw, &v, 4);
    b.insert(b.end(), raw, raw + 4);
}

} // namespace

// --- Building and KPs -------------------------------------------------------------

TEST(SurveyLineBuild, VerticesMakeARouteNumberedByLength)
{
    const CSurveyLine line = NorthThenEast();
    ASSERT_EQ(line.GetSectionCount(), 2);
    EXPECT_EQ(line.line_type, CSurveyLine::eLineRoute);
    EXPECT_DOUBLE_EQ(line.GetSections()[0].GetEndKp(), 100);
    EXPECT_DOUBLE_EQ(line.GetSections()[1].GetStartKp(), 100);
    EXPECT_DOUBLE_EQ(line.GetSections()[1].GetEndKp(), 200);
    EXPECT_TRUE(line.HasLineFlags(CSurveyLine::eFlagKpRising | CSurveyLine::eFlagKpScaleOne));
    EXPECT_FALSE(line.HasLineFlags(CSurveyLine::eFlagKpScaleOther));
    // Only the two outer ends of a line are extended. The joint at (0, 100) is extended from
    // neither side, because there the neighbouring section takes over.
    EXPECT_TRUE(line.GetSections()[0].IsStartExtended());
    EXPECT_FALSE(line.GetSections()[0].IsEndExtended());
    EXPECT_FALSE(line.GetSections()[1].IsStartExtended());
    EXPECT_TRUE(line.GetSections()[1].IsEndExtended());
}

// Follows one line through three vertices. The first gives KP 500, and a lone point gets a nominal
// end KP one higher. The second passes KP 0, which counts as not given, so its 100 m run on from
// 500 to 600.
TEST(SurveyLineBuild, FirstVertexKpCarriesOn)
{
    CSurveyLine line;
    line.AddVertex(10, 10, 0, 500, 1, 2);
    ASSERT_EQ(line.GetSectionCount(), 1);
    EXPECT_EQ(line.line_type, CSurveyLine::eLinePoint);
    EXPECT_DOUBLE_EQ(line.GetSections()[0].GetStartKp(), 500);
    EXPECT_DOUBLE_EQ(line.GetSections()[0].GetEndKp(), 501);
    line.AddVertex(10, 110, 0, 0, 3, 4);
    ASSERT_EQ(line.GetSectionCount(), 1); // the point section is replaced
    EXPECT_EQ(line.line_type, CSurveyLine::eLineSingle);
    EXPECT_DOUBLE_EQ(line.GetSections()[0].GetStartKp(), 500);
    EXPECT_DOUBLE_EQ(line.GetSections()[0].GetEndKp(), 600);
    // The value comes from the second vertex, the one that completed the section, and not from the
    // first, which passed 1.
    EXPECT_DOUBLE_EQ(line.GetSections()[0].GetStart().value, 3);
    // A given KP ends the new section there.
    line.AddVertex(10, 210, 0, 650, 0, 0);
    EXPECT_DOUBLE_EQ(line.GetSections()[1].GetEndKp(), 650);
    // The section runs from KP 600 to the given 650 over 100 m, so its scale is 50 / 100 = 0.5.
    EXPECT_NEAR(line.GetSections()[1].GetKpScale(), 0.5, 1e-12);
}

TEST(SurveyLineBuild, RecordsWithAndWithoutKps)
{
    // All KPs are zero, so the line is numbered by length. The second record starts and ends at
    // (0, 100) and is left out, which makes the 50 m record section 1, with KPs 100 to 150.
    std::vector<sSectionRecord> zero = {{0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0},
                                        {0, 100, 0, 0, 100, 0, 0, 0, 0, 0, 0}, // no length: dropped
                                        {0, 100, 0, 50, 100, 0, 0, 0, 0, 0, 0}};
    CSurveyLine line;
    line.SetSections(&zero);
    ASSERT_EQ(line.GetSectionCount(), 2);
    EXPECT_DOUBLE_EQ(line.GetSections()[1].GetStartKp(), 100);
    EXPECT_DOUBLE_EQ(line.GetSections()[1].GetEndKp(), 150);

    // KPs that are given are kept. They fall by 999 over the first 1000 m and by 500 over the next
    // 500 m, so the overall scale is -1499 / 1500. That is close to one in size but still counts
    // as another scale.
    std::vector<sSectionRecord> falling = {{0, 0, 0, 0, 1000, 0, 0, 1500, 501, 0, 0},
                                           {0, 1000, 0, 0, 1500, 0, 0, 501, 1.0, 0, 0}};
    line.SetSections(&falling);
    EXPECT_DOUBLE_EQ(line.GetSections()[0].GetStartKp(), 1500);
    EXPECT_NEAR(line.GetOverallKpScale(), -1499.0 / 1500.0, 1e-12);
    EXPECT_TRUE(line.HasLineFlags(CSurveyLine::eFlagKpScaleOther));
    EXPECT_FALSE(line.HasLineFlags(CSurveyLine::eFlagKpScaleOne));
    EXPECT_FALSE(line.HasLineFlags(CSurveyLine::eFlagKpRising));

    // A null or empty list changes nothing.
    const CSurveyLine before = line;
    line.SetSections(nullptr);
    std::vector<sSectionRecord> none;
    line.SetSections(&none);
    EXPECT_EQ(line, before);
}

// Each vertex record is completed by the vertex after it, so the last one has no end. The
// constructor works on the caller's own list: after three vertices it leaves two records there,
// matching the two sections of the line.
TEST(SurveyLineBuild, RecordListConstructorDropsTheOpenRecord)
{
    std::vector<sSectionRecord> records;
    AppendVertexRecord(&records, 0, 0, 0, 0, 0);
    AppendVertexRecord(&records, 0, 100, 0, 100, 0);
    AppendVertexRecord(&records, 100, 100, 0, 200, 0);
    CSurveyLine line(&records);
    EXPECT_EQ(records.size(), 2u);
    EXPECT_EQ(line.GetSectionCount(), 2);
    EXPECT_DOUBLE_EQ(line.GetTotalLength(), 200);
}

TEST(SurveyLineBuild, PointSectionPolygonExtendExpand)
{
    CSurveyLine line;
    line.SetToPoint(5, 6, 7, 1, 2);
    EXPECT_EQ(line.line_type, CSurveyLine::eLinePoint);
    // The 40 m are centred on the point and run north, 20 m to each side of y = 6, hence -14 and
    // 26.
    line.ExpandPointToSection(40);
    ASSERT_EQ(line.GetSectionCount(), 1);
    EXPECT_DOUBLE_EQ(line.GetSections()[0].GetStart().y, -14);
    EXPECT_DOUBLE_EQ(line.GetSections()[0].GetEnd().y, 26);
    // The extension is added as a section of its own, from y = 26 to 36, and the first section
    // keeps its end.
    line.ExtendSingleSection(10); // along the chord: north
    ASSERT_EQ(line.GetSectionCount(), 2);
    EXPECT_NEAR(line.GetSections()[1].GetEnd().y, 36, line_tol_m);

    // Start and end coincide, so no section is made even though KPs 0 to 10 are given. The line
    // falls back to the point type with an empty section list.
    line.SetToSection(1, 1, 0, 1, 1, 0, 0, 10, 0, 0, 0);
    EXPECT_EQ(line.GetSectionCount(), 0);
    EXPECT_EQ(line.line_type, CSurveyLine::eLinePoint);

    CRealPolygon polygon;
    polygon.Add(0, 0, 0);
    polygon.Add(0, 10, 0);
    polygon.Add(10, 10, 0);
    line.SetFromPolygon(polygon, false);
    EXPECT_EQ(line.GetSectionCount(), 2);
    // Appending also joins the old end to the polygon's first vertex. From (10, 10) the line goes
    // to (0, 0), then (0, 10), then (10, 10), which adds three sections to the two already there.
    line.SetFromPolygon(polygon, true); // appends from the last point
    EXPECT_EQ(line.GetSectionCount(), 5);
}

TEST(SurveyLineKp, RangeAndAssignment)
{
    CSurveyLine line = NorthThenEast();
    // The range is spread over the length: 400 KP units down over 200 m is -2 per metre, so the
    // joint after 100 m gets 800.
    line.SetKpRange(1000, 600);
    EXPECT_DOUBLE_EQ(line.GetSections()[0].GetEndKp(), 800);
    EXPECT_DOUBLE_EQ(line.GetSections()[1].GetEndKp(), 600);
    EXPECT_TRUE(line.HasLineFlags(CSurveyLine::eFlagKpScaleOther));
    // The KP search needs the direction of the new numbering.
    EXPECT_FALSE(line.HasLineFlags(CSurveyLine::eFlagKpRising));
    double x, y;
    // KP 700 is halfway between 800 and 600 on the eastbound section, which gives (50, 100). The
    // height is not wanted, so null is passed for it.
    ASSERT_TRUE(line.GetPositionAtKp(700, 0, &x, &y, nullptr));
    EXPECT_NEAR(x, 50, line_tol_m);
    EXPECT_NEAR(y, 100, line_tol_m);

    // Renumbering from 10 keeps the falling direction set by the range above, so 200 m later the
    // KP is -190. A scale of minus one still sets the scale-one flag, since the flag does not
    // depend on direction.
    line.AssignKpFrom(10);
    EXPECT_DOUBLE_EQ(line.GetSections()[1].GetEndKp(), 10 - 200);
    EXPECT_TRUE(line.HasLineFlags(CSurveyLine::eFlagKpScaleOne));
}

// --- Reversal and merging ----------------------------------------------------------

TEST(SurveyLineReverse, ThreeSectionsKeepTheActiveSection)
{
    CSurveyLine line = NorthSections(3, 100);
    line.SetActiveSection(0);
    const CSurveyLine original = line;
    line.Reverse(true);
    // The active section is followed to its new place: index i of n becomes n - 1 - i, here 0 of 3
    // becomes 2.
    EXPECT_EQ(line.GetActiveSection(), 2);
    EXPECT_TRUE(line.HasLineFlags(CSurveyLine::eFlagReversed));
    EXPECT_DOUBLE_EQ(line.GetSections()[0].GetStart().y, 300);
    // KPs stay with their positions when the line is turned round. The old end at y = 300 keeps KP
    // 300 and becomes the start, so the numbering now falls.
    EXPECT_DOUBLE_EQ(line.GetSections()[0].GetStartKp(), 300);
    EXPECT_FALSE(line.HasLineFlags(CSurveyLine::eFlagKpRising));
    EXPECT_TRUE(line.GetSections()[0].IsStartExtended());
    EXPECT_TRUE(line.GetSections()[2].IsEndExtended());
    line.Reverse(false);
    // The flag is toggled by each reversal, so a second one clears it and gives back the original
    // sections.
    EXPECT_FALSE(line.HasLineFlags(CSurveyLine::eFlagReversed));
    EXPECT_EQ(line.GetSections(), original.GetSections());

    CSurveyLine point;
    point.SetToPoint(1, 1, 0, 0, 0);
    point.Reverse(true);
    // A point has no direction to turn, so the reversed flag stays clear.
    EXPECT_FALSE(point.HasLineFlags(CSurveyLine::eFlagReversed));
}

TEST(SurveyLineMerge, JoinsCutsAndRefuses)
{
    // Four sections of 100 m: north, east, north, east.
    auto four = [] {
        CSurveyLine l;
        l.AddPoint(0, 0, 0, 0, 0);
        l.AddPoint(0, 100, 0, 0, 0);
        l.AddPoint(100, 100, 0, 0, 0);
        l.AddPoint(100, 200, 0, 0, 0);
        l.AddPoint(200, 200, 0, 0, 0);
        return l;
    };

    CSurveyLine a = four();
    // The arguments are the first section and the number of sections. With true, the KPs are
    // renumbered to the new length and the sections behind are shifted to stay continuous.
    ASSERT_TRUE(a.MergeSections(1, 2, true));
    ASSERT_EQ(a.GetSectionCount(), 3);
    const CSection& m = a.GetSections()[1];
    EXPECT_DOUBLE_EQ(m.GetStart().x, 0);
    EXPECT_DOUBLE_EQ(m.GetStart().y, 100);
    EXPECT_DOUBLE_EQ(m.GetEnd().x, 100);
    EXPECT_DOUBLE_EQ(m.GetEnd().y, 200);
    // The joined section is the straight chord from (0, 100) to (100, 200), about 141.42 m, where
    // the old path took 200 m. Its end KP drops from 300 to about 241.42, a shift of -58.58 that
    // the last section must share.
    const double shift = 100 + std::sqrt(20000.0) - 300;
    EXPECT_NEAR(m.GetEndKp(), 300 + shift, 1e-9);
    EXPECT_NEAR(a.GetSections()[2].GetStartKp(), 300 + shift, 1e-9);
    EXPECT_NEAR(a.GetSections()[2].GetEndKp(), 400 + shift, 1e-9);

    // A range from section 0 joins its sections into one like any other range;
    // none before its last one is deleted.
    CSurveyLine b = four();
    // With false, the joined section keeps the outer KPs of the range, 0 and 200, although its
    // chord is only about 141.42 m long.
    ASSERT_TRUE(b.MergeSections(0, 2, false));
    ASSERT_EQ(b.GetSectionCount(), 3);
    EXPECT_DOUBLE_EQ(b.GetSections()[0].GetStart().y, 0);
    EXPECT_DOUBLE_EQ(b.GetSections()[0].GetEnd().x, 100);
    EXPECT_DOUBLE_EQ(b.GetSections()[0].GetEnd().y, 100);
    EXPECT_DOUBLE_EQ(b.GetSections()[0].GetStartKp(), 0);
    EXPECT_DOUBLE_EQ(b.GetSections()[0].GetEndKp(), 200);
    EXPECT_DOUBLE_EQ(b.GetSections()[1].GetStart().y, 100); // old section 2
    EXPECT_TRUE(b.GetSections()[0].IsStartExtended());

    // A range reaching the last section cuts the line before its first section.
    CSurveyLine c = four();
    // A count of 5 from section 2 runs past the end of the line and is accepted. Sections 2 and 3
    // go, and the end of section 1 becomes the extended end of the line.
    ASSERT_TRUE(c.MergeSections(2, 5, false));
    EXPECT_EQ(c.GetSectionCount(), 2);
    EXPECT_TRUE(c.GetSections()[1].IsEndExtended());
    CSurveyLine d = four();
    // Even a single section counts as reaching the end when it is the last one, so it is cut off
    // and three remain.
    ASSERT_TRUE(d.MergeSections(3, 1, false));
    EXPECT_EQ(d.GetSectionCount(), 3);
    // One section in the middle: it becomes its own chord.
    CSurveyLine e = four();
    ASSERT_TRUE(e.MergeSections(1, 1, false));
    EXPECT_EQ(e.GetSectionCount(), 4);

    // A negative first index, a first index just past the last section, and a count of zero. Each
    // must return false before anything in the line has been touched.
    for (auto [f, n] : {std::pair{-1, 1}, {4, 1}, {0, 0}}) {
        CSurveyLine g = four();
        const CSurveyLine before = g;
        EXPECT_FALSE(g.MergeSections(f, n, true));
        EXPECT_EQ(g, before);
    }
}

// --- Storage -----------------------------------------------------------------------

TEST(SurveyLineStorage, VersionFiveRoundTrip)
{
    CSurveyLine line = NorthThenEast();
    line.file_name = "lines/a.zmtline";
    line.line_name = "Main 7";
    line.record_number = 42;
    line.colour = 0x00FF8040;
    line.search_distance = 25.5;
    line.SetLineFlags(0x100, true);
    const Hvl::ByteVector bytes = SaveLine(line);
    // In order: version, two names each with a one-byte length, four integers (type, record,
    // colour, flags), the section count, two sections of 96 bytes and the search distance as a
    // double. Any change to this layout shows up here as a different size.
    ASSERT_EQ(bytes.size(), 4u + 1 + 15 + 1 + 6 + 16 + 4 + 2 * 96 + 8);
    EXPECT_EQ(bytes[0], 5);
    EXPECT_EQ(bytes[4], 15); // short text prefix
    EXPECT_EQ(bytes[4 + 1 + 15], 6);

    CSurveyLine back;
    Hvl::ByteVectorArchive in(bytes);
    back.serialize_from(in);
    EXPECT_EQ(back, line);
    // Reading must stop exactly at the end of the data, since whatever follows the line in a
    // larger archive is read from that position.
    EXPECT_EQ(in.position(), bytes.size());
}

TEST(SurveyLineStorage, VersionFourKeepsTheSearchDistance)
{
    CSurveyLine line = NorthThenEast();
    line.line_name = "old";
    Hvl::ByteVector bytes = SaveLine(line);
    bytes[0] = 4;
    bytes.erase(bytes.end() - 8, bytes.end()); // no search distance in version 4

    CSurveyLine back;
    // A value that no default is likely to match: the older format has nothing to put there, so
    // the reader must leave the member as it finds it.
    back.search_distance = 77.0;
    Hvl::ByteVectorArchive in(bytes);
    back.serialize_from(in);
    EXPECT_EQ(back.version, 4);
    EXPECT_DOUBLE_EQ(back.search_distance, 77.0);
    // Reading keeps the stored version 4 in the line. Version and search distance are set to match
    // first, so that the comparison speaks for all the other members.
    back.version = 5;
    back.search_distance = line.search_distance;
    EXPECT_EQ(back, line);
}

TEST(SurveyLineStorage, UnknownVersionTruncationAndCorruptCounts)
{
    const CSurveyLine line = NorthThenEast();
    const Hvl::ByteVector good = SaveLine(line);

    Hvl::ByteVector v6 = good;
    v6[0] = 6;
    CSurveyLine target;
    Hvl::ByteVectorArchive in6(v6);
    try {
        target.serialize_from(in6);
        FAIL() << "no exception";
    } catch (const Hvl::IArchiveException& e) {
        EXPECT_EQ(e.code(), 7);
        EXPECT_NE(std::string(e.what()).find("Survey line"), std::string::npos);
    }
    // The version is stored in the line before it is refused, so it stays there after the
    // exception.
    EXPECT_EQ(target.version, 6);

    // Every cut of the blob fails and leaves the line as it was.
    for (size_t n = 0; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        const Hvl::ByteVector cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        CSurveyLine t = NorthSections(1, 50);
        const CSurveyLine before = t;
        Hvl::ByteVectorArchive ar(cut);
        EXPECT_THROW(t.serialize_from(ar), Hvl::IArchiveException);
        // Below four bytes not even the version is complete, and only the exception is checked.
        if (n >= 4) {
            EXPECT_TRUE(t.Equals(before, false));
        }
    }

    // Section counts the data do not hold.
    const size_t countAt = 4 + 1 + 1 + 16;
    // Two negative counts, one section more than the blob contains, and two huge ones. The count
    // has to be checked against the remaining bytes before any memory is reserved or any section
    // is read.
    for (int32_t count : {-1, INT32_MIN, 3, 1000000, INT32_MAX}) {
        SCOPED_TRACE(count);
        Hvl::ByteVector bad = good;
        std::memcpy(bad.data() + countAt, &count, 4);
        CSurveyLine t;
        Hvl::ByteVectorArchive ar(bad);
        EXPECT_THROW(t.serialize_from(ar), Hvl::IArchiveException);
        EXPECT_EQ(t.GetSectionCount(), 0);
        // Refused on the count itself: no section was read.
        EXPECT_EQ(ar.position(), countAt + 4);
    }

    // A corrupted section version inside the line.
    Hvl::ByteVector badSection = good;
    // The first byte after the count is the low byte of the first section's own version.
    badSection[countAt + 4] = 9;
    CSurveyLine t;
    Hvl::ByteVectorArchive ar(badSection);
    EXPECT_THROW(t.serialize_from(ar), Hvl::IArchiveException);
}

TEST(SurveyLineStorage, HandWrittenVersionFourBlob)
{
    // Version 4, names "f" and "", type 1, record 3, colour 9, flags 5, one section.
    Hvl::ByteVector b;
    PutInt(b, 4);
    b.push_back(1);
    b.push_back('f');
    b.push_back(0);
    PutInt(b, 1);
    PutInt(b, 3);
    PutInt(b, 9);
    PutInt(b, 5);
    PutInt(b, 1);
    const CSection s(0, 0, 0, 30, 40, 0, 0, 50, 0, 0, 0, false, false);
    // Writing through an archive on a vector that already has content appends to it, so the
    // section lands right behind the count. A new archive on the same vector then reads from its
    // start.
    Hvl::ByteVectorArchive sec(b);
    s.serialize_to(sec);
    CSurveyLine line;
    Hvl::ByteVectorArchive in(b);
    line.serialize_from(in);
    EXPECT_EQ(line.file_name, "f");
    EXPECT_EQ(line.line_name, "");
    EXPECT_EQ(line.record_number, 3);
    EXPECT_EQ(line.colour, 9);
    EXPECT_TRUE(line.HasLineFlags(CSurveyLine::eFlagKpScaleOne | 5));
    EXPECT_DOUBLE_EQ(line.GetTotalLength(), 50);
    // A line read with a single section has that section active at once, without a search.
    EXPECT_EQ(line.GetActiveSection(), 0);
}

// --- Finding the section a position is on -------------------------------------------

TEST(SurveyLineSearch, JointGateOfARightAngle)
{
    // The gate passes through the corner (0, 100) on bearing 135, so a position is ahead of it
    // when x + y exceeds 100. For example (5, 105) gives 110 and belongs to section 1, 5 m to its
    // left, while (5, 95) gives exactly 100 and stays with section 0.
    struct Case {
        const char* legend;
        double x, y;
        int32_t section;
        double cross;
    } cases[] = {
        {"beside the first section", -5, 50, 0, -5},
        {"beside the second section", 50, 95, 1, 5},
        {"outside the corner, ahead of the gate", 5, 105, 1, -5},
        {"on the gate line: the first section wins the tie", 5, 95, 0, 5},
        {"behind the first start gate", 0, -50, 0, 0},
        {"ahead of the last end gate", 150, 100, 1, 0},
        {"far outside the corner", -40, 150, 1, -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CSurveyLine line = NorthThenEast();
        EXPECT_EQ(line.FindSection(c.x, c.y), c.section);
        EXPECT_EQ(line.GetActiveSection(), c.section);
        EXPECT_NEAR(line.GetCrossTrackAt(c.x, c.y, 0), c.cross, 1e-9);
    }
    const CSurveyLine line = NorthThenEast();
    // The gate is square to the mean of the two section bearings: (0 + 90) / 2 + 90 = 135.
    EXPECT_NEAR(line.GetSections()[0].GetJointGateBearing(line.GetSections()[1]), 135, 1e-12);
}

TEST(SurveyLineSearch, RepeatedPositionAndOneSection)
{
    CSurveyLine line = NorthThenEast();
    EXPECT_EQ(line.FindSection(50, 95), 1);
    line.SetActiveSection(0); // the same position returns the active section at once
    EXPECT_EQ(line.FindSection(50, 95), 0);
    // Positions are compared exactly, so even the next smaller double counts as a new position and
    // starts a search.
    EXPECT_EQ(line.FindSection(50, std::nextafter(95.0, 0.0)), 1); // searched again

    CSurveyLine single = NorthSections(1, 100);
    for (auto [x, y] : {std::pair{0.0, -500.0}, {1e6, 1e6}, {-3.0, 50.0}})
        EXPECT_EQ(single.FindSection(x, y), 0);
    CSurveyLine empty;
    // An empty line answers with -1 as the section, and the offset query gives 0 instead of
    // failing.
    EXPECT_EQ(empty.FindSection(1, 2), -1);
    EXPECT_DOUBLE_EQ(empty.GetCrossTrackAt(1, 2, 0), 0);
}

TEST(SurveyLineSearch, NeighbourhoodOfTheActiveSectionAndSearchAll)
{
    // 20 sections of 3 m north, then 30 m east and 60 m back south: a position
    // 20 m east of the northbound run lies 10 m from the southbound leg.
    auto line = [] {
        CSurveyLine l = NorthSections(20, 3);
        l.AddPoint(30, 60, 0, 0, 0);
        l.AddPoint(30, 0, 0, 0, 0);
        return l;
    };
    // With section 5 active the neighbourhood reaches three sections to each side, 2 to 8. Section
    // n covers y from 3n to 3n + 3, so y = 25.5 falls in section 8 and is accepted at 20 m,
    // although section 21 is only 10 m away.
    struct Case {
        const char* legend;
        double y;
        bool searchAll;
        int32_t section;
    } cases[] = {
        {"section 8 is the last of the neighbourhood", 25.5, false, 8},
        {"section 9 lies outside it: the full search finds the nearer leg", 28.5, false, 21},
        {"section 2 is the first of the neighbourhood", 7.5, false, 2},
        {"section 1 lies outside it", 4.5, false, 21},
        {"searching all sections finds the nearer leg", 25.5, true, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CSurveyLine l = line();
        // Set in both directions because a newly built line has search-all on, which would bypass
        // the neighbourhood.
        l.SetLineFlags(CSurveyLine::eFlagSearchAll, c.searchAll);
        l.FindSection(0.5, 16.5); // settles on section 5
        ASSERT_EQ(l.GetActiveSection(), 5);
        EXPECT_EQ(l.FindSection(20, c.y), c.section);
    }
}

// The search keeps its gates between positions: a line changed after a
// search finds the sections a line built in its new shape finds.
TEST(SurveyLineSearch, GatesFollowALineChangedAfterASearch)
{
    auto u = [] {
        CSurveyLine l;
        l.Initialize("", "U", CSurveyLine::eLineRoute, 1, 1);
        for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 100.0}, {100.0, 100.0}, {100.0, 0.0}})
            l.AddPoint(x, y, 0, 0, 0);
        return l;
    };
    struct Case {
        const char* legend;
        std::function<void(CSurveyLine&)> change;
    };
    const Case cases[] = {
        {"a section added", [](CSurveyLine& l) { l.AddPoint(100, -100, 0, 0, 0); }},
        {"reversed", [](CSurveyLine& l) { l.Reverse(false); }},
        {"the corner section made an arc",
         [](CSurveyLine& l) {
             // This change goes through the section pointer and not through a method of the line,
             // so the gates must also follow edits made that way. The radius of 60 fits, being
             // more than half the 100 m chord.
             l.SetActiveSection(1);
             l.GetSection(CSurveyLine::eSelActive)->SetRadius(60.0);
         }},
        {"rebuilt from other vertices", [](CSurveyLine& l) {
             CRealPolygon p;
             for (auto [x, y] : {std::pair{0.0, 0.0}, {50.0, 120.0}, {100.0, 0.0}})
                 p.Add(x, y, 0.0);
             l.SetFromPolygon(p, false);
         }},
    };
    const std::vector<std::pair<double, double>> positions = {{-5, 50},  {5, 95},   {50, 105}, {50, 90}, {95, 95},
                                                              {105, 50}, {95, -50}, {40, 80},  {60, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CSurveyLine searched = u();
        // These searches make the line build its gates for the old shape, which is what could go
        // stale after the change.
        for (auto [x, y] : positions)
            searched.FindSection(x, y);
        c.change(searched);
        CSurveyLine fresh = u();
        c.change(fresh);
        for (auto [x, y] : positions) {
            SCOPED_TRACE(::testing::Message() << x << ", " << y);
            // Forgets the section found for the previous position, so that it cannot steer this
            // search.
            searched.SetActiveSection(-1);
            EXPECT_EQ(searched.FindSection(x, y), fresh.FindSection(x, y));
            // The reference line is rebuilt for every position, so that its answer never depends
            // on gates kept from an earlier search.
            fresh = u();
            c.change(fresh);
        }
    }
}

TEST(SurveyLineSearch, ValidateActiveSection)
{
    CSurveyLine line = NorthThenEast();
    // The check only acts with search-all off. At 5 m the offset is within the limit of 10 and
    // section 0 stays active; at 15 m the active section is dropped to -1.
    line.SetLineFlags(CSurveyLine::eFlagSearchAll, false);
    line.ValidateActiveSection(-5, 50, 10);
    EXPECT_EQ(line.GetActiveSection(), 0);
    line.ValidateActiveSection(-15, 50, 10);
    EXPECT_EQ(line.GetActiveSection(), -1);
    // With search-all set nothing is checked.
    CSurveyLine all = NorthThenEast();
    all.ValidateActiveSection(-15, 50, 10);
    EXPECT_EQ(all.GetActiveSection(), -1); // untouched: still as after building
}

// --- Queries ------------------------------------------------------------------------------

TEST(SurveyLineQueries, ChainagePairsAndTheirInverse)
{
    // The meaning of the pair depends on the line type: a route gives the KP in kilometres (50 m
    // is 0.05) and the offset, a single line gives metres and the offset, and a point gives the
    // distance and the bearing to it. From (0, -10) the point lies 10 m due north, hence 10 and 0.
    struct Case {
        const char* legend;
        CSurveyLine line;
        double x, y, first, second;
        const char *label1, *label2;
    };
    CSurveyLine point;
    point.SetToPoint(0, 0, 0, 0, 0);
    Case cases[] = {
        {"route", NorthThenEast(), -5, 50, 0.05, -5, "KP", "DX"},
        {"single line", NorthSections(1, 100), -5, 50, 50, -5, "MP", "DX"},
        {"point", point, 0, -10, 10, 0, "DtP", "BtP (\xB0)"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.legend);
        double first = -1, second = -1;
        CString l1, l2;
        c.line.GetChainageWithLabelsAt(c.x, c.y, &first, &second, &l1, &l2);
        EXPECT_NEAR(first, c.first, 1e-12);
        EXPECT_NEAR(second, c.second, 1e-9);
        EXPECT_STREQ(static_cast<LPCSTR>(l1), c.label1);
        EXPECT_STREQ(static_cast<LPCSTR>(l2), c.label2);
        double x = -1, y = -1;
        c.line.GetPositionAtChainage(first, second, &x, &y);
        EXPECT_NEAR(x, c.x, 1e-9);
        EXPECT_NEAR(y, c.y, 1e-9);
    }
    CString s1, s2;
    // With true as the last argument the bearing label comes without its degree sign.
    GetChainageLabelsForType(0, &s1, &s2, true);
    EXPECT_STREQ(static_cast<LPCSTR>(s2), "BtP");
    // A reversed single line: the offset is negated on the way back.
    CSurveyLine rev = NorthSections(1, 100);
    rev.Reverse(false);
    double f, s, x, y;
    rev.GetChainageAt(4, 30, &f, &s);
    rev.GetPositionAtChainage(f, s, &x, &y);
    EXPECT_NEAR(x, 4, 1e-9);
    EXPECT_NEAR(y, 30, 1e-9);
}

TEST(SurveyLineQueries, SpeedComponentsAndTimeToGo)
{
    // Time to go is the distance to the target divided by the speed along the line. In mode 0 the
    // target is the end being approached: from y = -100 going forward it is 1100 m at 5 m/s, so
    // 220 s. Moving across the line gives 0 instead of a division by zero, as does an unknown
    // mode.
    struct Case {
        const char* legend;
        double y, course;
        int32_t mode;
        double along, cross, timeToGo;
    } cases[] = {
        {"on the line, forward, to the far end", 500, 0, 0, 5, 0, 100},
        {"on the line, backward, back to the start", 500, 180, 0, -5, 0, 100},
        {"across the line", 500, 90, 0, 0, 5, 0},
        {"before the line, forward", -100, 0, 0, 5, 0, 220},
        {"beyond it, backward, to the start", 1100, 180, 0, -5, 0, 220},
        {"to the end of the section", 500, 0, 1, 5, 0, 100},
        {"to the start of the line, forward on it", 500, 0, 2, 5, 0, 0},
        {"unknown mode", 500, 0, 7, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.legend);
        CSurveyLine line = NorthSections(1, 1000);
        // Starting from -1 shows that a result of 0 was really written by the call.
        double along = -1, cross = -1, ttg = -1;
        ASSERT_TRUE(line.GetSpeedComponentsAt(0, c.y, 5, c.course, &along, &cross, &ttg, c.mode));
        EXPECT_NEAR(along, c.along, 1e-9);
        EXPECT_NEAR(cross, c.cross, 1e-9);
        EXPECT_NEAR(ttg, c.timeToGo, 1e-9);
    }
    CSurveyLine empty;
    double a, b, t;
    EXPECT_FALSE(empty.GetSpeedComponentsAt(0, 0, 5, 0, &a, &b, &t, 0));
}

TEST(SurveyLineQueries, KpAlongTheRouteAndAtItsEnds)
{
    CSurveyLine line = NorthSections(3, 100);
    EXPECT_NEAR(line.GetKpAt(2, 450), 450, 1e-9);   // the last section is extended
    EXPECT_NEAR(line.GetKpAt(2, -30), -30, 1e-9);   // so is the first
    EXPECT_NEAR(line.GetKpAt(2, 150), 150, 1e-9);
    EXPECT_NEAR(line.GetDistanceToGoAt(2, 150, 0), 150, 1e-9);
    EXPECT_NEAR(line.GetRemainingLengthAt(2, 150), 150, 1e-9);
    EXPECT_NEAR(line.GetKpDistanceAt(2, 150), 150, 1e-9);
    // Code 1 stands for the right-hand side here: the position is 2 m east of a line running
    // north.
    EXPECT_EQ(line.GetSideCodeAt(2, 150), 1);

    double x, y, z;
    ASSERT_TRUE(line.GetPositionAtKp(-25, 0, &x, &y, &z));
    EXPECT_NEAR(y, -25, 1e-9); // back along the first start bearing
    // A KP query also moves the active section, to the first one for a KP before the start of the
    // line.
    EXPECT_EQ(line.GetActiveSection(), 0);
    ASSERT_TRUE(line.GetPositionAtKp(250, 3, &x, &y, &z));
    EXPECT_EQ(line.GetActiveSection(), 2);
    EXPECT_NEAR(x, 3, 1e-9);
    EXPECT_EQ(line.FindSection(x, y), 2); // the search starts where the KP query left it
    EXPECT_NEAR(line.GetDistanceToStart(0, -10), 10, 1e-12);
    EXPECT_NEAR(line.GetOverallBearing(), 0, 1e-12);
}

TEST(SurveyLineQueries, SectionsByIndexAndFileKind)
{
    CSurveyLine line = NorthThenEast();
    double start[3], end[3], kp, v1;
    // The line has sections 0 and 1 only, so index 2 returns false. Outputs that are not wanted
    // may be passed as null, as the next call does for some of them.
    EXPECT_FALSE(line.GetSectionData(2, start, end, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(line.GetSectionData(1, start, end, &kp, nullptr, &v1, nullptr));
    EXPECT_DOUBLE_EQ(end[0], 100);
    EXPECT_DOUBLE_EQ(kp, 100);
    double mid[3], meanKp;
    ASSERT_TRUE(line.GetSectionMidpoint(0, mid, &meanKp, nullptr, nullptr));
    EXPECT_DOUBLE_EQ(mid[1], 50);
    EXPECT_DOUBLE_EQ(meanKp, 50);
    EXPECT_DOUBLE_EQ(line.GetLength(CSurveyLine::eSelLine), 200);
    // The whole line can be selected for a length but is not a section, so asking for its section
    // gives null and callers must check for it.
    EXPECT_EQ(line.GetSection(CSurveyLine::eSelLine), nullptr);
    EXPECT_DOUBLE_EQ(line.GetSectionEndX(CSurveyLine::eSelLast), 100);
    EXPECT_DOUBLE_EQ(line.GetSectionEndX(CSurveyLine::eSelActive), 0); // no active: the first

    // Upper and lower case both count, and the short ending zmt is accepted as well as zmtline. A
    // shorter ending, an empty name and a name without a dot are not.
    for (auto [name, zmt] : {std::pair{"a/b.zmtline", true}, {"B.ZMT", true}, {"x.zm", false}, {"", false},
                             {"noext", false}}) {
        SCOPED_TRACE(name);
        line.file_name = name;
        EXPECT_EQ(line.IsZmtLineFile(), zmt);
    }
}
