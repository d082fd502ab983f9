// DGN 7 drawings into and out of PRO projects, checked against the drawing
// ogr2ogr wrote (tests/data/site.dgn, make_site_dgn.sh) and against
// `ogrinfo -al -q` of our export (tests/data/export.dgn ->
// export_dgn_ogrinfo.txt).
#include "exchange_test_support.h"

namespace
{

using dtm_test::ProjectFixture;
using exchange_test::EgaOfRgb;
using exchange_test::Entity;
using exchange_test::ListEntities;
using exchange_test::Summary;

const std::string kDgnData = HVL_TEST_DATA_DIR;

class DgnExchangeTest : public ProjectFixture
{
};

// One element as ogrinfo lists it.
struct OgrElement {
    // The defaults remain where the listing has no such line, so a missing level shows as -1 and
    // not as a plausible number.
    int level = -1;
    int type = 0;
    std::string text;
    std::string geometry; // "LINESTRING Z" or "POINT Z"
    std::vector<exchange_test::Vertex3> vertices;
};

// Reads the listing as a sequence of blocks: an OGRFeature line opens a new element, and the lines
// after it fill in that element. Anything ahead of the first one is skipped.
std::vector<OgrElement> ParseOgrinfo(const std::string& path)
{
    std::vector<OgrElement> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("OGRFeature(", 0) == 0) {
            out.emplace_back();
            continue;
        }
        if (out.empty())
            continue;
        OgrElement& e = out.back();
        // Each line is tried against both patterns; sscanf stores a number only when the text
        // before it matches, so other lines leave the fields alone.
        std::sscanf(line.c_str(), "  Level (Integer) = %d", &e.level);
        std::sscanf(line.c_str(), "  Type (Integer) = %d", &e.type);
        if (line.rfind("  Text (String) = ", 0) == 0)
            e.text = line.substr(18);
        for (const char* kind : {"LINESTRING Z (", "POINT Z ("}) {
            if (line.rfind(std::string("  ") + kind, 0) != 0)
                continue;
            // Drops the blank and the bracket, so "POINT Z (" is kept as "POINT Z".
            e.geometry = std::string(kind).substr(0, std::strlen(kind) - 2);
            std::stringstream s(line.substr(2 + std::strlen(kind)));
            // The last piece still carries the closing bracket, which sscanf ignores after the
            // third number: "10 20 1.5,10 20 1.5)" gives two vertices. A point has no comma and
            // gives one.
            for (std::string xyz; std::getline(s, xyz, ',');) {
                exchange_test::Vertex3 v{};
                if (std::sscanf(xyz.c_str(), "%lf %lf %lf", &v.x, &v.y, &v.z) == 3)
                    e.vertices.push_back(v);
            }
        }
    }
    return out;
}

TEST_F(DgnExchangeTest, DrawingNamedInCapitalsBecomesAProjectBesideItWithItsElementsHeightsAndLevels)
{
    // The drawing lies in a subfolder of its own, so the project's path below shows that it is
    // made beside the drawing and not in the working folder.
    std::filesystem::create_directories(dir / "Survey");
    const std::string drawing = Path("Survey/SITE.DGN");
    std::filesystem::copy_file(kDgnData + "/site.dgn", drawing);
    CTMProjectFile pf(drawing.c_str(), 1, 1, 0);
    ASSERT_EQ(pf.GetStatus(), 0);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(std::string(pf.GetFileName(0)), Path("Survey/SITE.pro"));

    // A layer per level, named by its number; colours the EGA nearest to the
    // colour table's blue, green, red, yellow and magenta
    // (light magenta, nearer to #ff00ff than EGA's magenta).
    const std::vector<std::string> expected = {
        "1 3 c4 100.000,200.000,5.000",
        "3 3 c2 130.000,210.000,4.500 140.000,215.000,4.500",
        "4 7 c13 103.000,204.000,2.000 \"Buoy\"",
        "5 3 c1 100.500,200.250,10.500 110.000,205.000,11.000 120.000,203.000,12.250",
        "5 7 c14 105.000,210.000,7.000 106.000,211.000,8.000",
    };
    // The summary is sorted as text, so the order here says nothing about record order. A line
    // starts with record type, layer and colour: "4 7 c13" is a type 4 record on layer 7 in colour
    // 13.
    EXPECT_EQ(Summary(ListEntities(pf), true), expected);
    EXPECT_EQ(EgaOfRgb(0x0000FF), 1);
    // The import must leave the drawing itself unchanged, byte for byte.
    EXPECT_EQ(exchange_test::ReadAll(drawing), exchange_test::ReadAll(kDgnData + "/site.dgn"));
}

TEST_F(DgnExchangeTest, ExportIsWhatOgrinfoReadWithElementsHeightsAndLevels)
{
    auto pf = Open(Path("fixture.pro"));
    exchange_test::BuildExportFixture(*pf);
    // Clears boxes from opening and filling the project, so that the count below covers the export
    // alone.
    boxes.clear();
    ASSERT_TRUE(pf->ExportDgn(Path("export.dgn").c_str(), "", ""));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Successfully exported to DGN File " + Path("export.dgn"));
    EXPECT_EQ(boxes[0].type, MB_ICONINFORMATION);
    // The stored export is the file ogrinfo read.
    ASSERT_EQ(exchange_test::ReadAll(Path("export.dgn")), exchange_test::ReadAll(kDgnData + "/export.dgn"));

    // ogrinfo is not run here. Its stored listing speaks for this export only because the bytes
    // were just found equal to the stored file, so a change in the written bytes calls for both
    // stored files to be renewed.
    const auto elements = ParseOgrinfo(kDgnData + "/export_dgn_ogrinfo.txt");
    ASSERT_EQ(elements.size(), 4u); // no block insert in DGN 7
    // SURVEY (layer 1) on level 2, NOTES (layer 2) on level 3.
    const OgrElement& point = elements[0];
    EXPECT_EQ(point.level, 2);
    EXPECT_EQ(point.type, 4); // a line string of length 0
    // Both ends are the same place, so x is checked on the first vertex and y and z on the second.
    ASSERT_EQ(point.vertices.size(), 2u);
    EXPECT_EQ(point.vertices[0].x, 10.0);
    EXPECT_EQ(point.vertices[1].y, 20.0);
    EXPECT_EQ(point.vertices[1].z, 1.5);

    const OgrElement& pline = elements[1];
    EXPECT_EQ(pline.level, 2);
    ASSERT_EQ(pline.vertices.size(), 3u);
    EXPECT_EQ(pline.vertices[2].x, 30.0);
    // The height comes from the PLINE's header, as its vertices hold only x and y.
    EXPECT_EQ(pline.vertices[2].z, 2.25);

    const OgrElement& set = elements[2];
    EXPECT_EQ(set.level, 2);
    // The start (0, 0) and then 24 vertices along the quarter arc from (10, 0) to (20, 10).
    ASSERT_EQ(set.vertices.size(), 25u);
    EXPECT_EQ(set.vertices[0].z, 1.0);
    EXPECT_EQ(set.vertices.back().x, 20.0);
    EXPECT_EQ(set.vertices.back().z, 3.0);
    // Starts at 1 because vertex 0 is not on the arc: it lies 14.14 from the centre. Rounding x
    // and y by half a millimetre each moves a vertex by at most 0.71 mm, well within the
    // tolerance.
    for (size_t k = 1; k < set.vertices.size(); ++k)
        EXPECT_NEAR(std::hypot(set.vertices[k].x - 10.0, set.vertices[k].y - 10.0), 10.0, 2e-3) << k; // millimetres
    // Each vertex the nearest millimetre of the chord vertex ezdxf read from
    // the DXF export of the same project.
    const auto dxf = exchange_test::ParseDump(exchange_test::ReadLines(kDgnData + "/export_dxf_dump.txt"));
    ASSERT_EQ(dxf[2].type, "POLYLINE");
    ASSERT_EQ(dxf[2].vertices.size(), set.vertices.size());
    for (size_t k = 0; k < set.vertices.size(); ++k) {
        // Half a millimetre is the most that rounding to the nearest unit can add; the 1e-9 allows
        // for floating-point error.
        EXPECT_NEAR(set.vertices[k].x, dxf[2].vertices[k].x, 0.5e-3 + 1e-9) << k;
        EXPECT_NEAR(set.vertices[k].y, dxf[2].vertices[k].y, 0.5e-3 + 1e-9) << k;
        EXPECT_NEAR(set.vertices[k].z, dxf[2].vertices[k].z, 0.5e-3 + 1e-9) << k;
    }

    const OgrElement& text = elements[3];
    EXPECT_EQ(text.level, 3);
    EXPECT_EQ(text.type, 17);
    EXPECT_EQ(text.text, "Jetty \"A\"");
    EXPECT_EQ(text.vertices[0].x, 40.0);
    EXPECT_EQ(text.vertices[0].y, 50.0);
}

// Compares two imports with each other, with the export between them. The summaries name the
// layers, so an element from level 7 has to return to level 7, whatever place its layer has in the
// project.
TEST_F(DgnExchangeTest, RoundTripKeepsEachElementsLevel)
{
    std::filesystem::copy_file(kDgnData + "/site.dgn", Path("site.dgn"));
    CTMProjectFile first(Path("site.dgn").c_str(), 1, 0, 0);
    ASSERT_EQ(first.GetStatus(), 0);
    ASSERT_TRUE(first.ExportDgn(Path("again.dgn").c_str(), "", ""));
    CTMProjectFile second(Path("again.dgn").c_str(), 1, 0, 0);
    ASSERT_EQ(second.GetStatus(), 0);
    EXPECT_EQ(Summary(ListEntities(second), true), Summary(ListEntities(first), true));
}

TEST_F(DgnExchangeTest, LongLineComesBackAsOneRecordWithinHalfTheUnit)
{
    // Northings of 5,800 km need centimetres; fractions chosen so that
    // cutting towards zero would miss by up to 0.0099 m.
    auto pf = Open(Path("long.pro"));
    const int layer = pf->NewLayer("LONG");
    std::vector<double> x, y, z;
    // At k = 0 the nearest centimetres are 512000.01, 5800000.01 and -12.00, while cutting would
    // give 512000.00 and 5800000.00. x grows by 0.5 at each step, so no two neighbours coincide,
    // and the changing z keeps the line from being flat.
    for (int k = 0; k < 250; ++k) {
        x.push_back(512000.0 + 0.5 * k + 0.0099);
        y.push_back(5800000.0 + 0.25 * (k % 9) + 0.0051);
        z.push_back(-12.0 - 0.01 * k - 0.0049);
    }
    ASSERT_GT(pf->NewSet(x.data(), y.data(), z.data(), 250, "LONG", layer, -1), 0);
    const std::string text(256, 'T');
    // 254 letters and two bytes above ASCII make 256, one more than a single text may hold, with
    // those two bytes on either side of the limit.
    ASSERT_TRUE(pf->NewText(512000.0, 5800000.0, 0.0, (text.substr(0, 254) + "\xE4\xDF").c_str(), layer));
    boxes.clear();
    ASSERT_TRUE(pf->ExportDgn(Path("long.dgn").c_str(), "", ""));
    // The long text goes as texts of at most 255 bytes, and says so.
    EXPECT_NE(std::string(pf->GetMessage()).find("1 texts longer than 255 bytes were written as several texts"),
              std::string::npos)
        << pf->GetMessage();

    CTMProjectFile back(Path("long.dgn").c_str(), 1, 0, 0);
    ASSERT_EQ(back.GetStatus(), 0);
    const auto all = ListEntities(back);
    // These point into all, which must stay alive and unchanged while they are used.
    std::vector<const Entity*> sets, texts;
    for (const Entity& e : all) {
        if (e.type == TM_SET)
            sets.push_back(&e);
        if (e.type == TM_TEXT)
            texts.push_back(&e);
    }
    ASSERT_EQ(sets.size(), 1u); // GDAL's complex chain joined again
    ASSERT_EQ(sets[0]->vertices.size(), 250u);
    for (size_t k = 0; k < 250; ++k) {
        // The expected value is rounded the same way, so a cut coordinate misses by a whole
        // centimetre. 1e-6 is far above the spacing of doubles at 5,800,000, about 1e-9.
        EXPECT_NEAR(sets[0]->vertices[k].x, std::round(x[k] * 100) / 100, 1e-6) << k;
        EXPECT_NEAR(sets[0]->vertices[k].y, std::round(y[k] * 100) / 100, 1e-6) << k;
        EXPECT_NEAR(sets[0]->vertices[k].z, std::round(z[k] * 100) / 100, 1e-6) << k;
        EXPECT_LE(std::abs(sets[0]->vertices[k].x - x[k]), 0.005 + 1e-9) << k;
    }
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->text.size() + texts[1]->text.size(), 256u);
    // The pieces are joined in record order, so this also checks that they were written and read
    // back in sequence, with no byte lost or changed at the split.
    EXPECT_EQ(texts[0]->text + texts[1]->text, text.substr(0, 254) + "\xE4\xDF");
}

TEST_F(DgnExchangeTest, MissingOrForeignFilesGiveTheirStatusAndTheExportItsMessage)
{
    // The file exists and has the right extension but not the format, which must give a different
    // status from the missing file below.
    std::ofstream(Path("text.dgn")) << "not a design file\n";
    CTMProjectFile foreign(Path("text.dgn").c_str(), 1, 0, 0);
    EXPECT_EQ(foreign.GetStatus(), TM_FORMAT_ERROR);

    auto pf = Open(Path("a.pro"));
    EXPECT_FALSE(pf->ImportDgn(Path("missing.dgn").c_str(), "", 1, 0, 1, 0));
    EXPECT_EQ(pf->GetStatus(), TM_FILE_ERROR);
    // Drops whatever the failed import may have shown, so the single box expected is the export's.
    boxes.clear();
    // The export does not create missing folders; it returns false and puts the status number in
    // its message.
    EXPECT_FALSE(pf->ExportDgn(Path("no/such/folder/x.dgn").c_str(), "", ""));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not write DGN file " + Path("no/such/folder/x.dgn") + "\n(Status 6)");
}

} // namespace
