// Record attributes: the definition file, point and line values in their
// named and older raw forms, hyperlink and comment.
#include "dtm_test_support.h"

#include "infrastructure/Environment.h"

#include <cstring>
#include <sstream>

namespace
{

using dtm_test::ProjectFixture;

// Checks how attribute definitions are loaded and how values travel between records and the
// description structures. Raw blocks come from a text file through HexBuffer and are put on a
// record directly through the engine, under an index that DefinitionIndex looks up; the project's
// own calls then read them back. Values written by the project go out in the named form, which
// takes precedence once it is there. The definitions have to be loaded before values are put or
// read, so most tests open the project with them.
std::vector<uint8_t> HexBuffer(const char* which)
{
    std::ifstream in(HVL_TEST_DATA_DIR "/attribute_buffers.txt");
    std::string key, hex;
    while (in >> key >> hex)
        if (key == which) {
            std::vector<uint8_t> bytes;
            // Two hex digits make one byte, so "1f" gives 31. The condition on k + 1 leaves out a
            // single digit at the end.
            for (size_t k = 0; k + 1 < hex.size(); k += 2)
                bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(k, 2), nullptr, 16)));
            return bytes;
        }
    // An unknown key or a file that does not open both end here; callers notice by asserting the
    // size before they use the bytes.
    return {};
}

// Goes through the engine's definitions from index 0 and gives -1 if none has the name. The TM_
// calls take no project argument, so they run while a Guard on pf is held.
int DefinitionIndex(CTMProjectFile& pf, const char* name)
{
    CTMProjectFile::Guard guard(pf);
    int n = 0;
    TM_GetNumAttribDefs(&n);
    for (int k = 0; k < n; ++k) {
        char buf[16] = {};
        if (TM_AttribIndexName(k, buf) == 0 && std::string(buf) == name)
            return k;
    }
    return -1;
}

class AttributesTest : public ProjectFixture
{
};

TEST_F(AttributesTest, TheShippedFileBesideTheProgramIsLoaded)
{
    EXPECT_TRUE(std::filesystem::exists(std::string(GetModulePath(true)) + CTMProjectFile::AttributeFileName));
    auto pf = Open(Path("a.pro"));
    EXPECT_EQ(pf->AttributesAvailable(), 1);
    // Loading with 0 drops the definitions in use, and the result 0 says that none are available
    // now.
    EXPECT_EQ(pf->LoadAttributeDefinitions(0), 0);
    EXPECT_EQ(pf->AttributesAvailable(), 0);
    EXPECT_EQ(Open(Path("b.pro"), 0)->AttributesAvailable(), 0);
}

TEST_F(AttributesTest, ACompletePairMakesTheAttributesAvailable)
{
    auto pf = Open(Path("a.pro"), 0);
    EXPECT_EQ(pf->LoadAttributeDefinitionsFrom(HVL_TEST_DATA_DIR "/only_tml.adf"), 1);
    // An incomplete file also takes away what the load before it had made available. No message
    // box appears, since the file itself was found.
    EXPECT_EQ(pf->LoadAttributeDefinitionsFrom(HVL_TEST_DATA_DIR "/only_point_tml.adf"), 0);
    EXPECT_EQ(pf->AttributesAvailable(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(AttributesTest, AMissingFileIsReportedWithItsFullPath)
{
    auto pf = Open(Path("a.pro"));
    const std::string missing = Path("none.adf");
    EXPECT_EQ(pf->LoadAttributeDefinitionsFrom(missing.c_str()), 0);
    // The definitions loaded by Open are gone as well; a failed load does not fall back on them.
    EXPECT_EQ(pf->AttributesAvailable(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not find attribute definition file " + missing +
                                 "\nThis file should be located in the Marvo program folder");
    TMPointInfo p{};
    EXPECT_FALSE(pf->PutPointAttributes(1, &p)); // nothing works without definitions
}

// The raw buffers, written byte by byte by the script beside the fixture,
// land in the description records' attribute blocks field for field.
TEST_F(AttributesTest, RawPointAndLineBuffersReadIntoTheDescriptions)
{
    const std::vector<uint8_t> point = HexBuffer("point");
    const std::vector<uint8_t> line = HexBuffer("line");
    ASSERT_EQ(point.size(), 48u);
    ASSERT_EQ(line.size(), 24u);

    TMPointInfo direct{};
    // The fields from kp on must lie in memory exactly as in the buffer: three doubles, an int
    // padded to 8 bytes and two doubles make 48. Checking the first and the last field shows up
    // any shift between them.
    std::memcpy(&direct.kp, point.data(), point.size());
    EXPECT_EQ(direct.kp, 12.345);
    EXPECT_EQ(direct.attr2, -7.75);

    auto pf = Open(Path("a.pro"));
    const int rec = AddPoint(*pf, 1, 2, 3);
    {
        CTMProjectFile::Guard guard(*pf);
        // The record has no named values yet, so the reads below can find their values only in
        // these older "Point" and "Line" blocks.
        ASSERT_EQ(TM_PutAttribBuffer(DefinitionIndex(*pf, "Point"), rec, 1, 48, point.data()), 0);
        ASSERT_EQ(TM_PutAttribBuffer(DefinitionIndex(*pf, "Line"), rec, 1, 24, line.data()), 0);
    }
    TMPointInfo p{};
    ASSERT_TRUE(pf->GetPointAttributes(rec, &p));
    EXPECT_EQ(p.kp, 12.345);
    EXPECT_EQ(p.radius1, -250.5);
    EXPECT_EQ(p.radius2, 0.125);
    EXPECT_EQ(p.setrec, 42);
    EXPECT_EQ(p.attr1, 1e-3);
    EXPECT_EQ(p.attr2, -7.75);
    EXPECT_EQ(p.radiusPoint, 0);

    TMLineAttr l{};
    ASSERT_TRUE(pf->GetLineAttributes(rec, &l));
    EXPECT_EQ(l.kpscalefactor, 0.999);
    EXPECT_EQ(l.radiuspoints, 3);
    EXPECT_EQ(l.kpScaled, 1); // recomputed, not the stored 99

    // A write goes through the named form; the older buffer is never written.
    p.kp = 20.0;
    ASSERT_TRUE(pf->PutPointAttributes(rec, &p));
    EXPECT_TRUE(pf->RecordHasAttribute(DefinitionIndex(*pf, "PointTML"), rec));
    TMPointInfo again{};
    ASSERT_TRUE(pf->GetPointAttributes(rec, &again));
    // Both forms are on the record now and the named one wins over the 12.345 of the raw block.
    // The setrec is still 42 because p was read in full before it was written.
    EXPECT_EQ(again.kp, 20.0);
    EXPECT_EQ(again.setrec, 42);
    std::vector<uint8_t> stored(48);
    {
        CTMProjectFile::Guard guard(*pf);
        ASSERT_EQ(TM_GetAttribBuffer(DefinitionIndex(*pf, "Point"), rec, 1, 48, stored.data()), 0);
    }
    EXPECT_EQ(stored, point);
}

TEST_F(AttributesTest, PointValuesThroughTheSeparateForms)
{
    auto pf = Open(Path("a.pro"));
    const int rec = AddPoint(*pf, 0, 0, 0);
    // Six different values, so that two exchanged arguments would show.
    ASSERT_TRUE(pf->PutPointAttributes(rec, 1.5, 2.5, 3.5, 7, 4.5, 5.5));
    double kp = 0, r1 = 0, r2 = 0, a1 = 0, a2 = 0;
    int setrec = 0;
    ASSERT_TRUE(pf->GetPointAttributes(rec, &kp, &r1, &r2, &setrec, &a1, &a2));
    EXPECT_EQ(kp, 1.5);
    EXPECT_EQ(r1, 2.5);
    EXPECT_EQ(r2, 3.5);
    EXPECT_EQ(setrec, 7);
    EXPECT_EQ(a1, 4.5);
    EXPECT_EQ(a2, 5.5);
}

TEST_F(AttributesTest, KpScaledFlag)
{
    struct Case {
        double factor;
        int scaled;
    };
    // The sign does not count, so 1 and -1 are both unscaled. A difference of 5e-7 is within the
    // tolerance, 0.001 is not, and 0 counts as unscaled.
    const Case cases[] = {{1.0000005, 0}, {0.999, 1}, {0.0, 0}, {1.0, 0}, {-1.0, 0}, {-2.0, 1}};
    auto pf = Open(Path("a.pro"));
    const int rec = AddPoint(*pf, 0, 0, 0);
    for (const Case& c : cases) {
        TMLineAttr l{};
        l.kpscalefactor = c.factor;
        l.radiuspoints = 2;
        ASSERT_TRUE(pf->PutLineAttributes(rec, &l));
        TMLineAttr back{};
        ASSERT_TRUE(pf->GetLineAttributes(rec, &back));
        EXPECT_EQ(back.kpScaled, c.scaled) << c.factor;
        EXPECT_EQ(CTMProjectFile::KpScaled(c.factor), c.scaled);
        EXPECT_EQ(back.radiuspoints, 2);
    }
}

TEST_F(AttributesTest, EmptyHyperlinkIsWrittenOnlyOverAnExistingOne)
{
    auto pf = Open(Path("a.pro"));
    const int link = DefinitionIndex(*pf, "HyperLink");
    const int comments = DefinitionIndex(*pf, "Comments");
    const int without = AddPoint(*pf, 0, 0, 0);
    const int with = AddPoint(*pf, 1, 1, 1);
    // One buffer carries both texts: the hyperlink from character 0 and the comment from character
    // 256, each ended by its own zero.
    char text[512] = {};
    std::strcpy(text, "http://a");
    std::strcpy(text + 256, "a comment");
    ASSERT_TRUE(pf->PutHyperlinkAndComment(with, text));

    char empty[512] = {};
    ASSERT_TRUE(pf->PutHyperlinkAndComment(without, empty));
    EXPECT_FALSE(pf->RecordHasAttribute(link, without));
    EXPECT_FALSE(pf->RecordHasAttribute(comments, without));

    ASSERT_TRUE(pf->PutHyperlinkAndComment(with, empty));
    EXPECT_TRUE(pf->RecordHasAttribute(link, with));
    char back[512];
    ASSERT_TRUE(pf->GetHyperlinkAndComment(with, back));
    EXPECT_STREQ(back, "");
    EXPECT_STREQ(back + 256, "");
}

} // namespace
