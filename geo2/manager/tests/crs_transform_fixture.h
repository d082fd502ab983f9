// CRS transforms between entries set up from the registry's own texts, the
// proj-data grids found by bare name.
#pragma once

#include "geo2/grids/grid_shift_operations.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/manager/tests/manager_registry_support.h"
#include "tools/test-support/proj_data_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace mgrtest {

class crs_transform_fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = Hvl::geo2::install_settings_source(std::make_shared<hvl_test::proj_data_settings>());
        MGRTEST_REQUIRE_DATASET();
    }
    void TearDown() override { Hvl::geo2::install_settings_source(previous_); }

    static std::unique_ptr<Hvl::geo2::CrsEntry> epsg_entry(int code)
    {
        auto e = std::make_unique<Hvl::geo2::CrsEntry>(guarded_registry());
        e->SetUpFromEpsg(code);
        return e;
    }

    std::shared_ptr<const Hvl::geo2::settings_source> previous_;
};

// The same pair over the two coordinate managers: the EPSG path's steps
// dropped and the managers' route built instead.
inline void over_managers(Hvl::geo2::CrsTransform& t)
{
    t.built = false;
    t.source_projection_inverse.reset();
    t.target_projection.reset();
    t.datum_step.reset();
    t.grid_step.reset();
    t.valid = t.BuildFromManagers();
}

// The two routes by number: 0 the one the build chooses, 1 over the
// managers; the transform of the pair on that route, valid or not.
inline const char* route_name(int route) { return route == 0 ? "the build's route" : "over the managers"; }

inline std::unique_ptr<Hvl::geo2::CrsTransform> on_route(const Hvl::geo2::CrsEntry* from,
                                                         const Hvl::geo2::CrsEntry* to, int route)
{
    auto t = std::make_unique<Hvl::geo2::CrsTransform>(guarded_registry(), nullptr, from, to);
    if (route == 1 && t->valid)
        over_managers(*t);
    return t;
}

// The transform of the pair on that route with the point moved by it
// (left as it is when the transform is not valid).
inline std::unique_ptr<Hvl::geo2::CrsTransform> moved_on_route(const Hvl::geo2::CrsEntry* from,
                                                               const Hvl::geo2::CrsEntry* to, int route, double& x,
                                                               double& y)
{
    auto t = on_route(from, to, route);
    if (t->valid)
        t->Transform2D(x, y);
    return t;
}

// An entry from "EPSG:<code>" or from a WKT text.
inline std::unique_ptr<Hvl::geo2::CrsEntry> entry_of_definition(const std::string& definition)
{
    if (definition.rfind("EPSG:", 0) == 0) {
        auto e = std::make_unique<Hvl::geo2::CrsEntry>(guarded_registry());
        e->SetUpFromEpsg(std::atoi(definition.c_str() + 5));
        return e;
    }
    return std::make_unique<Hvl::geo2::CrsEntry>(guarded_registry(), definition);
}

// Metres between two positions in degrees, on the WGS 84 semi-major axis.
inline double metres_apart_in_degrees(double lon1, double lat1, double lon2, double lat2)
{
    constexpr double radians_per_degree = 0.017453292519943295;
    constexpr double a = 6378137.0;
    const double east = std::remainder(lon1 - lon2, 360.0) * radians_per_degree * a * std::cos(lat2 * radians_per_degree);
    return std::hypot(east, (lat1 - lat2) * radians_per_degree * a);
}

} // namespace mgrtest
