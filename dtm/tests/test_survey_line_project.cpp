// Survey lines written to and read from a project, and turned into and out
// of segment records.
#include "dtm_test_support.h"

#include "cad/colour_palette.h"
#include "dtm/SurveyLineProject.h"
#include "geometry/SurveyLine.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using dtm_test::OpenProjectFixture;

// Builds one section record with KPs in metres; v1 becomes the value at the start and v2 the value
// at the end. The z values are fixed at -3 and -4, so the two ends of a section can be told apart.
sSectionRecord SlpSection(double x1, double y1, double x2, double y2, double kp1, double kp2, double radius = 0.0,
                          double v1 = 0.0, double v2 = 0.0)
{
    sSectionRecord r;
    r.startX = x1;
    r.startY = y1;
    r.startZ = -3.0;
    r.endX = x2;
    r.endY = y2;
    r.endZ = -4.0;
    r.startKp = kp1;
    r.endKp = kp2;
    r.radius = radius;
    r.value1 = v1;
    r.value2 = v2;
    return r;
}

// The line type follows from the number of sections: 1 for a single section, 2 for more. The tests
// compare this type after a line has been read back, so the choice here has to agree with the one
// the reading code makes.
CSurveyLine SlpLine(const std::vector<sSectionRecord>& sections, const std::string& file = "lines.pro",
                    const std::string& name = "L1", int colour = 0x00FF00FF)
{
    CSurveyLine line;
    line.Initialize(file, name, sections.size() > 1 ? 2 : 1, 7, colour);
    line.SetSections(&sections);
    return line;
}

// A route of three straight sections, KP in metres, both values set.
CSurveyLine SlpRoute()
{
    // Each section starts where the one before it ends, in position as well as in KP, so the three
    // sections share their inner vertices and give four points. The six values all differ, so a
    // value that lands on the wrong point or in the wrong field is noticed.
    return SlpLine({SlpSection(0, 0, 100, 0, 1000, 1100, 0, 1.5, 2.5), SlpSection(100, 0, 100, 50, 1100, 1150, 0, 3.5, 4.5),
                    SlpSection(100, 50, 200, 50, 1150, 1250, 0, 5.5, 6.5)});
}

class SurveyLineProjectTest : public OpenProjectFixture
{
  protected:
    SurveyLineProjectTest() : OpenProjectFixture("lines.pro") {}
};

// Sections hold KPs in metres and project points hold them in km, so 1150 at the third vertex must
// be stored as 1.15.
TEST_F(SurveyLineProjectTest, ARouteBecomesASetOfItsVerticesWithKmKps)
{
    CSurveyLine line = SlpRoute();
    const int set = WriteSurveyLineToProject(&line, pf.get());
    ASSERT_GT(set, 0);
    ASSERT_EQ(pf->GetPointCount(set), 4);
    EXPECT_DOUBLE_EQ(At(set, 1).kp, 1.0);
    EXPECT_DOUBLE_EQ(At(set, 2).kp, 1.1);
    EXPECT_DOUBLE_EQ(At(set, 3).kp, 1.15);
    EXPECT_DOUBLE_EQ(At(set, 4).kp, 1.25);
    // Validation may work on the KPs of a set, so the first and last are read again afterwards to
    // show that it keeps the ones written from the line.
    pf->ValidateRecords();
    EXPECT_DOUBLE_EQ(At(set, 1).kp, 1.0);
    EXPECT_DOUBLE_EQ(At(set, 4).kp, 1.25);
    EXPECT_EQ(At(set, 3).x, 100.0);
    EXPECT_EQ(At(set, 3).y, 50.0);
    // Point 2 is rewritten as the start of section 2.
    EXPECT_EQ(At(set, 2).attr1, 3.5);
    EXPECT_EQ(At(set, 2).attr2, 4.5);
    EXPECT_STREQ(pf->GetRecordName(set), "L1");
    EXPECT_EQ(line.file_name, "lines.pro");
    EXPECT_STREQ(pf->GetFileName(0), "lines.pro");
}

// A full trip from line to project and back. The read line takes the SET's record number as its
// own, whatever number the source line was initialized with, and has type 2 because it holds more
// than one section.
TEST_F(SurveyLineProjectTest, ALineWrittenAndReadBackKeepsEveryValue)
{
    CSurveyLine line = SlpRoute();
    const int set = WriteSurveyLineToProject(&line, pf.get());
    CSurveyLine back;
    ASSERT_TRUE(ReadSurveyLineFromProject(pf.get(), set, &back));
    ASSERT_EQ(back.GetSectionCount(), 3);
    EXPECT_EQ(back.file_name, "lines.pro");
    EXPECT_EQ(back.line_name, "L1");
    EXPECT_EQ(back.line_type, 2);
    EXPECT_EQ(back.record_number, set);
    for (int i = 0; i < 3; ++i) {
        const CSection& a = line.GetSections()[static_cast<size_t>(i)];
        const CSection* b = SectionAt(back, i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetStart().x, a.GetStart().x) << i;
        EXPECT_EQ(b->GetEnd().y, a.GetEnd().y) << i;
        EXPECT_EQ(b->GetEnd().z, a.GetEnd().z) << i;
        // KPs go from metres to km and back again, which can cost the last bits of a double. They
        // are compared with a tolerance, while the coordinates and values have to match exactly.
        EXPECT_NEAR(b->GetStartKp(), a.GetStartKp(), 1e-9) << i;
        EXPECT_NEAR(b->GetEndKp(), a.GetEndKp(), 1e-9) << i;
        EXPECT_EQ(b->GetStart().value, a.GetStart().value) << i;
        EXPECT_EQ(b->GetEnd().value, a.GetEnd().value) << i;
    }
}

TEST_F(SurveyLineProjectTest, NamesAreCutToEightyCharacters)
{
    CSurveyLine line = SlpLine({SlpSection(0, 0, 10, 0, 0, 10)}, "lines.pro", std::string(100, 'n'));
    const int set = WriteSurveyLineToProject(&line, pf.get());
    ASSERT_GT(set, 0);
    EXPECT_EQ(std::string(pf->GetRecordName(set).GetString()), std::string(80, 'n'));
}

// The arc's chord is 100, the diameter, and its KP length is half the circumference: 3.1416 * 50 =
// 157.08. The straight section that follows therefore starts at KP 157.08. The sign of the radius
// has to survive both the write and the read.
TEST_F(SurveyLineProjectTest, ArcsWriteTheirRadiusAndStraightSectionsNone)
{
    // A half circle of radius 50 (negative: counter-clockwise) then a straight.
    CSurveyLine line = SlpLine({SlpSection(0, 0, 100, 0, 0, 157.08, -50.0), SlpSection(100, 0, 200, 0, 157.08, 257.08)});
    ASSERT_EQ(line.GetSectionCount(), 2);
    const int set = WriteSurveyLineToProject(&line, pf.get());
    ASSERT_GT(set, 0);
    TMSegment* raw = nullptr;
    const int n = pf->GetSegments(set, &raw);
    // GetSegments hands over an array that the caller must free, so the raw pointer goes straight
    // into an owner that calls delete[]. An ASSERT that leaves the test early then still frees it.
    std::unique_ptr<TMSegment[]> segments(raw);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(segments[0].radius, -50.0);
    EXPECT_EQ(segments[1].radius, 0.0);
    CSurveyLine back;
    ASSERT_TRUE(ReadSurveyLineFromProject(pf.get(), set, &back));
    ASSERT_EQ(back.GetSectionCount(), 2);
    EXPECT_EQ(SectionAt(back, 0)->GetRadius(), -50.0);
    EXPECT_EQ(SectionAt(back, 1)->GetRadius(), 0.0);
}

// The file name of the line decides how its colour is stored. For a.zmtline the colour is replaced
// by the index of the nearest palette entry, here the one for pure red; for b.pro the value
// 0x123456 is stored unchanged.
TEST_F(SurveyLineProjectTest, ZmtLinesStoreThePaletteIndexOthersTheirColour)
{
    const uint32_t red = 0xFF0000FFu;
    const uint32_t expected = Hvl::cad::nearest_ega_index(Hvl::color(1.0f, 0.0f, 0.0f, 1.0f));
    CSurveyLine zmt = SlpLine({SlpSection(0, 0, 10, 0, 0, 10)}, "a.zmtline", "Z", static_cast<int>(red));
    const int a = WriteSurveyLineToProject(&zmt, pf.get());
    CSurveyLine pro = SlpLine({SlpSection(0, 0, 10, 0, 0, 10)}, "b.pro", "P", 0x123456);
    const int b = WriteSurveyLineToProject(&pro, pf.get());
    TMObjectInfo ia{}, ib{};
    ASSERT_TRUE(pf->GetObjectInfo(a, &ia));
    ASSERT_TRUE(pf->GetObjectInfo(b, &ib));
    EXPECT_EQ(ia.colour, static_cast<int>(expected));
    EXPECT_EQ(ib.colour, 0x123456);
}

TEST_F(SurveyLineProjectTest, APointLineBecomesAPointRecord)
{
    CSurveyLine line;
    line.Initialize("lines.pro", "P1", 0, 3, 5);
    line.SetToPoint(10.0, 20.0, -5.0, 1.25, 2.25, 7.0);
    const int record = WriteSurveyLineToProject(&line, pf.get());
    ASSERT_GT(record, 0);
    CSurveyLine back;
    ASSERT_TRUE(ReadSurveyLineFromProject(pf.get(), record, &back));
    EXPECT_EQ(back.line_type, 0);
    EXPECT_EQ(back.line_name, "P1");
    const CSection* s = SectionAt(back, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetStart().x, 10.0);
    EXPECT_EQ(s->GetStart().y, 20.0);
    EXPECT_EQ(s->GetStart().z, -5.0);
    EXPECT_EQ(s->GetStart().value, 1.25);
    EXPECT_EQ(s->GetEnd().value, 2.25);
    EXPECT_EQ(s->GetRadius(), 7.0);
}

TEST_F(SurveyLineProjectTest, OtherLineTypesAndMissingRecordsFail)
{
    CSurveyLine line = SlpRoute();
    line.line_type = 5;
    EXPECT_EQ(WriteSurveyLineToProject(&line, pf.get()), -1);
    // The target starts out with three sections, so the count of 0 after the failed read proves
    // that old content is cleared and not left behind for the caller to mistake for a result.
    CSurveyLine back = SlpRoute();
    EXPECT_FALSE(ReadSurveyLineFromProject(pf.get(), 999, &back));
    EXPECT_EQ(back.GetSectionCount(), 0);
    EXPECT_FALSE(WriteLineKpToProject(&back, pf.get(), 999));
}

// Points 2 and 3 coincide, so the second of the three segments has no length and two sections
// remain. The two readers report this differently: ReadSurveyLineFromProject still succeeds, while
// SurveyLineFromRecords returns false although it fills in the same two sections.
TEST_F(SurveyLineProjectTest, AZeroLengthSegmentIsDropped)
{
    const int set = SetLine(*pf, {{0, 0, 0.0}, {100, 0, 0.1}, {100, 0, 0.1}, {200, 0, 0.2}}, 0, "Z");
    CSurveyLine line;
    ASSERT_TRUE(ReadSurveyLineFromProject(pf.get(), set, &line));
    EXPECT_EQ(line.GetSectionCount(), 2);

    TMSegment* raw = nullptr;
    const int n = pf->GetSegments(set, &raw);
    std::unique_ptr<TMSegment[]> segments(raw);
    ASSERT_EQ(n, 3);
    CSurveyLine fromRecords;
    EXPECT_FALSE(SurveyLineFromRecords(segments.get(), n, &fromRecords));
    EXPECT_EQ(fromRecords.GetSectionCount(), 2);
}

// Writing KPs to an existing SET needs one section per segment. Two sections against three
// segments are refused before anything is written, so points 1 and 2 keep 1.0 and 1.1.
TEST_F(SurveyLineProjectTest, KpRewriteNeedsTheSameSectionCount)
{
    CSurveyLine line = SlpRoute();
    const int set = WriteSurveyLineToProject(&line, pf.get());
    CSurveyLine shorter = SlpLine({SlpSection(0, 0, 100, 0, 5000, 5100), SlpSection(100, 0, 100, 50, 5100, 5150)});
    EXPECT_FALSE(WriteLineKpToProject(&shorter, pf.get(), set));
    EXPECT_DOUBLE_EQ(At(set, 1).kp, 1.0);
    EXPECT_DOUBLE_EQ(At(set, 2).kp, 1.1);

    CSurveyLine moved = SlpLine({SlpSection(0, 0, 100, 0, 2000, 2100, 0, 9, 8), SlpSection(100, 0, 100, 50, 2100, 2150, 0, 7, 6),
                                 SlpSection(100, 50, 200, 50, 2150, 2250, 0, 5, 4)});
    ASSERT_TRUE(WriteLineKpToProject(&moved, pf.get(), set));
    EXPECT_DOUBLE_EQ(At(set, 1).kp, 2.0);
    EXPECT_NEAR(At(set, 3).kp, 2.15, 1e-12);
    EXPECT_DOUBLE_EQ(At(set, 4).kp, 2.25);
    // The last point starts no section, so its attr1 comes from the end value of the last section:
    // 4, not the 5 at that section's start.
    EXPECT_EQ(At(set, 4).attr1, 4.0);
    // The KPs written survive the next validation of the project.
    pf->ValidateRecords();
    EXPECT_DOUBLE_EQ(At(set, 1).kp, 2.0);
    EXPECT_DOUBLE_EQ(At(set, 4).kp, 2.25);
}

TEST(SurveyLineRecords, RoundTripKeepsValueTwoAndFieldZero)
{
    CSurveyLine line = SlpRoute();
    TMSegment records[3] = {};
    // The record and index fields are filled beforehand to show that SurveyLineToRecords leaves
    // them as the caller set them.
    for (TMSegment& r : records) {
        r.record = 42;
        r.index = 9;
    }
    ASSERT_TRUE(SurveyLineToRecords(&line, records, 3));
    EXPECT_EQ(records[1].record, 42);
    EXPECT_EQ(records[1].index, 9);
    EXPECT_DOUBLE_EQ(records[1].kp1, 1.1);
    EXPECT_DOUBLE_EQ(records[1].kp2, 1.15);
    EXPECT_EQ(records[2].attr1, 5.5);
    EXPECT_EQ(records[2].attr2, 6.5);
    CSurveyLine back;
    ASSERT_TRUE(SurveyLineFromRecords(records, 3, &back));
    EXPECT_EQ(back.line_type, 2);
    // Segment records name no source line, so the result has fixed defaults: record number -1 and
    // colour 14. The type is again taken from the count, 2 for three records and 1 for the single
    // record further down.
    EXPECT_EQ(back.record_number, -1);
    EXPECT_EQ(back.colour, 14);
    EXPECT_EQ(SectionAt(back, 2)->GetEnd().value, 6.5);
    EXPECT_NEAR(SectionAt(back, 1)->GetStartKp(), 1100.0, 1e-9);

    CSurveyLine single;
    ASSERT_TRUE(SurveyLineFromRecords(records, 1, &single));
    EXPECT_EQ(single.line_type, 1);
}

// The count is checked before the first record is filled. With 4 records for 3 sections, x2 of the
// first stays 0 where a partial write would have put 100, and the mark 77 in the last one stays
// too. A count of 0 fails in both directions.
TEST(SurveyLineRecords, ACountAboveTheSectionsWritesNothing)
{
    CSurveyLine line = SlpRoute();
    TMSegment records[4] = {};
    records[3].x1 = 77.0;
    EXPECT_FALSE(SurveyLineToRecords(&line, records, 4));
    EXPECT_EQ(records[0].x2, 0.0);
    EXPECT_EQ(records[3].x1, 77.0);
    EXPECT_FALSE(SurveyLineToRecords(&line, records, 0));
    CSurveyLine out;
    EXPECT_FALSE(SurveyLineFromRecords(records, 0, &out));
}

// Valid indexes run from 0 to the section count minus 1. Both neighbours of that range, -1 and 3,
// give a null pointer, so callers have to test the result before using it.
TEST(SurveyLineRecords, SectionAtBounds)
{
    const CSurveyLine line = SlpRoute();
    EXPECT_EQ(SectionAt(line, -1), nullptr);
    EXPECT_EQ(SectionAt(line, 3), nullptr);
    ASSERT_NE(SectionAt(line, 2), nullptr);
    EXPECT_EQ(SectionAt(line, 2)->GetEnd().x, 200.0);
}

} // namespace
