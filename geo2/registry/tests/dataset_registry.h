// One EPSG registry on the committed dataset for the tests of a program,
// with its own mutex as the shared instance has.
#pragma once

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/registry/registry_instance.h"

#include <mutex>

namespace regtest {

inline Hvl::geo2::epsg_registry& dataset_registry()
{
    static Hvl::geo2::epsg_registry registry(HVL_EPSG_DATASET);
    return registry;
}

inline Hvl::geo2::predefined::guarded_registry guarded_dataset_registry()
{
    static std::recursive_mutex mutex;
    return {&dataset_registry(), &mutex};
}

} // namespace regtest
