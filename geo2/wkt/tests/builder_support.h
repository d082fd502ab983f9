// Shared by the builder tests: one WKT node from its text.
#pragma once

#include "geo2/wkt/builder_helpers.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace wkt_builder_test
{

// The text's first top-level node; an empty node (and a test failure) when
// the text does not parse.
inline Hvl::geo2::wkt::wkt_object node_of(const std::string& text)
{
    Hvl::geo2::wkt::wkt_object root;
    if (!root.parse(text) || root.child_count() == 0) {
        ADD_FAILURE() << "fixture does not parse: " << text;
        return {};
    }
    return *root.first_child();
}

// PROJ's WKT1 texts of tests/data/proj_wkt1.txt (or another file of that
// form) by EPSG code.
inline std::map<int, std::string> proj_wkt1_texts(const std::string& file = "proj_wkt1.txt")
{
    std::map<int, std::string> out;
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        out[std::stoi(line.substr(0, tab))] = line.substr(tab + 1);
    }
    return out;
}

// "name=value;name=value", names as read_parameters stores them.
inline Hvl::geo2::wkt::wkt_parameter_list parameters_of(const std::string& text)
{
    Hvl::geo2::wkt::wkt_parameter_list list;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ';')) {
        const size_t eq = item.find('=');
        Hvl::geo2::wkt::wkt_parameter p;
        p.name = item.substr(0, eq);
        p.value = item.substr(eq + 1);
        list.push_back(p);
    }
    return list;
}

} // namespace wkt_builder_test
