// The DTM mesh of a PRO layer from the engine's link graph.
//
// What the rebuild guards:
// - A pair of consecutive neighbours a, b of p gives a triangle only when
//   the turn from a to b, in ascending direction, is below pi. At a hull
//   point the last-with-first pair spans the outside; without the test it
//   would give a triangle across the outside (and at a point of two
//   neighbours the same triangle twice). Inner points keep the last-with-first pair.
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
#include <limits>
#include <numbers>
#include <queue>
#include <unordered_set>
#include <utility>

namespace Hvl::cad::pro {

namespace {

constexpr unsigned no_vertex = std::numeric_limits<unsigned>::max();

struct neighbour {
    int point;
    unsigned vertex; // its vertex index; no_vertex when it has no links itself
    double direction; // radians from the x axis towards the y axis
};

struct graph_node {
    int point = 0;
    int record = 0;
    double x = 0.0, y = 0.0, z = 0.0;
    std::vector<int> links;            // as the engine gives them, each once
    std::vector<neighbour> neighbours; // ascending direction
};

// The points of the DTM with their links, each point asked once.
class link_walk
{
  public:
    // Every point reachable from the start.
    void from(int start_point)
    {
        std::queue<int> queue;
        queue.push(start_point);
        while (!queue.empty()) {
            const int p = queue.front();
            queue.pop();
            if (!asked_.insert(p).second)
                continue;
            int count = 0;
            if (TM_NumLinksAtPnt(p, &count) != 0 || count < 1)
                continue;
            graph_node node;
            node.point = p;
            if (TM_PtNum2PtRec(p, &node.record) != 0 || TM_GetPtXyz(p, &node.x, &node.y, &node.z) != 0)
                continue;
            node.links.reserve(static_cast<size_t>(count));
            for (int k = 1; k <= count; ++k) {
                int q = 0;
                if (TM_LinkPnt(p, k, &q) != 0 || std::find(node.links.begin(), node.links.end(), q) != node.links.end())
                    continue;
                node.links.push_back(q);
                if (!asked_.count(q))
                    queue.push(q);
            }
            if (!node.links.empty())
                nodes.push_back(std::move(node));
        }
    }
    bool asked(int point) const { return asked_.count(point) != 0; }

    std::vector<graph_node> nodes;

  private:
    std::unordered_set<int> asked_;
};

// Vertex index by point number: a dense table over the span of the numbers
// when that is small, else a binary search in the sorted numbers.
class vertex_index
{
  public:
    // nodes sorted by point number.
    explicit vertex_index(const std::vector<graph_node>& nodes)
    {
        smallest_ = nodes.front().point;
        const int64_t span = static_cast<int64_t>(nodes.back().point) - smallest_ + 1;
        const int64_t count = static_cast<int64_t>(nodes.size());
        if (span <= 4 * count + 1024) {
            dense_.assign(static_cast<size_t>(span), no_vertex);
            for (size_t i = 0; i < nodes.size(); ++i)
                dense_[static_cast<size_t>(nodes[i].point - smallest_)] = static_cast<unsigned>(i);
        } else {
            sorted_.reserve(nodes.size());
            for (const graph_node& n : nodes)
                sorted_.push_back(n.point);
        }
    }

    // no_vertex for a point that is no vertex.
    unsigned operator()(int p) const
    {
        if (!dense_.empty()) {
            const int64_t at = static_cast<int64_t>(p) - smallest_;
            return at < 0 || at >= static_cast<int64_t>(dense_.size()) ? no_vertex
                                                                        : dense_[static_cast<size_t>(at)];
        }
        const auto it = std::lower_bound(sorted_.begin(), sorted_.end(), p);
        return it == sorted_.end() || *it != p ? no_vertex : static_cast<unsigned>(it - sorted_.begin());
    }

  private:
    int smallest_ = 0;
    std::vector<unsigned> dense_;
    std::vector<int> sorted_;
};

// The DTM from the start point and every other point of the layer that the
// walk did not reach: pruning at the hull can cut a DTM into islands.
std::vector<graph_node> walk_dtm(int start_point, int layer_index)
{
    link_walk walk;
    walk.from(start_point);
    int records = 0;
    TM_GetObjectCount(&records);
    for (int r = 1; r <= records; ++r) {
        int type = 0, layer = 0, colour = 0, v5 = 0, link = 0, v7 = 0, v8 = 0, status = 0, count = 0;
        if (TM_GetRecInfo(r, &type, &layer, &colour, &v5, &link, &v7, &v8, &status, &count) != 0 ||
            type != TM_POINT || layer != layer_index)
            continue;
        int point = 0;
        if (TM_PtRec2PtNum(r, &point) == 0 && !walk.asked(point))
            walk.from(point);
    }
    std::sort(walk.nodes.begin(), walk.nodes.end(),
              [](const graph_node& a, const graph_node& b) { return a.point < b.point; });
    return std::move(walk.nodes);
}

// Each node's neighbours with their directions, in ascending direction.
void order_neighbours(std::vector<graph_node>& nodes, const vertex_index& index)
{
    for (graph_node& node : nodes) {
        node.neighbours.reserve(node.links.size());
        for (const int q : node.links) {
            const unsigned v = index(q);
            double x = 0.0, y = 0.0, z = 0.0;
            if (v != no_vertex) {
                x = nodes[v].x;
                y = nodes[v].y;
            } else if (TM_GetPtXyz(q, &x, &y, &z) != 0) {
                continue;
            }
            node.neighbours.push_back({q, v, std::atan2(y - node.y, x - node.x)});
        }
        std::stable_sort(node.neighbours.begin(), node.neighbours.end(),
                         [](const neighbour& a, const neighbour& b) { return a.direction < b.direction; });
    }
}

bool links_to(const graph_node& node, int point)
{
    return std::find(node.links.begin(), node.links.end(), point) != node.links.end();
}

} // namespace

triangle_mesh* read_triangle_mesh(CTMProjectFile& project, int layer_index, int start_point, group& layer,
                                  const std::string& name, const color& colour, const Hvl::geo2::transform& transform,
                                  std::vector<int>& skip_records)
{
    std::vector<graph_node> nodes = walk_dtm(start_point, layer_index);
    if (nodes.empty())
        return nullptr;
    const vertex_index index(nodes);
    order_neighbours(nodes, index);

    triangle_mesh& mesh = layer.add_triangle_mesh();
    mesh.colour_attributes[lcol_code] = colour;
    mesh.string_attributes[name_code] = name;
    mesh.string_attributes[text_code] = name;

    mesh.points.reserve(nodes.size());
    for (const graph_node& node : nodes) {
        TMRecordInfo info{};
        if (!project.GetRecordInfo(node.record, &info) || info.name[0] == '\0')
            skip_records.push_back(node.record);
        mesh.points.push_back(transform.apply(Hvl::geo2::vertex3(node.x, node.y, node.z)));
    }

    // In ascending point number: a triangle is found from its smallest
    // corner, whose later corners are the only ones not yet handled.
    constexpr double half_turn = std::numbers::pi;
    for (unsigned i = 0; i < nodes.size(); ++i) {
        const std::vector<neighbour>& around = nodes[i].neighbours;
        const size_t m = around.size();
        for (size_t k = 0; k < m; ++k) {
            const neighbour& a = around[k];
            const neighbour& b = around[(k + 1) % m];
            double turn = b.direction - a.direction;
            if (k + 1 == m)
                turn += 2.0 * half_turn;
            if (!(turn < half_turn) || a.vertex == no_vertex || b.vertex == no_vertex || a.vertex <= i ||
                b.vertex <= i || !links_to(nodes[a.vertex], b.point))
                continue;
            mesh.add_triangle(i, a.vertex, b.vertex);
        }
    }
    return &mesh;
}

} // namespace Hvl::cad::pro
