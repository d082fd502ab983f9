// The whole opening sequence (validation, radii, survey-lines layer, current
// layer) and the writing of a project past its lock file.
#include "dtm_test_support.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace
{

using dtm_test::ProjectFixture;

// Writes projects to the test folder, opens them again and checks what opening and writing do
// besides moving data. Some tests first damage the state on purpose: a SET whose point is deleted,
// a changed byte in the file, a lock of another user, an engine call made to fail. The outcome is
// then read from the status, the message boxes and the file itself. Several tests close one
// project object at the end of a block before opening the next, so that the second one starts from
// the file.
class OpenWriteTest : public ProjectFixture
{
};

TEST_F(OpenWriteTest, OpeningDerivesRadiiRemovesCorruptedSetsAndLeavesTheProjectUnmodified)
{
    int arcSet = 0, brokenSet = 0;
    {
        auto pf = Open(Path("site.pro"));
        CTMProjectFile::Guard guard(*pf);
        int a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, rec = 0, recF = 0;
        TM_NewPtRec(0.0, 0.0, 0.0, 0, 0, 0, &a, &rec);
        TM_NewPtRec(10.0, 0.0, 0.0, 0, 0, 0, &b, &rec);
        TM_NewPtRec(10.0, 10.0, 0.0, 0, 0, 0, &c, &rec);
        TM_NewPtRec(20.0, 10.0, 0.0, 0, 0, 0, &d, &rec);
        // The negative entry makes c the centre of the arc from b to d: (10, 10) lies 10 from both
        // (10, 0) and (20, 10). Going east from a to b, the centre is on the left, which gives the
        // radius -10 expected below.
        const int arc[] = {a, b, -c, d};
        ASSERT_EQ(TM_NewSetRec(0, 0, 4, arc, &arcSet), TM_OK);
        TM_NewPtRec(50.0, 0.0, 0.0, 0, 0, 0, &e, &rec);
        TM_NewPtRec(60.0, 0.0, 0.0, 0, 0, 0, &f, &recF);
        const int line[] = {e, f};
        ASSERT_EQ(TM_NewSetRec(0, 0, 2, line, &brokenSet), TM_OK);
        // Deleted only after the SET was made, so the SET still names the point and becomes the
        // corrupted record that the next opening has to find.
        ASSERT_EQ(TM_DeleteRecs(recF), TM_OK);
        ASSERT_EQ(Write(*pf), 0);
    }
    boxes.clear();
    CTMProjectFile pf(Path("site.pro").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0);
    // The radius of the arc's start vertex: the centre lies left of travel.
    TMPointInfo start{};
    ASSERT_TRUE(pf.GetSetPoint(arcSet, &start, 2));
    // Position 2 in the SET is b, where the arc starts.
    EXPECT_NEAR(start.radius1, -10.0, 1e-9);
    EXPECT_FALSE(pf.IsValidRecord(brokenSet));
    ASSERT_EQ(boxes.size(), 1u); // the validation tells of the corrupted SET
    EXPECT_NE(boxes[0].text.find("Corrupted SET record"), std::string::npos);
    // Deriving radii and removing a SET both change the data, yet opening must not leave the
    // project looking edited.
    EXPECT_FALSE(pf.IsDirty());
}

TEST_F(OpenWriteTest, NewProjectGetsTheSurveyLinesLayerWhenAskedAndTheCurrentLayerFollowsTheLayerCount)
{
    {
        // The last argument asks for the survey-lines layer; the new project then has it as layer
        // 1 and makes it current.
        CTMProjectFile pf(Path("lines.pro").c_str(), 1, 0, 1);
        ASSERT_EQ(pf.GetStatus(), 0);
        EXPECT_EQ(pf.GetCurrentLayer(), 1);
        EXPECT_STREQ(pf.GetLayerName(-1), "SURVEYLINES");
        EXPECT_EQ(pf.GetUnitFactor(), 1.0);
    }
    {
        CTMProjectFile pf(Path("plain.pro").c_str(), 1, 0, 0);
        EXPECT_EQ(pf.GetLayerCount(), 1);
        EXPECT_EQ(pf.GetCurrentLayer(), 0);
        pf.NewLayer("A");
        pf.NewLayer("B");
        ASSERT_TRUE(pf.WriteProject(nullptr, 0, 1));
    }
    CTMProjectFile pf(Path("plain.pro").c_str(), 1, 0, 0);
    EXPECT_EQ(pf.GetLayerCount(), 3);
    // After reopening, layer 1 is current and not B, the last one made. With a single layer, as in
    // the block above, it is 0.
    EXPECT_EQ(pf.GetCurrentLayer(), 1);
    EXPECT_EQ(pf.AttributesAvailable(), 1);
    // The second argument decides whether attributes are available; the same file gives 1 above
    // and 0 here.
    CTMProjectFile bare(Path("plain.pro").c_str(), 0, 0, 0);
    EXPECT_EQ(bare.AttributesAvailable(), 0);
}

TEST_F(OpenWriteTest, WriteKeepsTheCaseOfThePathAndAppendsProWhereItIsMissing)
{
    std::filesystem::create_directories(dir / "Data");
    struct Case {
        const char* given;
        const char* written;
    } cases[] = {
        {"Data/Site.PRO", "Data/Site.PRO"},
        {"Data/x.dat", "Data/x.dat.pro"},
        {"Data/Temp.~PR", "Data/Temp.~PR"},
        {"Data/Name", "Data/Name.pro"},
    };
    auto pf = Open(Path("a.pro"));
    // An ending .PRO counts in either case and .~PR is accepted as it is. Any other ending is kept
    // and .pro added behind it, so x.dat becomes x.dat.pro.
    for (const Case& c : cases) {
        EXPECT_TRUE(pf->WriteProject(Path(c.given).c_str(), 0, 1)) << c.given;
        // The object takes the written path as its own file name, so each case starts from the
        // name the one before left.
        EXPECT_EQ(std::string(pf->GetFileName(0)), Path(c.written));
        EXPECT_TRUE(std::filesystem::exists(Path(c.written))) << c.written;
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(OpenWriteTest, WriteValidatesFirstAndStoresTheApplicationVersion)
{
    auto pf = Open(Path("a.pro"));
    int set = 0;
    {
        CTMProjectFile::Guard guard(*pf);
        int a = 0, b = 0, rec = 0, recB = 0;
        TM_NewPtRec(0.0, 0.0, 0.0, 0, 0, 0, &a, &rec);
        TM_NewPtRec(5.0, 0.0, 0.0, 0, 0, 0, &b, &recB);
        const int line[] = {a, b};
        TM_NewSetRec(0, 0, 2, line, &set);
        TM_DeleteRecs(recB);
    }
    ASSERT_TRUE(pf->WriteProject(nullptr, 0, 0));
    // The SET is gone from the open project too, not only from the file.
    EXPECT_FALSE(pf->IsValidRecord(set));
    const TMProjectHeader header = pf->ReadProjectHeader(nullptr);
    EXPECT_FLOAT_EQ(header.version, 7.0f);
    EXPECT_EQ(header.value9, 5);
    EXPECT_EQ(header.value10, 700);
}

TEST_F(OpenWriteTest, ForeignLockStopsTheWriteWithoutAMessage)
{
    auto pf = Open(Path("locked.pro"));
    // The lock is placed after opening, so that it meets the write and not the opening.
    ASSERT_EQ(TM_TestWriteLockFile(Path("locked.pro").c_str(), "someone@elsewhere 1", "Locked for Write"), TM_OK);
    boxes.clear();
    EXPECT_FALSE(pf->WriteProject(nullptr, 0, 1));
    EXPECT_TRUE(boxes.empty());
    // Opening a new project creates no file, so its absence proves that nothing was written.
    EXPECT_FALSE(std::filesystem::exists(Path("locked.pro")));
}

TEST_F(OpenWriteTest, OnlyAFailedWriteIsReported)
{
    auto pf = Open(Path("a.pro"));
    // Written past our own leftover lock: the engine reports lock state 3.
    ASSERT_EQ(TM_TestReportLockState(TM_LOCK_OWN_LEFTOVER), TM_OK);
    EXPECT_TRUE(pf->WriteProject(nullptr, 0, 1));
    // The lock state can be read after a successful write, which is the only trace of it since no
    // box is shown.
    EXPECT_EQ(pf->GetLockState(), TM_LOCK_OWN_LEFTOVER);
    EXPECT_TRUE(boxes.empty());

    ASSERT_EQ(TM_TestFailNext("TM_WriteProject", 1, TM_FILE_ERROR), TM_OK);
    EXPECT_FALSE(pf->WriteProject(nullptr, 0, 1));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not write project file " + Path("a.pro") + "\nLock Status: Locked by local user");
    // Each request fails a single call, so it has to be made again for the second write.
    ASSERT_EQ(TM_TestFailNext("TM_WriteProject", 1, TM_FILE_ERROR), TM_OK);
    EXPECT_FALSE(pf->WriteProject(nullptr, 0, 0));
    // With 0 as the last argument the failure shows only in the return value; the one box is from
    // the write before.
    EXPECT_EQ(boxes.size(), 1u);
}

// A project file damaged after it was written (one byte of a coordinate) is
// refused by its check value with "Corrupted project file" and its name,
// shown or, opened silently, left in the message; the file stays as it was.
TEST_F(OpenWriteTest, ACorruptedProjectFileIsRefusedWithItsName)
{
    {
        auto pf = Open(Path("site.pro"));
        AddPoint(*pf, 970.57, 5123.25, 18.10);
        ASSERT_TRUE(pf->WriteProject(nullptr, 0, 0));
    }
    std::vector<char> bytes;
    {
        std::ifstream in(Path("site.pro"), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The same literal as in AddPoint gives the same eight bytes, which can be searched for in the
    // file. A round value such as 0 could match elsewhere.
    const double x = 970.57;
    const char* raw = reinterpret_cast<const char*>(&x);
    auto at = std::search(bytes.begin(), bytes.end(), raw, raw + sizeof x);
    ASSERT_NE(at, bytes.end());
    // On a little-endian machine this byte lies in the fraction of the double, and the flipped bit
    // is worth 0.5: 970.57 becomes 970.07. That is still a plausible coordinate, so only the check
    // value can tell.
    at[5] ^= 0x04;
    {
        std::ofstream out(Path("site.pro"), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Taken after the damage is written, so a later time would mean that an opening touched the
    // file.
    const auto damaged = std::filesystem::last_write_time(Path("site.pro"));
    const std::string expected = "Corrupted project file " + Path("site.pro");
    boxes.clear();
    {
        CTMProjectFile shown(Path("site.pro").c_str(), 1, 1, 0);
        EXPECT_EQ(shown.GetStatus(), TM_CORRUPTED);
        ASSERT_EQ(boxes.size(), 1u);
        // A search from the end limited to position 0 matches only at the start, so the message
        // may go on after the file name.
        EXPECT_EQ(boxes[0].text.rfind(expected, 0), 0u) << boxes[0].text;
    }
    CTMProjectFile silent(Path("site.pro").c_str(), 1, 0, 0);
    EXPECT_EQ(silent.GetStatus(), TM_CORRUPTED);
    EXPECT_EQ(std::string(silent.GetMessage()).rfind(expected, 0), 0u);
    // Still the one box from the first opening; the silent one added none.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(std::filesystem::last_write_time(Path("site.pro")), damaged);
}

// A project of the earlier file format, without a check value, opens; its
// next write is in the new format, which opens again alike.
TEST_F(OpenWriteTest, AProjectOfTheEarlierFileFormatOpensAndIsWrittenInTheNewOne)
{
    // Works on a copy, because the test writes to the file and the stored project must keep its
    // format.
    std::filesystem::copy_file(DTM_ENGINE_TEST_DATA "/project_v1.pro", Path("old.pro"));
    // Reads the file anew at each call, so it shows the format before and after the write. A
    // missing or short file gives 0, since the buffer starts zeroed.
    auto version = [&] {
        std::ifstream in(Path("old.pro"), std::ios::binary);
        char head[12] = {};
        in.read(head, sizeof head);
        return static_cast<int>(static_cast<unsigned char>(head[8]));
    };
    ASSERT_EQ(version(), 1);
    int records = 0;
    {
        CTMProjectFile pf(Path("old.pro").c_str(), 1, 1, 0);
        ASSERT_EQ(pf.GetStatus(), 0);
        EXPECT_EQ(pf.GetLayerCount(), 3);
        // Kept for the comparison after the rewrite: the new format must bring back as many
        // records.
        records = pf.GetObjectCount();
        EXPECT_EQ(records, 16);
        ASSERT_TRUE(pf.WriteProject(nullptr, 0, 1));
    }
    EXPECT_EQ(version(), 2);
    CTMProjectFile again(Path("old.pro").c_str(), 1, 1, 0);
    ASSERT_EQ(again.GetStatus(), 0);
    EXPECT_EQ(again.GetObjectCount(), records);
    // The fixture's SET that names a deleted point is told of by the
    // validation; no open or write failed.
    for (const auto& box : boxes)
        EXPECT_EQ(box.text.find("Could not"), std::string::npos) << box.text;
}

} // namespace
