// Scanbeam clipping of two areas (a Vatti-type sweep with edge bundles and proxy contours).
//
// What the sweep guards:
// - Every place where the sweep finds no contour where a rule needs one throws the
//   malformed-area error: an area the sweep cannot follow is a failure, never an empty
//   result reported as success.
// - Coordinates that are not finite are refused before the sweep: they break the orderings
//   the sweep relies on.
// - Local-minimum nodes are looked up through an ordered index while the table is built;
//   the table itself (order and ties) is the design's.
//
// Notation: per-type pairs are indexed clip = 0, subject = 1; per-side pairs above = 0,
// below = 1. xb and xt are an edge's x at the bottom and top of the current beam.

#include "cad/cg/area_boolean.h"

#include <boost/pool/object_pool.hpp>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <unordered_set>

namespace Hvl::cg {
namespace {

constexpr int clip_t = 0;
constexpr int subj_t = 1;
constexpr int above = 0;
constexpr int below = 1;
// In a run of coincident edges the last in list order is the head and carries the combined flags
// of the run; those before it are tails with cleared flags. The swapping of edges relies on tails
// standing directly before their head.
constexpr int unbundled = 0;
constexpr int bundle_head = 1;
constexpr int bundle_tail = 2;
// State of one operand between two neighbouring edges on the scanline: anything but h_none means
// that its inside differs just above and just below the line there. From h_none, the first edge of
// a minimum, with parity 1 after it, gives column 1 and h_top; the second, with parity 0, gives
// column 0 and h_none again.
constexpr int h_none = 0;
constexpr int h_bottom = 1;
constexpr int h_top = 2;
// The one tolerance, used only by the bundle test and the parallel test of the crossings.
constexpr double tolerance = 1e-9;

// Rows: current state; columns: (exists - 1) * 2 + parity after the edge.
constexpr int next_h_state[3][6] = {
    {h_bottom, h_top, h_top, h_bottom, h_none, h_none},
    {h_none, h_none, h_none, h_none, h_top, h_top},
    {h_none, h_none, h_none, h_none, h_bottom, h_bottom},
};

// One output point; a contour chains its points from the left end to the right end through next.
struct vertex_node {
    double x;
    double y;
    vertex_node* next;
};

// A partial output ring that can grow at both ends. After a merge the points belong to the
// surviving contour and proxy of each absorbed one names it, so points must be reached through
// proxy. An unmerged contour is its own proxy.
struct contour {
    vertex_node* left;
    vertex_node* right;
    contour* next;
    contour* proxy;
    bool hole;
    int active;
};

// One non-horizontal side of a ring, with bot below top. The first index of bundle and the index
// of bstate and outp choose above or below the scanline; the second index of bundle and the index
// of bside choose the operand. prev and next link the active edges from left to right, succ is the
// next edge up the same bound, and next_bound links bounds that start at the same height.
struct edge_node {
    vertex<double> bot;
    vertex<double> top;
    double dx;
    int type;
    int bundle[2][2];
    int bside[2];
    int bstate[2];
    contour* outp[2];
    edge_node* prev;
    edge_node* next;
    edge_node* succ;
    edge_node* next_bound;
    double xb;
    double xt;
};

// Holds the bounds that start at one height. The nodes are chained by ascending height only when
// the sweep starts.
struct lmt_node {
    double y;
    edge_node* first_bound;
    lmt_node* next;
};

// An active edge in the temporary list that finds crossings; prev leads towards smaller x at the
// top of the beam.
struct st_node {
    edge_node* edge;
    double xb;
    double xt;
    double dx;
    st_node* prev;
};

// A crossing of two edges, e0 being the left one under the crossing. The height is measured from
// the bottom of the beam, not from zero.
struct it_node {
    edge_node* e0;
    edge_node* e1;
    double x;
    double height;
};

[[noreturn]] void malformed()
{
    throw error(malformed_area_text);
}

bool all_finite(const area& a)
{
    for (const area_ring& ring : a)
        for (const vertex<double>& v : ring)
            if (!std::isfinite(v.x) || !std::isfinite(v.y))
                return false;
    return true;
}

// A vertex is kept unless both neighbours lie exactly at its height.
std::vector<vertex<double>> kept_vertices(const area_ring& ring)
{
    // Drops the middle of a horizontal run and keeps its ends: with heights 0, 0, 0, 5 only the
    // second vertex goes. A ring that is wholly flat loses all its vertices.
    std::vector<vertex<double>> kept;
    const std::size_t n = ring.size();
    kept.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double y = ring[i].y;
        if (ring[(i + n - 1) % n].y == y && ring[(i + 1) % n].y == y)
            continue;
        kept.push_back(ring[i]);
    }
    return kept;
}

// Quadrant flags, named as the rule tables name them.
struct quadrants {
    // As sweep fills them on a scanline, br is the region just left of the edge above the line and
    // bl the one right of it; ar and al are the left and right regions below the line. The letters
    // therefore do not match the positions on a plane with y upwards.
    bool al, ar, bl, br;
    int key() const { return (al ? 8 : 0) | (ar ? 4 : 0) | (bl ? 2 : 0) | (br ? 1 : 0); }
};

// Must use the same weights as quadrants::key, since the case labels are built here and the
// switched values there; key(0, 1, 1, 0) is 6 in both.
constexpr int key(int al, int ar, int bl, int br)
{
    return al * 8 + ar * 4 + bl * 2 + br;
}

bool join(int code, bool clip_part, bool subj_part)
{
    // Difference shares the default with intersection, because the sweep starts the clip parity at
    // 1 and so works with the complement of the clip area.
    switch (code) {
    case area_op_symmetric_difference:
        return clip_part != subj_part;
    case area_op_union:
        return clip_part || subj_part;
    default:
        return clip_part && subj_part;
    }
}

// Serves one operation: add both operands, check has_minima, then call run and output once each.
// run uses up the tables that add_operand filled, and output reads the contours that run left
// behind. Edges, points and contours refer to each other by plain pointers into storage owned
// here, so none of them outlive the object.
class sweep {
public:
    explicit sweep(int code) : code_(code), lmt_pool_(32), st_pool_(32) {}

    void add_operand(const area& a, int type);
    bool has_minima() const { return !lmt_index_.empty(); }
    void run();
    area output();

private:
    void insert_bound(double y, edge_node* bound);
    void add_edge_to_aet(edge_node* e);
    void unlink(edge_node* e);
    void classify_edges(double yb, int parity[2]);
    void vertex_rule(edge_node* e, int k, double yb, contour*& cf, double& px);
    void build_crossings(double dy);
    void place_st_edge(st_node*& st, edge_node* e, double dy);
    void process_crossings(double yb);
    void next_beam(double yt);

    contour* start(double x, double y);
    vertex_node* new_vertex(double x, double y);
    void add_left(contour* p, double x, double y);
    void add_right(contour* p, double x, double y);
    void merge_left(contour* p, contour* q);
    void merge_right(contour* p, contour* q);
    void redirect(contour* from, contour* to);

    int code_;
    // One array per operand. Growth of the vector moves only the owning pointers, so edge
    // addresses stay valid.
    std::vector<std::unique_ptr<edge_node[]>> blocks_;
    boost::object_pool<lmt_node> lmt_pool_;
    boost::object_pool<st_node> st_pool_;
    // Sorted-edge nodes go back here after every beam; object_pool's own release keeps its
    // free list ordered, which would cost a walk of that list per node.
    std::vector<st_node*> st_free_;
    // Nodes handed out for the current beam, returned together once its crossings are known.
    std::vector<st_node*> st_used_;
    std::map<double, lmt_node*> lmt_index_;
    std::vector<double> sbt_;
    std::vector<it_node> its_;
    edge_node* aet_ = nullptr;
    // Appending to a deque leaves existing elements where they are, which the pointers to points
    // and contours depend on; a vector would not do.
    std::deque<vertex_node> vertices_;
    std::deque<contour> contours_;
    // Chain of all contours, newest first, absorbed ones included.
    contour* out_ = nullptr;
};

// Splits each ring into bounds, chains of edges that rise strictly from a local minimum, and files
// them by starting height. A side rises in just one of the two walking directions, so the number
// of kept vertices is enough room for the edges.
void sweep::add_operand(const area& a, int type)
{
    std::vector<std::vector<vertex<double>>> rings;
    rings.reserve(a.size());
    std::size_t total = 0;
    for (const area_ring& ring : a) {
        rings.push_back(kept_vertices(ring));
        total += rings.back().size();
    }
    if (total == 0)
        return;
    blocks_.push_back(std::make_unique<edge_node[]>(total));
    edge_node* block = blocks_.back().get();
    std::size_t e_index = 0;

    auto build_bound = [&](const std::vector<vertex<double>>& kv, std::size_t m, bool forward) {
        const std::size_t k = kv.size();
        auto step = [&](std::size_t i) { return forward ? (i + 1) % k : (i + k - 1) % k; };
        std::size_t edges = 0;
        // The bound ends at the first neighbour that is not higher, which also ends it at a
        // horizontal side.
        for (std::size_t i = m; kv[step(i)].y > kv[i].y; i = step(i))
            ++edges;
        if (e_index + edges > total)
            malformed(); // cannot happen for finite input; guards the block
        edge_node* first = block + e_index;
        std::size_t v = m;
        for (std::size_t j = 0; j < edges; ++j) {
            edge_node& e = first[j];
            const std::size_t w = step(v);
            e.bot = kv[v];
            e.top = kv[w];
            e.xb = e.bot.x;
            // Change of x per unit of y. Heights rise strictly along a bound, so the divisor is
            // not zero.
            e.dx = (e.top.x - e.bot.x) / (e.top.y - e.bot.y);
            e.type = type;
            e.succ = j + 1 < edges ? &first[j + 1] : nullptr;
            e.bside[clip_t] = code_ == area_op_difference ? 1 : 0;
            e.bside[subj_t] = 0;
            v = w;
        }
        e_index += edges;
        insert_bound(kv[m].y, first);
    };

    for (const std::vector<vertex<double>>& kv : rings) {
        const std::size_t k = kv.size();
        // Every kept vertex makes a scanline, so edges start and end only on beam boundaries.
        for (const vertex<double>& v : kv)
            sbt_.push_back(v.y);
        // A flat bottom gives one bound from each end. In (0,0), (4,0), (4,3), (0,3) the forward
        // walk starts at (4,0) and the backward walk below at (0,0). A pointed minimum passes both
        // tests at the same vertex and starts both bounds there.
        for (std::size_t m = 0; m < k; ++m)
            if (kv[(m + k - 1) % k].y >= kv[m].y && kv[(m + 1) % k].y > kv[m].y)
                build_bound(kv, m, true);
        for (std::size_t m = 0; m < k; ++m)
            if (kv[(m + k - 1) % k].y > kv[m].y && kv[(m + 1) % k].y >= kv[m].y)
                build_bound(kv, m, false);
    }
}

// Keeps the bounds of one height ordered by x and then by slope, the order in which edges leaving
// the same point separate above it. Full ties go behind those already filed.
void sweep::insert_bound(double y, edge_node* bound)
{
    auto [it, fresh] = lmt_index_.try_emplace(y, nullptr);
    if (fresh) {
        lmt_node* node = lmt_pool_.construct();
        node->y = y;
        node->first_bound = nullptr;
        node->next = nullptr;
        it->second = node;
    }
    edge_node** slot = &it->second->first_bound;
    while (*slot) {
        const edge_node* b = *slot;
        if (b->bot.x > bound->bot.x || (b->bot.x == bound->bot.x && b->dx > bound->dx))
            break;
        slot = &(*slot)->next_bound;
    }
    bound->next_bound = *slot;
    *slot = bound;
}

// Uses the same ordering as insert_bound, applied to x at the current scanline. The walk from the
// left in classify_edges counts parity and so needs this order.
void sweep::add_edge_to_aet(edge_node* e)
{
    edge_node* prev = nullptr;
    edge_node* cur = aet_;
    while (cur && !(cur->xb > e->xb || (cur->xb == e->xb && cur->dx > e->dx))) {
        prev = cur;
        cur = cur->next;
    }
    e->prev = prev;
    e->next = cur;
    if (prev)
        prev->next = e;
    else
        aet_ = e;
    if (cur)
        cur->prev = e;
}

// The links of the removed edge itself stay as they were, so a loop must fetch its neighbours
// beforehand.
void sweep::unlink(edge_node* e)
{
    if (e->prev)
        e->prev->next = e->next;
    else
        aet_ = e->next;
    if (e->next)
        e->next->prev = e->prev;
}

vertex_node* sweep::new_vertex(double x, double y)
{
    vertices_.push_back(vertex_node{x, y, nullptr});
    return &vertices_.back();
}

// Begins a contour whose single point is both its left and its right end. The proxy is set after
// the push because the final address is known only then.
contour* sweep::start(double x, double y)
{
    vertex_node* v = new_vertex(x, y);
    contours_.push_back(contour{v, v, out_, nullptr, false, 1});
    contour* c = &contours_.back();
    c->proxy = c;
    out_ = c;
    return c;
}

// Puts the point before the first one of the surviving contour.
void sweep::add_left(contour* p, double x, double y)
{
    if (!p)
        return;
    vertex_node* v = new_vertex(x, y);
    v->next = p->proxy->left;
    p->proxy->left = v;
}

void sweep::add_right(contour* p, double x, double y)
{
    if (!p)
        malformed();
    vertex_node* v = new_vertex(x, y);
    p->proxy->right->next = v;
    p->proxy->right = v;
}

// Moves every contour that pointed at the absorbed one, itself included, over to the survivor.
// That keeps each proxy a single step from the real data. The whole chain is walked, so each merge
// costs time in proportion to the contours made so far.
void sweep::redirect(contour* from, contour* to)
{
    for (contour* c = out_; c; c = c->next)
        if (c->proxy == from) {
            c->active = 0;
            c->proxy = to;
        }
}

// Puts the points of p before those of q and marks the result as a hole. When both already share a
// proxy the ring has closed on itself, and joining the lists would make an endless chain, so only
// the flag is set.
void sweep::merge_left(contour* p, contour* q)
{
    if (!p || !q)
        malformed();
    contour* keep = q->proxy;
    contour* gone = p->proxy;
    keep->hole = true;
    if (gone != keep) {
        gone->right->next = keep->left;
        keep->left = gone->left;
        redirect(gone, keep);
    }
}

// The counterpart of merge_left: the points of p go behind those of q and the result is an outer
// ring. The last merge of a contour decides its hole flag.
void sweep::merge_right(contour* p, contour* q)
{
    if (!p || !q)
        malformed();
    contour* keep = q->proxy;
    contour* gone = p->proxy;
    keep->hole = false;
    if (gone != keep) {
        keep->right->next = gone->left;
        keep->right = gone->right;
        redirect(gone, keep);
    }
}

// Applies the output action for one edge on a scanline. cf is the contour left open by an edge
// further left and waiting for the edge that takes it on or closes it; px is the x of the last
// point handled, so that two edges meeting at one point do not store it twice.
void sweep::vertex_rule(edge_node* e, int k, double yb, contour*& cf, double& px)
{
    const double x = e->xb;
    contour*& up = e->outp[above];
    contour*& down = e->outp[below];
    auto add_if_new = [&](bool left) {
        if (x != px) {
            if (left)
                add_left(cf, x, yb);
            else
                add_right(cf, x, yb);
            px = x;
        }
    };
    switch (k) {
    // Only the upper right region is inside, or everything but it: a new outer or inner boundary
    // starts, and cf carries it to the edge that forms its other side.
    case key(0, 0, 1, 0):
    case key(1, 1, 0, 1):
        up = start(x, yb);
        px = x;
        cf = up;
        break;
    case key(0, 0, 0, 1):
        add_if_new(false);
        up = cf;
        cf = nullptr;
        break;
    case key(1, 0, 0, 0):
        if (!down)
            malformed();
        add_left(down, x, yb);
        px = x;
        cf = down;
        break;
    // Only the lower left region is inside, so the area ends at this height and the contour
    // carried in cf is joined with the one coming up this edge.
    case key(0, 1, 0, 0):
        add_if_new(true);
        merge_right(cf, down);
        cf = nullptr;
        break;
    case key(1, 1, 1, 0):
        add_if_new(true);
        up = cf;
        cf = nullptr;
        break;
    case key(0, 1, 1, 1):
        if (!down)
            malformed();
        add_right(down, x, yb);
        px = x;
        cf = down;
        down = nullptr;
        break;
    case key(1, 0, 1, 1):
        add_if_new(false);
        merge_left(cf, down);
        cf = nullptr;
        down = nullptr;
        break;
    // The two inside regions touch only at this point. One boundary is closed and a new one starts
    // in the same place; the next case is its mirror image.
    case key(1, 0, 0, 1):
        add_if_new(false);
        merge_left(cf, down);
        down = nullptr;
        up = start(x, yb);
        cf = up;
        break;
    case key(0, 1, 1, 0):
        add_if_new(true);
        merge_right(cf, down);
        down = nullptr;
        up = start(x, yb);
        cf = up;
        break;
    case key(1, 0, 1, 0):
    case key(0, 1, 0, 1):
        // The edge carries its contour on through the beam boundary.
        if (!down)
            malformed();
        // A point is needed only where a new edge of the bound begins. An edge that merely passes
        // the scanline adds none, which keeps other vertices' heights from cutting straight sides.
        if (e->bot.y == yb) {
            if (k == key(1, 0, 1, 0))
                add_left(down, x, yb);
            else
                add_right(down, x, yb);
        }
        up = down;
        px = x;
        break;
    // The remaining keys 0, 3, 12 and 15 have equal left and right regions both above and below,
    // so no boundary runs along this edge.
    default:
        break;
    }
}

// Walks the active edges from left to right, deciding for each whether it bounds the result and
// which regions around it are inside. The flags above come from the bundling in run and those
// below from next_beam, so both must be in place.
void sweep::classify_edges(double yb, int parity[2])
{
    int horiz[2] = {h_none, h_none};
    double px = -std::numeric_limits<double>::max();
    contour* cf = nullptr;
    for (edge_node* e = aet_; e; e = e->next) {
        // 1 means the bundle exists only above the line, 2 only below and 3 on both sides; less
        // one, this picks the column pair of next_h_state.
        const int exists[2] = {e->bundle[above][clip_t] + 2 * e->bundle[below][clip_t],
                               e->bundle[above][subj_t] + 2 * e->bundle[below][subj_t]};
        if (!exists[clip_t] && !exists[subj_t])
            continue;
        // The parity left of the edge is kept because process_crossings needs it after this walk
        // is over.
        e->bside[clip_t] = parity[clip_t];
        e->bside[subj_t] = parity[subj_t];
        const bool pc = parity[clip_t] != 0;
        const bool ps = parity[subj_t] != 0;
        const bool hc = horiz[clip_t] != h_none;
        const bool hs = horiz[subj_t] != h_none;
        bool contributing = false;
        switch (code_) {
        case area_op_symmetric_difference:
            contributing = exists[clip_t] || exists[subj_t];
            break;
        case area_op_union:
            // An edge matters to the union where the other operand does not cover its left side or
            // has a horizontal side running there. Coincident edges matter when both operands lie
            // on the same side of them.
            contributing = (exists[clip_t] && (!ps || hs)) || (exists[subj_t] && (!pc || hc)) ||
                           (exists[clip_t] && exists[subj_t] && pc == ps);
            break;
        default:
            contributing = (exists[clip_t] && (ps || hs)) || (exists[subj_t] && (pc || hc)) ||
                           (exists[clip_t] && exists[subj_t] && pc == ps);
            break;
        }
        quadrants q{};
        // Parity describes the regions above the line. Crossing the edge above turns it, and an
        // open horizontal side turns it for the region below.
        q.br = join(code_, pc, ps);
        q.bl = join(code_, pc != (e->bundle[above][clip_t] != 0), ps != (e->bundle[above][subj_t] != 0));
        q.ar = join(code_, pc != hc, ps != hs);
        q.al = join(code_, (pc != hc) != (e->bundle[below][clip_t] != 0),
                    (ps != hs) != (e->bundle[below][subj_t] != 0));

        // These updates must follow the region flags, which need the values left of the edge; the
        // horizontal state in turn needs the new parity.
        parity[clip_t] ^= e->bundle[above][clip_t];
        parity[subj_t] ^= e->bundle[above][subj_t];
        for (int t = 0; t < 2; ++t)
            if (exists[t])
                horiz[t] = next_h_state[horiz[t]][((exists[t] - 1) << 1) + parity[t]];
        if (contributing)
            vertex_rule(e, q.key(), yb, cf, px);
    }
}

// Edges arrive in their order at the bottom of the beam and are sorted in by x at the top. Each
// listed edge that ends further right than the new one has been crossed on the way, so every step
// past such an edge records a crossing.
void sweep::place_st_edge(st_node*& st, edge_node* e, double dy)
{
    st_node** slot = &st;
    while (*slot) {
        st_node* s = *slot;
        const double den = (s->xt - s->xb) - (e->xt - e->xb);
        if (!(s->xt > e->xt) || s->dx == e->dx || !(std::fabs(den) > tolerance))
            break;
        // For s going from x 0 to 4 and e from 2 to 0 in a beam of height 2, den is 6 and r is
        // 1/3, which puts the crossing at x 4/3 and height 2/3.
        const double r = (e->xb - s->xb) / den;
        const it_node crossing{s->edge, e, s->xb + r * (s->xt - s->xb), r * dy};
        // Before the first crossing of greater height, after those of equal height.
        auto pos = its_.begin();
        while (pos != its_.end() && !(pos->height > crossing.height))
            ++pos;
        its_.insert(pos, crossing);
        slot = &s->prev;
    }
    st_node* node = nullptr;
    // The node is filled completely before use, so neither a recycled one nor raw pool memory
    // needs clearing.
    if (!st_free_.empty()) {
        node = st_free_.back();
        st_free_.pop_back();
    } else {
        node = st_pool_.malloc();
        if (!node)
            throw std::bad_alloc();
    }
    *node = st_node{e, e->xb, e->xt, e->dx, *slot};
    *slot = node;
    st_used_.push_back(node);
}

// Tails are passed over because they move with their head. A head whose flags cancelled out still
// takes part, since its bundle must change places with the edges it crosses.
void sweep::build_crossings(double dy)
{
    st_node* st = nullptr;
    for (edge_node* e = aet_; e; e = e->next)
        if (e->bstate[above] == bundle_head || e->bundle[above][clip_t] || e->bundle[above][subj_t])
            place_st_edge(st, e, dy);
    // The recorded crossings refer to edges, not to these nodes, so the nodes can be reused at
    // once.
    st_free_.insert(st_free_.end(), st_used_.begin(), st_used_.end());
    st_used_.clear();
}

// Handles the crossings of a beam from the lowest up, writing output points, then correcting
// parities and list order. Each crossing relies on the order and the contours left by the ones
// before it.
void sweep::process_crossings(double yb)
{
    for (const it_node& it : its_) {
        edge_node* e0 = it.e0;
        edge_node* e1 = it.e1;
        const bool e0_above = e0->bundle[above][clip_t] || e0->bundle[above][subj_t];
        const bool e1_above = e1->bundle[above][clip_t] || e1->bundle[above][subj_t];
        // Without flags on both sides no boundary changes here, but the parity and list updates
        // below still have to be done.
        if (e0_above && e1_above) {
            contour* p = e0->outp[above];
            contour* q = e1->outp[above];
            const double ix = it.x;
            const double iy = it.height + yb;
            // Tells for each operand whether the wedge between the edges, just under the crossing,
            // is inside: e0 opens it, e1 closes it, or neither belongs to the operand and both lie
            // within it.
            bool in[2];
            for (int t = 0; t < 2; ++t)
                in[t] = (e0->bundle[above][t] && !e0->bside[t]) || (e1->bundle[above][t] && e1->bside[t]) ||
                        (!e0->bundle[above][t] && !e1->bundle[above][t] && e0->bside[t] && e1->bside[t]);
            auto flip = [](bool v, int f) { return v != (f != 0); };
            // Around a crossing ar is the wedge below, al the one to the right, br the one to the
            // left and bl the one above. The actions then follow the same keys as in vertex_rule.
            quadrants f{};
            f.ar = join(code_, in[clip_t], in[subj_t]);
            f.al = join(code_, flip(in[clip_t], e1->bundle[above][clip_t]), flip(in[subj_t], e1->bundle[above][subj_t]));
            f.br = join(code_, flip(in[clip_t], e0->bundle[above][clip_t]), flip(in[subj_t], e0->bundle[above][subj_t]));
            f.bl = join(code_, flip(flip(in[clip_t], e1->bundle[above][clip_t]), e0->bundle[above][clip_t]),
                        flip(flip(in[subj_t], e1->bundle[above][subj_t]), e0->bundle[above][subj_t]));
            switch (f.key()) {
            case key(0, 0, 1, 0):
            case key(1, 1, 0, 1):
                e0->outp[above] = start(ix, iy);
                e1->outp[above] = e0->outp[above];
                break;
            case key(0, 0, 0, 1):
                if (p) {
                    add_right(p, ix, iy);
                    e1->outp[above] = p;
                    e0->outp[above] = nullptr;
                }
                break;
            case key(1, 0, 0, 0):
                if (q) {
                    add_left(q, ix, iy);
                    e0->outp[above] = q;
                    e1->outp[above] = nullptr;
                }
                break;
            case key(0, 1, 0, 0):
                if (p && q) {
                    add_left(p, ix, iy);
                    merge_right(p, q);
                    e0->outp[above] = nullptr;
                    e1->outp[above] = nullptr;
                }
                break;
            case key(1, 1, 1, 0):
                if (p) {
                    add_left(p, ix, iy);
                    e1->outp[above] = p;
                    e0->outp[above] = nullptr;
                }
                break;
            case key(0, 1, 1, 1):
                if (q) {
                    add_right(q, ix, iy);
                    e0->outp[above] = q;
                    e1->outp[above] = nullptr;
                }
                break;
            case key(1, 0, 1, 1):
                if (p && q) {
                    add_right(p, ix, iy);
                    merge_left(p, q);
                    e0->outp[above] = nullptr;
                    e1->outp[above] = nullptr;
                }
                break;
            case key(1, 0, 0, 1):
                if (p && q) {
                    add_right(p, ix, iy);
                    merge_left(p, q);
                    e0->outp[above] = start(ix, iy);
                    e1->outp[above] = e0->outp[above];
                }
                break;
            case key(0, 1, 1, 0):
                if (p && q) {
                    add_left(p, ix, iy);
                    merge_right(p, q);
                    e0->outp[above] = start(ix, iy);
                    e1->outp[above] = e0->outp[above];
                }
                break;
            default:
                break;
            }
        }
        // Once the edges have changed places, e0 is no longer left of e1 but e1 is left of e0, so
        // each flips the stored parity of the other for the operands it belongs to.
        for (int t = 0; t < 2; ++t) {
            const int e0_flag = e0->bundle[above][t];
            if (e0_flag)
                e1->bside[t] ^= 1;
            if (e1->bundle[above][t])
                e0->bside[t] ^= 1;
        }
        // e1 (with the tails bundled under it) moves before the first edge of e0's bundle.
        edge_node* first = e1;
        while (first->prev && first->prev != e0 && first->prev->bstate[above] == bundle_tail)
            first = first->prev;
        // Finds the first tail of e0, so that both bundles stay in one piece. In a list a, e0, e1,
        // b without tails the relinking below gives a, e1, e0, b.
        edge_node* target = e0;
        while (target->prev && target->prev->bstate[above] == bundle_tail)
            target = target->prev;
        if (target->prev == e1)
            continue;
        if (first->prev)
            first->prev->next = e1->next;
        else
            aet_ = e1->next;
        if (e1->next)
            e1->next->prev = first->prev;
        first->prev = target->prev;
        e1->next = target;
        if (target->prev)
            target->prev->next = first;
        else
            aet_ = first;
        target->prev = e1;
    }
    its_.clear();
}

// Carries the state over the top of the beam: what lay above the old scanline lies below the new
// one. An edge that ends there hands its contour and flags to its successor, which takes its place
// in the list without a new search.
void sweep::next_beam(double yt)
{
    for (edge_node* e = aet_; e;) {
        edge_node* const next = e->next;
        edge_node* const succ = e->succ;
        edge_node* now = e;
        if (e->top.y == yt && succ) {
            succ->outp[below] = e->outp[above];
            succ->bstate[below] = e->bstate[above];
            succ->bundle[below][clip_t] = e->bundle[above][clip_t];
            succ->bundle[below][subj_t] = e->bundle[above][subj_t];
            succ->prev = e->prev;
            succ->next = e->next;
            if (e->prev)
                e->prev->next = succ;
            else
                aet_ = succ;
            if (e->next)
                e->next->prev = succ;
            now = succ;
        } else {
            e->outp[below] = e->outp[above];
            e->bstate[below] = e->bstate[above];
            e->bundle[below][clip_t] = e->bundle[above][clip_t];
            e->bundle[below][subj_t] = e->bundle[above][subj_t];
            // An edge that ends here without a successor stays listed too; the next scanline still
            // needs it to close the contour.
            e->xb = e->xt;
        }
        // The next classify_edges decides which contour goes on above, so nothing may be left over
        // from this beam.
        now->outp[above] = nullptr;
        e = next;
    }
}

// Moves a scanline up through all vertex heights. At each one it adds the new bounds, bundles
// coincident edges, classifies and drops finished edges; it then handles the crossings up to the
// next height. The order is fixed, since each step reads the flags and positions set by the one
// before.
void sweep::run()
{
    std::sort(sbt_.begin(), sbt_.end());
    sbt_.erase(std::unique(sbt_.begin(), sbt_.end()), sbt_.end());

    // Link the local-minimum table in ascending order.
    lmt_node* local_min = nullptr;
    // Going through the index backwards and prepending leaves the lowest minimum first.
    for (auto it = lmt_index_.rbegin(); it != lmt_index_.rend(); ++it) {
        it->second->next = local_min;
        local_min = it->second;
    }

    // For a difference the space outside the clip area counts as inside it. With no clip edge at
    // all the clip parity stays 1 and the subject comes through whole.
    int parity[2] = {code_ == area_op_difference ? 1 : 0, 0};
    double yt = 0.0;
    double dy = 0.0;
    for (std::size_t i = 0; i < sbt_.size(); ++i) {
        const double yb = sbt_[i];
        const bool more = i + 1 < sbt_.size();
        if (more) {
            yt = sbt_[i + 1];
            dy = yt - yb;
        }
        if (local_min && local_min->y == yb) {
            for (edge_node* b = local_min->first_bound; b;) {
                edge_node* const next_bound = b->next_bound;
                add_edge_to_aet(b);
                b = next_bound;
            }
            local_min = local_min->next;
        }

        // Bundles of coincident edges above the scanline.
        edge_node* e0 = nullptr;
        for (edge_node* e = aet_; e; e = e->next) {
            const int t = e->type;
            const int o = 1 - t;
            e->bundle[above][t] = e->top.y != yb ? 1 : 0;
            e->bundle[above][o] = 0;
            e->bstate[above] = unbundled;
            if (e->bundle[above][t]) {
                // Edges are coincident when both position and slope agree within the tolerance.
                // Only neighbours in the list are compared, so a bundle grows one edge at a time.
                if (e0 && std::fabs(e0->xb - e->xb) <= tolerance && std::fabs(e0->dx - e->dx) <= tolerance &&
                    e0->top.y != yb) {
                    // Two edges of the same operand cancel: 1 and 1 give 0. A clip edge on a
                    // subject edge gives a head with both flags set.
                    e->bundle[above][t] ^= e0->bundle[above][t];
                    e->bundle[above][o] = e0->bundle[above][o];
                    e->bstate[above] = bundle_head;
                    e0->bundle[above][clip_t] = 0;
                    e0->bundle[above][subj_t] = 0;
                    e0->bstate[above] = bundle_tail;
                }
                e0 = e;
            }
        }

        // Must run while the edges that end here are still listed, because their flags below the
        // line close regions.
        classify_edges(yb, parity);

        // Edges that end here leave the table; the others get their x at the beam's top.
        for (edge_node* e = aet_; e;) {
            edge_node* const next = e->next;
            if (e->top.y == yb) {
                edge_node* const prev = e->prev;
                unlink(e);
                // The tail next to a finished head takes over its contour, and becomes the head
                // itself if another tail stands before it.
                if (e->bstate[below] == bundle_head && prev && prev->bstate[below] == bundle_tail) {
                    prev->outp[below] = e->outp[below];
                    prev->bstate[below] = unbundled;
                    if (prev->prev && prev->prev->bstate[below] == bundle_tail)
                        prev->bstate[below] = bundle_head;
                }
            } else {
                // An edge ending at the next scanline gets its exact end point, so it meets its
                // successor without rounding. Other positions are computed from the bottom end of
                // the edge rather than from the last beam, so errors do not add up.
                e->xt = e->top.y == yt ? e->top.x : e->bot.x + e->dx * (yt - e->bot.y);
            }
            e = next;
        }

        if (more) {
            build_crossings(dy);
            process_crossings(yb);
            next_beam(yt);
        }
    }
}

// No vertex is visited twice in the ring (exact equality, -0 equal to +0).
bool has_repeated_vertex(const area_ring& ring)
{
    // Zeros are brought to one sign first, because equal keys must have equal hashes.
    struct hash {
        std::size_t operator()(const vertex<double>& v) const
        {
            const double x = v.x == 0.0 ? 0.0 : v.x;
            const double y = v.y == 0.0 ? 0.0 : v.y;
            return std::hash<double>()(x) * 31u ^ std::hash<double>()(y);
        }
    };
    for (const vertex<double>& v : ring)
        if (!std::isfinite(v.x) || !std::isfinite(v.y))
            return true; // let the exact scan decide
    std::unordered_set<vertex<double>, hash> seen;
    seen.reserve(ring.size());
    for (const vertex<double>& v : ring)
        if (!seen.insert(v).second)
            return true;
    return false;
}

// Cuts a ring that touches itself into simple loops. In A B C A D E the loop A B C is taken out
// and A D E remains, with the shared point kept once in each.
void split_repeated_points(area& result)
{
    // The size is read anew on each pass, so loops appended below are examined in their turn.
    for (std::size_t r = 0; r < result.size(); ++r) {
        if (!has_repeated_vertex(result[r]))
            continue;
        std::size_t p = 0;
        while (p < result[r].size()) {
            // Fetched again on every pass, because the push_back below may move the rings.
            area_ring& ring = result[r];
            std::size_t q = p + 1;
            while (q < ring.size() && !(ring[q] == ring[p]))
                ++q;
            if (q == ring.size()) {
                ++p;
                continue;
            }
            area_ring loop(std::vector<vertex<double>>(ring.begin() + static_cast<std::ptrdiff_t>(p),
                                                       ring.begin() + static_cast<std::ptrdiff_t>(q)),
                           false);
            const double a = ring_signed_area(loop);
            // In this result holes run counter-clockwise, so the direction of the loop gives its
            // flag. Loops under 3 vertices are removed at the end, whatever their flag.
            loop.hole = loop.size() < 3 || a >= 0.0;
            // p stays where it is: the repeated point now stands there and is searched for again.
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(p), ring.begin() + static_cast<std::ptrdiff_t>(q));
            result.push_back(std::move(loop));
        }
    }
    result.erase(std::remove_if(result.begin(), result.end(), [](const area_ring& r) { return r.size() < 3; }),
                 result.end());
}

area sweep::output()
{
    area result;
    for (contour* c = out_; c; c = c->next) {
        // An absorbed contour has its points in the survivor's chain and would output them a
        // second time.
        if (!c->active)
            continue;
        std::size_t count = 0;
        for (vertex_node* v = c->proxy->left; v; v = v->next)
            ++count;
        if (count <= 2)
            continue;
        area_ring ring;
        ring.hole = c->proxy->hole;
        ring.reserve(count);
        for (vertex_node* v = c->proxy->left; v; v = v->next)
            ring.push_back(vertex<double>(v->x, v->y));
        const double a = ring_signed_area(ring);
        // Outer rings leave with negative signed area and holes with positive, the reverse of what
        // area::normalize_orientation gives.
        if ((ring.hole && a < 0.0) || (!ring.hole && a >= 0.0))
            reverse_ring(ring);
        result.push_back(std::move(ring));
    }
    split_repeated_points(result);
    return result;
}

} // namespace

// The result is written only after the operands have been read for the last time, so it may be the
// same object as either of them. An exception leaves it as it was.
void area_binary_operation(int code, const area& subject, const area& clip, area& result)
{
    // Answered before the operation code and the coordinates are checked, so neither can raise an
    // error here.
    if ((subject.empty() && clip.empty()) ||
        (subject.empty() && (code == area_op_intersection || code == area_op_difference)) ||
        (clip.empty() && code == area_op_intersection)) {
        result.clear();
        return;
    }
    if (code < area_op_intersection || code > area_op_union)
        throw error("unknown area binary operation");
    if (!all_finite(subject) || !all_finite(clip))
        malformed();

    sweep s(code);
    s.add_operand(clip, clip_t);
    s.add_operand(subject, subj_t);
    // Operands made only of flat rings have no rising side and give an empty result for each
    // operation.
    if (!s.has_minima()) {
        result.clear();
        return;
    }
    s.run();
    result = s.output();
}

namespace {

area into_new(int code, const area& a, const area& b)
{
    area r;
    area_binary_operation(code, a, b, r);
    return r;
}

} // namespace

area area_intersection(const area& a, const area& b)
{
    return into_new(area_op_intersection, a, b);
}

// The order matters: b is taken away from a.
area area_difference(const area& a, const area& b)
{
    return into_new(area_op_difference, a, b);
}

area area_symmetric_difference(const area& a, const area& b)
{
    return into_new(area_op_symmetric_difference, a, b);
}

area area_union(const area& a, const area& b)
{
    return into_new(area_op_union, a, b);
}

// Runs the full intersection, so its cost and its exceptions apply here as well.
bool areas_intersect(const area& a, const area& b)
{
    if (a.empty() || b.empty())
        return false;
    return !area_intersection(a, b).empty();
}

} // namespace Hvl::cg
