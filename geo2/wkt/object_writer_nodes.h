// Shared by the writer's sources: a node with its keyword and name.
#pragma once

#include "geo2/wkt/wkt_object.h"

#include <string>

namespace Hvl::geo2::wkt {

inline wkt_object named_node(const std::string& keyword, const std::string& name)
{
    wkt_object node;
    node.set_keyword(keyword);
    node.add_text_value(name);
    return node;
}

} // namespace Hvl::geo2::wkt
