/*
 * Checks how visitors walk a tree of groups and leaf primitives, and what is built on that walk:
 * applying a function to each primitive, numbering ids, recording paths and resolving a cursor.
 * Many tests share one model of nine named primitives, so a walk can be compared as a list of
 * strings. The model's child positions reappear as expected paths and cursor positions, so a
 * change to it affects tests far away. Where ids are handed out, the highest existing id comes
 * first, because fresh ids continue after it. On GCC and Clang, further tests pin the virtual
 * table slots of the visitor operations.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cad/primitives.h"
#include "cad/visitor.h"

using namespace Hvl;
using namespace Hvl::cad;

namespace {

constexpr attribute_code visited_name_code = four_cc("name");

// Uses find because operator[] would insert a missing key and cannot be called on a const map. A
// primitive without the attribute yields "?", so it shows up in a recorded walk instead of
// stopping the test.
std::string name_of(const primitive& p)
{
    auto it = p.string_attributes.find(visited_name_code);
    return it == p.string_attributes.end() ? std::string("?") : it->second;
}

template <class T>
T& add_named(group& g, const char* name, std::uint32_t id = 0)
{
    auto object = std::make_unique<T>();
    object->string_attributes[visited_name_code] = name;
    object->id = id;
    // Taken before the move, which leaves object null. The primitive itself stays at its heap
    // address, so the reference remains valid when children grows, until the child is removed or
    // its group destroyed.
    T& result = *object;
    g.children.push_back(std::move(object));
    return result;
}

// root { P, L, A, sub { C, M, inner { } }, P2 }: every primitive kind, two levels deep.
group make_model()
{
    group root;
    root.string_attributes[visited_name_code] = "root";
    add_named<point_3d>(root, "P");
    add_named<line>(root, "L");
    add_named<area>(root, "A");
    // sub becomes child 3 of root, and C, M and inner become its children 0 to 2. Tests index
    // children and write paths by these numbers.
    group& sub = add_named<group>(root, "sub");
    add_named<point_cloud>(sub, "C");
    add_named<triangle_mesh>(sub, "M");
    add_named<group>(sub, "inner");
    add_named<point_3d>(root, "P2");
    return root;
}

struct recording_visitor : visitor {
    std::vector<std::string> calls;
    std::string skip; // a group whose enter_group answers false

    void visit(const triangle_mesh& m) override { calls.push_back("mesh " + name_of(m)); }
    void visit(const area& a) override { calls.push_back("area " + name_of(a)); }
    void visit(const line& l) override { calls.push_back("line " + name_of(l)); }
    void visit(const point_3d& p) override { calls.push_back("point " + name_of(p)); }
    void visit(const point_cloud& c) override { calls.push_back("cloud " + name_of(c)); }
    bool enter_group(const group& g) override
    {
        calls.push_back("enter " + name_of(g));
        return name_of(g) != skip;
    }
    void leave_group(const group& g) override { calls.push_back("leave " + name_of(g)); }
};

struct recording_modifying_visitor : modifying_visitor {
    std::vector<std::string> calls;

    void visit(triangle_mesh& m) override { calls.push_back("mesh " + name_of(m)); }
    void visit(area& a) override { calls.push_back("area " + name_of(a)); }
    void visit(line& l) override { calls.push_back("line " + name_of(l)); }
    void visit(point_3d& p) override
    {
        calls.push_back("point " + name_of(p));
        p.x = 42;
    }
    void visit(point_cloud& c) override { calls.push_back("cloud " + name_of(c)); }
    bool enter_group(group& g) override
    {
        calls.push_back("enter " + name_of(g));
        return true;
    }
    void leave_group(group& g) override { calls.push_back("leave " + name_of(g)); }
};

// Six leaves give one entry apiece and three groups give two, twelve in all. The empty group inner
// is entered and left with nothing between.
const std::vector<std::string> full_walk = {
    "enter root", "point P",     "line L",      "area A",    "enter sub", "cloud C",
    "mesh M",     "enter inner", "leave inner", "leave sub", "point P2",  "leave root",
};

} // namespace

TEST(Visitor, WalksDepthFirstGroupBeforeChildren)
{
    const group root = make_model();
    recording_visitor v;
    root.accept(v);
    EXPECT_EQ(v.calls, full_walk);
}

TEST(Visitor, ModifyingWalkHasTheSameOrderAndMayChange)
{
    group root = make_model();
    recording_modifying_visitor v;
    root.accept(v);
    EXPECT_EQ(v.calls, full_walk);
    EXPECT_EQ(dynamic_cast<point_3d&>(*root.children[0]).x, 42);
}

TEST(Visitor, EnterGroupFalseSkipsTheSubtreeAndItsLeave)
{
    const group root = make_model();
    recording_visitor v;
    v.skip = "sub";
    root.accept(v);
    // Refusing sub drops its children and its leave call, but the walk goes on with the next
    // sibling, P2, and root is still left.
    EXPECT_EQ(v.calls, (std::vector<std::string>{"enter root", "point P", "line L", "area A", "enter sub",
                                                 "point P2", "leave root"}));

    recording_visitor none;
    none.skip = "root";
    root.accept(none);
    EXPECT_EQ(none.calls, (std::vector<std::string>{"enter root"}));
}

TEST(Visitor, DefaultsDoNothingAndEnterTheGroups)
{
    const group root = make_model();
    // This compiles only while visitor and geom::visitor have no pure virtual operations, which
    // lets derived visitors override just what they need.
    visitor plain;
    root.accept(plain); // must walk without effect
    EXPECT_TRUE(plain.enter_group(root));
    geom::visitor gv;
    geom::line piece;
    piece.accept(gv);
}

#if defined(__GNUC__) || defined(__clang__)
// The operations' places in the virtual tables are a contract with derived code. Under the
// Itanium C++ ABI a pointer to a virtual member holds 1 + its byte offset in the table; the
// destructor takes the first two entries.
namespace {

// Reads the table index out of a pointer to a virtual member. For slot 2 with 8-byte pointers the
// first word is 1 + 16 = 17, and (17 - 1) / 8 = 2. The second word adjusts the this pointer and is
// ignored. f must name a virtual function, since otherwise the first word is a code address.
template <class F>
std::ptrdiff_t slot_of(F f)
{
    static_assert(sizeof(F) == 2 * sizeof(std::ptrdiff_t));
    std::ptrdiff_t raw[2];
    std::memcpy(raw, &f, sizeof raw);
    return (raw[0] - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

} // namespace

TEST(VisitorLayout, PrimitiveVisitorSlotsFollowTheContract)
{
    using V = visitor;
    // visit is overloaded, so a cast has to pick the overload whose slot is read. Reordering the
    // declarations, or inserting one among them, shifts the numbers here and breaks code built
    // against the old table.
    EXPECT_EQ(slot_of(static_cast<void (V::*)(const triangle_mesh&)>(&V::visit)), 2);
    EXPECT_EQ(slot_of(static_cast<void (V::*)(const route&)>(&V::visit)), 3);
    EXPECT_EQ(slot_of(static_cast<void (V::*)(const area&)>(&V::visit)), 4);
    EXPECT_EQ(slot_of(static_cast<void (V::*)(const line&)>(&V::visit)), 5);
    EXPECT_EQ(slot_of(static_cast<void (V::*)(const point_3d&)>(&V::visit)), 6);
    EXPECT_EQ(slot_of(static_cast<void (V::*)(const point_cloud&)>(&V::visit)), 7);
    EXPECT_EQ(slot_of(&V::enter_group), 8);
    EXPECT_EQ(slot_of(&V::leave_group), 9);
    // A derived class's new virtual functions follow the inherited ones, so apply comes right
    // after slot 9. Adding an operation to visitor would move it.
    EXPECT_EQ(slot_of(&function_visitor::apply), 10);

    using M = modifying_visitor;
    EXPECT_EQ(slot_of(static_cast<void (M::*)(triangle_mesh&)>(&M::visit)), 2);
    EXPECT_EQ(slot_of(static_cast<void (M::*)(route&)>(&M::visit)), 3);
    EXPECT_EQ(slot_of(static_cast<void (M::*)(area&)>(&M::visit)), 4);
    EXPECT_EQ(slot_of(static_cast<void (M::*)(line&)>(&M::visit)), 5);
    EXPECT_EQ(slot_of(static_cast<void (M::*)(point_3d&)>(&M::visit)), 6);
    EXPECT_EQ(slot_of(static_cast<void (M::*)(point_cloud&)>(&M::visit)), 7);
    EXPECT_EQ(slot_of(&M::enter_group), 8);
    EXPECT_EQ(slot_of(&M::leave_group), 9);
    EXPECT_EQ(slot_of(&modifying_function_visitor::apply), 10);
}

TEST(VisitorLayout, GeometryVisitorSlotsFollowTheContract)
{
    using V = geom::visitor;
    EXPECT_EQ(slot_of(static_cast<void (V::*)(const geom::spline&)>(&V::visit)), 2);
    // reserved keeps slot 3 occupied; without it elliptical_arc and the operations after it would
    // each sit one slot lower.
    EXPECT_EQ(slot_of(&V::reserved), 3);
    EXPECT_EQ(slot_of(static_cast<void (V::*)(const geom::elliptical_arc&)>(&V::visit)), 4);
    EXPECT_EQ(slot_of(static_cast<void (V::*)(const geom::arc_3d&)>(&V::visit)), 5);
    EXPECT_EQ(slot_of(static_cast<void (V::*)(const geom::arc&)>(&V::visit)), 6);
    EXPECT_EQ(slot_of(static_cast<void (V::*)(const geom::line_3d&)>(&V::visit)), 7);
    EXPECT_EQ(slot_of(static_cast<void (V::*)(const geom::line&)>(&V::visit)), 8);

    using M = geom::modifying_visitor;
    EXPECT_EQ(slot_of(static_cast<void (M::*)(geom::spline&)>(&M::visit)), 2);
    EXPECT_EQ(slot_of(&M::reserved), 3);
    EXPECT_EQ(slot_of(static_cast<void (M::*)(geom::elliptical_arc&)>(&M::visit)), 4);
    EXPECT_EQ(slot_of(static_cast<void (M::*)(geom::arc_3d&)>(&M::visit)), 5);
    EXPECT_EQ(slot_of(static_cast<void (M::*)(geom::arc&)>(&M::visit)), 6);
    EXPECT_EQ(slot_of(static_cast<void (M::*)(geom::line_3d&)>(&M::visit)), 7);
    EXPECT_EQ(slot_of(static_cast<void (M::*)(geom::line&)>(&M::visit)), 8);
}
#endif

TEST(GeometryVisitor, EachPieceCallsItsOwnOperation)
{
    struct rec : geom::visitor {
        std::vector<std::string> calls;
        void visit(const geom::spline&) override { calls.push_back("spline"); }
        void visit(const geom::elliptical_arc&) override { calls.push_back("elliptical_arc"); }
        void visit(const geom::arc_3d&) override { calls.push_back("arc_3d"); }
        void visit(const geom::arc&) override { calls.push_back("arc"); }
        void visit(const geom::line_3d&) override { calls.push_back("line_3d"); }
        void visit(const geom::line&) override { calls.push_back("line"); }
    };
    struct mrec : geom::modifying_visitor {
        std::vector<std::string> calls;
        void visit(geom::spline&) override { calls.push_back("spline"); }
        void visit(geom::elliptical_arc&) override { calls.push_back("elliptical_arc"); }
        void visit(geom::arc_3d&) override { calls.push_back("arc_3d"); }
        void visit(geom::arc&) override { calls.push_back("arc"); }
        void visit(geom::line_3d&) override { calls.push_back("line_3d"); }
        void visit(geom::line&) override { calls.push_back("line"); }
    };
    line l;
    l.push_back(std::make_unique<geom::line>());
    l.push_back(std::make_unique<geom::line_3d>());
    l.push_back(std::make_unique<geom::arc>());
    l.push_back(std::make_unique<geom::arc_3d>());
    l.push_back(std::make_unique<geom::elliptical_arc>());
    l.push_back(std::make_unique<geom::spline>());
    const std::vector<std::string> expected = {"line", "line_3d", "arc", "arc_3d", "elliptical_arc", "spline"};
    rec r;
    mrec m;
    for (const auto& piece : l) {
        // piece is a const reference to a pointer, which still gives a mutable object. The cast
        // makes this call run on a const one, as a read-only walk does.
        static_cast<const geom::primitive&>(*piece).accept(r);
        piece->accept(m);
    }
    EXPECT_EQ(r.calls, expected);
    EXPECT_EQ(m.calls, expected);
}

// --- function visitors ---

TEST(FunctionVisitor, AppliesToGroupsOnEntryAndToEveryLeaf)
{
    const group root = make_model();
    std::vector<std::string> seen;
    function_call_visitor v([&](const primitive& p) { seen.push_back(name_of(p)); });
    root.accept(v);
    // Each group appears once, at its entry; leaving inner, sub and root adds nothing, so nine
    // primitives give nine names.
    EXPECT_EQ(seen, (std::vector<std::string>{"root", "P", "L", "A", "sub", "C", "M", "inner", "P2"}));
}

TEST(FunctionVisitor, ModifyingFormChangesEveryPrimitive)
{
    group root = make_model();
    modifying_function_call_visitor v([](primitive& p) { p.int_attributes[four_cc("hide")] = 1; });
    root.accept(v);
    std::size_t hidden = 0, total = 0;
    function_call_visitor count([&](const primitive& p) {
        ++total;
        hidden += p.get_int_attribute(four_cc("hide"), 0) == 1;
    });
    root.accept(count);
    EXPECT_EQ(total, 9u);
    EXPECT_EQ(hidden, total);
}

TEST(FunctionVisitor, EmptyFunctionRaisesBadFunctionCall)
{
    // No children are needed, because the function is applied when root itself is entered, and
    // calling an empty std::function throws.
    const group root;
    function_call_visitor v;
    EXPECT_THROW(root.accept(v), std::bad_function_call);
    group mroot;
    modifying_function_call_visitor m;
    EXPECT_THROW(mroot.accept(m), std::bad_function_call);
}

// --- ids ---

namespace {

std::vector<std::uint32_t> ids_in_visit_order(const primitive& root)
{
    std::vector<std::uint32_t> ids;
    function_call_visitor v([&](const primitive& p) { ids.push_back(p.id); });
    root.accept(v);
    return ids;
}

} // namespace

TEST(Ids, FindHighestId)
{
    group root = make_model();
    find_highest_id none;
    root.accept(static_cast<visitor&>(none));
    EXPECT_EQ(none.highest, 0u);
    // M is two levels down and neither first nor last in the walk, so a search that misses nested
    // groups or keeps only the latest id fails.
    dynamic_cast<group&>(*root.children[3]).children[1]->id = 17;
    root.children[0]->id = 3;
    find_highest_id h;
    static_cast<const group&>(root).accept(h);
    EXPECT_EQ(h.highest, 17u);
}

TEST(Ids, AllUnsetAreNumberedInVisitOrderRootFirst)
{
    group root = make_model();
    EXPECT_EQ(assign_missing_ids(root), 9u);
    EXPECT_EQ(ids_in_visit_order(root), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The root also records the next free id, one above the highest in use: 9 + 1 = 10.
    EXPECT_EQ(root.get_int_attribute(next_free_id_code, 0), 10);
}

TEST(Ids, NewIdsFollowTheHighestAndExistingOnesStay)
{
    struct Case {
        const char* legend;
        std::vector<std::uint32_t> before;
        std::vector<std::uint32_t> after;
        std::uint32_t result;
        std::int32_t next_free;
    };
    // In the last row the root is visited before the child with id 3, yet it gets 4: the highest
    // id of the whole tree has to be known before numbering starts. With nothing unset, 4, 2, 9
    // stays as it is and the result is still the highest, 9.
    const Case cases[] = {
        {"ids 7 and 0", {7, 0}, {7, 8}, 8, 9},
        {"all set", {4, 2, 9}, {4, 2, 9}, 9, 10},
        {"repeats are kept", {5, 5, 0}, {5, 5, 6}, 6, 7},
        {"root unset, child set", {0, 3, 0}, {4, 3, 5}, 5, 6},
    };
    for (const auto& k : cases) {
        group root;
        root.id = k.before[0];
        for (std::size_t i = 1; i < k.before.size(); ++i)
            root.add_point().id = k.before[i];
        EXPECT_EQ(assign_missing_ids(root), k.result) << k.legend;
        EXPECT_EQ(ids_in_visit_order(root), k.after) << k.legend;
        EXPECT_EQ(root.get_int_attribute(next_free_id_code, 0), k.next_free) << k.legend;
    }
}

TEST(Ids, NoIdLeftIsAnErrorNotAWrapToZero)
{
    // An id of 0xFFFFFFFF read from a file leaves no fresh id for a new object.
    group root;
    root.id = 1;
    // The highest id plus one would wrap a 32-bit counter to 0, the value that means unset, so the
    // last point would be numbered and still have no id.
    root.add_point().id = 0xFFFFFFFFu;
    root.add_point();
    try {
        assign_missing_ids(root);
        ADD_FAILURE() << "no error";
    } catch (const std::overflow_error& e) {
        EXPECT_STREQ(e.what(), "cad::fill_unassigned_ids: no id left");
    }
    EXPECT_EQ(root.children[1]->id, 0u);
}

TEST(Ids, FixDuplicateIdsRenumbersLaterRepeats)
{
    // Root 0, lines 7, 7 and 0: the second 7 and the second 0 get fresh ids after the highest.
    group root;
    for (std::uint32_t id : {7u, 7u, 0u})
        add_named<line>(root, "l", id);
    find_highest_id h;
    static_cast<const group&>(root).accept(h);
    // The counter has to start at the highest id, 7 here; starting lower could give an early
    // repeat an id that a later primitive already has.
    fix_duplicate_ids fix(h.highest);
    root.accept(fix);
    // Unlike assign_missing_ids, this pass treats 0 as an ordinary id, so the root, the first to
    // have it, keeps it.
    EXPECT_EQ(ids_in_visit_order(root), (std::vector<std::uint32_t>{0, 7, 8, 9}));
    EXPECT_EQ(fix.renumbered, 2u);
    EXPECT_EQ(fix.counter, 9u);

    group full;
    // Root and child share the largest 32-bit id. The root keeps it, and there is no higher one
    // left to give the child.
    full.id = 0xFFFFFFFFu;
    full.add_point().id = 0xFFFFFFFFu;
    fix_duplicate_ids none_left(0xFFFFFFFFu);
    EXPECT_THROW(full.accept(none_left), std::overflow_error);
}

// --- find visitor and cursor ---

TEST(FindVisitor, RecordsThePathOfEveryMatch)
{
    const group root = make_model();
    find_visitor all([](const primitive&) { return true; });
    root.accept(all);
    // A path lists child positions from the root down, so the root itself is the empty path and
    // {3, 1} is M, child 1 of child 3.
    const std::list<find_visitor::path_type> expected = {
        {}, {0}, {1}, {2}, {3}, {3, 0}, {3, 1}, {3, 2}, {4},
    };
    EXPECT_EQ(all.matches, expected);
    EXPECT_TRUE(all.path.empty());
}

TEST(Cursor, LocatesByIdAndByIdentity)
{
    group root = make_model();
    assign_missing_ids(root); // root 1, P 2, L 3, A 4, sub 5, C 6, M 7, inner 8, P2 9
    struct Case {
        std::uint32_t id;
        std::vector<std::uint32_t> positions;
        const char* holder;
        std::uint32_t position;
    };
    // The root has no holder above it, so its empty cursor resolves to root with position 5, the
    // number of its children, which is where an append would go.
    const Case cases[] = {
        {1, {}, "root", 5},     {2, {0}, "root", 0},    {5, {3}, "root", 3},
        {7, {3, 1}, "sub", 1},  {8, {3, 2}, "sub", 2},  {9, {4}, "root", 4},
    };
    for (const auto& k : cases) {
        const cursor c(root, k.id);
        EXPECT_EQ(c.positions(), k.positions) << k.id;
        auto [holder, position] = c.find(root);
        ASSERT_NE(holder, nullptr) << k.id;
        EXPECT_EQ(name_of(*holder), k.holder) << k.id;
        EXPECT_EQ(position, k.position) << k.id;
        auto [cholder, cposition] = c.find(static_cast<const group&>(root));
        EXPECT_EQ(cholder, holder) << k.id;
        EXPECT_EQ(cposition, position) << k.id;
    }

    // Identity tells apart two objects that share an id.
    auto& sub = dynamic_cast<group&>(*root.children[3]);
    sub.children[0]->id = 2;
    EXPECT_EQ(cursor(root, *sub.children[0]).positions(), (std::vector<std::uint32_t>{3, 0}));
    EXPECT_EQ(cursor(root, *root.children[0]).positions(), (std::vector<std::uint32_t>{0}));
    EXPECT_EQ(cursor(root, root).positions(), (std::vector<std::uint32_t>{}));
}

TEST(Cursor, ConstructionErrors)
{
    group root = make_model();
    assign_missing_ids(root);
    root.children[4]->id = root.children[1]->id;
    struct Case {
        std::uint32_t id;
        const char* message;
    };
    const Case cases[] = {
        {999, "cad::cursor: id not found"},
        {root.children[1]->id, "cad::cursor: id found multiple times"},
    };
    for (const auto& k : cases) {
        try {
            cursor c(root, k.id);
            ADD_FAILURE() << k.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), k.message);
        }
    }
    const point_3d stranger;
    // The match is by identity: a point of the same type that is not in the tree is not taken for
    // P or P2.
    EXPECT_THROW(cursor(root, stranger), std::runtime_error);
}

TEST(Cursor, FindEndPositionsAndErrors)
{
    group root = make_model();
    using P = std::vector<cursor::position_type>;

    // end_position stands for the child count of the group reached, 3 for sub, so it names the
    // same place as the explicit 3 below.
    auto end_of_sub = cursor(P{3, cursor::end_position}).find(root);
    EXPECT_EQ(name_of(*end_of_sub.first), "sub");
    EXPECT_EQ(end_of_sub.second, 3u);
    auto after_last = cursor(P{3, 3}).find(root); // one past the last child: an insert position
    EXPECT_EQ(after_last.second, 3u);
    auto empty_inner = cursor(P{3, 2, 0}).find(root);
    EXPECT_EQ(name_of(*empty_inner.first), "inner");
    EXPECT_EQ(empty_inner.second, 0u);

    struct Case {
        const char* legend;
        P positions;
        const char* message;
    };
    // Inner elements must name an existing child that is a group: root has five children, so 7
    // fails. The last element may equal the child count, so 3 is valid in sub and 4 is the first
    // refused.
    const Case cases[] = {
        {"inner element names a point", {0, 0}, "cad::cursor::find: cursor does not point to a group"},
        {"inner element names a line", {3, 0, 1}, "cad::cursor::find: cursor does not point to a group"},
        {"inner element past the children", {7, 0}, "cad::cursor::find: position out of range"},
        {"last element past the end", {3, 4}, "cad::cursor::find: position out of range"},
    };
    for (const auto& k : cases) {
        try {
            cursor(k.positions).find(root);
            ADD_FAILURE() << k.legend;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), k.message) << k.legend;
        }
    }
    // The handler above takes std::logic_error, the base of std::out_of_range, so the exact type
    // is checked here.
    EXPECT_THROW(cursor(P{7, 0}).find(root), std::out_of_range);
}

TEST(Cursor, RootThatIsNoGroup)
{
    line l;
    l.id = 4;
    const cursor c(l, 4u);
    EXPECT_TRUE(c.empty());
    // The cursor is empty because the line is itself the root, and as it is no group, find answers
    // with a null holder. Callers have to test for that before using it.
    auto [holder, position] = c.find(l);
    EXPECT_EQ(holder, nullptr);
    EXPECT_EQ(position, 0u);
    EXPECT_THROW(cursor(std::vector<cursor::position_type>{0, 1}).find(l), std::logic_error);
}
