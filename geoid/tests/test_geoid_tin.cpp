// The triangulated-network source and the network option of the model, on
// small zmt drawings written with the zmt writer; heights checked against
// numpy planes through the containing triangles (tin_plane_reference.txt).
#include "geoid/GeoidModel.h"
#include "geoid/GeoidTIN.h"
#include "geoid/tests/geoid_model_env.h"
#include "projection/tests/projection_test_support.h"

#include "dtm/TMProjectFile.h"

#include "cad/attributes.h"
#include "cad/primitives.h"
#include "cad/zmt_writer.h"
#include "geo2/grids/loader_registry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace cad = Hvl::cad;

constexpr double kTinTolerance_m = 1e-6; // 1 um: the plane is formed at UTM magnitudes

struct sTinPoint {
    double x, y, z;
};

// Where the point lies in no triangle, expected is exactly -999.0 and the tests branch on that
// value; elsewhere it is the height on the plane. kind only labels failures.
struct sTinQuery {
    std::string kind;
    double x, y, expected;
};

struct sTinReference {
    std::vector<sTinPoint> points;
    std::vector<std::array<unsigned, 3>> triangles;
    std::vector<sTinQuery> queries;
};

// The file is read on the first call and kept for the whole run. It holds three blocks, each a
// count followed by that many rows, parsed by white space, so a query's kind must be one word. A
// file that cannot be opened leaves n at 0 and gives three empty lists.
const sTinReference& TinReference()
{
    static const sTinReference reference = [] {
        sTinReference r;
        std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/tin_plane_reference.txt");
        size_t n = 0;
        in >> n;
        r.points.resize(n);
        for (auto& p : r.points)
            in >> p.x >> p.y >> p.z;
        in >> n;
        r.triangles.resize(n);
        for (auto& t : r.triangles)
            in >> t[0] >> t[1] >> t[2];
        in >> n;
        r.queries.resize(n);
        for (auto& q : r.queries)
            in >> q.kind >> q.x >> q.y >> q.expected;
        return r;
    }();
    return reference;
}

// A model drawing: the mesh on the layer the zmt loader reads by default.
std::string WriteTinDrawing(const std::string& name, const std::vector<sTinPoint>& points,
                            const std::vector<std::array<unsigned, 3>>& triangles,
                            const std::string& layerName = "GEOIDPOINTS")
{
    cad::group root;
    auto mesh = std::make_unique<cad::triangle_mesh>();
    for (const auto& p : points)
        mesh->points.push_back({p.x, p.y, p.z});
    // The corner numbers count from 0 into mesh->points, so the points must keep the order in
    // which the caller lists them.
    mesh->triangles = triangles;
    auto layer = std::make_unique<cad::group>();
    // The layer is a plain group; its "name" attribute is what makes it GEOIDPOINTS or, for the
    // failing case, some other layer.
    layer->string_attributes[cad::four_cc("name")] = layerName;
    layer->children.push_back(std::move(mesh));
    root.children.push_back(std::move(layer));
    const std::string path = (geoid_test::Root() / name).string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the caller can open the returned path.
    std::ofstream(path, std::ios::binary) << Hvl::zmt::write_zmt_string(root);
    return path;
}

std::string WriteReferenceDrawing(const std::string& name = "network.zmtvom")
{
    return WriteTinDrawing(name, TinReference().points, TinReference().triangles);
}

// A flat network of height 0.8 over a 100 m square.
std::string WriteFlatDrawing(const std::string& name)
{
    // The square is cut along the diagonal from (0, 0) to (100, 100), which gives the two
    // triangles the tests count. (30, 40) lies inside the second one, (50, 50) on the shared edge.
    return WriteTinDrawing(name, {{0, 0, 0.8}, {100, 0, 0.8}, {100, 100, 0.8}, {0, 100, 0.8}}, {{0, 1, 2}, {0, 2, 3}});
}

// Whoever uses the drawing loaders registers them; the registry goes back to
// its built-in formats afterwards.
class GeoidTinNetwork : public geoid_test::CatalogueFile {
protected:
    void TearDown() override
    {
        // The registry is one instance for the whole process: loaders that a test adds would still
        // be there for the tests after it.
        Hvl::geo2::loader_registry::instance().register_builtin_grid_loaders();
        geoid_test::CatalogueFile::TearDown();
    }
};

} // namespace

TEST(GeoidTin, FileTypesFromTheExtension)
{
    // The extension counts without regard to case, and only after the last slash or backslash:
    // "dir.zmt/file" has none and gives -1, as does a name that ends in a dot. Both zmt and zmtvom
    // give 42.
    const struct {
        const char* name;
        int type;
    } cases[] = {
        {"/data/Harbour.ZMTVOM", 42}, {"model.zmt", 42}, {"model.Zmt", 42}, {"survey.pro", 41}, {"net.tin", 40},
        {"egm.gtx", -1},              {"noextension", -1}, {"", -1},        {"dir.zmt/file", -1},
        {"C:\\dir.pro\\file", -1},    {"file.", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CGeoidTIN::GetTinFileType(c.name), c.type) << c.name;
        // The constructor works the type out from the name alone; none of these files is written
        // here.
        EXPECT_EQ(CGeoidTIN(c.name).m_nFileType, c.type) << c.name;
    }
    EXPECT_EQ(CGeoidTIN::GetTinFileType(nullptr), -1);
}

TEST_F(GeoidTinNetwork, HeightsAreThePlaneOfTheContainingTriangle)
{
    CGeoidTIN source(WriteReferenceDrawing().c_str());
    ASSERT_TRUE(source.LoadNetwork());
    EXPECT_TRUE(source.IsOpen());
    // The 3 belongs to the reference file: a different triangulation there needs a different count
    // here.
    EXPECT_EQ(source.m_nTriangles, 3);
    for (const sTinQuery& q : TinReference().queries) {
        SCOPED_TRACE(q.kind + " " + std::to_string(q.x) + " " + std::to_string(q.y));
        const double v = source.Evaluate(q.x, q.y, 0.0);
        // The marker is compared exactly because it is returned as it stands, not computed.
        // FindTriangle must agree with Evaluate: -1 outside, an index from 0 inside.
        if (q.expected == -999.0) {
            EXPECT_EQ(v, -999.0);
            EXPECT_EQ(source.FindTriangle(q.x, q.y), -1);
        } else {
            EXPECT_NEAR(v, q.expected, kTinTolerance_m);
            EXPECT_GE(source.FindTriangle(q.x, q.y), 0);
        }
    }
}

TEST_F(GeoidTinNetwork, FactorOffsetAndReference)
{
    CGeoidTIN source(WriteReferenceDrawing().c_str());
    ASSERT_TRUE(source.LoadNetwork());
    // The cases rely on the file's second query staying an interior point, also when queries are
    // added or reordered.
    const sTinQuery& q = TinReference().queries[1]; // an interior point
    const struct {
        double factor, offset, reference, expected;
    } cases[] = {
        {0.0, 0.0, 0.0, q.expected},               // factor 0: unscaled
        {0.0, 1.5, 0.5, q.expected + 1.0},         // offset and reference
        {2.0, 1.5, 0.5, 2.0 * q.expected + 1.0},   // scaled before the offset
        {-1.0, 0.0, 0.25, -q.expected - 0.25},
    };
    // The result is height times factor, plus offset, minus reference, so the reference is not
    // scaled: 2.0, 1.5 and 0.5 give 2h + 1.0. Both members are set after the load, so they must
    // act at each evaluation. A point off the network keeps the bare marker; with the second
    // case's offset and reference it would otherwise become -998.0.
    for (const auto& c : cases) {
        source.m_dFactor = c.factor;
        source.m_dOffset = c.offset;
        EXPECT_NEAR(source.Evaluate(q.x, q.y, c.reference), c.expected, kTinTolerance_m) << c.factor;
        // Outside the network no offset applies.
        EXPECT_EQ(source.Evaluate(q.x + 1000.0, q.y, c.reference), -999.0);
    }
}

TEST_F(GeoidTinNetwork, LoadingAgainReplacesTheNetwork)
{
    const std::string reference = WriteReferenceDrawing();
    const std::string flat = WriteFlatDrawing("flat.zmt");
    CGeoidTIN source(reference.c_str());
    ASSERT_TRUE(source.LoadZmt(reference.c_str(), false));
    // The path passed here counts, not the one given to the constructor. Were the second network
    // added to the first, the count below would be 5, the reference's 3 plus 2.
    ASSERT_TRUE(source.LoadZmt(flat.c_str(), false));
    EXPECT_EQ(source.m_nTriangles, 2);
    EXPECT_NEAR(source.Evaluate(30.0, 40.0, 0.0), 0.8, kTinTolerance_m);
    EXPECT_EQ(source.Evaluate(TinReference().queries[0].x, TinReference().queries[0].y, 0.0), -999.0);
    // A failed load leaves no network behind.
    EXPECT_FALSE(source.LoadZmt((geoid_test::Root() / "none.zmt").c_str(), false));
    // The point that gave 0.8 a moment ago must now give the marker, so the old triangles may not
    // outlive a load that fails.
    EXPECT_FALSE(source.IsOpen());
    EXPECT_EQ(source.Evaluate(30.0, 40.0, 0.0), -999.0);
}

TEST_F(GeoidTinNetwork, DrawingsThatGiveNoNetwork)
{
    const std::string garbage = (geoid_test::Root() / "garbage.zmt").string();
    std::ofstream(garbage, std::ios::binary) << "not a drawing at all";
    // These two hold the same drawing that loads as network.zmtvom, so it is the extension alone
    // that makes them fail.
    const std::string tin = WriteReferenceDrawing("network.tin");
    const std::string pro = WriteReferenceDrawing("network.pro");
    const std::string otherLayer =
        WriteTinDrawing("other_layer.zmt", TinReference().points, TinReference().triangles, "CONTOURS");
    const struct {
        const char* name;
        std::string file;
        const char* message; // logged by the load, null: nothing
    } cases[] = {
        {"missing file", (geoid_test::Root() / "missing.zmt").string(), nullptr},
        {"tin never opens", tin, nullptr},
        {"PRO drawing", pro, "PRO drawing"},
        {"not a drawing", garbage, nullptr},
        {"mesh on another layer", otherLayer, nullptr},
    };
    // Each turn has its own log and source, so a message can only come from the case at hand.
    // LoadNetwork says nothing of a missing file; LoadZmt with true does, as the end of the test
    // shows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        projection_test::CapturedWarnings log;
        CGeoidTIN source(c.file.c_str());
        EXPECT_FALSE(source.LoadNetwork());
        EXPECT_FALSE(source.IsOpen());
        EXPECT_EQ(source.Evaluate(512050.0, 5803010.0, 0.0), -999.0);
        if (c.message)
            EXPECT_NE(log.Text().find(c.message), std::string::npos) << log.Text();
        else
            EXPECT_EQ(log.Text(), "");
    }
    // With messages a missing file is named.
    projection_test::CapturedWarnings log;
    CGeoidTIN source("");
    EXPECT_FALSE(source.LoadZmt((geoid_test::Root() / "missing.zmt").c_str(), true));
    EXPECT_NE(log.Text().find("Could not read file"), std::string::npos) << log.Text();
    EXPECT_FALSE(source.LoadZmt("", true));
}

TEST_F(GeoidTinNetwork, ModelOnANetwork)
{
    const std::string file = WriteReferenceDrawing();
    CGeoidModel model(6, -1, 32, file.c_str(), 1.0, 0.25, TRUE);
    ASSERT_TRUE(model.IsDataLoaded());
    EXPECT_TRUE(model.IsDataOpen());
    ASSERT_NE(model.m_pTin, nullptr);
    EXPECT_EQ(model.GetDataFileTitle(), "network.zmtvom");
    for (const sTinQuery& q : TinReference().queries) {
        // Points off the network give the marker without offset or reference, so the sum below
        // would not hold for them.
        if (q.expected == -999.0)
            continue;
        // The model adds its own 0.25 and takes the reference height off: a network height of 40.0
        // gives 40.0 + 0.25 - 0.5 = 39.75.
        EXPECT_NEAR(model.GetHeight(q.x, q.y, 0.5), 0.25 + q.expected - 0.5, kTinTolerance_m) << q.kind;
    }
    {
        projection_test::CapturedWarnings log;
        // The same point is asked twice, first with reporting off and then on. The value is the
        // marker both times; only the message depends on the flag.
        EXPECT_EQ(model.GetHeight(512250.0, 5803050.0, 0.0), -999.0);
        EXPECT_EQ(log.Text(), "");
        model.m_bReportErrors = TRUE;
        EXPECT_EQ(model.GetHeight(512250.0, 5803050.0, 0.0), -999.0);
        EXPECT_EQ(model.m_dLastValue, -999.0);
        EXPECT_NE(log.Text().find("Position (512250.000000,5803050.000000) not on DTM"), std::string::npos)
            << log.Text();
    }
    // Networks are loaded, never imported.
    EXPECT_FALSE(model.ImportData(-1, -1, nullptr, 0.0, 0.0, nullptr));
    // Another file replaces the source.
    const std::string flat = WriteFlatDrawing("flat.zmtvom");
    // The zeros and -1 values leave the model's settings alone: the height below still contains
    // the 0.25 given at construction.
    ASSERT_TRUE(model.LoadModel(-1, -1, flat.c_str(), 0.0, 0.0, -1));
    EXPECT_EQ(model.m_pTin->m_nTriangles, 2);
    EXPECT_NEAR(model.GetHeight(50.0, 50.0, 0.0), 0.25 + 0.8, kTinTolerance_m);
    // A closed network evaluates nothing.
    model.CloseModel(FALSE);
    // m_bReportErrors is still TRUE from the block above. A closed network has a message of its
    // own, distinct from that of a point off the network.
    EXPECT_FALSE(model.IsDataOpen());
    projection_test::CapturedWarnings log;
    EXPECT_EQ(model.GetHeight(50.0, 50.0, 0.0), -999.0);
    EXPECT_NE(log.Text().find("Unable to interpolate geoid height"), std::string::npos) << log.Text();
}

TEST_F(GeoidTinNetwork, NetworkOfAPRODrawingIsTheEnginesDtm)
{
    // 300 random terrain points on "GEOIDPOINTS" over 0..1000 m, not linked:
    // the loader links them with the settings' 1010 m and 160 degrees.
    const std::string file = (geoid_test::Root() / "survey_dtm.pro").string();
    // The fixed seed repeats the same sequence in each run. The probes further down draw from the
    // same generator, so one more draw here changes them too.
    std::mt19937 random(9);
    std::uniform_real_distribution<double> coordinate(0.0, 1000.0);
    {
        // The inner block ends this project before the source opens the same file.
        CTMProjectFile project(file.c_str(), 0, 0, 0);
        ASSERT_EQ(project.GetStatus(), 0);
        const int layer = project.NewLayer("GEOIDPOINTS");
        CTMProjectFile::Guard guard(project);
        for (int k = 0; k < 300; ++k) {
            // Separate declarators are evaluated in order, so x is drawn before y. As two
            // arguments of one call their order would be open. The heights, divided by 50, run
            // from 0 to 20 m.
            const double x = coordinate(random), y = coordinate(random);
            int pt = 0, rec = 0;
            ASSERT_EQ(TM_NewPtRec(x, y, coordinate(random) / 50.0, layer, 0, 0, &pt, &rec), 0);
        }
        int lock = 0;
        ASSERT_EQ(TM_WriteProject(0, nullptr, &lock), 0);
    }
    CGeoidTIN source(file.c_str());
    EXPECT_EQ(source.m_nFileType, 41);
    ASSERT_TRUE(source.LoadNetwork());
    EXPECT_TRUE(source.IsOpen());

    CTMProjectFile project(file.c_str(), 0, 0, 0);
    const int layer = project.FindLayer("GEOIDPOINTS");
    CTMProjectFile::Guard guard(project);
    // The angle is wanted in radians, about 2.793 here. The settings must be in force before
    // LinkDtm and equal those the source links with, or the two networks would differ.
    ASSERT_EQ(CTMProjectFile::SetLinkSettings(160.0 * M_PI / 180.0, 1010.0, 1), 0);
    int handle = -1;
    ASSERT_TRUE(project.LinkDtm(layer, &handle));
    int start = 0, triangles = 0, flag = 0;
    ASSERT_EQ(TM_CheckDtm(layer, &start, &handle, &triangles, &flag), 0);
    EXPECT_EQ(source.m_nTriangles, triangles);
    constexpr double tol_m = 1e-9; // both interpolate on the same triangles
    // The probes reach 50 m past the square on each side, so that points off the network occur as
    // well.
    std::uniform_real_distribution<double> probe(-50.0, 1050.0);
    int inside = 0;
    for (int k = 0; k < 1000; ++k) {
        const double x = probe(random), y = probe(random);
        double z = 0.0;
        const BOOL found = project.GetDtmElevation(handle, x, y, &z);
        const double v = source.Evaluate(x, y, 0.0);
        if (found) {
            ++inside;
            EXPECT_NEAR(v, z, tol_m) << x << " " << y;
        } else {
            EXPECT_EQ(v, -999.0) << x << " " << y;
        }
    }
    // About 1000 * (1000 / 1100)^2 = 826 probes fall in the square, a few of them outside the
    // network's edge. The bound keeps the loop from passing on markers alone.
    EXPECT_GT(inside, 700);
}

TEST_F(GeoidTinNetwork, ModelOnAZmtFileNamedProDoesNotLoad)
{
    const std::string file = WriteReferenceDrawing("survey.pro");
    CGeoidModel model(6, -1, 32, file.c_str(), 1.0, 0.0, FALSE);
    // The flag and the log are set up between construction and LoadModel, so that the messages of
    // this load are caught.
    model.m_bReportErrors = TRUE;
    projection_test::CapturedWarnings log;
    EXPECT_FALSE(model.LoadModel(-1, -1, nullptr, 0.0, 0.0, -1));
    EXPECT_EQ(model.m_pTin, nullptr);
    EXPECT_FALSE(model.IsDataLoaded());
    // Two messages are due: the network's reason first, then the model's own that the file could
    // not be opened.
    EXPECT_NE(log.Text().find("PRO drawing"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("Unable to open file"), std::string::npos) << log.Text();
    EXPECT_EQ(model.GetHeight(512050.0, 5803010.0, 0.0), -999.0);
}
