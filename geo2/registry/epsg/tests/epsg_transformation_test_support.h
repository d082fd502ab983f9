// What the transformation text tests share: a text built through the
// library's WKT builder into a transformation definition.
#pragma once

#include "epsg_test_support.h"

#include "geo2/operations/transformation.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace epsg_test
{

struct built_transformation {
    bool ok = false;
    std::string message;
    Hvl::geo2::transformation_definition definition;
};

inline std::unique_ptr<built_transformation> build_transformation(const std::string& text)
{
    auto b = std::make_unique<built_transformation>();
    Hvl::geo2::wkt::wkt_object root;
    if (!root.parse(text) || root.child_count() == 0) {
        ADD_FAILURE() << "does not parse: " << text;
        return b;
    }
    Hvl::geo2::wkt::object_builder builder;
    b->ok = builder.build_transformation_definition(*root.first_child(), b->definition, nullptr);
    b->message = builder.message_text();
    return b;
}

} // namespace epsg_test
