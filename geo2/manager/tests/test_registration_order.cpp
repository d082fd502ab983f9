// Texts that resemble one another registered with one transform manager in
// both orders: each moves a point from its own GEOGCS as cs2cs does, or is
// refused where cs2cs refuses, whatever stood in the tables before it
// (tests/data/registration_order_reference.txt,
// make_registration_order_reference.sh).
#include "geo2/manager/process_transform_manager.h"

#include "geo2/manager/crs_catalogue.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/manager/tests/catalogue_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace registration_order {

namespace g = Hvl::geo2;

struct text_row {
    std::string group;
    double lon = 0.0, lat = 0.0;
    bool refused = false;
    double x = 0.0, y = 0.0;
    double tolerance = 0.0;
    std::string text;
    int from = 0; // the EPSG geographic CRS the point comes from; 0: the text's own GEOGCS
};

std::map<std::string, std::vector<text_row>> rows_by_group()
{
    std::map<std::string, std::vector<text_row>> groups;
    std::ifstream in(mgrtest::data_path("registration_order_reference.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        text_row r;
        std::string point, moved, tolerance;
        std::getline(fields, r.group, '\t');
        std::getline(fields, point, '\t');
        std::getline(fields, moved, '\t');
        std::getline(fields, tolerance, '\t');
        std::getline(fields, r.text, '\t');
        std::string from;
        if (std::getline(fields, from, '\t') && !from.empty())
            r.from = std::stoi(from);
        std::istringstream(point) >> r.lon >> r.lat;
        r.refused = moved == "refused";
        if (!r.refused)
            std::istringstream(moved) >> r.x >> r.y;
        r.tolerance = std::stod(tolerance);
        groups[r.group].push_back(r);
    }
    return groups;
}

class RegistrationOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mgrtest::dataset_registry().is_loaded())
            HVL_SKIP_WITHOUT_REFERENCE("EPSG dataset cannot be opened: " << HVL_EPSG_DATASET);
    }
};

// A text cs2cs refuses gives no entry, no transform, or a refused point;
// any other moves its point from its own GEOGCS (or the row's EPSG CRS,
// through the datum shift, on the text's own ellipsoid) with status 0.
void check_row(g::TransformManager& manager, const text_row& r)
{
    const g::CrsHandle handle(manager.RegisterCrs(r.text));
    g::CrsTransform* t = nullptr;
    if (handle.IsValid() && r.from != 0) {
        const g::CrsHandle from(manager.RegisterCrs(mgrtest::projinfo(r.from)));
        t = from.IsValid() ? manager.GetTransform(from, handle) : nullptr;
    } else if (handle.IsValid()) {
        t = manager.TransformFromGeographic(&handle);
    }
    double x = r.lon;
    double y = r.lat;
    if (r.refused) {
        if (t)
            t->Transform2D(x, y);
        EXPECT_TRUE(!t || t->Status() != 0) << "moved to " << x << " " << y;
        return;
    }
    ASSERT_NE(t, nullptr);
    t->Transform2D(x, y);
    EXPECT_EQ(t->Status(), 0) << t->point_message;
    EXPECT_NEAR(x, r.x, r.tolerance);
    EXPECT_NEAR(y, r.y, r.tolerance);
}

TEST_F(RegistrationOrder, EachTextMovesAsItsOwnInBothOrders)
{
    const auto groups = rows_by_group();
    ASSERT_EQ(groups.size(), 4u);
    for (const auto& [group, rows] : groups) {
        for (int order = 0; order < 2; ++order) {
            SCOPED_TRACE(group + (order == 0 ? ", as listed" : ", reversed"));
            std::vector<text_row> sequence = rows;
            if (order == 1)
                std::reverse(sequence.begin(), sequence.end());
            cattest::temporary_folder folder;
            const auto catalogue = cattest::make_catalogue(folder);
            g::TransformManager manager(mgrtest::guarded_registry(), nullptr, catalogue.get());
            for (const text_row& r : sequence) {
                SCOPED_TRACE(r.text.substr(0, 60));
                check_row(manager, r);
            }
            // Asked again after the others: the same answers.
            for (const text_row& r : sequence)
                check_row(manager, r);
            // A text naming a registered entry's code is not filed in the
            // catalogue under that code: RD New's key keeps no changed scale.
            if (group == "rd_scale" && order == 0) {
                EXPECT_EQ(catalogue->WktByKey(28992).find("\"scale_factor\",0.5]"), std::string::npos)
                    << catalogue->WktByKey(28992);
            }
        }
    }
}

} // namespace registration_order
