// KP recomputation of survey lines stored in a PRO project and of segment
// records, with lengths through the Geo2 helper on UTM 31N (GeodSolve's
// distances in data/survey_geodesics.txt).
#include "dtm/SurveyLineProject.h"
#include "dtm/TMProjectFile.h"
#include "geo2/manager/SurveyLineTransformation.h"
#include "geo2/manager/tests/scratch_project_fixture.h"
#include "geo2/manager/tests/survey_crs_fixture.h"
#include "geometry/SurveyLine.h"
#include "infrastructure/ProjectSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kpkm_geodesic_tol = 1e-7; // km: 0.1 mm against GeodSolve

// East along row 0's geodesic (100 m on the grid), then north along row 1's
// (50 m), from KP 1000 m; section values 1.5/2.5 and 3.5/4.5.
CSurveyLine KpRouteOfRows(const std::vector<std::vector<double>>& rows)
{
    std::vector<sSectionRecord> records(2);
    records[0].startX = rows[0][0];
    records[0].startY = rows[0][1];
    records[0].endX = rows[0][2];
    records[0].endY = rows[0][3];
    records[0].startKp = 1000.0;
    records[0].endKp = 1100.0;
    records[0].value1 = 1.5;
    records[0].value2 = 2.5;
    records[1].startX = rows[0][2];
    records[1].startY = rows[0][3];
    records[1].endX = rows[0][2];
    records[1].endY = rows[0][3] + 50.0;
    records[1].startKp = 1100.0;
    records[1].endKp = 1150.0;
    records[1].value1 = 3.5;
    records[1].value2 = 4.5;
    CSurveyLine line;
    line.Initialize("lines.zmt", "KP1", CSurveyLine::eLineRoute, 1, 0);
    line.SetSections(&records);
    return line;
}

class SurveyLineProjectKp : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.SetDistanceReference(0));
        ASSERT_TRUE(t.SetGeo2Helper(survey_crs_fixture::wkt1_text(32631), &settings));
        rows = survey_crs_fixture::data_rows("survey_geodesics.txt");
        ASSERT_GE(rows.size(), 2u);
        // Earth lengths from KP 1000: 1000, 1000 + s(row 0), + s(row 1).
        expectedKm = {1.0, (1000.0 + rows[0][4]) * 0.001, (1000.0 + rows[0][4] + rows[1][4]) * 0.001};
        pf = std::make_unique<CTMProjectFile>((project.folder / "lines.pro").string().c_str(), 1, 0, 0);
    }
    survey_project_fixture::ScratchProject project{"survey_project_kp"};
    CProjectSettings settings{FALSE, 0};
    CSurveyLineTransformation t;
    std::vector<std::vector<double>> rows;
    std::vector<double> expectedKm;
    std::unique_ptr<CTMProjectFile> pf;
};

TEST_F(SurveyLineProjectKp, AStoredLineGetsTheKpOfTheHelpersLengths)
{
    CSurveyLine line = KpRouteOfRows(rows);
    const int set = WriteSurveyLineToProject(&line, pf.get());
    ASSERT_GT(set, 0);
    ASSERT_TRUE(t.RecomputeProjectLineKp(pf.get(), set, false));
    for (int i = 1; i <= 3; ++i) {
        TMPointInfo p{};
        ASSERT_GT(pf->GetSetPoint(set, &p, i), 0);
        EXPECT_NEAR(p.kp, expectedKm[static_cast<size_t>(i - 1)], kpkm_geodesic_tol) << i;
    }
    // The positions stay where they were.
    CSurveyLine back;
    ASSERT_TRUE(ReadSurveyLineFromProject(pf.get(), set, &back));
    EXPECT_EQ(back.GetSectionEndX(CSurveyLine::eSelFirst), rows[0][2]);
    EXPECT_EQ(back.GetSectionEndY(CSurveyLine::eSelLast), rows[0][3] + 50.0);

    EXPECT_FALSE(t.RecomputeProjectLineKp(pf.get(), 9999, false));
    EXPECT_FALSE(t.RecomputeProjectLineKp(nullptr, set, false));
}

TEST_F(SurveyLineProjectKp, SegmentRecordsGetKmKpsAndKeepTheirValues)
{
    CSurveyLine line = KpRouteOfRows(rows);
    const int set = WriteSurveyLineToProject(&line, pf.get());
    TMSegment* raw = nullptr;
    const int count = pf->GetSegments(set, &raw);
    std::unique_ptr<TMSegment[]> records(raw);
    ASSERT_EQ(count, 2);
    const std::vector<TMSegment> before(records.get(), records.get() + count);
    ASSERT_TRUE(t.RecomputeRecordsKp(records.get(), count, false));
    for (int k = 0; k < count; ++k) {
        const TMSegment& r = records[static_cast<size_t>(k)];
        const TMSegment& b = before[static_cast<size_t>(k)];
        EXPECT_NEAR(r.kp1, expectedKm[static_cast<size_t>(k)], kpkm_geodesic_tol) << k;
        EXPECT_NEAR(r.kp2, expectedKm[static_cast<size_t>(k) + 1], kpkm_geodesic_tol) << k;
        EXPECT_EQ(r.record, b.record) << k;
        EXPECT_EQ(r.index, b.index) << k;
        EXPECT_EQ(r.x1, b.x1) << k;
        EXPECT_EQ(r.y2, b.y2) << k;
        EXPECT_EQ(r.attr1, b.attr1) << k;
        EXPECT_EQ(r.attr2, b.attr2) << k;
    }
    // Value 2 of a record is kept as the project gave it.
    EXPECT_EQ(records[0].attr2, 2.5);

    // A record of zero length gives no line: nothing is recomputed.
    TMSegment still[2] = {records[0], records[1]};
    still[1].x2 = still[1].x1;
    still[1].y2 = still[1].y1;
    still[0].kp1 = 7.0;
    EXPECT_FALSE(t.RecomputeRecordsKp(still, 2, false));
    EXPECT_EQ(still[0].kp1, 7.0);
    EXPECT_FALSE(t.RecomputeRecordsKp(still, 0, false));
}

} // namespace
