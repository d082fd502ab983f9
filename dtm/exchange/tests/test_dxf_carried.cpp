// What a DXF drawing carries into the project, checked against ezdxf's
// reading of the drawings make_drawings.py wrote (tests/data/*_expected.txt),
// and drawings GDAL cannot read to their end.
#include "exchange_test_support.h"

#include "dtm/pro_reader.h"
#include "foundation/unicode.h"
#include "geo2/operations/transform.h"

namespace
{

using exchange_test::DumpEntity;
using exchange_test::EgaOfDumpColour;
using exchange_test::EgaOfRgb;
using exchange_test::Entity;
using exchange_test::ListEntities;

using DxfCarriedTest = exchange_test::DrawingFixture;
using exchange_test::OfType;

const std::string kDrawings = HVL_TEST_DATA_DIR;

// GDAL's last message on reading a drawing, as ogrinfo gave it
// (<name>_ogrinfo.txt): "error at line N of".
std::string GdalsLastError(const std::string& name)
{
    std::string last;
    for (const std::string& line : exchange_test::ReadLines(kDrawings + "/" + name + "_ogrinfo.txt")) {
        const size_t at = line.find("error at line");
        if (line.rfind("ERROR", 0) == 0 && at != std::string::npos)
            last = line.substr(at, line.rfind(' ') + 1 - at);
    }
    return last;
}

// The number of lines of a file.
long LineCount(const std::string& path)
{
    const std::string text = exchange_test::ReadAll(path);
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

// Cut or damaged DXF files, and whole ones GDAL fails on: refused with the
// reason, before GDAL opens them where they do not run in whole groups to
// their end marker, else with GDAL's message; no project is left, and an
// open project takes back what entered it.
TEST_F(DxfCarriedTest, DrawingNotReadableToItsEndIsRefusedWithItsReasonAndLeavesNoProject)
{
    struct Case {
        std::string name;
        std::string why; // the reason as the converter gives it, after "Drawing <file>: "
    };
    const std::string damaged = exchange_test::ReadAll(kDrawings + "/damaged.dxf");
    const std::vector<Case> cases = {
        // Cut in the middle of its entities, and after them.
        {"truncated", "the drawing ends at line " + std::to_string(LineCount(kDrawings + "/truncated.dxf")) +
                          " before its end marker (0/EOF)"},
        {"no_eof", "the drawing ends at line " + std::to_string(LineCount(kDrawings + "/no_eof.dxf")) +
                       " before its end marker (0/EOF)"},
        // A blank line in the 21st point (blank values in the header are whole groups).
        {"damaged", " holds no group code: the drawing is damaged there"},
        // Whole, but a NUL byte in a value: the scan's word; group code -5: GDAL's.
        {"nul_value", "holds the control byte 0x00, which no line of a DXF drawing holds"},
        {"bad_code", GdalsLastError("bad_code")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.why.empty());
        const std::string drawing = Copy(c.name + ".dxf");
        boxes.clear();
        {
            CTMProjectFile pf(drawing.c_str(), 1, 1, 0);
            EXPECT_EQ(pf.GetStatus(), TM_FILE_ERROR);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_NE(boxes[0].text.find("Could not open project file " + Path(c.name + ".pro")), std::string::npos);
            EXPECT_NE(boxes[0].text.find("Drawing " + drawing + ": "), std::string::npos) << boxes[0].text;
            EXPECT_NE(boxes[0].text.find(c.why), std::string::npos) << boxes[0].text;
            // Nothing of the drawing can be written as a project.
            EXPECT_FALSE(pf.WriteProject(nullptr, 0, 0));
        }
        EXPECT_FALSE(std::filesystem::exists(Path(c.name + ".pro")));
        CTMProjectFile silent(drawing.c_str(), 1, 0, 0);
        EXPECT_EQ(silent.GetStatus(), TM_FILE_ERROR);
        EXPECT_NE(std::string(silent.GetMessage()).find(c.why), std::string::npos);

        // Into an open project: what entered it goes again, its layer too.
        auto pf = Open(Path("open.pro"));
        AddPoint(*pf, 7, 8, 9);
        const int layers = pf->GetLayerCount();
        EXPECT_FALSE(pf->ImportDwg(1, drawing.c_str()));
        EXPECT_EQ(pf->GetStatus(), TM_FILE_ERROR);
        EXPECT_EQ(ListEntities(*pf).size(), 1u);
        EXPECT_EQ(pf->GetLayerCount(), layers);
        EXPECT_EQ(pf->FindLayer("P"), -1);
    }
    // The damaged line named is the blank one, in the entities.
    {
        CTMProjectFile pf(Path("damaged.dxf").c_str(), 1, 0, 0);
        const std::string message(pf.GetMessage());
        const size_t at = message.find(": line ");
        ASSERT_NE(at, std::string::npos) << message;
        const long number = std::stol(message.substr(at + 7));
        std::vector<std::string> lines;
        std::stringstream text(damaged);
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        ASSERT_LE(number, static_cast<long>(lines.size()));
        EXPECT_EQ(lines[static_cast<size_t>(number - 1)], "");
        EXPECT_GT(number, std::find(lines.begin(), lines.end(), "ENTITIES") - lines.begin());
    }
    // A drawing read whole enters the open project.
    auto pf = Open(Path("whole.pro"));
    ASSERT_TRUE(pf->ImportDwg(1, (kDrawings + "/carried.dxf").c_str()));
}

// GDAL reads a drawing whose entities lack handles as a copy with a handle
// in each; its message names the file and the file's line as ogrinfo gives
// them on the file itself (*_ogrinfo.txt): left_out.dxf ends its lines by
// LF, left_out_crlf.dxf by CR LF (a shift of two lines for each of its
// handle-less entities before the line), empty_handles.dxf takes the
// copy's handles after its empty ones.
TEST_F(DxfCarriedTest, GdalsMessageOnADrawingWithoutHandlesNamesTheFileAndItsLine)
{
    for (const std::string name : {"left_out", "left_out_crlf", "empty_handles"}) {
        SCOPED_TRACE(name);
        const std::string word = GdalsLastError(name);
        ASSERT_NE(word.find("error at line "), std::string::npos);
        const std::string drawing = Copy(name + ".dxf");
        CTMProjectFile pf(drawing.c_str(), 1, 0, 0);
        ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
        const std::string message = pf.GetMessage();
        EXPECT_NE(message.find(word + drawing + ")"), std::string::npos) << message;
        EXPECT_EQ(message.find("/vsi"), std::string::npos) << message;
    }
    EXPECT_EQ(GdalsLastError("left_out_crlf"), GdalsLastError("left_out"));
}

TEST_F(DxfCarriedTest, ImportNeverReplacesAnExistingProject)
{
    {
        auto existing = Open(Path("carried.pro"));
        AddPoint(*existing, 1, 2, 3);
        ASSERT_EQ(Write(*existing), 0);
    }
    const std::string before = exchange_test::ReadAll(Path("carried.pro"));
    const std::string drawing = Copy("carried.dxf");
    boxes.clear();
    CTMProjectFile pf(drawing.c_str(), 1, 1, 0);
    EXPECT_EQ(pf.GetStatus(), TM_FILE_ERROR);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("Project file " + Path("carried.pro") + " already exists"), std::string::npos)
        << boxes[0].text;
    EXPECT_FALSE(pf.WriteProject(nullptr, 0, 0));
    EXPECT_EQ(exchange_test::ReadAll(Path("carried.pro")), before);

    // Once the project is gone the drawing converts.
    std::filesystem::remove(Path("carried.pro"));
    CTMProjectFile again(drawing.c_str(), 1, 0, 0);
    EXPECT_EQ(again.GetStatus(), 0);
}

TEST_F(DxfCarriedTest, ArcsRunFromTheirStartAngleToTheirEndAngle)
{
    CTMProjectFile pf(Copy("carried.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0);
    const auto all = ListEntities(pf);
    const auto expected = Expected("carried");
    for (const std::string layer : {"Höhe", "LINES"}) {
        SCOPED_TRACE(layer);
        const DumpEntity& arc = ExpectedOf(expected, "ARC", layer);
        const auto lines = OfType(all, TM_PLINE, Latin1(layer));
        ASSERT_FALSE(lines.empty());
        const Entity& got = *lines.front();
        ASSERT_GT(got.vertices.size(), 3u);
        const auto& start = arc.vertices[0];
        const auto& end = arc.vertices[1];
        const auto& centre = arc.vertices[2];
        EXPECT_NEAR(got.vertices.front().x, start.x, 1e-9);
        EXPECT_NEAR(got.vertices.front().y, start.y, 1e-9);
        EXPECT_NEAR(got.vertices.back().x, end.x, 1e-9);
        EXPECT_NEAR(got.vertices.back().y, end.y, 1e-9);
        EXPECT_EQ(got.elevation, centre.z);
        const double r = std::stod(arc.extra);
        for (size_t k = 1; k < got.vertices.size(); ++k) {
            const auto& a = got.vertices[k - 1];
            const auto& b = got.vertices[k];
            EXPECT_NEAR(std::hypot(b.x - centre.x, b.y - centre.y), r, 1e-9);
            // Counter-clockwise about the centre, as DXF arcs run.
            EXPECT_GT((a.x - centre.x) * (b.y - centre.y) - (a.y - centre.y) * (b.x - centre.x), 0.0) << k;
        }
    }
}

TEST_F(DxfCarriedTest, ColoursRotationAttributesAndUmlautsAreKept)
{
    CTMProjectFile pf(Copy("carried.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0);
    const auto expected = Expected("carried");
    // Layers by their ISO 8859-1 names, in the drawing's colours.
    for (const std::string layer : {"Höhe", "BLK", "LINES"}) {
        SCOPED_TRACE(layer);
        const int index = pf.FindLayer(Latin1(layer).c_str());
        ASSERT_GE(index, 0);
        EXPECT_EQ(pf.GetLayerColour(index), EgaOfDumpColour(ExpectedOf(expected, "LAYER", layer).colour));
    }
    EXPECT_EQ(pf.FindLayer("H\xC3\xB6he"), -1);

    const auto all = ListEntities(pf);
    // Colours: the entity's own, else 0 (its layer's).
    const auto arcs = OfType(all, TM_PLINE, Latin1("Höhe"));
    ASSERT_EQ(arcs.size(), 2u); // the arc and the spline GDAL read
    EXPECT_EQ(arcs[0]->colour, 0);
    EXPECT_EQ(OfType(all, TM_PLINE, "LINES").at(0)->colour, EgaOfDumpColour(ExpectedOf(expected, "ARC", "LINES").colour));
    EXPECT_EQ(OfType(all, TM_PLINE, "LINES").at(1)->colour, 0);

    const DumpEntity& text = ExpectedOf(expected, "TEXT", "Höhe");
    const auto texts = OfType(all, TM_TEXT, Latin1("Höhe"));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, Latin1(text.text));
    EXPECT_EQ(texts[0]->rotation, std::stod(text.extra));
    EXPECT_EQ(texts[0]->colour, 0);

    const auto inserts = OfType(all, TM_BLOCK, "BLK");
    ASSERT_EQ(inserts.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const DumpEntity& insert = ExpectedOf(expected, "INSERT", "BLK", k);
        EXPECT_EQ(inserts[k]->text, insert.text);
        EXPECT_EQ(inserts[k]->colour, EgaOfDumpColour(insert.colour));
        EXPECT_EQ(inserts[k]->vertices[0].z, insert.vertices[0].z);
        TMRecordInfo info{};
        ASSERT_TRUE(pf.GetRecordInfo(inserts[k]->record, &info));
        EXPECT_EQ(std::string(info.comment1), insert.extra);
    }
    EXPECT_EQ(inserts[0]->colour, EgaOfRgb(0xFF0000));
    EXPECT_NEAR(inserts[0]->rotation, 30.0, 1e-12);

    // The spline of fit points only, which GDAL leaves out, is told.
    EXPECT_EQ(ExpectedOf(expected, "SPLINE", "BLK").text, "fit");
    EXPECT_TRUE(OfType(all, TM_PLINE, "BLK").empty());
    EXPECT_NE(std::string(pf.GetMessage()).find("1 SPLINE entities GDAL could not read were left out"),
              std::string::npos)
        << pf.GetMessage();
}

TEST_F(DxfCarriedTest, Release12PolylinesAreSetsOrPlinesAsTheirFlagsSay)
{
    CTMProjectFile pf(Copy("r12.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0);
    const auto all = ListEntities(pf);
    const auto expected = Expected("r12");
    const auto sets = OfType(all, TM_SET, "L3");
    const auto plines = OfType(all, TM_PLINE, "L3");
    ASSERT_EQ(sets.size(), 2u); // the flat 3D polyline too
    ASSERT_EQ(plines.size(), 1u);
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const DumpEntity& want = ExpectedOf(expected, "POLYLINE", "L3", k);
        const Entity& got = k < 2 ? *sets[k] : *plines[0];
        EXPECT_EQ(want.text, k < 2 ? "3D" : "2D");
        ASSERT_EQ(got.vertices.size(), want.vertices.size());
        for (size_t i = 0; i < got.vertices.size(); ++i) {
            EXPECT_EQ(got.vertices[i].x, want.vertices[i].x);
            EXPECT_EQ(got.vertices[i].y, want.vertices[i].y);
            EXPECT_EQ(got.vertices[i].z, want.vertices[i].z); // the 2D one at its elevation
        }
        EXPECT_EQ(got.colour, EgaOfDumpColour(want.colour));
    }
    EXPECT_EQ(plines[0]->elevation, 7.5);
}

TEST_F(DxfCarriedTest, UmlautOfTheDrawingReachesTheReaderAndTheExportAsUtf8)
{
    {
        CTMProjectFile pf(Copy("carried.dxf").c_str(), 1, 0, 0);
        ASSERT_EQ(pf.GetStatus(), 0);
        ASSERT_TRUE(pf.WriteProject(nullptr, 0, 0));
        ASSERT_TRUE(pf.ExportDwg(1, Path("again.dxf").c_str(), 0, 1));
    }
    Hvl::cad::group target;
    Hvl::cad::pro::reader reader;
    reader.convert(Path("carried.pro"), target, Hvl::geo2::identity(), {"Höhe"});
    ASSERT_EQ(target.children.size(), 1u) << reader.log_text;
    EXPECT_NE(reader.log_text.find("name: 'Höhe'"), std::string::npos) << reader.log_text;

    // The export is the file ezdxf read (dump_dxf.py made the dump): layer
    // names and texts in the file's code page, Windows-1252.
    ASSERT_EQ(exchange_test::ReadAll(Path("again.dxf")), exchange_test::ReadAll(kDrawings + "/carried_export.dxf"));
    const auto dump = exchange_test::ParseDump(exchange_test::ReadLines(kDrawings + "/carried_export_dump.txt"));
    int umlautLayer = 0;
    for (const DumpEntity& e : dump) {
        umlautLayer += e.layer == "Höhe";
        if (e.type == "MTEXT") {
            EXPECT_EQ(e.text, "Straße");
        }
    }
    EXPECT_EQ(umlautLayer, 3); // the arc, the text and the spline

    // Out and in again: the same ISO 8859-1 names and texts.
    CTMProjectFile again(Path("again.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(again.GetStatus(), 0);
    const auto entities = ListEntities(again);
    const auto texts = OfType(entities, TM_TEXT, Latin1("Höhe"));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->text, Latin1("Straße"));
    EXPECT_EQ(texts[0]->rotation, 45.0);
}

} // namespace
