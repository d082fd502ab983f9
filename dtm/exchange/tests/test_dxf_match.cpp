// Which entity each of GDAL's features stands for: every feature GDAL makes
// of one entity (a dimension's lines, texts and definition points, a
// leader's lines and text, an array's copies) takes that entity's colour
// and text groups, on whatever layer GDAL puts it; entities GDAL makes no
// feature of take none; and a drawing without entity handles gives the
// records of the same drawing with them. Checked against ezdxf's and
// ogrinfo's reading of the drawings make_drawings.py wrote
// (tests/data/*_expected.txt, *_ogrinfo.txt).
#include "exchange_test_support.h"

#include <filesystem>

namespace
{

using exchange_test::DumpEntity;
using exchange_test::EgaOfDumpColour;
using exchange_test::Entity;
using exchange_test::ListEntities;
using exchange_test::OfType;
using exchange_test::RotationAndHeight;
using exchange_test::TextHeight;
using DxfMatchTest = exchange_test::DrawingFixture;

// The drawing as its writer wrote it, or with its entity handles taken out.
enum class Handles { Kept, TakenOut };

class DxfMatchEveryShapeTest : public DxfMatchTest
{
  protected:
    std::string Drawing(const std::string& name, Handles handles)
    {
        if (handles == Handles::Kept)
            return Copy(name + ".dxf");
        const std::string path = Path(name + ".stripped.dxf");
        std::ofstream(path, std::ios::binary) << exchange_test::WithoutEntityHandles(
            exchange_test::ReadAll(std::string(HVL_TEST_DATA_DIR) + "/" + name + ".dxf"));
        return path;
    }
};

// Every drawing of the tests, with its entity handles and with them taken
// out: the same status and, where it is read, the same layers, records,
// colours and text heights and rotations. (Line numbers in the messages of
// refused drawings differ: the lines of the handles are gone.) Aside:
// dimension_shared_handle.dxf, whose LINE of a DIMENSION's handle takes the
// dimension's groups only where it shares that handle.
TEST_F(DxfMatchEveryShapeTest, EveryDrawingGivesTheSameRecordsWithAndWithoutEntityHandles)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(HVL_TEST_DATA_DIR))
        if (entry.path().extension() == ".dxf" && entry.path().stem() != "binary" &&
            entry.path().stem() != "dimension_shared_handle")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 40u);
    int read = 0;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::vector<std::string> records[2];
        int status[2] = {};
        for (const Handles handles : {Handles::Kept, Handles::TakenOut}) {
            const int k = handles == Handles::Kept ? 0 : 1;
            const std::string project = Path(name + (k ? "_b.pro" : "_a.pro"));
            auto pf = Open(project);
            pf->ImportDwg(1, Drawing(name, handles).c_str());
            status[k] = pf->GetStatus();
            records[k] = exchange_test::Records(*pf);
        }
        EXPECT_EQ(status[0], status[1]);
        EXPECT_EQ(records[0], records[1]);
        read += status[0] == 0;
    }
    EXPECT_GE(read, 30);
}

// An MTEXT's groups end where its embedded object begins (AutoCAD 2018:
// 11/21 its insert point, 40 its column width 30): height 2.5 and no
// rotation, as ezdxf reads it (GDAL: s:2.5g, no angle).
TEST_F(DxfMatchTest, MtextsEmbeddedObjectIsNotItsDirectionOrHeight)
{
    const auto [rotation, height] = RotationAndHeight(ExpectedOf(Expected("mtext_embedded"), "MTEXT", "T"));
    ASSERT_EQ(height, 2.5);
    ASSERT_EQ(rotation, 0.0);
    CTMProjectFile pf(Copy("mtext_embedded.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
    const auto all = ListEntities(pf);
    const auto texts = OfType(all, TM_TEXT, "T");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(TextHeight(pf, texts[0]->record), height);
    EXPECT_EQ(texts[0]->rotation, rotation);
}

// GDAL makes of each DIMENSION lines, arrow heads, a text and definition
// points on layer Defpoints, all with the dimension's handle
// (dimensions_ogrinfo.txt): each takes the dimension's own colour (1, 5, by
// layer: dimensions_expected.txt), and the LINE and MTEXT after them theirs.
TEST_F(DxfMatchTest, EveryPartOfADimensionTakesTheDimensionsColourOnAnyLayer)
{
    const auto expected = Expected("dimensions");
    CTMProjectFile pf(Copy("dimensions.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
    const auto all = ListEntities(pf);
    int defpoints = 0;
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        const int own = EgaOfDumpColour(ExpectedOf(expected, "DIMENSION", "D", static_cast<size_t>(k)).colour);
        int parts = 0;
        for (const Entity& e : all) {
            const double y = e.vertices.at(0).y;
            if (y < 10.0 * k - 1 || y > 10.0 * k + 6)
                continue;
            ++parts;
            defpoints += e.layer == "Defpoints";
            EXPECT_EQ(e.colour, own) << e.type << " on " << e.layer;
        }
        EXPECT_GE(parts, 6);
    }
    EXPECT_EQ(EgaOfDumpColour(ExpectedOf(expected, "DIMENSION", "D", 0).colour), 4);
    EXPECT_EQ(defpoints, 9);
    const auto lines = OfType(all, TM_PLINE, "D");
    const auto line = std::find_if(lines.begin(), lines.end(), [](const Entity* e) { return e->vertices[0].y == 40; });
    ASSERT_NE(line, lines.end());
    EXPECT_EQ((*line)->colour, EgaOfDumpColour(ExpectedOf(expected, "LINE", "D").colour));
    const auto texts = OfType(all, TM_TEXT, "D");
    const auto after = std::find_if(texts.begin(), texts.end(), [](const Entity* e) { return e->text == "After"; });
    ASSERT_NE(after, texts.end());
    EXPECT_EQ((*after)->colour, EgaOfDumpColour(ExpectedOf(expected, "MTEXT", "D").colour));
    EXPECT_EQ(TextHeight(pf, (*after)->record), RotationAndHeight(ExpectedOf(expected, "MTEXT", "D")).second);
    for (const Entity* t : texts) {
        if (t->text != "After") {
            EXPECT_EQ(TextHeight(pf, t->record), 0.25); // GDAL's, of the dimension's style
        }
    }
}

// Entities GDAL 3.6 makes no feature of (3DSOLID, REGION, BODY,
// ARC_DIMENSION of colour 1; 5,000 XLINEs of colour 7) take no feature's
// place: the by-layer LINEs after them stay by layer, the LINE of colour 7
// after the XLINEs white.
TEST_F(DxfMatchTest, EntitiesGdalMakesNoFeatureOfTakeNone)
{
    {
        const auto expected = Expected("left_out_kinds");
        CTMProjectFile pf(Copy("left_out_kinds.dxf").c_str(), 1, 0, 0);
        ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
        const auto all = ListEntities(pf);
        const auto lines = OfType(all, TM_PLINE, "R");
        int plain = 0;
        for (const Entity* e : lines)
            if (e->vertices.size() == 2 && e->vertices[0].x == 0 && e->vertices[1].x == 10) {
                ++plain;
                EXPECT_EQ(e->colour, 0) << e->vertices[0].y;
            }
        EXPECT_EQ(plain, 4);
        EXPECT_EQ(ExpectedOf(expected, "LINE", "R", 3).colour, "256");
    }
    const auto expected = Expected("many_left_out");
    CTMProjectFile pf(Copy("many_left_out.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
    const auto all = ListEntities(pf);
    const auto lines = OfType(all, TM_PLINE, "X");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(ExpectedOf(expected, "LINE", "X", 0).colour, "#ffffff");
    EXPECT_EQ(lines[0]->colour, 15);
    EXPECT_EQ(lines[1]->colour, 0);
    EXPECT_EQ(pf.GetLayerColour(pf.FindLayer("X")), EgaOfDumpColour(ExpectedOf(expected, "LAYER", "X").colour));
}

// Layer names as GDAL 3.6 and ezdxf read them, each layer in its colour
// and its by-layer line in it: \U+ escapes kept as written (escapes.dxf);
// $dwgcodepage in lower case no code page (codepage_name_case.dxf: 'Äîìà');
// ansi_1252 code page 1252 (codepage_value_case.dxf: 'Kote–1', '?' in the
// project's ISO 8859-1); an entity on 'roads' on the layer 'Roads'
// (layer_case.dxf: one layer, red, as ezdxf reads it).
TEST_F(DxfMatchTest, LayerNamesAreGdalsAndTheLayerIsFoundWithoutRegardToCase)
{
    struct Case {
        std::string drawing, layer, project;
    };
    const std::vector<Case> cases = {
        {"escapes", "\\U+039b\\U+0391\\U+0393\\U+0395\\U+03a1ÄÜÖ", "\\U+039b\\U+0391\\U"},
        {"codepage_name_case", "Äîìà", Latin1("Äîìà")},
        {"codepage_value_case", "Kote–1", "Kote?1"},
        {"layer_case", "Roads", "roads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawing);
        const auto expected = Expected(c.drawing);
        const int colour = EgaOfDumpColour(ExpectedOf(expected, "LAYER", c.layer).colour);
        ASSERT_NE(colour, 15);
        CTMProjectFile pf(Copy(c.drawing + ".dxf").c_str(), 1, 0, 0);
        ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
        const int index = pf.FindLayer(c.project.c_str());
        ASSERT_GE(index, 0);
        EXPECT_EQ(pf.GetLayerColour(index), colour);
        const auto all = ListEntities(pf);
        const auto lines = OfType(all, TM_PLINE, c.project);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->colour, 0);
    }
}

// An ATTDEF of the ENTITIES section keeps its height and rotation to the
// bit (GDAL's style: s:1.23g, a:12.3); an MLEADER whose words hold a quote
// its text height 0.1875 (GDAL's style, t:"Pile "P7"", is no style its
// parser reads).
TEST_F(DxfMatchTest, AttributeDefinitionAndLeaderTextKeepTheFilesHeights)
{
    const auto expected = Expected("texts_more");
    CTMProjectFile pf(Copy("texts_more.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
    const auto all = ListEntities(pf);
    const auto texts = OfType(all, TM_TEXT, "A");
    ASSERT_EQ(texts.size(), 2u);
    const auto [rotation, height] = RotationAndHeight(ExpectedOf(expected, "ATTDEF", "A"));
    EXPECT_EQ(texts[0]->text, "Default");
    EXPECT_EQ(TextHeight(pf, texts[0]->record), height);
    EXPECT_EQ(texts[0]->rotation, rotation);
    EXPECT_EQ(texts[1]->text, "Pile \"P7\"");
    EXPECT_EQ(TextHeight(pf, texts[1]->record), RotationAndHeight(ExpectedOf(expected, "MULTILEADER", "A")).second);
    EXPECT_EQ(TextHeight(pf, texts[1]->record), 0.1875);
}

// Entities after "0 ENDSEC" and "2 ENTITIES" without "0 SECTION", which
// GDAL reads (no_section_ogrinfo.txt): the LINE of colour 7 white, the one
// by layer by layer.
TEST_F(DxfMatchTest, EntitiesSectionNamedAfterAnEndOfSectionIsScanned)
{
    CTMProjectFile pf(Copy("no_section.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
    const auto all = ListEntities(pf);
    const auto lines = OfType(all, TM_PLINE, "L");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->colour, 15);
    EXPECT_EQ(lines[1]->colour, 0);
    EXPECT_EQ(pf.GetLayerColour(pf.FindLayer("L")), 2);
}

// A closed SPLINE GDAL cannot read on layer A and a CIRCLE on B: the
// drawing is read, the spline told; a by-layer LWPOLYLINE of one vertex,
// GDAL's point, stays by layer; the copies of a 2 x 1 array INSERT take its
// colour 1, the single INSERT after it none.
TEST_F(DxfMatchTest, EachFeatureTakesItsOwnEntityInTheDrawingsOfTheOrderRules)
{
    {
        const std::string drawing = Copy("order_spline.dxf");
        CTMProjectFile pf(drawing.c_str(), 1, 0, 0);
        ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
        const auto all = ListEntities(pf);
        const auto circles = OfType(all, TM_PLINE, "B");
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_EQ(circles[0]->colour, EgaOfDumpColour(ExpectedOf(Expected("order_spline"), "CIRCLE", "B").colour));
        EXPECT_NE(std::string(pf.GetMessage()).find("1 SPLINE entities GDAL could not read were left out"),
                  std::string::npos)
            << pf.GetMessage();
    }
    {
        CTMProjectFile pf(Copy("order_single_vertex.dxf").c_str(), 1, 0, 0);
        ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
        const auto all = ListEntities(pf);
        const auto points = OfType(all, TM_POINT, "RED");
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0]->colour, 0);
        EXPECT_EQ(pf.GetLayerColour(pf.FindLayer("RED")), 4);
    }
    const auto expected = Expected("order_array");
    CTMProjectFile pf(Copy("order_array.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
    const auto all = ListEntities(pf);
    const auto inserts = OfType(all, TM_BLOCK, "I");
    ASSERT_EQ(inserts.size(), 3u);
    EXPECT_EQ(inserts[0]->colour, EgaOfDumpColour(ExpectedOf(expected, "INSERT", "I", 0).colour));
    EXPECT_EQ(inserts[1]->colour, inserts[0]->colour);
    EXPECT_EQ(inserts[2]->colour, 0);
    EXPECT_EQ(inserts[2]->vertices[0].x, ExpectedOf(expected, "INSERT", "I", 1).vertices[0].x);
}


// The records of a drawing at an entity's place (its first vertex) that
// stand for it: lines for a LINE or LWPOLYLINE, a text for a TEXT or MTEXT,
// a point for a POINT, an insert for an INSERT.
std::vector<const Entity*> RecordsOf(const std::vector<Entity>& all, const DumpEntity& e)
{
    const int type = e.type == "TEXT" || e.type == "MTEXT" ? TM_TEXT
                     : e.type == "POINT"                   ? TM_POINT
                     : e.type == "INSERT"                  ? TM_BLOCK
                                                           : TM_PLINE;
    std::vector<const Entity*> out;
    for (const Entity& r : all)
        if (r.type == type && r.layer == e.layer && !r.vertices.empty() && r.vertices[0].x == e.vertices[0].x &&
            r.vertices[0].y == e.vertices[0].y)
            out.push_back(&r);
    return out;
}

// Entities that share a handle (each handle of duplicate_handles.dxf twice,
// the second entity by layer or of another colour, height and kind: a
// DIMENSION after an LWPOLYLINE, an INSERT after an MTEXT), handles that are
// empty or hold blanks, which GDAL keeps as they stand (empty_handles.dxf:
// " A1", "A2 ", " ", a TAB, an empty one after a whole one and the other
// way round: empty_handles_ogrinfo.txt), handles of the file that begin
// with tildes among entities without one (tilde_handles.dxf: "~1", "~0",
// "~~2"; tilde_neighbours.dxf: "~~0", "~~00", "~~1", "~~2", which a copy's
// handle of the entity without one before them would be with one tilde
// fewer), texts that hold control bytes (control_bytes.dxf), entities GDAL
// makes no feature of each followed by an entity of its handle
// (left_out_repeated.dxf: an XLINE of colour 1 before a LINE of colour 5,
// a RAY, VIEWPORT, BODY, 3DSOLID, an empty POLYLINE, a SPLINE and a HELIX
// GDAL cannot read, three in a row before a TEXT), and handles longer than
// the 256 bytes GDAL holds of them (long_handles.dxf; two that differ
// after them are one handle to GDAL): each entity gives one record at its
// place in its own colour, with its own words, height and rotation, as
// ezdxf reads it (*_expected.txt); every part of the DIMENSION by layer;
// the SPLINE and HELIX left out and told, the SPLINE and HELIX GDAL reads
// (the HELIX's own groups after its spline's) before LINEs of their
// handles in their own colour.
TEST_F(DxfMatchTest, EachEntityTakesItsOwnGroupsWhateverItsHandle)
{
    for (const std::string name : {"duplicate_handles", "empty_handles", "tilde_handles", "control_bytes",
                                   "tilde_neighbours", "left_out_repeated", "long_handles"}) {
        SCOPED_TRACE(name);
        CTMProjectFile pf(Copy(name + ".dxf").c_str(), 1, 0, 0);
        ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
        const auto all = ListEntities(pf);
        int checked = 0;
        for (const DumpEntity& e : Expected(name)) {
            if (e.type == "LAYER" || e.type == "SPLINE" || e.vertices.empty() || e.type == "CIRCLE")
                continue;
            SCOPED_TRACE(e.type + " at y " + std::to_string(e.vertices[0].y));
            const auto records = RecordsOf(all, e);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0]->colour, EgaOfDumpColour(e.colour));
            if (records[0]->type == TM_TEXT) {
                const auto [rotation, height] = RotationAndHeight(e);
                EXPECT_EQ(records[0]->text, e.text);
                EXPECT_EQ(TextHeight(pf, records[0]->record), height);
                EXPECT_EQ(records[0]->rotation, rotation);
            }
            ++checked;
        }
        EXPECT_GE(checked, 6);
        if (name == "duplicate_handles") {
            int parts = 0;
            for (const Entity& r : all)
                if (r.vertices.at(0).y >= 69 && r.vertices[0].y <= 76 && r.layer != "Defpoints") {
                    ++parts;
                    EXPECT_EQ(r.colour, 0) << r.type;
                }
            EXPECT_GE(parts, 5);
        }
        if (name == "left_out_repeated") {
            EXPECT_NE(std::string(pf.GetMessage()).find("2 SPLINE entities GDAL could not read were left out"),
                      std::string::npos)
                << pf.GetMessage();
            // The SPLINE's chords from y 90 on, the HELIX's from 120 on.
            for (const double y : {90.0, 120.0}) {
                int read = 0;
                for (const Entity& r : all)
                    if (r.vertices.at(0).y >= y && r.vertices[0].y < y + 10) {
                        ++read;
                        EXPECT_EQ(r.colour, EgaOfDumpColour("#ff0000")) << y; // ogrinfo: PEN(c:#ff0000)
                    }
                EXPECT_EQ(read, 1) << y;
            }
        }
    }
}

// A DIMENSION of colour 1 followed by a LINE of its handle (colour 5),
// then a by-layer LINE of its own: every part GDAL makes of the dimension
// (its lines, arrow heads and text on layer D, its definition points on
// Defpoints) takes the dimension's colour, and so does the LINE of its
// handle, which GDAL's features do not tell from one more part of the
// dimension (ezdxf's and ogrinfo's colour of it is 5); the LINE after it
// keeps its own.
TEST_F(DxfMatchTest, PartsOfADimensionFollowedByAnEntityOfItsHandleAreTheDimensions)
{
    const auto expected = Expected("dimension_shared_handle");
    CTMProjectFile pf(Copy("dimension_shared_handle.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(pf.GetStatus(), 0) << pf.GetMessage();
    const int own = EgaOfDumpColour(ExpectedOf(expected, "DIMENSION", "D").colour);
    EXPECT_EQ(own, EgaOfDumpColour("#ff0000"));
    int parts = 0, defpoints = 0;
    std::map<double, int> lines;
    for (const Entity& e : ListEntities(pf)) {
        const double y = e.vertices.at(0).y;
        if (y < 10) {
            ++parts;
            defpoints += e.layer == "Defpoints";
            EXPECT_EQ(e.colour, own) << e.type << " on " << e.layer << " at y " << y;
        } else {
            lines[y] = e.colour;
        }
    }
    EXPECT_GE(parts, 6);
    EXPECT_EQ(defpoints, 3);
    EXPECT_EQ(lines, (std::map<double, int>{{20.0, own}, {30.0, 0}}));
    EXPECT_EQ(EgaOfDumpColour(ExpectedOf(expected, "LINE", "D", 1).colour), 0);
}

} // namespace
