/*
 * Turns lines and area outlines into survey lines by passing their primitives through a visitor,
 * and reorganises groups of drawing objects. Repeated child names get numbered suffixes, and
 * children that are not groups move into a new layer. Both group functions change the group in
 * place and handle its direct children only.
 */
#include "cad/drawing_helpers.h"

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace Hvl::cad {

namespace {

constexpr attribute_code name_code = four_cc("name");

CSurveyLine collect(const geom::primitive_vector& pieces, bool close)
{
    geom::surveyline_visitor v;
    for (const auto& piece : pieces)
        if (piece)
            piece->accept(v);
    CSurveyLine out;
    v.make_survey_line(out, close);
    return out;
}

std::string name_of(const primitive& p)
{
    const auto it = p.string_attributes.find(name_code);
    return it == p.string_attributes.end() ? std::string() : it->second;
}

} // namespace

CSurveyLine survey_line_from_line(const line& l) { return collect(l, false); }

std::vector<CSurveyLine> survey_lines_from_area(const area& a)
{
    std::vector<CSurveyLine> result;
    for (const area_edge& ring : a.rings) {
        CSurveyLine edge = collect(ring.geometry, true);
        edge.SetAttributes(std::string(), ring.inner ? "inner edge" : "outer edge", 0, 0);
        result.push_back(std::move(edge));
    }
    return result;
}

void make_child_names_unique(group& g)
{
    // Every name a child carries now, and every name handed out, is taken: a new name must
    // not collide with a child further on that already has it.
    std::set<std::string> taken;
    for (const auto& child : g.children)
        if (child)
            taken.insert(name_of(*child));

    // The first child with a name keeps it. With A, A, A_1 the second child finds A_1 taken and
    // becomes A_2. Children without a name share the empty one, so they are numbered too.
    std::map<std::string, int> counters;
    for (const auto& child : g.children) {
        if (!child)
            continue;
        const std::string name = name_of(*child);
        auto [it, first] = counters.emplace(name, 0);
        if (first)
            continue;
        std::string candidate;
        do
            candidate = name + "_" + std::to_string(++it->second);
        while (taken.count(candidate) != 0);
        taken.insert(candidate);
        child->string_attributes[name_code] = candidate;
    }
}

void move_loose_primitives_to_layer(group& g)
{
    auto layer = std::make_unique<group>();
    layer->string_attributes[name_code] = "Recovery Layer";
    for (auto it = g.children.begin(); it != g.children.end();) {
        if (!*it)
            throw std::runtime_error("Null pointer in 'push_back()'");
        if (dynamic_cast<const group*>(it->get())) {
            ++it;
            continue;
        }
        // Moving the object keeps it exactly as a copy would, without copying.
        layer->children.push_back(std::move(*it));
        // erase returns the position after the removed child, so the iterator must not be advanced
        // as well.
        it = g.children.erase(it);
    }
    // Added after the loop, so the new layer is not visited itself. It is added even when nothing
    // was moved.
    g.children.push_back(std::move(layer));
}

} // namespace Hvl::cad
