// How the drawing import reads colours, planes, text styles and code pages,
// checked against ezdxf's and ogrinfo's reading of the drawings
// make_drawings.py wrote (tests/data/*_expected.txt, *_ogrinfo.txt).
#include "exchange_test_support.h"

#include "dtm/pro_reader.h"
#include "geo2/operations/transform.h"

namespace
{

using exchange_test::DumpEntity;
using exchange_test::Entity;
using exchange_test::ListEntities;
using exchange_test::OfType;

// A file GDAL is not to see, the status and reason it is refused with.
struct Refusal {
    std::string bytes;
    int status;
    std::string why; // after "Drawing <file>: "
};

class DxfReadTest : public exchange_test::DrawingFixture
{
  protected:
    // Refused, and nothing of it in the project.
    void ExpectRefused(const Refusal& r)
    {
        const std::string drawing = Path("refused.dxf");
        std::ofstream(drawing, std::ios::binary) << r.bytes;
        auto pf = Open(Path("open.pro"));
        EXPECT_FALSE(pf->ImportDwg(1, drawing.c_str()));
        EXPECT_EQ(pf->GetStatus(), r.status);
        EXPECT_EQ(std::string(pf->GetMessage()), "Drawing " + drawing + ": " + r.why);
        EXPECT_TRUE(ListEntities(*pf).empty());
    }
};

const std::string kReadData = HVL_TEST_DATA_DIR;

// The reference's rows of colours_expected.txt: per DXF colour number the
// EGA colour it is to become (ezdxf's colour, GDAL's colour, EGA index).
std::map<int, int> EgaByColourNumber(const std::vector<DumpEntity>& expected)
{
    std::map<int, int> out;
    for (const DumpEntity& e : expected)
        if (e.type == "ACI")
            out[std::stoi(e.layer)] = std::stoi(e.text);
    return out;
}

TEST_F(DxfReadTest, OwnColoursNeverBecomeTheLayersAndEveryColourNumberComesBackAsItsNearest)
{
    const auto expected = Expected("colours");
    const auto ega = EgaByColourNumber(expected);
    ASSERT_EQ(ega.size(), 255u);
    CTMProjectFile pf(Copy("colours.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
    // A layer of each colour number in its nearest colour, never 14 (none given).
    for (const auto& [aci, colour] : ega) {
        SCOPED_TRACE(aci);
        EXPECT_EQ(pf.GetLayerColour(pf.FindLayer(("ACI" + std::to_string(aci)).c_str())), colour);
    }
    EXPECT_EQ(ega.at(7), 15);

    // On the red layer: colour 7, true black and white, colour 18, by layer.
    const auto all = ListEntities(pf);
    const auto red = OfType(all, TM_PLINE, "RED");
    ASSERT_EQ(red.size(), 5u);
    auto rgbRow = [&](const std::string& rgb) {
        return std::stoi(ExpectedOf(expected, "RGB", rgb).text);
    };
    EXPECT_EQ(red[0]->colour, 15);
    EXPECT_EQ(red[1]->colour, rgbRow("#000000"));
    EXPECT_EQ(red[1]->colour, 8);
    EXPECT_EQ(red[2]->colour, rgbRow("#ffffff"));
    EXPECT_EQ(red[3]->colour, ega.at(18));
    EXPECT_EQ(red[4]->colour, 0);
    EXPECT_EQ(pf.GetLayerColour(pf.FindLayer("RED")), ega.at(1));

    // Written out (ezdxf's reading of the export: dump_dxf.py --aci), each
    // line has a colour number that stands for the colour the project held
    // (GDAL's writer gives white as 255, never as 7).
    ASSERT_TRUE(pf.ExportDwg(1, Path("again.dxf").c_str(), 0, 1));
    ASSERT_EQ(exchange_test::ReadAll(Path("again.dxf")), exchange_test::ReadAll(kReadData + "/colours_export.dxf"));
    const auto dump = exchange_test::ParseDump(exchange_test::ReadLines(kReadData + "/colours_export_dump.txt"));
    std::map<std::string, int> written;
    for (const DumpEntity& e : dump)
        if (e.layer.rfind("ACI", 0) == 0)
            written[e.layer] = std::stoi(e.colour);
    ASSERT_EQ(written.size(), 255u);
    for (const auto& [aci, colour] : ega) {
        SCOPED_TRACE(aci);
        const int back = written.at("ACI" + std::to_string(aci));
        EXPECT_EQ(ega.at(back), colour) << back;
    }
    EXPECT_EQ(written.at("ACI7"), 255);

    // And read again, the same colours.
    CTMProjectFile again(Path("again.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(again.GetStatus(), 0);
    for (const Entity& e : ListEntities(again)) {
        if (e.layer.rfind("ACI", 0) == 0) {
            EXPECT_EQ(e.colour, ega.at(std::stoi(e.layer.substr(3)))) << e.layer;
        }
    }
}

// 2D polylines in the planes of other extrusions than (0, 0, 1) keep
// GDAL's world coordinates (ogrinfo: tilted_ogrinfo.txt), which are ezdxf's:
// a SET where the heights differ, else a PLINE at that height.
TEST_F(DxfReadTest, TwoDimensionalPolylinesInOtherPlanesKeepTheirWorldCoordinates)
{
    CTMProjectFile pf(Copy("tilted.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
    const auto all = ListEntities(pf);
    const auto expected = Expected("tilted");
    for (const std::string layer : {"TILTED", "FLIPPED", "OBLIQUE", "PLAIN"}) {
        SCOPED_TRACE(layer);
        const DumpEntity& want = ExpectedOf(expected, "POLYLINE", layer);
        const bool flat = std::all_of(want.vertices.begin(), want.vertices.end(),
                                      [&](const auto& v) { return v.z == want.vertices[0].z; });
        const auto got = OfType(all, flat ? TM_PLINE : TM_SET, layer);
        ASSERT_EQ(got.size(), 1u);
        ASSERT_EQ(got[0]->vertices.size(), want.vertices.size());
        for (size_t k = 0; k < want.vertices.size(); ++k) {
            EXPECT_NEAR(got[0]->vertices[k].x, want.vertices[k].x, 1e-9) << k;
            EXPECT_NEAR(got[0]->vertices[k].y, want.vertices[k].y, 1e-9) << k;
            EXPECT_NEAR(got[0]->vertices[k].z, want.vertices[k].z, 1e-9) << k;
        }
    }
    EXPECT_EQ(OfType(all, TM_PLINE, "FLIPPED").at(0)->elevation, -5.0);
    EXPECT_EQ(OfType(all, TM_PLINE, "PLAIN").at(0)->elevation, 7.5);
}

// Texts whose words look like style parameters ("s:", "a:", quotes): the
// height and rotation are the style's, the words ezdxf's.
TEST_F(DxfReadTest, TextHeightAndRotationAreTheStylesNotWhatItsWordsHold)
{
    CTMProjectFile pf(Copy("texts.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
    const auto entities = ListEntities(pf);
    const auto texts = OfType(entities, TM_TEXT, "T");
    std::vector<const DumpEntity*> expected;
    const auto all = Expected("texts");
    for (const DumpEntity& e : all)
        if (e.type == "TEXT" || e.type == "MTEXT")
            expected.push_back(&e);
    ASSERT_EQ(expected.size(), 5u);
    ASSERT_EQ(texts.size(), expected.size());
    for (size_t k = 0; k < texts.size(); ++k) {
        const DumpEntity& want = *expected[k];
        SCOPED_TRACE(want.text);
        const auto [rotation, height] = exchange_test::RotationAndHeight(want);
        EXPECT_EQ(texts[k]->text, want.text);
        EXPECT_EQ(texts[k]->rotation, rotation);
        EXPECT_EQ(texts[k]->vertices[0].y, want.vertices[0].y);
        EXPECT_EQ(exchange_test::TextHeight(pf, texts[k]->record), height);
    }
}

// One drawing in UTF-8 (R2018 and R2007, AC1021 itself, read with GDAL's
// DXF_ENCODING UTF-8, as encoding_r2018_ogrinfo.txt and
// encoding_r2007_ogrinfo.txt) and in Windows-1252 (R2000): the same ISO
// 8859-1 names and texts, the layer in its colour, and the PRO reader names
// the layer as ezdxf does.
TEST_F(DxfReadTest, DrawingsOfAutoCad2007AndLaterAreReadAsUtf8AndOlderOnesInTheirCodePage)
{
    for (const std::string name : {"encoding_r2018", "encoding_r2007", "encoding_r2000"}) {
        SCOPED_TRACE(name);
        const auto expected = Expected(name);
        const std::string layer = "Höhe";
        {
            CTMProjectFile pf(Copy(name + ".dxf").c_str(), 1, 0, 0);
            ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
            const int index = pf.FindLayer(Latin1(layer).c_str());
            ASSERT_GE(index, 0);
            EXPECT_EQ(pf.GetLayerColour(index),
                      exchange_test::EgaOfDumpColour(ExpectedOf(expected, "LAYER", layer).colour));
            EXPECT_EQ(pf.GetLayerCount(), 2); // 0 and the drawing's
            const auto entities = ListEntities(pf);
            const auto texts = OfType(entities, TM_TEXT, Latin1(layer));
            ASSERT_EQ(texts.size(), 2u);
            EXPECT_EQ(texts[0]->text, Latin1(ExpectedOf(expected, "TEXT", layer).text));
            EXPECT_EQ(texts[1]->text, Latin1(ExpectedOf(expected, "MTEXT", layer).text));
            ASSERT_TRUE(pf.WriteProject(nullptr, 0, 0));
        }
        Hvl::cad::group target;
        Hvl::cad::pro::reader reader;
        reader.convert(Path(name + ".pro"), target, Hvl::geo2::identity(), {layer});
        EXPECT_EQ(target.children.size(), 1u) << reader.log_text;
        EXPECT_NE(reader.log_text.find("name: '" + layer + "'"), std::string::npos) << reader.log_text;
    }
}

// The same cut files ended by LF, on which GDAL does not hang: refused by
// the same rule before GDAL is asked, so that a rule that lets cut files
// through fails here at once, not at the time-out of the lone-CR cases below.
TEST_F(DxfReadTest, CutDxfFilesEndedByLineFeedAreRefusedBeforeGdalReadsThem)
{
    const std::string end = " before its end marker (0/EOF)";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\n0\n10\n1\n20\n2\n30\n3\n", "14" + end},
        {"0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\n0\n10\n1\n20\n2\n30\n3\n0\nENDSEC\n", "16" + end},
        {"0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\n0\n10\n", "9 within a group," + end},
    };
    for (const auto& [bytes, why] : cases) {
        SCOPED_TRACE(bytes);
        std::ofstream(Path("cut.dxf"), std::ios::binary) << bytes;
        auto pf = Open(Path("open.pro"));
        EXPECT_FALSE(pf->ImportDwg(1, Path("cut.dxf").c_str()));
        EXPECT_EQ(pf->GetStatus(), TM_FILE_ERROR);
        EXPECT_EQ(std::string(pf->GetMessage()),
                  "Drawing " + Path("cut.dxf") + ": the drawing ends at line " + why);
    }
}

// A code line that is no whole number puts the pairs out of step: the scan
// stops there and names it.
TEST_F(DxfReadTest, CodeLineThatIsNoNumberStopsTheScanAndIsNamed)
{
    for (const std::string code : {"1O", "x", "10 20", "8.5"}) {
        SCOPED_TRACE(code);
        std::ofstream(Path("code.dxf"), std::ios::binary)
            << "0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\nP\n" + code + "\n1\n20\n2\n30\n3\n0\nENDSEC\n0\nEOF\n";
        auto pf = Open(Path("open.pro"));
        EXPECT_FALSE(pf->ImportDwg(1, Path("code.dxf").c_str()));
        EXPECT_EQ(pf->GetStatus(), TM_FILE_ERROR);
        EXPECT_EQ(std::string(pf->GetMessage()),
                  "Drawing " + Path("code.dxf") +
                      ": line 9 holds no group code: the drawing is damaged there");
    }
}

// A DXF file cut off after a value line ended by a lone CR sends GDAL 3.6's
// reader into an endless loop (ogrinfo hangs on each of these too): each is
// refused before GDAL opens it. The time-out of the test "dtm_exchange_cut_dxf"
// bounds this test.
TEST_F(DxfReadTest, CutDxfFilesAreRefusedBeforeGdalReadsThem)
{
    const std::string cut = "the drawing ends at line ";
    const std::string end = " before its end marker (0/EOF)";
    const std::vector<Refusal> cases = {
        {"  0\nSECTION\r", TM_FILE_ERROR, cut + "2" + end},
        {"0\nSECTION\r", TM_FILE_ERROR, cut + "2" + end},
        {"0\r\nSECTION\r", TM_FILE_ERROR, cut + "2" + end},
        {"0\nsection\r", TM_FILE_ERROR, cut + "2" + end},
        {"999\ncomment\n0\nSECTION\r", TM_FILE_ERROR, cut + "4" + end},
        {"  0\nSECTION\n  2\nENTITIES\r", TM_FILE_ERROR, cut + "4" + end},
        {"0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\n0\n10\n1\n20\n2\n30\n3\r", TM_FILE_ERROR, cut + "14" + end},
        {"0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\n0\n10\r", TM_FILE_ERROR,
         cut + "9 within a group, before its end marker (0/EOF)"},
        // No drawing starts in these, and GDAL, which would hang on them too, is not asked.
        {"0\nSECT\r", TM_FORMAT_ERROR,
         "line 1 holds no section start (0/SECTION): no DXF drawing starts there"},
        {"999\nc\r", TM_FORMAT_ERROR, "the file ends at line 2 before a section starts (0/SECTION)"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.bytes);
        ExpectRefused(c);
    }
    EXPECT_EQ(cases[0].bytes.size(), 12u);

    // Lines ended by CR, LF, CR LF or LF CR, each one line as GDAL reads
    // them, make a drawing.
    for (const std::string ends : {"\r", "\n", "\r\n", "\n\r"}) {
        SCOPED_TRACE(ends == "\n\r" ? "LF CR" : ends == "\r\n" ? "CR LF" : ends == "\r" ? "CR" : "LF");
        std::string dxf;
        for (const char* line : {"0", "SECTION", "2", "ENTITIES", "0", "POINT", "8", "P", "10", "1", "20",
                                 "2", "30", "3", "0", "ENDSEC", "0", "EOF"})
            dxf += line + ends;
        std::ofstream(Path("ends.dxf"), std::ios::binary) << dxf;
        auto pf = Open(Path("ends.pro"));
        ASSERT_TRUE(pf->ImportDwg(1, Path("ends.dxf").c_str())) << pf->GetMessage();
        const auto all = ListEntities(*pf);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].vertices[0].z, 3.0);
        std::filesystem::remove(Path("ends.pro"));
    }
}

// A NUL in a line (after a CR in a value, NULs and 0x04 after one: GDAL
// 3.6's ogrinfo never returns on either file; in a value GDAL takes it for
// the end of its buffer) is refused before GDAL sees the file, naming the
// line, with the format status where no drawing starts and the file status
// in a drawing. Every other control byte GDAL and ezdxf read as part of the
// line: a point's x "1\x01", a z "3\x1b", a TAB, and a DOS end of file
// after the end marker give the point (1, 2, 3). The time-out of the test
// "dtm_exchange_cut_dxf" bounds this test.
TEST_F(DxfReadTest, ControlBytesInALineAreRefusedBeforeGdalReadsThem)
{
    using namespace std::string_literals;
    const std::string which = ", which no line of a DXF drawing holds";
    const std::string point = "0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\nP\n10\n1"s;
    const std::vector<Refusal> cases = {
        {" 20\r\n0.0\r\0\r\nEOF\r\n"s, TM_FORMAT_ERROR, "line 3 holds the control byte 0x00" + which},
        {"  0\r\nSECTION\r\n 20\r\n0.0\r\0\0\0\x04\r\nEOF"s, TM_FILE_ERROR,
         "line 5 holds the control byte 0x00" + which},
        {point + "\0\n20\n2\n30\n3\n0\nENDSEC\n0\nEOF\n"s, TM_FILE_ERROR,
         "line 10 holds the control byte 0x00" + which},
    };
    ASSERT_EQ(cases[0].bytes.size(), 17u);
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.why);
        ExpectRefused(c);
    }
    for (const std::string& bytes : {point + "\x01\n20\n2\n30\n3\n0\nENDSEC\n0\nEOF\n"s,
                                     point + "\n20\n2\n30\n3\x1b\n0\nENDSEC\n0\nEOF\n"s,
                                     point + "\t\n20\n2\n30\n3\n0\nENDSEC\n0\nEOF\n\x1a"s}) {
        SCOPED_TRACE(bytes);
        std::ofstream(Path("read.dxf"), std::ios::binary) << bytes;
        auto pf = Open(Path("open.pro"));
        ASSERT_TRUE(pf->ImportDwg(1, Path("read.dxf").c_str())) << pf->GetMessage();
        const auto all = ListEntities(*pf);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].vertices[0].x, 1.0);
        EXPECT_EQ(all[0].vertices[0].z, 3.0);
    }
}

// The scan reads a file in blocks of 1 MiB: a CR LF split between two
// blocks ends one line, and the points after it keep their colours; a
// comment line longer than a block is read whole by the scan and refused
// by GDAL (ogrinfo: "Line 6 is too long"), with the line of the file.
TEST_F(DxfReadTest, LinesAcrossTheScansBlocksAreWhole)
{
    const std::string head = "0\r\nSECTION\r\n2\r\nHEADER\r\n999\r\n";
    std::string points = "0\r\nENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n";
    for (const char* colour : {"1", "3", "5"})
        points += std::string("0\r\nPOINT\r\n8\r\nP\r\n62\r\n") + colour + "\r\n10\r\n1\r\n20\r\n2\r\n30\r\n3\r\n";
    points += "0\r\nENDSEC\r\n0\r\nEOF\r\n";
    const size_t block = size_t(1) << 20;
    const std::string split = head + std::string(block - 1 - head.size(), 'x') + "\r\n" + points;
    ASSERT_EQ(split.substr(block - 1, 2), "\r\n");
    std::ofstream(Path("split.dxf"), std::ios::binary) << split;
    auto pf = Open(Path("open.pro"));
    ASSERT_TRUE(pf->ImportDwg(1, Path("split.dxf").c_str())) << pf->GetMessage();
    const auto all = ListEntities(*pf);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].colour, 4);
    EXPECT_EQ(all[1].colour, 2);
    EXPECT_EQ(all[2].colour, 1);

    std::ofstream(Path("long.dxf"), std::ios::binary) << head + std::string(3 * block / 2, 'x') + "\r\n" + points;
    auto other = Open(Path("other.pro"));
    EXPECT_FALSE(other->ImportDwg(1, Path("long.dxf").c_str()));
    EXPECT_EQ(other->GetStatus(), TM_FORMAT_ERROR);
    EXPECT_NE(std::string(other->GetMessage()).find("error at line 6 of " + Path("long.dxf")), std::string::npos)
        << other->GetMessage();
}

// A one-LINE drawing of colour 1 whose last line, EOF, has no line end
// after it: lines ended by LF, with its handle (eof_no_line_end.dxf), and
// without handles by CR LF and by CR: each read whole, the LINE on layer L
// (2) in its colour, as ezdxf reads the first two (*_expected.txt) and
// ogrinfo all three (*_ogrinfo.txt: PEN(c:#ff0000)).
TEST_F(DxfReadTest, DrawingWhoseLastLineHasNoLineEndIsReadWhole)
{
    const auto expected = Expected("eof_no_line_end");
    const auto& line = ExpectedOf(expected, "LINE", "L");
    EXPECT_EQ(Expected("eof_no_line_end_crlf")[3].colour, line.colour);
    for (const std::string name : {"eof_no_line_end", "eof_no_line_end_crlf", "eof_no_line_end_cr"}) {
        SCOPED_TRACE(name);
        const std::string text = exchange_test::ReadAll(kReadData + "/" + name + ".dxf");
        ASSERT_TRUE(text.ends_with("\nEOF") || text.ends_with("\rEOF"));
        auto pf = Open(Path(name + ".pro"));
        ASSERT_TRUE(pf->ImportDwg(1, Copy(name + ".dxf").c_str())) << pf->GetMessage();
        EXPECT_EQ(std::string(pf->GetMessage()), "");
        const auto all = ListEntities(*pf);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].type, TM_PLINE);
        EXPECT_EQ(all[0].layer, "L");
        EXPECT_EQ(all[0].colour, exchange_test::EgaOfDumpColour(line.colour));
        ASSERT_EQ(all[0].vertices.size(), 2u);
        EXPECT_EQ(all[0].vertices[1].x, line.vertices[1].x);
        EXPECT_EQ(pf->GetLayerColour(pf->FindLayer("L")),
                  exchange_test::EgaOfDumpColour(ExpectedOf(expected, "LAYER", "L").colour));
    }
}

// Files GDAL cannot open as drawings: a binary DXF (ezdxf reads its point:
// binary_expected.txt; ogrinfo fails: binary_ogrinfo.txt), random printable
// lines (random bytes hold control bytes: refused by the scan, above), an
// empty and a plain-text file. Each is refused with the format status and a
// message naming it.
TEST_F(DxfReadTest, FileThatIsNoDrawingGdalCanReadIsRefusedWithAMessageNamingIt)
{
    EXPECT_EQ(ExpectedOf(Expected("binary"), "POINT", "P").vertices.size(), 1u);
    std::string random;
    std::uint32_t state = 12345;
    for (int k = 0; k < 4000; ++k) {
        state = state * 1664525u + 1013904223u;
        const std::uint32_t r = state >> 24;
        random += r % 16 == 0 ? '\n' : static_cast<char>(0x20 + r % 95);
    }
    const std::vector<std::pair<std::string, std::string>> files = {
        {"random.dxf", random}, {"empty.dxf", ""}, {"plain.dxf", "A list of points\n1 2 3\n"}};
    for (const auto& [name, bytes] : files)
        std::ofstream(Path(name), std::ios::binary) << bytes;
    Copy("binary.dxf");
    for (const std::string name : {"binary.dxf", "random.dxf", "empty.dxf", "plain.dxf"}) {
        SCOPED_TRACE(name);
        auto pf = Open(Path("open.pro"));
        EXPECT_FALSE(pf->ImportDwg(1, Path(name).c_str()));
        EXPECT_EQ(pf->GetStatus(), TM_FORMAT_ERROR);
        EXPECT_EQ(std::string(pf->GetMessage()), "Drawing " + Path(name) + ": not a drawing GDAL can read");
    }
    // A missing one names itself too.
    auto pf = Open(Path("open.pro"));
    EXPECT_FALSE(pf->ImportDwg(1, Path("missing.dxf").c_str()));
    EXPECT_EQ(pf->GetStatus(), TM_FILE_ERROR);
    EXPECT_EQ(std::string(pf->GetMessage()), "Drawing " + Path("missing.dxf") + ": the file is missing or is no regular file");
}

// A block insert's attribute values become its comment where they fit its
// 255 bytes; one of 256 is left out whole and told, never cut.
TEST_F(DxfReadTest, AttributeCommentOfMoreThan255BytesIsLeftOutAndTold)
{
    CTMProjectFile pf(Copy("comments.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
    const auto expected = Expected("comments");
    const auto entities = ListEntities(pf);
    const auto inserts = OfType(entities, TM_BLOCK, "C");
    ASSERT_EQ(inserts.size(), 2u);
    const std::string fits = ExpectedOf(expected, "INSERT", "C", 0).extra;
    const std::string over = ExpectedOf(expected, "INSERT", "C", 1).extra;
    ASSERT_EQ(fits.size(), 255u);
    ASSERT_EQ(over.size(), 256u);
    TMRecordInfo info{};
    ASSERT_TRUE(pf.GetRecordInfo(inserts[0]->record, &info));
    EXPECT_EQ(std::string(info.comment1), fits);
    ASSERT_TRUE(pf.GetRecordInfo(inserts[1]->record, &info));
    EXPECT_EQ(std::string(info.comment1), "");
    EXPECT_NE(std::string(pf.GetMessage()).find("1 block inserts kept without their attribute values"),
              std::string::npos)
        << pf.GetMessage();
}

} // namespace
