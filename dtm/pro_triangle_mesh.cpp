// The DTM mesh of a PRO layer from the engine's link graph.
//
// Departures from the first form of this rebuild:
// - A pair of consecutive neighbours a, b of p gives a triangle only when
//   the turn from a to b, in ascending direction, is below pi. At a hull
//   point the last-with-first pair spans the outside; without the test it
//   gave a triangle across the outside (and at a point of two neighbours
//   the same triangle twice). Inner points keep the last-with-first pair.
// - The vertex index of a point number is looked up in a dense table only
//   when the span of point numbers is at most a small multiple of their
//   count; sparse numbers (1 and 2,000,000,000) use the sorted numbers, so
//   no allocation is sized by the numbers a file holds.
// - The walk goes on from every point of the layer it did not reach: a DTM
//   pruned at its hull can fall into islands, and a walk from one start
//   point alone lost every island but the first.
#include "dtm/pro_triangle_mesh.h"

#include "dtm/TMProjectFile.h"
#include "geo2/operations/transform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <queue>
#include <utility>

namespace Hvl::cad::pro {

namespace {

constexpr attribute_code lcol_code = four_cc("lcol");
constexpr attribute_code name_code = four_cc("name");
constexpr attribute_code text_code = four_cc("text");

struct neighbour {
    int point;
    double direction; // radians from the x axis towards the y axis
};

struct graph_node {
    double x = 0.0, y = 0.0, z = 0.0;
    int record = 0;
    std::vector<neighbour> neighbours; // ascending direction
};

using link_graph = std::map<int, graph_node>;

// Every point reachable from the start added to the graph, each asked for
// its links once.
void walk_links(link_graph& graph, int start_point)
{
    std::queue<int> queue;
    queue.push(start_point);
    while (!queue.empty()) {
        const int p = queue.front();
        queue.pop();
        if (graph.count(p))
            continue;
        int count = 0;
        if (TM_NumLinksAtPnt(p, &count) != 0 || count < 1)
            continue;
        graph_node node;
        if (TM_PtNum2PtRec(p, &node.record) != 0 || TM_GetPtXyz(p, &node.x, &node.y, &node.z) != 0)
            continue;
        for (int k = 1; k <= count; ++k) {
            int q = 0;
            if (TM_LinkPnt(p, k, &q) != 0)
                continue;
            int record = 0;
            if (TM_PtNum2PtRec(q, &record) != 0)
                continue;
            const bool seen = std::any_of(node.neighbours.begin(), node.neighbours.end(),
                                          [q](const neighbour& n) { return n.point == q; });
            if (seen)
                continue;
            double x = 0.0, y = 0.0, z = 0.0;
            if (TM_GetPtXyz(q, &x, &y, &z) != 0)
                continue;
            node.neighbours.push_back({q, std::atan2(y - node.y, x - node.x)});
            if (!graph.count(q))
                queue.push(q);
        }
        if (node.neighbours.empty())
            continue;
        std::stable_sort(node.neighbours.begin(), node.neighbours.end(),
                         [](const neighbour& a, const neighbour& b) { return a.direction < b.direction; });
        graph.emplace(p, std::move(node));
    }
}

// The DTM from the start point and every other point of the layer that the
// walk did not reach: pruning at the hull can cut a DTM into islands.
link_graph walk_dtm(int start_point, int layer_index)
{
    link_graph graph;
    walk_links(graph, start_point);
    int records = 0;
    TM_GetObjectCount(&records);
    for (int r = 1; r <= records; ++r) {
        int type = 0, layer = 0, colour = 0, v5 = 0, link = 0, v7 = 0, v8 = 0, status = 0, count = 0;
        if (TM_GetRecInfo(r, &type, &layer, &colour, &v5, &link, &v7, &v8, &status, &count) != 0 ||
            type != TM_POINT || layer != layer_index)
            continue;
        int point = 0;
        if (TM_PtRec2PtNum(r, &point) == 0 && !graph.count(point))
            walk_links(graph, point);
    }
    return graph;
}

// Vertex index by point number: a dense table over the span of the numbers
// when that is small, else a binary search in the sorted numbers.
class vertex_index
{
  public:
    explicit vertex_index(const link_graph& graph)
    {
        smallest_ = graph.begin()->first;
        const int64_t span = static_cast<int64_t>(graph.rbegin()->first) - smallest_ + 1;
        const int64_t count = static_cast<int64_t>(graph.size());
        if (span <= 4 * count + 1024) {
            dense_.assign(static_cast<size_t>(span), 0);
            unsigned i = 0;
            for (const auto& [p, node] : graph)
                dense_[static_cast<size_t>(p - smallest_)] = i++;
        } else {
            sorted_.reserve(graph.size());
            for (const auto& [p, node] : graph)
                sorted_.push_back(p);
        }
    }

    unsigned operator()(int p) const
    {
        if (!dense_.empty())
            return dense_[static_cast<size_t>(static_cast<int64_t>(p) - smallest_)];
        return static_cast<unsigned>(std::lower_bound(sorted_.begin(), sorted_.end(), p) - sorted_.begin());
    }

  private:
    int smallest_ = 0;
    std::vector<unsigned> dense_;
    std::vector<int> sorted_;
};

bool links_to(const graph_node& node, int point)
{
    return std::any_of(node.neighbours.begin(), node.neighbours.end(),
                       [point](const neighbour& n) { return n.point == point; });
}

} // namespace

triangle_mesh* read_triangle_mesh(CTMProjectFile& project, int layer_index, int start_point, group& layer,
                                  const std::string& name, const color& colour, const Hvl::geo2::transform& transform,
                                  std::vector<int>& skip_records)
{
    link_graph graph = walk_dtm(start_point, layer_index);
    if (graph.empty())
        return nullptr;

    triangle_mesh& mesh = layer.add_triangle_mesh();
    mesh.colour_attributes[lcol_code] = colour;
    mesh.string_attributes[name_code] = name;
    mesh.string_attributes[text_code] = name;

    const vertex_index index(graph);
    mesh.points.reserve(graph.size());
    for (const auto& [p, node] : graph) {
        TMRecordInfo info{};
        if (!project.GetRecordInfo(node.record, &info) || info.name[0] == '\0')
            skip_records.push_back(node.record);
        mesh.points.push_back(transform.apply(Hvl::geo2::vertex3(node.x, node.y, node.z)));
    }

    constexpr double half_turn = std::numbers::pi;
    while (!graph.empty()) {
        const auto entry = graph.begin();
        const int p = entry->first;
        const std::vector<neighbour> around = std::move(entry->second.neighbours);
        graph.erase(entry);
        const size_t m = around.size();
        for (size_t i = 0; i < m; ++i) {
            const neighbour& a = around[i];
            const neighbour& b = around[(i + 1) % m];
            double turn = b.direction - a.direction;
            if (i + 1 == m)
                turn += 2.0 * half_turn;
            if (!(turn < half_turn))
                continue;
            const auto na = graph.find(a.point);
            if (na == graph.end() || !graph.count(b.point) || !links_to(na->second, b.point))
                continue;
            mesh.add_triangle(index(p), index(a.point), index(b.point));
        }
    }
    return &mesh;
}

} // namespace Hvl::cad::pro
