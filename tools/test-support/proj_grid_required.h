// A test that compares with one of proj-data's grids asks for it here: the
// one reference-data switch (reference_data.h) decides between a skip and a
// failure where the grid is absent.
#pragma once

#include "tools/test-support/proj_data_settings.h"
#include "tools/test-support/reference_data.h"

#define HVL_REQUIRE_PROJ_GRID(name)                                                                                    \
    do {                                                                                                               \
        if (!::hvl_test::proj_data_settings::installed(name))                                                          \
            HVL_SKIP_WITHOUT_REFERENCE("proj-data grid " << (name) << " is absent (apt-get install proj-data)");       \
    } while (0)
