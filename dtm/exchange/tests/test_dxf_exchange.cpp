// DXF drawings into and out of PRO projects, checked against the drawing
// python3-ezdxf wrote (tests/data/site.dxf, make_site_dxf.py) and against
// ezdxf's reading of our export (tests/data/export.dxf, dump_dxf.py ->
// export_dxf_dump.txt).
#include "exchange_test_support.h"

namespace
{

using dtm_test::ProjectFixture;
using exchange_test::EgaOfRgb;
using exchange_test::Entity;
using exchange_test::ListEntities;
using exchange_test::Summary;

const std::string kData = HVL_TEST_DATA_DIR;

class DxfExchangeTest : public ProjectFixture
{
  protected:
    // The drawing under a name in capitals in a folder in capitals.
    std::string CopySite(const std::string& folder, const std::string& name)
    {
        std::filesystem::create_directories(dir / folder);
        const std::string target = (dir / folder / name).string();
        std::filesystem::copy_file(kData + "/site.dxf", target);
        return target;
    }
};

const Entity* Find(const std::vector<Entity>& all, int type, const std::string& layer, size_t nth = 0)
{
    for (const Entity& e : all)
        if (e.type == type && e.layer == layer && nth-- == 0)
            return &e;
    return nullptr;
}

TEST_F(DxfExchangeTest, DrawingOpenedThroughTheConstructorBecomesAProjectBesideItWithEzdxfsEntities)
{
    const std::string drawing = CopySite("Data", "Site.DXF");
    CTMProjectFile pf(drawing.c_str(), 1, 1, 0);
    ASSERT_EQ(pf.GetStatus(), 0);
    EXPECT_TRUE(boxes.empty());
    // The path keeps its case; only the extension changes.
    EXPECT_EQ(std::string(pf.GetFileName(0)), (dir / "Data" / "Site.pro").string());

    const auto all = ListEntities(pf);
    ASSERT_EQ(all.size(), 7u);
    // ACI 1 red, 2 yellow, 4 cyan, 6 magenta, 3 green (the layer's), 7 black.
    const Entity* p1 = Find(all, TM_POINT, "SURVEY", 0);
    const Entity* p2 = Find(all, TM_POINT, "SURVEY", 1);
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(p1->vertices[0].x, 100.0);
    EXPECT_EQ(p1->vertices[0].y, 200.0);
    EXPECT_EQ(p1->vertices[0].z, 5.0);
    EXPECT_EQ(p1->colour, EgaOfRgb(0xFF0000));
    EXPECT_EQ(p2->vertices[0].z, 6.5);
    EXPECT_EQ(p2->colour, EgaOfRgb(0xFFFF00));

    const Entity* line = Find(all, TM_PLINE, "SURVEY");
    ASSERT_TRUE(line);
    ASSERT_EQ(line->vertices.size(), 2u);
    EXPECT_EQ(line->vertices[1].x, 50.0);
    EXPECT_EQ(line->vertices[1].y, 10.0);
    EXPECT_EQ(line->elevation, 0.0);
    EXPECT_EQ(line->colour, EgaOfRgb(0xFF00FF));

    // The LWPOLYLINE: elevation 12.5, a straight to (20, 0), then the bulge
    // 1 (a half circle about (20, 10)) as chords.
    const Entity* bulged = Find(all, TM_PLINE, "TERRAIN");
    ASSERT_TRUE(bulged);
    EXPECT_EQ(bulged->elevation, 12.5);
    EXPECT_EQ(bulged->colour, EgaOfRgb(0x00FFFF));
    ASSERT_GT(bulged->vertices.size(), 10u);
    EXPECT_EQ(bulged->vertices[0].x, 0.0);
    EXPECT_EQ(bulged->vertices[1].x, 20.0);
    EXPECT_EQ(bulged->vertices[1].y, 0.0);
    EXPECT_NEAR(bulged->vertices.back().x, 20.0, 1e-9);
    EXPECT_NEAR(bulged->vertices.back().y, 20.0, 1e-9);
    for (size_t k = 1; k < bulged->vertices.size(); ++k) {
        const auto& v = bulged->vertices[k];
        EXPECT_NEAR(std::hypot(v.x - 20.0, v.y - 10.0), 10.0, 1e-6);
        EXPECT_GE(v.x, 20.0 - 1e-9); // the bulge turns left: the arc lies east of the chord
        if (k > 1) { // chords of a few degrees: their sagitta stays within 0.1 m
            const auto& u = bulged->vertices[k - 1];
            const double half = std::hypot(v.x - u.x, v.y - u.y) / 2.0;
            EXPECT_LT(10.0 - std::sqrt(100.0 - half * half), 0.1);
        }
    }

    const Entity* polyline3d = Find(all, TM_SET, "TERRAIN");
    ASSERT_TRUE(polyline3d);
    ASSERT_EQ(polyline3d->vertices.size(), 3u);
    EXPECT_EQ(polyline3d->vertices[1].x, 4.0);
    EXPECT_EQ(polyline3d->vertices[1].y, 6.0);
    EXPECT_EQ(polyline3d->vertices[1].z, 7.5);
    EXPECT_EQ(polyline3d->vertices[2].z, 9.25);
    // By layer: colour 0, the layer's (the drawing's green).
    EXPECT_EQ(polyline3d->colour, 0);
    EXPECT_EQ(pf.GetLayerColour(pf.FindLayer("TERRAIN")), EgaOfRgb(0x00FF00));

    const Entity* text = Find(all, TM_TEXT, "NOTES");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, "Pier 7");
    EXPECT_EQ(text->vertices[0].x, 30.0);
    EXPECT_EQ(text->vertices[0].y, 40.0);

    const Entity* insert = Find(all, TM_BLOCK, "NOTES");
    ASSERT_TRUE(insert);
    EXPECT_EQ(insert->text, "MARKER");
    EXPECT_EQ(insert->vertices[0].x, 60.0);
    EXPECT_EQ(insert->vertices[0].y, 70.0);

    // The drawing is left as it was and the project exists only once written.
    EXPECT_EQ(exchange_test::ReadAll(drawing), exchange_test::ReadAll(kData + "/site.dxf"));
}

TEST_F(DxfExchangeTest, ExportTargetsTheProjectPathWithTheExtensionAppendedOnlyWhereMissing)
{
    std::filesystem::create_directories(dir / "P");
    auto pf = Open(Path("P/a.pro"));
    AddPoint(*pf, 1, 2, 3);
    ASSERT_TRUE(pf->ExportDwg(1, nullptr, 0, 1));
    EXPECT_TRUE(std::filesystem::exists(Path("P/a.pro.dxf")));
    EXPECT_TRUE(boxes.empty());

    ASSERT_TRUE(pf->ExportDwg(1, Path("P/Out.DXF").c_str(), 0, 0));
    EXPECT_TRUE(std::filesystem::exists(Path("P/Out.DXF")));
    EXPECT_FALSE(std::filesystem::exists(Path("P/Out.DXF.dxf")));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Successfully exported to DXF File " + Path("P/Out.DXF"));
}

TEST_F(DxfExchangeTest, DrawingReadConvertedAndWrittenAgainKeepsItsEntitiesPerLayer)
{
    const std::string drawing = CopySite("In", "site.dxf");
    CTMProjectFile first(drawing.c_str(), 1, 0, 0);
    ASSERT_EQ(first.GetStatus(), 0);
    ASSERT_TRUE(first.ExportDwg(1, Path("again.dxf").c_str(), 0, 1));
    CTMProjectFile second(Path("again.dxf").c_str(), 1, 0, 0);
    ASSERT_EQ(second.GetStatus(), 0);
    // The TEXT goes out as MTEXT and comes back a TEXT record. A record of
    // colour 0 is drawn, and so written, in its layer's colour. GDAL's DXF
    // writer writes block inserts without a colour (by layer, in a layer of
    // colour 7): theirs is not compared.
    auto withLayerColours = [](CTMProjectFile& pf) {
        auto all = ListEntities(pf);
        for (Entity& e : all)
            if (e.type == TM_BLOCK)
                e.colour = -1;
            else if (e.colour == 0)
                e.colour = pf.GetLayerColour(pf.FindLayer(e.layer.c_str()));
        return Summary(all, true);
    };
    EXPECT_EQ(withLayerColours(second), withLayerColours(first));
}

TEST_F(DxfExchangeTest, ExportOfAProjectIsWhatEzdxfRead)
{
    auto pf = Open(Path("fixture.pro"));
    exchange_test::BuildExportFixture(*pf);
    ASSERT_TRUE(pf->ExportDwg(1, Path("export.dxf").c_str(), 0, 1));
    // The stored export is the file ezdxf read (dump_dxf.py made the dump).
    ASSERT_EQ(exchange_test::ReadAll(Path("export.dxf")), exchange_test::ReadAll(kData + "/export.dxf"));
    const auto dump = exchange_test::ParseDump(exchange_test::ReadLines(kData + "/export_dxf_dump.txt"));
    ASSERT_EQ(dump.size(), 5u); // the SET's points go out as its vertices only

    auto colourOf = [](const exchange_test::DumpEntity& e) {
        return EgaOfRgb(static_cast<std::uint32_t>(std::stoul(e.colour.substr(1), nullptr, 16)));
    };
    std::map<std::string, const exchange_test::DumpEntity*> byType;
    for (const auto& e : dump)
        byType[e.type] = &e;
    ASSERT_EQ(byType.size(), 5u);

    const auto& point = *byType["POINT"];
    EXPECT_EQ(point.layer, "SURVEY");
    EXPECT_EQ(point.vertices[0].x, 10.0);
    EXPECT_EQ(point.vertices[0].z, 1.5);
    EXPECT_EQ(colourOf(point), 4);

    const auto& pline = *byType["LWPOLYLINE"];
    EXPECT_EQ(pline.layer, "SURVEY");
    ASSERT_EQ(pline.vertices.size(), 3u);
    EXPECT_EQ(pline.vertices[2].x, 30.0);
    EXPECT_EQ(pline.vertices[2].y, 15.0);
    EXPECT_EQ(pline.vertices[2].z, 2.25);
    EXPECT_EQ(colourOf(pline), 14); // the layer's first colour

    // The SET: its vertices with the quarter arc about (10, 10) as chords of
    // at most 4 degrees, heights along it from 2 to 3; no radius point.
    const auto& set = *byType["POLYLINE"];
    EXPECT_EQ(set.layer, "SURVEY");
    EXPECT_EQ(colourOf(set), 9);
    ASSERT_EQ(set.vertices.size(), 2u + 22u + 1u);
    EXPECT_EQ(set.vertices[0].z, 1.0);
    EXPECT_EQ(set.vertices[1].x, 10.0);
    EXPECT_EQ(set.vertices.back().x, 20.0);
    EXPECT_EQ(set.vertices.back().z, 3.0);
    for (size_t k = 1; k < set.vertices.size(); ++k) {
        const auto& v = set.vertices[k];
        EXPECT_NEAR(std::hypot(v.x - 10.0, v.y - 10.0), 10.0, 1e-5) << k;
        EXPECT_GE(v.z, set.vertices[k - 1].z);
    }

    const auto& text = *byType["MTEXT"];
    EXPECT_EQ(text.layer, "NOTES");
    EXPECT_EQ(text.text, "Jetty\\~\"A\""); // GDAL writes the blank as the fixed space of MTEXT
    EXPECT_EQ(text.vertices[0].x, 40.0);
    EXPECT_EQ(text.vertices[0].y, 50.0);
    EXPECT_EQ(colourOf(text), 15);

    const auto& insert = *byType["INSERT"];
    EXPECT_EQ(insert.layer, "NOTES");
    EXPECT_EQ(insert.text, "ANCHOR");
    EXPECT_EQ(insert.vertices[0].x, 5.0);
    EXPECT_EQ(insert.vertices[0].y, 6.0);
}

TEST_F(DxfExchangeTest, DwgExportIsUnsupportedAndNamesItsTarget)
{
    std::filesystem::create_directories(dir / "p");
    auto pf = Open(Path("p/a.pro"));
    EXPECT_FALSE(pf->ExportDwg(0, nullptr, 0, 1));
    EXPECT_EQ(pf->GetStatus(), TM_UNSUPPORTED);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(pf->ExportDwg(0, nullptr, 0, 0));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Could not write DXF file " + Path("p/a.pro.dwg") + "\n(Status 9)");
    EXPECT_FALSE(std::filesystem::exists(Path("p/a.pro.dwg")));
}

TEST_F(DxfExchangeTest, FileThatIsNoDwgOfRelease2000GivesTheFormatStatus)
{
    std::filesystem::create_directories(dir / "d");
    for (const std::string name : {"d/plain.DWG", "d/drawing.dwg"}) {
        if (name == "d/plain.DWG")
            std::ofstream(Path(name)) << "AC1032 not a drawing of release 2000\n";
        else
            std::filesystem::copy_file(kData + "/site.dxf", Path(name));
        boxes.clear();
        CTMProjectFile pf(Path(name).c_str(), 1, 1, 0);
        EXPECT_EQ(pf.GetStatus(), TM_FORMAT_ERROR) << name;
        ASSERT_EQ(boxes.size(), 1u) << name;
        EXPECT_NE(boxes[0].text.find("(Check also maximum objects setting, if status (7) is not zero)"),
                  std::string::npos);
    }
}

} // namespace
