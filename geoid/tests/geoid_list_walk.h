// The ids a geoid list walks, first to last (at most 50, so that a list that
// never ends fails its test instead of hanging it).
#pragma once

#include "geoid/GeoidList.h"

#include <vector>

namespace geoid_test {

inline std::vector<int> WalkGeoidList(CGeoidList& list)
{
    std::vector<int> ids;
    for (int id = list.GetFirstId(); CGeoidList::IsValidId(id) && ids.size() < 50; id = list.GetNextId())
        ids.push_back(id);
    return ids;
}

} // namespace geoid_test
