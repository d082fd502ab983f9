// Steering values of survey lines against values computed independently
// (tests/data/line_reference.txt, made by make_line_reference.py with shapely
// for straight sections and closed forms on arcs).

#include "geometry/SurveyLine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// 1 micrometre: far below what steering resolves, far above the rounding of
// lines a few kilometres long.
constexpr double reference_tol_m = 1e-6;

// One p row of the reference file, with the fields in reading order: a point, then the section and
// the four steering values expected there.
struct ReferencePosition {
    double x, y;
    int32_t section;
    double cross, along, toGo, kp;
};

// One line row with the s and p rows that follow it. reverse stays false unless the number behind
// the name is non-zero.
struct ReferenceLine {
    std::string name;
    bool reverse = false;
    std::vector<sSectionRecord> records;
    std::vector<ReferencePosition> positions;
};

// Reads the file row by row and decides by the first word; blank rows, # rows and unknown tags are
// passed over. An s or p row is added to the last line read, so a line row has to come before
// them. A file that cannot be opened gives an empty list, which the size assertion of the test
// reports.
std::vector<ReferenceLine> LoadLineReference()
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/line_reference.txt");
    std::vector<ReferenceLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream row(text);
        std::string tag;
        row >> tag;
        if (tag == "line") {
            ReferenceLine line;
            int reverse = 0;
            row >> line.name >> reverse;
            line.reverse = reverse != 0;
            lines.push_back(line);
        } else if (tag == "s") {
            sSectionRecord r;
            row >> r.startX >> r.startY >> r.endX >> r.endY >> r.radius >> r.startKp >> r.endKp;
            lines.back().records.push_back(r);
        } else if (tag == "p") {
            ReferencePosition p{};
            row >> p.x >> p.y >> p.section >> p.cross >> p.along >> p.toGo >> p.kp;
            lines.back().positions.push_back(p);
        }
    }
    return lines;
}

} // namespace

TEST(SurveyLineReference, SteeringValuesAgainstIndependentComputation)
{
    const std::vector<ReferenceLine> lines = LoadLineReference();
    ASSERT_EQ(lines.size(), 8u) << "reference file missing or changed";
    size_t checked = 0;
    for (const ReferenceLine& ref : lines) {
        // A fresh line for each reference, so no state of one carries over into the next. The
        // reversal follows SetSections, and the positions are then compared with the line in its
        // reversed direction.
        CSurveyLine line;
        line.SetSections(&ref.records);
        if (ref.reverse)
            line.Reverse(false);
        ASSERT_EQ(line.GetSectionCount(), static_cast<int32_t>(ref.records.size())) << ref.name;
        for (const bool searchAll : {true, false}) {
            // The flag changes on the same line object, so the second pass begins with the state
            // the first pass left.
            line.SetLineFlags(CSurveyLine::eFlagSearchAll, searchAll);
            for (size_t i = 0; i < ref.positions.size(); ++i) {
                const ReferencePosition& p = ref.positions[i];
                SCOPED_TRACE(testing::Message() << ref.name << " position " << i << " (" << p.x << ", " << p.y
                                                << ")" << (searchAll ? " search all" : " around the active"));
                EXPECT_EQ(line.FindSection(p.x, p.y), p.section);
                EXPECT_NEAR(line.GetCrossTrackAt(p.x, p.y, 0.0), p.cross, reference_tol_m);
                EXPECT_NEAR(line.GetDistanceAlongAt(p.x, p.y, 0.0), p.along, reference_tol_m);
                EXPECT_NEAR(line.GetDistanceToGoAt(p.x, p.y, 0.0), p.toGo, reference_tol_m);
                EXPECT_NEAR(line.GetKpAt(p.x, p.y), p.kp, reference_tol_m);
                ++checked;
            }
        }
    }
    // Each position counts once per search mode, so more than 800 checks need at least 401
    // positions in the file.
    EXPECT_GT(checked, 800u);
}
