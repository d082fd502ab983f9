// The survey session with a real line transformation over the Geo2 helper
// of ED50 / UTM 31N: a zmt line file's "WGS84" layer comes into the grid as
// PROJ's cct gives it (data/survey_ed50_points.txt) and each line's KP is
// recomputed on the way in, from earth lengths (GeographicLib's values of
// data/survey_ed50_geodesics.txt) or grid lengths as the project says.
#include "geo2/manager/SurveyLineTransformation.h"
#include "geo2/manager/tests/scratch_project_fixture.h"
#include "geo2/manager/tests/survey_crs_fixture.h"

#include "cad/attributes.h"
#include "cad/geometry.h"
#include "cad/primitives.h"
#include "cad/zmt_writer.h"
#include "corelink/Session.h"
#include "geometry/SurveyLine.h"
#include "infrastructure/ProjectSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Hvl;

constexpr double session_grid_tol_m = 0.001;    // 1 mm against cct
constexpr double session_length_tol_m = 0.001;  // the geodesic of a 28 km line within 1 mm

// A null crs leaves the "wkte" attribute off the layer altogether. That is how the plain layer is
// told apart: its lines are expected back exactly as written, while those of a layer marked
// "WGS84" go through the line transformation.
std::unique_ptr<cad::group> session_layer(uint32_t id, const char* name, const char* crs)
{
    auto g = std::make_unique<cad::group>();
    g->id = id;
    g->string_attributes.insert_or_assign(cad::four_cc("name"), name);
    if (crs)
        g->string_attributes.insert_or_assign(cad::four_cc("wkte"), crs);
    return g;
}

// The name set here is the key session_line looks for once the file has been read back, so it has
// to be unique within the file. Call this before the object is moved into its layer, as the
// unique_ptr is null afterwards.
template <class T>
T& session_named(T& p, uint32_t id, const char* name)
{
    p.id = id;
    p.string_attributes.insert_or_assign(cad::four_cc("name"), name);
    return p;
}

// Writes two layers with four named objects: GP, GL and GA in degrees of longitude and latitude,
// PL in plain coordinates. The tests expect AddProjectFile to return 4 for it, so an object added
// here changes that count too.
std::string session_line_file(const std::string& stem)
{
    cad::group root;
    auto geo = session_layer(1, "geo", "WGS84");
    auto point = std::make_unique<cad::point_3d>(vertex3d<double, double>(4.0, 60.0, 0.0));
    session_named(*point, 10, "GP");
    geo->children.push_back(std::move(point));
    auto line = std::make_unique<cad::line>();
    line->push_back(std::make_unique<cad::geom::line>(std::vector<vertex<double>>{{4.0, 60.0}, {4.5, 60.0}}));
    session_named(*line, 11, "GL");
    geo->children.push_back(std::move(line));
    auto area = std::make_unique<cad::area>();
    cad::area_edge ring;
    // One polyline carries the whole ring, closed by repeating its first vertex. Its edges come
    // back as sections in this order: (4, 60) to (5, 60), then (5, 60) to (4, 61), then back to
    // the start.
    ring.geometry.push_back(std::make_unique<cad::geom::line>(
        std::vector<vertex<double>>{{4.0, 60.0}, {5.0, 60.0}, {4.0, 61.0}, {4.0, 60.0}}));
    area->rings.push_back(std::move(ring));
    session_named(*area, 12, "GA");
    geo->children.push_back(std::move(area));
    root.children.push_back(std::move(geo));
    auto plain = session_layer(2, "plain", nullptr);
    auto local = std::make_unique<cad::line>();
    local->push_back(std::make_unique<cad::geom::line>(std::vector<vertex<double>>{{100.0, 200.0}, {130.0, 240.0}}));
    session_named(*local, 20, "PL");
    plain->children.push_back(std::move(local));
    root.children.push_back(std::move(plain));
    const std::string path = (scratch::NewFolder(stem) / "lines.zmt").string();
    zmt::write_zmt_file(std::u16string(path.begin(), path.end()), root);
    return path;
}

// E, N of a WGS 84 position in ED50 / UTM 31N, and the geodesic of a pair.
struct session_reference {
    std::vector<std::vector<double>> points;
    std::vector<std::vector<double>> geodesics;

    session_reference()
        : points(survey_crs_fixture::data_rows("survey_ed50_points.txt")),
          geodesics(survey_crs_fixture::data_rows("survey_ed50_geodesics.txt"))
    {
    }
    // The comparison is exact, so callers must pass the very longitude and latitude written in the
    // data file. A missing position throws, which fails the test instead of comparing with a wrong
    // row. The whole row is returned, with E and N at indices 3 and 4.
    const std::vector<double>& grid(double lon, double lat) const
    {
        for (const auto& p : points)
            if (p[0] == lon && p[1] == lat)
                return p;
        throw std::runtime_error("no reference point");
    }
    // The pair is directed: only the row with the same start and the same end matches, and
    // swapping the ends throws unless the data holds that row as well.
    double geodesic(double lon1, double lat1, double lon2, double lat2) const
    {
        for (const auto& g : geodesics)
            if (g[0] == lon1 && g[1] == lat1 && g[2] == lon2 && g[3] == lat2)
                return g[4];
        throw std::runtime_error("no reference geodesic");
    }
};

// GetLineAt ends the loop by returning null past the last line. The first line of that name is
// returned, or null when there is none, so callers assert before using it.
const CSurveyLine* session_line(const CSession& s, const std::string& name)
{
    for (INT_PTR i = 0; const CSurveyLine* l = s.GetLineAt(i); ++i)
        if (l->line_name == name)
            return l;
    return nullptr;
}

void expect_grid(double x, double y, const std::vector<double>& reference)
{
    EXPECT_NEAR(x, reference[3], session_grid_tol_m);
    EXPECT_NEAR(y, reference[4], session_grid_tol_m);
}

TEST(SessionLines, Wgs84LayerComesIntoTheProjectGridWithItsKp)
{
    const session_reference ref;
    survey_project_fixture::ScratchProject project("session_lines");
    const std::string path = session_line_file("session_lines_file");
    // Reference 0 asks for earth lengths and 1 for grid lengths. Each pass reads the same file
    // into new settings, transformation and session objects, so no line flags or cached modes
    // carry over.
    for (const int reference : {0, 1}) {
        CProjectSettings settings(FALSE, 0);
        ASSERT_TRUE(settings.SetDistanceReference(reference));
        CSurveyLineTransformation t;
        ASSERT_TRUE(t.SetGeo2Helper(survey_crs_fixture::wkt1_text(23031), &settings));
        CSession s;
        // The transformation has to be in place before AddProjectFile, because positions and KPs
        // are converted while the lines are read. The session keeps the address of t, which is
        // declared first and so outlives it.
        s.SetLineTransformation(&t);
        ASSERT_EQ(s.GetLineTransformation(), &t);
        ASSERT_EQ(s.AddProjectFile(CString(path.c_str()), TRUE, FALSE), 4);

        const CSurveyLine* gp = session_line(s, "GP");
        ASSERT_NE(gp, nullptr);
        expect_grid(gp->GetSectionStartX(0), gp->GetSectionStartY(0), ref.grid(4.0, 60.0));

        const CSurveyLine* gl = session_line(s, "GL");
        ASSERT_NE(gl, nullptr);
        ASSERT_EQ(gl->GetSectionCount(), 1);
        const CSection& s0 = gl->GetSections()[0];
        expect_grid(s0.GetStart().x, s0.GetStart().y, ref.grid(4.0, 60.0));
        expect_grid(s0.GetEnd().x, s0.GetEnd().y, ref.grid(4.5, 60.0));
        // The difference of the KPs is compared, which leaves the test independent of the KP the
        // line starts from.
        const double kp_length = s0.GetEndKp() - s0.GetStartKp();
        // The flag word tells which lengths the KPs were made from: 0x4000 after earth lengths,
        // 0x1000 after grid lengths.
        if (reference == 0) {
            EXPECT_NEAR(kp_length, ref.geodesic(4.0, 60.0, 4.5, 60.0), session_length_tol_m);
            EXPECT_TRUE(gl->HasLineFlags(0x4000));
        } else {
            // Here the KPs are checked against the section's own grid length and not against
            // outside data, so the tolerance can be far tighter than a millimetre.
            EXPECT_NEAR(kp_length, s0.GetLength(), 1e-9);
            EXPECT_TRUE(gl->HasLineFlags(0x1000));
        }
        // Grid and earth differ by the scale of the projection here.
        EXPECT_GT(std::fabs(s0.GetLength() - ref.geodesic(4.0, 60.0, 4.5, 60.0)), 1.0);

        const CSurveyLine* ga = session_line(s, "GA");
        ASSERT_NE(ga, nullptr);
        ASSERT_GE(ga->GetSectionCount(), 2);
        const CSection& a0 = ga->GetSections()[0];
        const CSection& a1 = ga->GetSections()[1];
        expect_grid(a0.GetEnd().x, a0.GetEnd().y, ref.grid(5.0, 60.0));
        expect_grid(a1.GetEnd().x, a1.GetEnd().y, ref.grid(4.0, 61.0));
        if (reference == 0) {
            EXPECT_NEAR(a0.GetEndKp() - a0.GetStartKp(), ref.geodesic(4.0, 60.0, 5.0, 60.0), session_length_tol_m);
            EXPECT_NEAR(a1.GetEndKp() - a1.GetStartKp(), ref.geodesic(5.0, 60.0, 4.0, 61.0), session_length_tol_m);
        }

        // The plain layer stays as read.
        const CSurveyLine* pl = session_line(s, "PL");
        ASSERT_NE(pl, nullptr);
        // Exact equality holds because these coordinates must not pass through any arithmetic.
        EXPECT_EQ(pl->GetSectionStartX(0), 100.0);
        EXPECT_EQ(pl->GetSectionStartY(0), 200.0);
        EXPECT_EQ(pl->GetSectionEndX(0), 130.0);
        EXPECT_EQ(pl->GetSectionEndY(0), 240.0);
        // Recomputed again only when the reference changes.
        EXPECT_FALSE(t.SettingChanged(false));
    }
}

TEST(SessionLines, WithoutALineTransformationNothingMoves)
{
    survey_project_fixture::ScratchProject project("session_plain");
    const std::string path = session_line_file("session_plain_file");
    CSession s;
    ASSERT_EQ(s.AddProjectFile(CString(path.c_str()), TRUE, FALSE), 4);
    const CSurveyLine* gl = session_line(s, "GL");
    ASSERT_NE(gl, nullptr);
    EXPECT_EQ(gl->GetSectionStartX(0), 4.0);
    EXPECT_EQ(gl->GetSectionStartY(0), 60.0);
    EXPECT_EQ(gl->GetSectionEndX(0), 4.5);
    // A transformation whose helper cannot transform is not taken.
    CSurveyLineTransformation invalid;
    CProjectSettings settings(FALSE, 0);
    // The WKT breaks off after its opening bracket, so no helper can be built from it and the call
    // reports false.
    EXPECT_FALSE(invalid.SetGeo2Helper("PROJCS[", &settings));
    s.SetLineTransformation(&invalid);
    EXPECT_EQ(s.GetLineTransformation(), nullptr);
}

} // namespace
