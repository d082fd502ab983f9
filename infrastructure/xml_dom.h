// XML document model: a whole document in memory as a tree, built in one
// pass from the nodes of the pull reader.
//
// The tree is a Boost Graph adjacency list (vertices and out-edges in
// vectors): vertex indices follow the order of creation, an edge leads from
// a parent to a child, and a vertex's out-edges are its children in document
// order. Callers that need more than root and find_child_if walk the graph
// with the graph library directly. This header brings in Boost Graph; keep it
// out of widely included headers.
#pragma once

#include "infrastructure/xml_reader.h"

#include <boost/graph/adjacency_list.hpp>
#include <boost/variant.hpp>

#include <map>
#include <string>
#include <type_traits>
#include <utility>

namespace Hvl::xml::dom
{

struct element {
    std::string name; // local name
    std::string namespace_uri;
    // Keyed by the name the reader shows (a namespaced attribute keeps
    // "uri|local"), so each name occurs once.
    std::map<std::string, std::string> attributes;
};

struct processing_instruction {
    std::string data; // the target is not kept
};

struct comment {
    std::string text;
};

struct text {
    std::string text; // character data
};

// A new vertex holds an empty element.
using node = boost::variant<element, processing_instruction, comment, text>;

using document = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, node>;
using vertex = boost::graph_traits<document>::vertex_descriptor;

// Builds the document from the reader's current position to the end of its
// document. Throws std::runtime_error "xml::dom: too many tags closed" for an
// end tag with no open element; the reader's parse_error passes unchanged.
document build(reader& input);

// The first vertex created. It is the root element only when nothing (a
// comment or processing instruction) comes before that element.
inline vertex root(const document&)
{
    return 0;
}

// The first child of v that holds an element named name (byte for byte).
// The flag is false when no child matches; the vertex is then meaningless.
std::pair<bool, vertex> find_child_if(const document& doc, vertex v, const std::string& name);

// The first child of v whose node value satisfies predicate(const node&).
template <class Predicate>
requires std::is_invocable_r_v<bool, Predicate, const node&> std::pair<bool, vertex>
find_child_if(const document& doc, vertex v, Predicate predicate)
{
    for (auto [edge, end] = boost::out_edges(v, doc); edge != end; ++edge) {
        vertex child = boost::target(*edge, doc);
        if (predicate(doc[child]))
            return {true, child};
    }
    return {false, 0};
}

} // namespace Hvl::xml::dom
