// Records and points: descriptions read and written back, names, points
// created, segment counts, links to lines.
#include "dtm_test_support.h"

#include <cstring>

namespace
{

using dtm_test::ProjectFixture;

// Tests open their projects themselves by path, so that one test can use two projects with
// different settings.
class RecordsTest : public ProjectFixture
{
  protected:
    int NewText(CTMProjectFile& pf, const std::string& text)
    {
        CTMProjectFile::Guard guard(pf);
        EXPECT_EQ(TM_NewTextRec(1, 2, 3, 0.5, 0.25, 0, 0, 1, 0, 4, 0, 0, 0, 0, 0, static_cast<int>(text.size()),
                                text.c_str()),
                  0);
        // The new record is the last one, so the record count is its number.
        int count = 0;
        TM_GetObjectCount(&count);
        return count;
    }
    std::string StoredText(CTMProjectFile& pf, int rec)
    {
        CTMProjectFile::Guard guard(pf);
        // Large enough for the 120 characters used here. The outputs that are not wanted are
        // passed as null.
        char buf[512] = {};
        TM_GetTextRec(rec, sizeof buf, buf, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr, nullptr);
        return buf;
    }
};

// Writing back an unchanged description of a long text keeps its whole text:
// the description holds only its first 80 characters.
TEST_F(RecordsTest, LongTextKeepsItsWholeTextWhenTheDescriptionIsWrittenBackUnchanged)
{
    auto pf = Open(Path("t.pro"));
    std::string text;
    // A running alphabet instead of one repeated letter, so that a shifted or wrongly joined text
    // would show in the comparison.
    for (int k = 0; k < 120; ++k)
        text += static_cast<char>('a' + k % 26);
    const int rec = NewText(*pf, text);
    TMRecordInfo info{};
    ASSERT_TRUE(pf->GetRecordInfo(rec, &info));
    EXPECT_EQ(info.type, TM_TEXT);
    // count gives the length of the whole text although name holds only its start. The two
    // together tell that the name is cut.
    EXPECT_EQ(info.count, 120);
    EXPECT_EQ(std::string(info.name), text.substr(0, 80));

    info.colour = 9;
    // Only the colour differs. The name still equals the first 80 characters of the stored text,
    // so the text must not be replaced by this shorter piece.
    ASSERT_TRUE(pf->PutRecordInfo(rec, &info));
    EXPECT_EQ(StoredText(*pf, rec), text);
    TMRecordInfo back{};
    ASSERT_TRUE(pf->GetRecordInfo(rec, &back));
    EXPECT_EQ(back.colour, 9);
    EXPECT_EQ(back.count, 120);

    // A changed description replaces the text.
    std::strcpy(info.name, "short");
    // The name no longer matches the start of the stored text, so it becomes the whole text and
    // the old tail goes.
    ASSERT_TRUE(pf->PutRecordInfo(rec, &info));
    EXPECT_EQ(StoredText(*pf, rec), "short");
}

TEST_F(RecordsTest, SetRecordNameTrimsBothEndsAndCutsAt80)
{
    struct Case {
        std::string given, stored;
    };
    const std::string ninety(90, 'n');
    // The last case fixes the order: trim first, then cut. Cutting "  " plus 90 letters to 80
    // first would leave only 78 letters after trimming.
    const Case cases[] = {{"  name \t", "name"}, {"", ""}, {ninety, ninety.substr(0, 80)}, {"  " + ninety, ninety.substr(0, 80)}};
    auto pf = Open(Path("n.pro"));
    const int rec = AddPoint(*pf, 0, 0, 0);
    // All cases rename the same record, so the empty one also shows that an earlier name is
    // cleared.
    for (const Case& c : cases) {
        ASSERT_TRUE(pf->SetRecordName(rec, c.given.c_str()));
        TMRecordInfo info{};
        ASSERT_TRUE(pf->GetRecordInfo(rec, &info));
        EXPECT_EQ(std::string(info.name), c.stored);
    }
}

TEST_F(RecordsTest, NameReadStatusIsReplacedByTheHyperlinkReadAndTheCommentReadIsAdded)
{
    auto pf = Open(Path("s.pro"));
    const int rec = AddPoint(*pf, 0, 0, 0);
    // One buffer carries both strings: the hyperlink at offset 0 and the comment at offset 256,
    // each with its own terminating zero.
    char text[512] = {};
    std::strcpy(text, "http://x");
    std::strcpy(text + 256, "c");
    ASSERT_TRUE(pf->PutHyperlinkAndComment(rec, text));
    TMRecordInfo info{};
    {
        CTMProjectFile::Guard guard(*pf);
        // Makes the name read fail. The attribute reads that follow succeed and their status
        // replaces this one, so the call reports success with an empty name.
        TM_TestFailNext("TM_GetRecName", 1, TM_FILE_ERROR);
    }
    EXPECT_TRUE(pf->GetRecordInfo(rec, &info));
    EXPECT_STREQ(info.name, "");
    EXPECT_STREQ(info.hyperlink, "http://x");
    EXPECT_STREQ(info.comment1, "c");
    {
        CTMProjectFile::Guard guard(*pf);
        TM_TestFailNext("TM_GetStringAttrib", 2, TM_FILE_ERROR);
    }
    // Unlike the name read, a failure while reading the string attributes does reach the result.
    EXPECT_FALSE(pf->GetRecordInfo(rec, &info));
    // Without the attributes the name read's status stands.
    auto bare = Open(Path("s2.pro"), 0);
    const int r2 = AddPoint(*bare, 0, 0, 0);
    {
        CTMProjectFile::Guard guard(*bare);
        TM_TestFailNext("TM_GetRecName", 1, TM_FILE_ERROR);
    }
    // No hyperlink is read in this project, so nothing replaces the failed status.
    EXPECT_FALSE(bare->GetRecordInfo(r2, &info));
}

TEST_F(RecordsTest, NewPointTakesTheCurrentLayerAndWritesItsAttributes)
{
    auto pf = Open(Path("p.pro"));
    // Creating a layer also makes it the current one.
    pf->NewLayer("POINTS");
    ASSERT_EQ(pf->GetCurrentLayer(), 1);
    TMRecordInfo info{};
    // A layer of -1 asks for the current layer. NewPoint writes the layer it chose and the new
    // record number back into the description.
    info.layer = -1;
    info.colour = 3;
    // The blanks are trimmed on writing, as the name read back below shows.
    std::strcpy(info.name, " P1 ");
    std::strcpy(info.hyperlink, "link");
    TMPointInfo p{};
    p.x = 10;
    p.y = 20;
    p.z = -5;
    p.kp = 0.5;
    p.radius1 = 100;
    p.setrec = 0;
    const int rec = pf->NewPoint(&info, &p);
    ASSERT_GT(rec, 0);
    EXPECT_EQ(info.layer, 1);
    EXPECT_EQ(info.record, rec);

    TMRecordInfo ri{};
    TMPointInfo back{};
    ASSERT_TRUE(pf->GetPoint(rec, &ri, &back));
    EXPECT_EQ(ri.layer, 1);
    EXPECT_EQ(ri.colour, 3);
    EXPECT_STREQ(ri.name, "P1");
    EXPECT_STREQ(ri.hyperlink, "link");
    EXPECT_EQ(back.record, rec);
    EXPECT_EQ(back.z, -5.0);
    EXPECT_EQ(back.kp, 0.5);
    EXPECT_EQ(back.radius1, 100.0);
    EXPECT_EQ(back.setrec, 0); // a free point
    EXPECT_EQ(back.radiusPoint, 0);

    int number = 0;
    {
        CTMProjectFile::Guard guard(*pf);
        // Point numbers are counted apart from record numbers. GetSetOfPoint takes the point
        // number, so it has to be looked up first.
        TM_PtRec2PtNum(rec, &number);
    }
    // A free point stores 0 as its set record but is reported as -1, the same answer as for a
    // point number that does not exist.
    EXPECT_EQ(pf->GetSetOfPoint(number), -1);
    // No SET was made in this project: the number is stored as given, without a check of what it
    // refers to.
    back.setrec = 77;
    back.x = 11;
    ASSERT_TRUE(pf->PutPointData(rec, &back));
    EXPECT_EQ(pf->GetSetOfPoint(number), 77);
    EXPECT_EQ(pf->GetSetOfPoint(number + 100), -1);
    TMPointInfo moved{};
    ASSERT_TRUE(pf->GetPointXyz(rec, &moved));
    EXPECT_EQ(moved.x, 11.0);
}

TEST_F(RecordsTest, SegmentCountOfASetLeavesOutItsRadiusPoints)
{
    auto pf = Open(Path("c.pro"));
    int n[5] = {};
    for (int k = 0; k < 5; ++k)
        AddPoint(*pf, k * 10.0, 0, 0, 0, &n[k]);
    int set = 0;
    {
        CTMProjectFile::Guard guard(*pf);
        // Five entries with one radius point leave four vertices, so 4 - 1 = 3 segments.
        const int entries[] = {n[0], -n[1], n[2], n[3], n[4]};
        ASSERT_EQ(TM_NewSetRec(0, 0, 5, entries, &set), 0);
    }
    TMLineAttr line{};
    line.kpscalefactor = 1.0;
    line.radiuspoints = 1;
    ASSERT_TRUE(pf->PutLineAttributes(set, &line));
    int segments = -1;
    ASSERT_TRUE(pf->GetSegmentCount(set, nullptr, &segments));
    EXPECT_EQ(segments, 3);
    // A record without segments is no error: the call succeeds and sets the count to 0.
    ASSERT_TRUE(pf->GetSegmentCount(1, nullptr, &segments)); // a point
    EXPECT_EQ(segments, 0);
}

TEST_F(RecordsTest, LinkRecordsToLine)
{
    auto pf = Open(Path("l.pro"));
    pf->NewLayer("LINES");
    const int a = AddPoint(*pf, 0, 0, 0, 0);
    const int b = AddPoint(*pf, 1, 0, 0, 0);
    int line = 0;
    {
        CTMProjectFile::Guard guard(*pf);
        const double xy[] = {0, 0, 5, 5};
        // The line goes on layer 1 while both points are on layer 0, since linking runs from the
        // records of one layer to a line on another.
        ASSERT_EQ(TM_NewPlineRec(1, 0, 2, xy, &line), 0);
    }
    // The same layer twice and a negative layer are refused before a link is written; the point
    // read below still has link 0.
    EXPECT_FALSE(pf->LinkRecordsToLine(0, 0, -1));
    EXPECT_FALSE(pf->LinkRecordsToLine(-1, 1, -1));
    TMRecordInfo info{};
    ASSERT_TRUE(pf->GetRecordInfo(a, &info));
    EXPECT_EQ(info.linkRecord, 0);
    EXPECT_FALSE(pf->LinkRecordsToLine(0, 1, line + 1)); // no such line there
    // With -1 no line is named, and the only one on layer 1 is taken. Every point on layer 0 gets
    // the link.
    ASSERT_TRUE(pf->LinkRecordsToLine(0, 1, -1));
    for (int rec : {a, b}) {
        ASSERT_TRUE(pf->GetRecordInfo(rec, &info));
        EXPECT_EQ(info.linkRecord, line);
    }
    int other = 0;
    EXPECT_FALSE(CTMProjectFile::SetLinkedRecord(nullptr, &other));
    EXPECT_FALSE(CTMProjectFile::SetLinkedRecord(&info, nullptr));
    {
        // It takes no object: the caller's guard names the project.
        CTMProjectFile::Guard guard(*pf);
        // A record number that does not exist: the link is stored without checking its target.
        // After the loop info describes point b.
        other = line + 5;
        ASSERT_TRUE(CTMProjectFile::SetLinkedRecord(&info, &other));
    }
    EXPECT_EQ(info.linkRecord, line + 5);
    TMRecordInfo back{};
    // Reading the record again shows that the link went into the project and not only into the
    // caller's description.
    ASSERT_TRUE(pf->GetRecordInfo(info.record, &back));
    EXPECT_EQ(back.linkRecord, line + 5);
}

TEST_F(RecordsTest, BlockInsertsAreNamedByTheirBlock)
{
    auto pf = Open(Path("b.pro"));
    int rec = 0;
    {
        CTMProjectFile::Guard guard(*pf);
        const int values[5] = {};
        const double d[6] = {1, 1, 1, 0, 0, 0};
        ASSERT_EQ(TM_NewBlockInsert(0, "WELLHEAD", 0, 2, values, 1, 2, 3, d, &rec), 0);
    }
    TMRecordInfo info{};
    ASSERT_TRUE(pf->GetRecordInfo(rec, &info));
    EXPECT_EQ(info.type, TM_BLOCK);
    // The name was never set on the record; the description takes it from the block.
    EXPECT_STREQ(info.name, "WELLHEAD");
    // One past the last record: the read fails and leaves a status other than 0 for the caller to
    // query.
    EXPECT_FALSE(pf->GetRecordInfo(rec + 1, &info));
    EXPECT_NE(pf->GetStatus(), 0);
}

} // namespace
