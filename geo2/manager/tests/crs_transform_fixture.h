// CRS transforms between entries set up from the registry's own texts, the
// proj-data grids found by bare name.
#pragma once

#include "geo2/grids/grid_shift_operations.h"
#include "geo2/manager/crs_transform.h"
#include "geo2/manager/tests/manager_registry_support.h"
#include "tools/test-support/proj_data_settings.h"

#include <gtest/gtest.h>

#include <memory>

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

} // namespace mgrtest
