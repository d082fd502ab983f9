// What the import takes from the DXF file's own groups where GDAL's
// features lack or round it: text heights and angles, colours of drawings
// without entity handles, names in the drawing's code page, files that
// start with a byte order mark or name their sections in lower case, and
// the drawing's layer 0; checked against ezdxf's and ogrinfo's reading of
// the drawings make_drawings.py wrote (tests/data/*_expected.txt,
// *_ogrinfo.txt).
#include "exchange_test_support.h"

#include "dtm/exchange/drawing_exchange_internal.h"

namespace
{

using exchange_test::DumpEntity;
using exchange_test::EgaOfDumpColour;
using exchange_test::Entity;
using exchange_test::ListEntities;
using exchange_test::OfType;
using exchange_test::RotationAndHeight;
using exchange_test::TextHeight;
using DxfScanTest = exchange_test::DrawingFixture;

// Heights and rotations of five significant digits come in as the file
// gives them (GDAL's style string, LABEL(a:123,s:0.123g), holds three: see
// text_sizes_ogrinfo.txt), an MTEXT's angle from its direction 11/21 where
// it gives one, and a text whose words begin with a quote keeps its height.
TEST_F(DxfScanTest, TextHeightsAndAnglesAreTheFilesToFullPrecision)
{
    CTMProjectFile pf(Copy("text_sizes.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
    const auto entities = ListEntities(pf);
    const auto texts = OfType(entities, TM_TEXT, "T");
    std::vector<const DumpEntity*> expected;
    const auto all = Expected("text_sizes");
    for (const DumpEntity& e : all)
        if (e.type == "TEXT" || e.type == "MTEXT")
            expected.push_back(&e);
    ASSERT_EQ(expected.size(), 8u);
    ASSERT_EQ(texts.size(), expected.size());
    for (size_t k = 0; k < texts.size(); ++k) {
        SCOPED_TRACE(expected[k]->text);
        const auto [rotation, height] = RotationAndHeight(*expected[k]);
        EXPECT_EQ(texts[k]->text, expected[k]->text);
        EXPECT_NEAR(texts[k]->rotation, rotation, 1e-9);
        EXPECT_EQ(TextHeight(pf, texts[k]->record), height);
    }
    EXPECT_EQ(TextHeight(pf, texts.back()->record), 2.0);
}

// The same R12 drawing in every shape: with entity handles and without
// ($HANDLING 0), its names in upper or lower case, with or without a UTF-8
// byte order mark. ogrinfo reads all seven features of each
// (shape_*_ogrinfo.txt); each gives the records of ezdxf's reading of
// r12_handles.dxf: the LINE of colour 7 white (15), by-layer entities
// colour 0, the 3DFACE of colour 3 its nearest EGA colour, the layers in
// their colours (layer 0 too), the polyline at its elevation, the text at
// its height and angle.
TEST_F(DxfScanTest, EveryShapeOfOneDrawingGivesTheSameRecords)
{
    const auto expected = Expected("r12_handles");
    ASSERT_EQ(
        exchange_test::ReadLines(std::string(HVL_TEST_DATA_DIR) + "/r12_no_handles_expected.txt").size(),
        exchange_test::ReadLines(std::string(HVL_TEST_DATA_DIR) + "/r12_handles_expected.txt").size());
    const std::vector<std::string> shapes = {
        "r12_handles",
        "r12_no_handles",
        "shape_handles_lower",
        "shape_handles_upper_bom",
        "shape_handles_lower_bom",
        "shape_no_handles_lower",
        "shape_no_handles_upper_bom",
        "shape_no_handles_lower_bom",
    };
    std::vector<std::string> first;
    for (const std::string& shape : shapes) {
        SCOPED_TRACE(shape);
        CTMProjectFile pf(Copy(shape + ".dxf").c_str(), 1, 0, 0);
        ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
        EXPECT_EQ(std::string(pf.GetMessage()), "");
        for (const std::string layer : {"RED", "WHITE7", "0"}) {
            const int index = pf.FindLayer(layer.c_str());
            ASSERT_GE(index, 0) << layer;
            const std::string colour = ExpectedOf(expected, "LAYER", layer).colour;
            EXPECT_EQ(pf.GetLayerColour(index), colour == "#ffffff" ? 15 : EgaOfDumpColour(colour)) << layer;
        }
        const auto all = ListEntities(pf);
        ASSERT_EQ(all.size(), 7u);
        const auto red = OfType(all, TM_PLINE, "RED");
        ASSERT_EQ(red.size(), 3u); // the line, the circle, the polyline
        EXPECT_EQ(red[0]->colour, 15);
        EXPECT_EQ(red[1]->colour, 0);
        EXPECT_EQ(red[2]->colour, 0);
        EXPECT_EQ(red[2]->elevation, ExpectedOf(expected, "POLYLINE", "RED").vertices[0].z);
        const auto faces = OfType(all, TM_SET, "WHITE7");
        const auto solids = OfType(all, TM_PLINE, "WHITE7");
        ASSERT_EQ(faces.size(), 1u);
        ASSERT_EQ(solids.size(), 1u);
        EXPECT_EQ(solids[0]->colour, 0);
        EXPECT_EQ(faces[0]->colour, EgaOfDumpColour(ExpectedOf(expected, "3DFACE", "WHITE7").colour));
        EXPECT_EQ(faces[0]->colour, 2);
        const auto points = OfType(all, TM_POINT, "0");
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0]->colour, 0);
        const auto texts = OfType(all, TM_TEXT, "WHITE7");
        ASSERT_EQ(texts.size(), 1u);
        const auto [rotation, height] = RotationAndHeight(ExpectedOf(expected, "TEXT", "WHITE7"));
        EXPECT_EQ(texts[0]->rotation, rotation);
        EXPECT_EQ(TextHeight(pf, texts[0]->record), height);
        EXPECT_EQ(texts[0]->colour, 0);

        std::vector<std::string> records = exchange_test::Summary(all, true);
        for (const Entity* t : texts)
            records.push_back(std::to_string(TextHeight(pf, t->record)) + " " + std::to_string(t->rotation));
        if (first.empty())
            first = records;
        EXPECT_EQ(records, first);
    }
}

// Without handles, an entity GDAL makes no feature of (a SPLINE of fit
// points only or without knots, a POLYLINE without vertices:
// left_out_ogrinfo.txt) is passed over: each feature takes the colour of
// its own entity (left_out_expected.txt).
TEST_F(DxfScanTest, EntitiesGdalLeavesOutArePassedOverWithoutHandles)
{
    const auto expected = Expected("left_out");
    CTMProjectFile pf(Copy("left_out.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
    const auto all = ListEntities(pf);
    const auto lines = OfType(all, TM_PLINE, "L");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->colour, EgaOfDumpColour(ExpectedOf(expected, "LINE", "L", 0).colour));
    EXPECT_EQ(lines[0]->colour, 2);
    EXPECT_EQ(lines[1]->colour, 0);
    const auto points = OfType(all, TM_POINT, "L");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->colour, EgaOfDumpColour(ExpectedOf(expected, "POINT", "L").colour));
    const auto m = OfType(all, TM_PLINE, "M");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0]->colour, EgaOfDumpColour(ExpectedOf(expected, "LINE", "M").colour));
    // A SPLINE of control points GDAL cannot read: the next line, not at its
    // place, takes its own colour.
    const auto k = OfType(all, TM_PLINE, "K");
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0]->colour, EgaOfDumpColour(ExpectedOf(expected, "LINE", "K").colour));
    EXPECT_EQ(k[0]->colour, 2);
    // A line of one vertex, GDAL's point, takes its own colour, and the next
    // line, not at its place, its own.
    const auto n = OfType(all, TM_PLINE, "N");
    const auto single = OfType(all, TM_POINT, "N");
    ASSERT_EQ(n.size(), 1u);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0]->colour, 4);
    EXPECT_EQ(n[0]->colour, EgaOfDumpColour(ExpectedOf(expected, "LINE", "N").colour));
    EXPECT_NE(std::string(pf.GetMessage()).find("2 SPLINE entities GDAL could not read were left out"),
              std::string::npos)
        << pf.GetMessage();
}

// An R2000 drawing of code page 1251 (ezdxf: cp1251_expected.txt; ogrinfo
// names its layers 'Дома' and 'Реки': cp1251_ogrinfo.txt): each layer in
// its colour, and the two layers, both '????' in the project's ISO 8859-1,
// kept apart and told.
TEST_F(DxfScanTest, NamesOfTheDrawingsCodePageKeepTheirColoursAndStayApart)
{
    const auto expected = Expected("cp1251");
    const std::string drawing = Copy("cp1251.dxf");
    CTMProjectFile pf(drawing.c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
    const auto all = ListEntities(pf);
    for (const auto& [layer, project] :
         {std::pair<std::string, std::string>{"Дома", "????"}, {"Реки", "????~2"}}) {
        SCOPED_TRACE(layer);
        const int index = pf.FindLayer(project.c_str());
        ASSERT_GE(index, 0);
        EXPECT_EQ(pf.GetLayerColour(index), EgaOfDumpColour(ExpectedOf(expected, "LAYER", layer).colour));
        const auto lines = OfType(all, TM_PLINE, project);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->vertices[0].y, ExpectedOf(expected, "LINE", layer).vertices[0].y);
    }
    EXPECT_EQ(pf.GetLayerColour(pf.FindLayer("????")), 4);
    EXPECT_EQ(pf.GetLayerColour(pf.FindLayer("????~2")), 1);
    EXPECT_EQ(std::string(pf.GetMessage()), "Drawing " + drawing +
                                                ": 1 layers whose names the project's names (16 ISO 8859-1 "
                                                "characters) cannot tell apart were kept "
                                                "apart: \\U+0420\\U+0435\\U+043A\\U+0438 as '????~2'");
}

// Names cut to the project's 16 characters come apart the same way; names
// that differ only in the case of their letters are one layer, as in DXF.
TEST_F(DxfScanTest, LongNamesKeptApartAndNamesOfOtherCaseOneLayer)
{
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (const char* layer : {"SOUNDINGS_2023_NORTH", "SOUNDINGS_2023_NORTHEAST", "Road", "ROAD"})
        dxf += std::string("0\nPOINT\n8\n") + layer + "\n10\n1\n20\n2\n30\n3\n";
    dxf += "0\nENDSEC\n0\nEOF\n";
    std::ofstream(Path("long.dxf"), std::ios::binary) << dxf;
    CTMProjectFile pf(Path("long.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
    const auto all = ListEntities(pf);
    EXPECT_EQ(OfType(all, TM_POINT, "SOUNDINGS_2023_N").size(), 1u);
    EXPECT_EQ(OfType(all, TM_POINT, "SOUNDINGS_2023~2").size(), 1u);
    EXPECT_EQ(OfType(all, TM_POINT, "Road").size(), 2u);
    EXPECT_NE(std::string(pf.GetMessage()).find("SOUNDINGS_2023_NORTHEAST as 'SOUNDINGS_2023~2'"),
              std::string::npos)
        << pf.GetMessage();
}

// The drawing's own layer 0 takes its colour by the rule of every other
// layer (layer0_expected.txt: ACI 1); a layer 0 that holds records before
// the import keeps its own.
TEST_F(DxfScanTest, LayerZeroTakesTheDrawingsColourWhereItHoldsNothingYet)
{
    const auto expected = Expected("layer0");
    const std::string drawing = Copy("layer0.dxf");
    {
        CTMProjectFile pf(drawing.c_str(), 1, 0, 0);
        ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
        EXPECT_EQ(pf.GetLayerColour(0), EgaOfDumpColour(ExpectedOf(expected, "LAYER", "0").colour));
        EXPECT_EQ(pf.GetLayerColour(0), 4);
        EXPECT_EQ(OfType(ListEntities(pf), TM_PLINE, "0").at(0)->colour, 0);
    }
    auto pf = Open(Path("open.pro"));
    const int before = pf->GetLayerColour(0);
    AddPoint(*pf, 7, 8, 9);
    ASSERT_EQ(ListEntities(*pf).at(0).layer, "0");
    ASSERT_TRUE(pf->ImportDwg(1, drawing.c_str())) << pf->GetMessage();
    EXPECT_EQ(pf->GetLayerColour(0), before);
}

// Colour numbers outside -257..257 and values that are no whole number are
// no colour: by layer, and told (ogrinfo reads such a drawing as its point).
TEST_F(DxfScanTest, ColourThatIsNoColourNumberIsByLayerAndTold)
{
    for (const std::string value : {"2147483648", "-2147483648", "258", "7.5", "1e3", "x"}) {
        SCOPED_TRACE(value);
        const std::string dxf =
            "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nL\n62\n" + value +
            "\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nPOINT\n8\nL\n62\n" + value +
            "\n10\n1\n20\n2\n30\n3\n0\nPOINT\n8\nL\n62\n  -257\n10\n1\n20\n2\n30\n3\n0\nENDSEC\n0\nEOF\n";
        std::ofstream(Path("colour.dxf"), std::ios::binary) << dxf;
        auto pf = Open(Path("open.pro"));
        ASSERT_TRUE(pf->ImportDwg(1, Path("colour.dxf").c_str())) << pf->GetMessage();
        const auto all = ListEntities(*pf);
        ASSERT_EQ(all.size(), 2u);
        EXPECT_EQ(all[0].colour, 0);
        EXPECT_EQ(all[1].colour, 0); // by entity (-257): the layer's
        EXPECT_EQ(pf->GetLayerColour(pf->FindLayer("L")), 14);
        EXPECT_EQ(
            std::string(pf->GetMessage()),
            "Drawing " + Path("colour.dxf") +
                ": 2 colours that are no colour number (-257..257) or true colour (32 bits) were read as by "
                "layer");
    }
}

// Opened through the constructor, a drawing leaves a message that is text
// the adapter wrote, or none: empty for a drawing read whole without a
// word, the converter's note otherwise, the refusal's text on failure.
TEST_F(DxfScanTest, MessageAfterTheConstructorIsTheAdaptersTextOrEmpty)
{
    for (const std::string name : {"r12_handles", "cp1251", "truncated", "binary"}) {
        SCOPED_TRACE(name);
        const std::string drawing = Copy(name + ".dxf");
        CTMProjectFile pf(drawing.c_str(), 1, 0, 0);
        // As a program prints it.
        char printed[512] = {};
        std::snprintf(printed, sizeof printed, "%s", pf.GetMessage());
        const std::string message(pf.GetMessage());
        EXPECT_EQ(std::string(printed), message.substr(0, sizeof printed - 1));
        if (pf.GetStatus() == 0 && name == "r12_handles") {
            EXPECT_EQ(message, "");
        } else {
            EXPECT_NE(message.find("Drawing " + drawing + ": "), std::string::npos) << message;
        }
        EXPECT_TRUE(std::all_of(message.begin(), message.end(), [](char c) {
            return c == '\n' || static_cast<unsigned char>(c) >= 0x20;
        })) << message;
    }
}

// A one-LINE drawing of colour 1 whose lines end in `end` but for its
// last, `last` (its end marker's value line, with or without a line end);
// for a size, after 999 comments that fill the file to it.
std::string SizedDrawing(const std::string& end, const std::string& last, size_t size)
{
    std::string body;
    for (const char* line : {"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8", "L", "62", "1", "10", "0", "20", "0",
                             "30", "0", "11", "10", "21", "0", "31", "0", "0", "ENDSEC", "0"})
        body += line + end;
    body += last;
    if (size == 0)
        return body;
    const auto comment = [&](size_t bytes) { return "999" + end + std::string(bytes, 'x') + end; };
    std::string head;
    while (head.size() + body.size() + comment(4000).size() + comment(0).size() <= size)
        head += comment(4000);
    head += comment(size - head.size() - body.size() - comment(0).size());
    return head + body;
}

// A drawing whose last line, EOF, has no line end after it, in each line
// end style the scan reads (LF, CR LF, CR, LF CR), small and with its end
// about the scan's first block boundary (before it, at it, across it, just
// after it), and the same drawings with a line end after EOF: the lines
// come out as the file holds them, and the drawing is read whole to its end
// marker with its one entity. One cut within its last line ("EO") is
// refused naming that line, the file's last.
TEST_F(DxfScanTest, LastLineWithoutLineEndIsReadWholeAtAndAcrossTheBlockBoundary)
{
    using dtm_exchange::detail::DxfLines;
    std::vector<size_t> sizes{0};
    for (size_t size = DxfLines::kBlock - 1; size <= DxfLines::kBlock + 5; ++size)
        sizes.push_back(size);
    const std::pair<const char*, std::string> ends[] = {
        {"LF", "\n"}, {"CR LF", "\r\n"}, {"CR", "\r"}, {"LF CR", "\n\r"}};
    for (const auto& [style, end] : ends)
        for (const std::string& last : {std::string("EOF"), "EOF" + end, std::string("EO")})
            for (const size_t size : sizes) {
                const bool cut = last == "EO";
                if (cut && size != 0 && size != DxfLines::kBlock && size != DxfLines::kBlock + 1)
                    continue;
                SCOPED_TRACE(::testing::Message() << "line end " << style << ", last line "
                                                  << ::testing::PrintToString(last) << ", " << size << " bytes");
                const std::string text = SizedDrawing(end, last, size);
                ASSERT_TRUE(size == 0 || text.size() == size);
                const std::string path = Path("sized.dxf");
                std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
                const auto expected = exchange_test::SplitLines(text);
                {
                    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(path.c_str(), "rb"),
                                                                             &std::fclose);
                    ASSERT_TRUE(in);
                    DxfLines lines(in.get());
                    std::vector<std::string> got;
                    std::string_view line;
                    while (lines.Next(line))
                        got.emplace_back(line);
                    // The first line that differs, its head only: the file's hold lines of 4,000 bytes.
                    EXPECT_EQ(got.size(), expected.size());
                    const size_t n = std::min(got.size(), expected.size());
                    const size_t k = static_cast<size_t>(
                        std::mismatch(got.begin(), got.begin() + static_cast<long>(n), expected.begin()).first -
                        got.begin());
                    if (k < n)
                        ADD_FAILURE() << "line " << k + 1 << " is " << ::testing::PrintToString(got[k].substr(0, 40))
                                      << ", the file's " << ::testing::PrintToString(expected[k].substr(0, 40));
                }
                const auto outline = dtm_exchange::detail::ScanDxf(path.c_str());
                EXPECT_EQ(outline.complete, !cut);
                EXPECT_EQ(outline.problem, cut ? "the drawing ends at line " + std::to_string(expected.size()) +
                                                     " before its end marker (0/EOF)"
                                               : "");
                ASSERT_EQ(outline.entities.size(), 1u);
                EXPECT_EQ(outline.entities[0].aci, 1);
            }
}

} // namespace
