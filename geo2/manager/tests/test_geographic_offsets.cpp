// Greek (EPSG:4120, through GGRS87) and Anguilla 1957 (4600) reach WGS 84
// by geographic offsets: both routes move the point as cs2cs does, either
// way (tests/data/geographic_offsets_reference.txt,
// make_geographic_offsets_reference.sh), with status 0 only where it moved.
#include "geo2/manager/crs_transform.h"

#include "geo2/manager/tests/crs_transform_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace geographic_offsets {

struct offsets_row {
    int source = 0, target = 0;
    double lon = 0.0, lat = 0.0, lon_cs2cs = 0.0, lat_cs2cs = 0.0;
};

std::vector<offsets_row> offsets_rows()
{
    std::vector<offsets_row> rows;
    std::ifstream in(mgrtest::data_path("geographic_offsets_reference.txt"));
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        offsets_row r;
        std::istringstream(line) >> r.source >> r.target >> r.lon >> r.lat >> r.lon_cs2cs >> r.lat_cs2cs;
        rows.push_back(r);
    }
    return rows;
}

class GeographicOffsets : public mgrtest::crs_transform_fixture {};

TEST_F(GeographicOffsets, BothRoutesMoveThePointAsCs2cs)
{
    const std::vector<offsets_row> rows = offsets_rows();
    ASSERT_EQ(rows.size(), 5u);
    for (const offsets_row& r : rows) {
        SCOPED_TRACE(std::to_string(r.source) + " -> " + std::to_string(r.target));
        const auto source = epsg_entry(r.source);
        const auto target = epsg_entry(r.target);
        for (int route = 0; route < 2; ++route) {
            double p[2] = {r.lon, r.lat};
            const auto t = mgrtest::moved_on_route(source.get(), target.get(), route, p[0], p[1]);
            const std::string where = std::string(mgrtest::route_name(route)) + ": (" + std::to_string(p[0]) +
                                      ", " + std::to_string(p[1]) + ") " + t->message + t->point_message;
            ASSERT_TRUE(t->valid && t->Status() == 0) << where;
            // Hundreds of metres from where it started: the offsets moved it.
            EXPECT_GT(mgrtest::metres_apart_in_degrees(p[0], p[1], r.lon, r.lat), 50.0) << where;
            EXPECT_LE(mgrtest::metres_apart_in_degrees(p[0], p[1], r.lon_cs2cs, r.lat_cs2cs), 1e-3) << where;
        }
    }
}

} // namespace geographic_offsets
