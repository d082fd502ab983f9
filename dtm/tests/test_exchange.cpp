// The drawing exchange without the exchange library (every converter call
// unsupported) and with a converter that throws.
#include "dtm_test_support.h"

#include <stdexcept>

namespace
{

using dtm_test::ProjectFixture;

// Runs drawing import and export through a project object and checks what the caller is left with:
// the return value, the status and the message boxes. The first fixture works with no converters.
// The second installs a table of converter functions that throw, or hand back an error number,
// through TM_SetDrawingConverters, which returns the table it replaces. That table outlives a
// single project object, so the second fixture puts the earlier one back in its teardown.
class ExchangeWithoutConvertersTest : public ProjectFixture
{
};

TEST_F(ExchangeWithoutConvertersTest, DrawingsAreRefusedAtOpeningAndExportsUnsupported)
{
    for (const char* name : {"Site.DXF", "site.dwg", "SITE.DGN"}) {
        std::ofstream(Path(name)) << "drawing\n";
        boxes.clear();
        CTMProjectFile pf(Path(name).c_str(), 1, 1, 0);
        EXPECT_EQ(pf.GetStatus(), TM_UNSUPPORTED) << name;
        EXPECT_EQ(boxes.size(), 1u) << name;
    }
    auto pf = Open(Path("a.pro"));
    boxes.clear();
    EXPECT_FALSE(pf->ExportDwg(1, nullptr, 0, 1));
    EXPECT_EQ(pf->GetStatus(), TM_UNSUPPORTED);
    EXPECT_FALSE(pf->ExportDgn(Path("a.dgn").c_str(), "", ""));
    EXPECT_EQ(pf->GetStatus(), TM_UNSUPPORTED);
    // Two exports failed but only one box came: ExportDwg leaves just the status, while ExportDgn
    // also names the file it could not write.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not write DGN file " + Path("a.dgn") + "\n(Status 9)");
    EXPECT_FALSE(std::filesystem::exists(Path("a.pro.dxf")));
    EXPECT_FALSE(std::filesystem::exists(Path("a.dgn")));
}

TEST_F(ExchangeWithoutConvertersTest, OverlongFileNamesAreRefusedNotCut)
{
    auto pf = Open(Path("a.pro"));
    // 5 + 260 + 4 = 269 characters. The refusal must come as a file error, not as an attempt on a
    // shortened name.
    const std::string name = "/tmp/" + std::string(260, 'x') + ".dxf";
    EXPECT_FALSE(pf->ImportDwg(1, name.c_str()));
    EXPECT_EQ(pf->GetStatus(), TM_FILE_ERROR);
}

int ThrowingDgnIn(int, int, int, int, int, const char*, const char*, int*)
{
    throw std::runtime_error("converter failed");
}
int ThrowingDgnOut(int, int, const char*, const char*, const char*, int*)
{
    throw std::runtime_error("converter failed");
}
int ErrorDgnOut(int, int, const char*, const char*, const char*, int* error)
{
    *error = 42;
    // Returning 0 leaves the 42 in the error output as the only sign of failure.
    return 0;
}

class ThrowingConverterTest : public ProjectFixture
{
  protected:
    void TearDown() override
    {
        // Puts back what Install saved; a test that never called Install would set null here.
        TM_SetDrawingConverters(previous);
        ProjectFixture::TearDown();
    }
    // Call it once per test: a second call would overwrite the saved table with the test's own,
    // and TearDown would then leave that one installed.
    void Install(const TM_DrawingConverters* c) { previous = TM_SetDrawingConverters(c); }
    const TM_DrawingConverters* previous = nullptr;
};

TEST_F(ThrowingConverterTest, ImportKeepsItsStatusAndExportReportsMinusOne)
{
    // Static because the table stays installed until TearDown, which runs after the locals of the
    // test body are gone.
    static const TM_DrawingConverters throwing = {nullptr, nullptr, ThrowingDgnIn, ThrowingDgnOut};
    Install(&throwing);
    auto pf = Open(Path("a.pro"));
    pf->GetLayerName(99); // leaves a non-zero status
    // A non-zero value tells a status left alone from one reset to 0 on the way.
    const int before = pf->GetStatus();
    ASSERT_NE(before, 0);
    EXPECT_FALSE(pf->ImportDgn(Path("x.dgn").c_str(), "", 1, 0, 1, 0));
    EXPECT_EQ(pf->GetStatus(), before);

    boxes.clear();
    EXPECT_FALSE(pf->ExportDgn(Path("x.dgn").c_str(), "", ""));
    EXPECT_EQ(pf->GetStatus(), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not write DGN file " + Path("x.dgn") + "\n(Status -1)");
    EXPECT_EQ(boxes[0].type, 0u);
}

TEST_F(ThrowingConverterTest, ConvertersErrorOutputBecomesTheStatus)
{
    static const TM_DrawingConverters reporting = {nullptr, nullptr, nullptr, ErrorDgnOut};
    Install(&reporting);
    auto pf = Open(Path("a.pro"));
    EXPECT_FALSE(pf->ExportDgn(Path("x.dgn").c_str(), nullptr, nullptr));
    EXPECT_EQ(pf->GetStatus(), 42);
}

} // namespace
