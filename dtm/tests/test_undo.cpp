// The undo level, the program folder and the line database size warning.
#include "dtm_test_support.h"

#include "infrastructure/Environment.h"

namespace
{

using dtm_test::ProjectFixture;

class UndoTest : public ProjectFixture
{
};

// Undo succeeds both without an undo point and with a point after which nothing was changed. The
// added point stays valid because it was made before the undo point was set.
TEST_F(UndoTest, UndoWithoutChangesCallsNoUndoAndLeavesNothingToUndo)
{
    auto pf = Open(Path("a.pro"));
    EXPECT_TRUE(pf->UndoInit(1));
    EXPECT_TRUE(pf->Undo()); // no undo point at all
    EXPECT_EQ(pf->UndoAvailable(), 0);
    const int point = AddPoint(*pf, 1.0, 2.0, 3.0);
    EXPECT_TRUE(pf->SetUndoPoint());
    EXPECT_EQ(pf->UndoAvailable(), 1);
    // The undo command is never called: a failure of it would show.
    ASSERT_EQ(TM_TestFailNext("TM_UndoCommand", 1, TM_FILE_ERROR), TM_OK);
    EXPECT_TRUE(pf->Undo());
    EXPECT_EQ(pf->UndoAvailable(), 0);
    EXPECT_TRUE(pf->IsValidRecord(point));
    // Disarms the forced failure, which was not used up here and could otherwise hit a later undo.
    TM_TestFailNext("TM_UndoCommand", 0, 0);
}

// A move, a rename and a new point all follow one undo point, so a single Undo has to take back
// all three. The project keeps its file name through it.
TEST_F(UndoTest, UndoPointChangeAndUndoRestoreTheRecord)
{
    auto pf = Open(Path("a.pro"));
    const int point = AddPoint(*pf, 1.0, 2.0, 3.0);
    ASSERT_TRUE(pf->SetUndoPoint());
    ASSERT_TRUE(pf->MovePoint(point, 10.0, 0.0));
    ASSERT_TRUE(pf->SetRecordName(point, "moved"));
    const int added = AddPoint(*pf, 5.0, 5.0, 5.0);
    EXPECT_TRUE(pf->Undo());
    EXPECT_EQ(pf->UndoAvailable(), 0);
    TMPointInfo p{};
    ASSERT_TRUE(pf->GetPointXyz(point, &p));
    EXPECT_EQ(p.x, 1.0);
    EXPECT_STREQ(pf->GetRecordName(point), "");
    EXPECT_FALSE(pf->IsValidRecord(added));
    EXPECT_EQ(pf->GetFileName(0), CString(Path("a.pro").c_str()));
}

// The first flag cuts the program name off the path, and the second keeps the separator that ends
// the folder. A path without a separator has nothing to cut at and comes back whole, even with
// both flags set.
TEST_F(UndoTest, ModuleFolderWithAndWithoutTheTrailingSeparator)
{
    HvlSetModulePathForTests("/opt/survey/bin/program");
    CString folder;
    CTMProjectFile::GetModuleFolder(folder, 0, 0);
    EXPECT_STREQ(folder, "/opt/survey/bin/program");
    CTMProjectFile::GetModuleFolder(folder, 1, 0);
    EXPECT_STREQ(folder, "/opt/survey/bin");
    CTMProjectFile::GetModuleFolder(folder, 1, 1);
    EXPECT_STREQ(folder, "/opt/survey/bin/");
    HvlSetModulePathForTests("program");
    CTMProjectFile::GetModuleFolder(folder, 1, 1);
    EXPECT_STREQ(folder, "program");
    HvlSetModulePathForTests(nullptr);
}

TEST_F(UndoTest, LineDatabaseLargerThanTwoAndAHalfMegabytesAsks)
{
    const std::string exact = Path("exact.ldb"), larger = Path("larger.ldb");
    // resize_file needs an existing file, so the temporary stream in the comma expression creates
    // an empty one first. The limit is 2.5 * 1024 * 1024 = 2621440 bytes and is itself still
    // accepted; one byte more brings up the question.
    std::filesystem::resize_file((std::ofstream(exact), exact), 2621440);
    std::filesystem::resize_file((std::ofstream(larger), larger), 2621441);
    EXPECT_TRUE(CTMProjectFile::CheckLineDatabaseSize(exact.c_str()));
    EXPECT_TRUE(CTMProjectFile::CheckLineDatabaseSize(Path("missing.ldb").c_str()));
    EXPECT_TRUE(boxes.empty());
    answer = IDOK;
    EXPECT_TRUE(CTMProjectFile::CheckLineDatabaseSize(larger.c_str()));
    answer = IDCANCEL;
    EXPECT_FALSE(CTMProjectFile::CheckLineDatabaseSize(larger.c_str()));
    // Two boxes in total, one for each check of the larger file. The file of exactly the limit and
    // the missing one were accepted without asking.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].type, 0x131u);
    EXPECT_EQ(boxes[0].text, "The filesize of the selected linedatabase file " + larger +
                                 "\nis larger than the recommended maximum filesize (2.5 MB)\nSelect OK if you want "
                                 "to continue...");
}

} // namespace
