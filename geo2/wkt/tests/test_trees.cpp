// Both WKT trees: navigation, the shared edge cases, and the mutable tree's
// editing and comparison.
#include "geo2/wkt/const_wkt_object.h"
#include "geo2/wkt/reformat.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace Hvl::geo2::wkt;

namespace {

// Has no blanks outside the quotes and uses square brackets, so to_wkt(false) must give it back
// character for character. GEOGCS, DATUM and SPHEROID all carry the name "WGS 84", so a lookup by
// name alone could not tell them apart; the keyword has to match too.
const std::string geogcs = "GEOGCS[\"WGS 84\",DATUM[\"WGS 84\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                           "UNIT[\"degree\",0.0174532925199433]]";

TEST(ConstWktObject, NavigatesTheGeogcsExample)
{
    const const_wkt_object tree(geogcs);
    // The tree object is itself the root: a node that holds the top-level nodes as its children.
    // One GEOGCS at the top level therefore means child_count() is 1, not 0.
    EXPECT_TRUE(tree.is_collection());
    ASSERT_EQ(tree.child_count(), 1u);
    const auto* g = tree.first_child();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->is_keyword("GEOGCS"));
    EXPECT_FALSE(g->is_keyword("GEOG")); // exact, not a prefix
    EXPECT_FALSE(g->is_collection());
    EXPECT_EQ(g->name(), "WGS 84");
    // The quoted name counts as value 0. DATUM and UNIT are children and do not add to the count.
    EXPECT_EQ(g->value_count(), 1u);
    EXPECT_EQ(g->child_count(), 2u);
    const auto* s = tree.find_recursive("SPHEROID");
    ASSERT_NE(s, nullptr);
    // Indexes run over all values of the node, name included: 0 is "WGS 84", 1 is 6378137 and 2 is
    // 298.257223563.
    EXPECT_EQ(s->value_as_double(1), 6378137.0);
    EXPECT_EQ(s->value_as_double(2), 298.257223563);
    EXPECT_EQ(s->value_as_int(1), 6378137);
    // Searches return the address of the node inside the tree, so two ways to the same node can be
    // compared by pointer. Keyword and name are both case-sensitive, as the next two checks show.
    EXPECT_EQ(tree.find_named_recursive("SPHEROID", "WGS 84"), s);
    EXPECT_EQ(tree.find_named_recursive("SPHEROID", "wgs 84"), nullptr);
    EXPECT_EQ(tree.find_recursive("spheroid"), nullptr);
    EXPECT_EQ(g->find_child_by_keyword("UNIT")->value(0), "degree");
    // The value may be at an index other than 0 and is given as text: here it matches value 1 of
    // UNIT, not its name.
    EXPECT_EQ(g->find_child_with_value("UNIT", "0.0174532925199433"), g->find_child_by_keyword("UNIT"));
    EXPECT_EQ(g->find_child_with_value("UNIT", "radian"), nullptr);
    EXPECT_TRUE(g->has_value("WGS 84"));
    // Siblings in order through the links.
    const auto* datum = g->first_child();
    EXPECT_TRUE(datum->is_keyword("DATUM"));
    EXPECT_TRUE(datum->next_sibling()->is_keyword("UNIT"));
    EXPECT_EQ(datum->next_sibling()->next_sibling(), nullptr);
    EXPECT_EQ(tree.next_sibling(), nullptr);
    // Out of range.
    EXPECT_EQ(g->value(5), "");
    // A missing value reads as 0, the same as a stored 0. A caller who has to tell them apart must
    // look at value_count() first.
    EXPECT_EQ(g->value_as_int(5), 0);
    EXPECT_EQ(g->value_as_double(5), 0.0);
    EXPECT_EQ(tree.to_wkt(false), geogcs);
}

TEST(ConstWktObject, IndentedExampleHasFourLines)
{
    // Each child starts a new line, four blanks deeper per level, while a node's own values stay
    // on the line of its keyword. Closing brackets follow the last element directly and no line
    // break ends the text.
    const std::string expected = "GEOGCS[\"WGS 84\",\n"
                                 "    DATUM[\"WGS 84\",\n"
                                 "        SPHEROID[\"WGS 84\",6378137,298.257223563]],\n"
                                 "    UNIT[\"degree\",0.0174532925199433]]";
    EXPECT_EQ(const_wkt_object(geogcs).to_wkt(true), expected);
    EXPECT_EQ(wkt_object(geogcs).to_wkt(true), expected);
}

// The same texts through both trees.
struct shape_case {
    const char* legend;
    const char* text;
    // Expected status of the read-only tree. In the rows below 0 is a clean read, 1 an end inside
    // brackets, 2 a surplus closing bracket and 3 a bracket without a keyword.
    int32_t status;
    const char* written; // to_wkt(false) of both trees; empty when there are no nodes
    // This is not the same as status being 0: the rows with status 2 and 3 still parse and yield
    // nodes, and just the unclosed text fails.
    bool parses;         // the mutable tree's parse
};

// The malformed rows fix what survives. In A[[1],2] the 1 is kept as a value of A and the 2 does
// not appear in the output; in [1]A[2] the leading pair vanishes and A[2] is read normally.
const shape_case shape_cases[] = {
    {"ends inside brackets", "GEOGCS[\"x\",UNIT[\"d\",1]", 1, "", false},
    {"closed", "GEOGCS[\"x\",UNIT[\"d\",1]]", 0, "GEOGCS[\"x\",UNIT[\"d\",1]]", true},
    {"parentheses and blanks", "GEOGCS ( \"W 1\" , UNIT ( \"d\" , 1 ) )", 0, "GEOGCS[\"W 1\",UNIT[\"d\",1]]", true},
    {"two top-level nodes", "A[1],B[2]", 0, "A[1],B[2]", true},
    {"surplus closing bracket between top-level nodes", "A[1]]B[2]", 2, "A[1],B[2]", true},
    {"bracket without keyword", "A[[1],2]", 3, "A[1]", true},
    {"lone bracket pair first", "[1]A[2]", 3, "A[2]", true},
};

TEST(WktTrees, SharedShapes)
{
    for (const auto& c : shape_cases) {
        const const_wkt_object tree(c.text);
        EXPECT_EQ(tree.status(), c.status) << c.legend;
        EXPECT_EQ(tree.to_wkt(false), c.written) << c.legend;
        wkt_object mutable_tree;
        EXPECT_EQ(mutable_tree.parse(c.text), c.parses) << c.legend;
        if (c.parses) {
            EXPECT_EQ(mutable_tree.to_wkt(false), c.written) << c.legend;
        }
        // A constructor cannot return false, so a text that fails shows as a tree without nodes,
        // which writes as the empty string. That is why this check also runs for the failing row.
        EXPECT_EQ(wkt_object(c.text).to_wkt(false), c.written) << c.legend;
    }
}

// The trees drop commas: without the rule a text whose commas are lost
// (or a value run into the next) would read as the whole text.
TEST(WktTrees, ATextLackingACommaIsRefused)
{
    // Hides the file-level geogcs within this test. It has a PRIMEM between DATUM and UNIT, whose
    // comma is removed below.
    const std::string geogcs = "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                               "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]";
    std::string no_commas = geogcs;
    // No comma of this text stands inside quotes, so the replacement touches separators only and
    // leaves every name as it was.
    std::replace(no_commas.begin(), no_commas.end(), ',', ' ');
    std::string one_lost = geogcs;
    // Erases one character, so the bracket that closes DATUM is followed directly by PRIMEM.
    // Inside GEOGCS that is refused, whereas the top-level pair in A[1]]B[2] above is read without
    // a comma.
    one_lost.erase(one_lost.find(",PRIMEM"), 1);
    for (const std::string& text : {no_commas, one_lost}) {
        SCOPED_TRACE(text);
        const const_wkt_object tree(text);
        EXPECT_EQ(tree.status(), status_missing_comma);
        EXPECT_EQ(tree.child_count(), 0u);
        EXPECT_EQ(tree.refusal(), "the WKT text lacks a comma between two elements");
        wkt_object existing("B[1]");
        std::string reason;
        EXPECT_FALSE(existing.parse(text, reason));
        EXPECT_EQ(reason, "the WKT text lacks a comma between two elements");
        EXPECT_EQ(wkt_object(text).child_count(), 0u);
    }
    // The counterpart: with its commas in place the same text gives no refusal and survives the
    // mutable tree unchanged.
    EXPECT_EQ(const_wkt_object(geogcs).refusal(), "");
    EXPECT_EQ(wkt_object(geogcs).to_wkt(false), geogcs);
}

TEST(WktTrees, ValuesAfterAChild)
{
    // The read-only tree ends a node's values at its first child; the
    // mutable tree reads on.
    const const_wkt_object tree("A[B[1],2]");
    EXPECT_EQ(tree.first_child()->value_count(), 0u);
    // The 2 is lost in writing as well, so the output of the read-only tree can hold less than its
    // input.
    EXPECT_EQ(tree.to_wkt(false), "A[B[1]]");
    const wkt_object m("A[B[1],2]");
    EXPECT_EQ(m.first_child()->value_count(), 1u);
    // Values are written before children, so the 2 moves ahead of B. The order between values and
    // children is not kept by the mutable tree.
    EXPECT_EQ(m.to_wkt(false), "A[2,B[1]]");
}

TEST(WktTrees, NestingBeyondTheLimitIsRefused)
{
    // Builds a chain of single nodes: nested(2) is A[A[1]]. The number of levels equals the
    // bracket depth.
    const auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "A[";
        return text + "1" + std::string(size_t(levels), ']');
    };
    // Exactly at the limit the text is still read. The search returns the outermost A, which holds
    // only a child; the 1 belongs to the innermost node, hence no values.
    EXPECT_EQ(const_wkt_object(nested(max_nesting_depth)).find_recursive("A")->value_count(), 0u);
    EXPECT_TRUE(wkt_object().parse(nested(max_nesting_depth)));
    // One level too many and a vastly deeper text must end alike, with the depth reported as 65
    // both times rather than the real depth of the text.
    for (int levels : {max_nesting_depth + 1, 300000}) {
        const std::string text = nested(levels);
        const const_wkt_object tree(text);
        EXPECT_EQ(tree.child_count(), 0u);
        EXPECT_EQ(tree.max_depth(), max_nesting_depth + 1); // the lexer stopped there
        EXPECT_EQ(tree.status(), status_too_deep);
        EXPECT_EQ(refusal_reason(tree.status()), "the WKT text nests deeper than 64 levels");
        EXPECT_EQ(wkt_object(text).child_count(), 0u);
        wkt_object existing("B[1]");
        std::string reason;
        EXPECT_FALSE(existing.parse(text, reason));
        EXPECT_EQ(reason, "the WKT text nests deeper than 64 levels");
        // A refused parse leaves the nodes that were there before untouched.
        EXPECT_EQ(existing.to_wkt(false), "B[1]");
    }
    // Starts non-empty to show that a successful parse clears the reason, so a caller may reuse
    // one string for several calls.
    std::string reason = "stale";
    EXPECT_TRUE(wkt_object().parse(nested(max_nesting_depth), reason));
    EXPECT_EQ(reason, "");
    EXPECT_FALSE(wkt_object().parse("A[B[1]", reason));
    EXPECT_EQ(reason, "the WKT text ends inside brackets");
}

// Every reader takes a bare value by atof: a number beyond double's range,
// or a word strtod takes for an infinity or NaN, would reach it as one.
// Both trees refuse the whole text and name the element.
TEST(WktTrees, BareValuesThatAreNoFiniteNumberAreRefused)
{
    // A 1 followed by 399 zeros is 1e399, beyond double's largest value of about 1.8e308 although
    // the text has no exponent.
    const std::string digits400 = "1" + std::string(399, '0');
    // The reason quotes the value and then its element: the keyword, followed by the name in
    // brackets if the node has a quoted one, as in A["x"]. Values outside any node are reported at
    // the top level. A value as long as digits400 is cut to its first 40 characters plus "...".
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {"A[5e308]", "the value 5e308 of A is no finite number"},
        {"A[1e309]", "the value 1e309 of A is no finite number"},
        {"A[-5e308]", "the value -5e308 of A is no finite number"},
        {"A[inf]", "the value inf of A is no finite number"},
        {"A[-INFINITY]", "the value INFINITY of A is no finite number"}, // the sign is a token of its own
        {"A[nan]", "the value nan of A is no finite number"},
        {"A[\"x\",inf]", "the value inf of A[\"x\"] is no finite number"},
        {"A[" + digits400 + "]", "the value " + digits400.substr(0, 40) + "... of A is no finite number"},
        {"A[" + digits400 + ".5]", "the value " + digits400.substr(0, 40) + "... of A is no finite number"},
        {R"(GEOGCS["g",DATUM["d",SPHEROID["WGS 84",6378137e302,298.257223563]],UNIT["degree",0.01745]])",
         R"(the value 6378137e302 of SPHEROID["WGS 84"] is no finite number)"},
        {"A[B[1],1e999]", "the value 1e999 of A is no finite number"}, // a value after a child
        {"1e999,A[1]", "the value 1e999 at the top level of the WKT text is no finite number"},
        {"A[1] B[C[\"c\",2,-1e400]]", "the value -1e400 of C[\"c\"] is no finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const const_wkt_object tree(c.text);
        // One bad value empties the whole tree, even where other nodes are well formed, as A[1] is
        // in the last row.
        EXPECT_EQ(tree.child_count(), 0u);
        EXPECT_EQ(tree.value_count(), 0u);
        EXPECT_EQ(tree.refusal(), c.reason);
        EXPECT_EQ(const_wkt_object(tree).refusal(), c.reason); // a copy reads the text again
        const_wkt_object moved(const_wkt_object(c.text));
        EXPECT_EQ(moved.refusal(), c.reason);
        EXPECT_EQ(moved.child_count(), 0u);
        EXPECT_EQ(wkt_object(c.text).child_count(), 0u);
        std::string reason;
        EXPECT_FALSE(wkt_object().parse(c.text, reason));
        // Both trees must give the same wording, so the reason does not depend on which one read
        // the text.
        EXPECT_EQ(reason, c.reason);
    }
    // Numbers within double's range are read, the ones that underflow to
    // zero or a subnormal among them; quoted texts are names, not numbers.
    for (const char* text :
         {"A[1.7976931348623157e308]", "A[-1.7976931348623157e308]", "A[1e-400]", "A[4.9e-324]",
          "AXIS[\"E\",EAST]", "A[\"inf\",\"nan\",\"1e999\"]", "DATUM[\"Nanjing\",1]"}) {
        // The list holds the largest finite double with either sign, 1e-400, which becomes zero,
        // and 4.9e-324, the smallest subnormal. EAST is a bare word that strtod does not take for
        // an infinity or NaN, so it is let through.
        SCOPED_TRACE(text);
        const const_wkt_object tree(text);
        EXPECT_EQ(tree.refusal(), "");
        EXPECT_EQ(tree.child_count(), 1u);
        std::string reason = "stale";
        wkt_object read;
        EXPECT_TRUE(read.parse(text, reason));
        EXPECT_EQ(reason, "");
        // Writes the tree and reads it again: the accepted values must survive the round trip
        // under strict comparison.
        EXPECT_TRUE(read.is_equal(wkt_object(read.to_wkt(false)), true));
    }
    EXPECT_EQ(const_wkt_object("A[1]").refusal(), "");
    EXPECT_EQ(const_wkt_object("A[1").refusal(), "the WKT text ends inside brackets");
}

// Ten megabytes of opening brackets: the lexer stops at the first bracket
// beyond the limit instead of cutting the whole text into tokens.
TEST(WktTrees, ABracketFloodStopsTheLexerAtTheLimit)
{
    // 10u << 20 is 10485760 characters, all of them opening brackets without a keyword.
    const std::string flood(10u << 20, '[');
    // The filters decide which tokens are kept, but depth must be counted in any case: the
    // read-only filter drops brackets and still has to stop at the limit.
    for (const token_filter& filter : {read_only_tree_filter(), mutable_tree_filter(), whitespace_filter()}) {
        tokenizer t;
        EXPECT_LE(t.tokenize(flood, filter).size(), size_t(max_nesting_depth) + 1);
        EXPECT_EQ(t.status(), status_too_deep);
    }
    EXPECT_EQ(const_wkt_object(flood).child_count(), 0u);
    EXPECT_EQ(const_wkt_object(flood).tokens().size(), 0u); // the read-only filter drops brackets
    EXPECT_FALSE(wkt_object().parse(flood));
    // Compacting a refused text gives an empty string, not a shortened piece of it.
    EXPECT_EQ(compact_wkt(flood), "");
}

TEST(ConstWktObject, CopyOutlivesTheOriginal)
{
    // Held by pointer so that the original can be destroyed while its copies are still in use.
    auto original = std::make_unique<const_wkt_object>(geogcs);
    const const_wkt_object copy(*original);
    // Starts with a tree of its own, which the assignment has to replace completely.
    const_wkt_object assigned("X[1]");
    assigned = *original;
    original.reset();
    // The cast gives both list elements the same pointer type; without it the braces would mix
    // const and non-const pointers and the loop would not compile.
    for (const const_wkt_object* t : {&copy, static_cast<const const_wkt_object*>(&assigned)}) {
        EXPECT_EQ(t->to_wkt(false), geogcs);
        EXPECT_EQ(t->find_recursive("SPHEROID")->value_as_double(1), 6378137.0);
        // Tokens point at the text they were cut from. A copy must therefore point its tokens at
        // its own text; pointers taken over from the original would dangle after the reset above.
        for (const token& k : t->tokens())
            EXPECT_EQ(k.source, &t->text());
    }
}

TEST(ConstWktObject, MoveTakesTheNodesAlong)
{
    const_wkt_object source(geogcs);
    // The address is noted before the moves. Finding the same address afterwards proves that the
    // nodes changed owner and were not built again, so node pointers stay usable across a move.
    const auto* spheroid = source.find_recursive("SPHEROID");
    const_wkt_object moved(std::move(source));
    EXPECT_EQ(moved.find_recursive("SPHEROID"), spheroid);
    // The source is left as an empty tree that can still be queried and written.
    EXPECT_EQ(source.child_count(), 0u);
    EXPECT_EQ(source.to_wkt(false), "");
    const_wkt_object target("X[1]");
    target = std::move(moved);
    EXPECT_EQ(target.find_recursive("SPHEROID"), spheroid);
    EXPECT_EQ(target.to_wkt(false), geogcs);
}

TEST(ConstWktObject, EqualityAndConversion)
{
    const const_wkt_object a(geogcs);
    // The same content with round brackets and extra blanks; neither takes part in the comparison.
    // The text c below differs from a in the last digit of 298.257223563 alone, which is enough to
    // make it unequal.
    const const_wkt_object b("GEOGCS ( \"WGS 84\", DATUM(\"WGS 84\",SPHEROID(\"WGS 84\",6378137,298.257223563)),"
                             " UNIT(\"degree\",0.0174532925199433))");
    const const_wkt_object c("GEOGCS[\"WGS 84\",DATUM[\"WGS 84\",SPHEROID[\"WGS 84\",6378137,298.257223564]],"
                             "UNIT[\"degree\",0.0174532925199433]]");
    EXPECT_TRUE(a.is_equal(b));
    EXPECT_FALSE(a != b);
    EXPECT_TRUE(a != c);
    const wkt_object m = a.to_wkt_object();
    // Converting the read-only tree must give the same result as parsing the text directly into a
    // mutable one.
    EXPECT_EQ(m, wkt_object(geogcs));
    EXPECT_TRUE(m.is_collection());
}

TEST(WktObject, ConstructionAndTypes)
{
    const wkt_object o("GEOGCS[\"WGS 84\",UNIT[\"degree\",0.0174532925199433]],AXIS[\"Easting\",EAST]");
    EXPECT_TRUE(o.is_collection());
    EXPECT_EQ(o.keyword(), "");
    const wkt_object* g = o.child(0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->value_type(0), value_text);
    // An index out of range gives -1, which differs from both value types and so cannot be
    // mistaken for one.
    EXPECT_EQ(g->value_type(1), -1);
    const wkt_object* unit = g->child(0);
    EXPECT_EQ(unit->value_type(0), value_text);
    EXPECT_EQ(unit->value_type(1), value_number);
    EXPECT_EQ(o.child(1)->value(1), "EAST");
    // The type tells whether the value stood in quotes, not whether it is numeric: the bare word
    // EAST counts as value_number.
    EXPECT_EQ(o.child(1)->value_type(1), value_number);
    EXPECT_EQ(o.child(2), nullptr);
    // A date without quotes is not stored; in quotes it is a text.
    EXPECT_EQ(wkt_object("T[2020-01-01T00:00:00Z]").child(0)->value_count(), 0u);
    EXPECT_EQ(wkt_object("T[\"2020-01-01T00:00:00Z\"]").child(0)->value_type(0), value_text);
}

TEST(WktObject, IsKeywordIsAPrefixWhileFindsAreExact)
{
    const wkt_object o(geogcs);
    const wkt_object* g = o.child(0);
    // The direction is easy to misread: the node's keyword must be a prefix of the argument, after
    // the argument's leading blanks are skipped. GEOGCSX therefore matches a GEOGCS node and the
    // shorter GEOG does not.
    EXPECT_TRUE(g->is_keyword("  GEOGCS"));
    EXPECT_TRUE(g->is_keyword("GEOGCSX"));
    EXPECT_FALSE(g->is_keyword("GEOG"));
    EXPECT_EQ(o.find_recursive("GEOGCSX"), nullptr);
    EXPECT_EQ(o.find("GEOGCS"), g);
    EXPECT_TRUE(wkt_object().is_keyword("  "));
    // An empty keyword would be a prefix of anything, yet it matches only an argument that is
    // blank.
    EXPECT_FALSE(wkt_object().is_keyword(" X"));
}

TEST(WktObject, ParseAppendsAndFailsWithoutRemoving)
{
    wkt_object o("A[1],B[2]");
    EXPECT_FALSE(o.parse("C[3"));
    EXPECT_EQ(o.child_count(), 2u);
    // parse() adds to the existing nodes and does not replace them; a caller who wants only the
    // new text needs an empty tree.
    EXPECT_TRUE(o.parse("C[3]"));
    EXPECT_EQ(o.to_wkt(false), "A[1],B[2],C[3]");
    // An unclosed node after a closed one: false, the first stays.
    wkt_object p;
    EXPECT_FALSE(p.parse("A[1]B[C[2]"));
    EXPECT_EQ(wkt_object("A[1]B[C[2]").child_count(), 0u);
}

TEST(WktObject, ValuesAndChildren)
{
    wkt_object o;
    o.set_keyword("SPHEROID");
    o.add_number(6378137.0);
    // An empty number text adds no value. The count is thus 1 + 0 + 3 = 4, and index 2 is the -0.5
    // from add_numbers.
    o.add_number_text("");
    o.add_numbers(1.0, -0.5, 2.0);
    EXPECT_EQ(o.value_count(), 4u);
    EXPECT_EQ(o.value(0), "6378137.000000000000000");
    EXPECT_EQ(o.value(2), "-0.500000000000000");
    EXPECT_TRUE(o.set_number(0, 6378137.0));
    // The two setters format differently: add_number writes 15 decimals, set_number writes 6378137
    // without any. The stored text of the same number depends on how it got there.
    EXPECT_EQ(o.value(0), "6378137");
    EXPECT_FALSE(o.set_text_value(0, "x")); // a number value
    EXPECT_FALSE(o.set_number(9, 1.0));
    // The name is simply the first value, even when that is a number.
    EXPECT_EQ(o.name_ref(), "6378137");
    EXPECT_EQ(wkt_object().name_ref(), "");

    wkt_object root;
    const wkt_object pair("A[1],B[2]");
    // Adding a collection adds its children one by one, not the collection itself, and returns the
    // last one added.
    EXPECT_EQ(root.add_child(pair)->keyword(), "B"); // flattened
    EXPECT_EQ(root.child_count(), 2u);
    root.add_child(wkt_object());
    EXPECT_EQ(root.child_count(), 3u); // an empty node is appended as it is
    root.add_child_from_text("UNIT", " \t ");
    EXPECT_EQ(root.child_count(), 3u); // nothing left: nothing added
    // The parsed top-level nodes become the children of a node with the keyword.
    root.add_child_from_text("TRANSFORM", " X [ \"me tre\" , 1 ] ");
    // Index 3 follows A, B and the empty node. Blanks outside quotes are dropped, while the one
    // inside "me tre" stays.
    EXPECT_EQ(root.child(3)->to_wkt(false), "TRANSFORM[X[\"me tre\",1]]");
    EXPECT_TRUE(root.remove_child(root.child(2)));
    EXPECT_FALSE(root.remove_child(nullptr));
    // The pointer has to be that of an actual child; pair was copied into root, so its own address
    // is not among them.
    EXPECT_FALSE(root.remove_child(&pair));
    EXPECT_TRUE(root.remove_child_at(0));
    EXPECT_FALSE(root.remove_child_at(5));
    EXPECT_EQ(root.to_wkt(false), "B[2],TRANSFORM[X[\"me tre\",1]]");
}

// Holds eight AUTHORITY nodes at several depths: seven name EPSG, and the one under false_easting
// names X. The counts in the searches below rest on this.
const std::string projcs =
    "PROJCS[\"ED50 / UTM zone 31N\",GEOGCS[\"ED50\",DATUM[\"European_Datum_1950\",SPHEROID[\"International 1924\","
    "6378388,297,AUTHORITY[\"EPSG\",\"7022\"]],AUTHORITY[\"EPSG\",\"6230\"]],PRIMEM[\"Greenwich\",0,AUTHORITY["
    "\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\","
    "\"4230\"]],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"scale_factor\",0.9996],PARAMETER["
    "\"false_easting\",500000,AUTHORITY[\"X\",\"1\"]],UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AXIS["
    "\"Easting\",EAST],AXIS[\"Northing\",NORTH],AUTHORITY[\"EPSG\",\"23031\"]]";

TEST(WktObject, SearchAndRemoval)
{
    wkt_object o(projcs);
    EXPECT_EQ(o.count_keyword("AUTHORITY"), 8u);
    std::vector<wkt_object> found;
    o.find_all("AUTHORITY", found);
    ASSERT_EQ(found.size(), 8u);
    EXPECT_EQ(found[0].value(1), "7022"); // depth first, parent before its descendants
    found.clear();
    o.find_all_with_value("AXIS", "NORTH", found);
    EXPECT_EQ(found.size(), 1u);
    // The inner node need not be a direct child: SPHEROID sits under DATUM, and the GEOGCS around
    // both is returned.
    EXPECT_EQ(o.find_containing("GEOGCS", "SPHEROID", "International 1924"), o.find("GEOGCS"));
    EXPECT_EQ(o.find_containing("GEOGCS", "SPHEROID", "GRS 1980"), nullptr);
    EXPECT_NE(o.find_child("PROJCS"), nullptr);
    EXPECT_NE(o.find("PROJCS")->find_child("AXIS", "NORTH"), nullptr);

    wkt_object a = o;
    EXPECT_TRUE(a.remove_child_with_value("AUTHORITY", "EPSG"));
    // Despite its name the removal reaches every depth: the seven EPSG nodes go and the X one
    // under PARAMETER is left.
    EXPECT_EQ(a.count_keyword("AUTHORITY"), 1u);
    EXPECT_TRUE(a.remove_all("AUTHORITY"));
    EXPECT_EQ(a.count_keyword("AUTHORITY"), 0u);
    // The result tells whether anything was removed, so a second call returns false.
    EXPECT_FALSE(a.remove_all("AUTHORITY"));
    EXPECT_TRUE(a.remove_text_only_children("PROJECTION"));
    EXPECT_EQ(a.count_keyword("PROJECTION"), 0u);
    EXPECT_EQ(a.count_keyword("PARAMETER"), 2u); // two values: not text-only
}

TEST(WktObject, Names)
{
    wkt_object o(projcs);
    EXPECT_TRUE(o.rename_all("GEOGCS", "ED50", "ED 50"));
    // After the first call no GEOGCS is named ED50 any more, so nothing is renamed and the result
    // is false.
    EXPECT_FALSE(o.rename_all("GEOGCS", "ED50", "x"));
    EXPECT_EQ(o.find("GEOGCS")->name(), "ED 50");
    o.spaces_to_underscores();
    EXPECT_EQ(o.find("GEOGCS")->name(), "ED_50");
    EXPECT_EQ(o.find("PROJCS")->name(), "ED50_/_UTM_zone_31N");
    EXPECT_EQ(o.find("PARAMETER")->name(), "scale_factor");
    o.underscores_to_spaces();
    // This does not undo spaces_to_underscores(): European_Datum_1950 had its underscores from the
    // start and loses them here.
    EXPECT_EQ(o.find("DATUM")->name(), "European Datum 1950");
    EXPECT_EQ(o.find("PARAMETER")->name(), "scale_factor"); // parameters keep theirs
    o.clear_names();
    EXPECT_EQ(o.find("PROJCS")->name(), "");
    EXPECT_EQ(o.find("DATUM")->name(), "");          // has an AUTHORITY child
    // PROJECTION and AXIS have no AUTHORITY child and keep their names.
    EXPECT_EQ(o.find("PROJECTION")->name(), "Transverse Mercator");
    EXPECT_EQ(o.find("AXIS")->name(), "Easting");
}

TEST(WktObject, TextValuesWithQuotesReadBackAsWritten)
{
    // A name from outside with a lone quote must not end the string early:
    // here it would add a TOWGS84 node for the next reader.
    const std::string crafted = "x\"],TOWGS84[1,2,3],A[\"";
    // Covers the three ways a name can get in: adding a value, replacing one and renaming. Each
    // has to store quotes so that the written text reads back as the same tree and writes the same
    // again.
    for (int setter = 0; setter < 3; ++setter) {
        wkt_object o("GEOGCS[\"old\"]");
        wkt_object* g = o.child(0);
        if (setter == 0)
            g->add_text_value(crafted);
        else if (setter == 1)
            g->set_text_value(0, crafted);
        else
            o.rename_all("GEOGCS", "old", crafted);
        const std::string written = o.to_wkt(false);
        const wkt_object reread(written);
        EXPECT_EQ(reread.count_keyword("TOWGS84"), 0u) << written;
        EXPECT_EQ(reread, o) << written;
        EXPECT_EQ(reread.to_wkt(false), written);
    }
    // Parsed doubled quotes keep their stored form.
    const std::string parsed = "N[\"a\"\"b\",\"\"\"\"]";
    EXPECT_EQ(wkt_object(parsed).to_wkt(false), parsed);
    wkt_object n;
    n.add_text_value("\"\"x\"");
    // A quote that is already doubled is left alone and a lone one is doubled: the leading pair
    // stays, the single quote after x becomes two.
    EXPECT_EQ(n.value(0), "\"\"x\"\"");
}

TEST(WktObject, LooseAndStrictEquality)
{
    const wkt_object a("GEOGCS[\"A\",DATUM[\"D\",SPHEROID[\"S\",6378137,298.257223563]],UNIT[\"degree\",0.017]]");
    const wkt_object b("GEOGCS[\"B\",DATUM[\"E\",SPHEROID[\"T\",6378137,298.257223563]],UNIT[\"degree\",0.017]]");
    EXPECT_TRUE(a.is_equal(b, false));
    EXPECT_FALSE(a.is_equal(b, true));
    EXPECT_TRUE(a.is_equal(a, true));
    // Loose comparison allows numbers to differ slightly: 1.0000001 and 1.0000002 are 1e-7 apart
    // and equal, 1.0 and 1.00001 are 1e-5 apart and not. Bare words need a comparison as text,
    // since atof turns both EAST and NORTH into 0. Each child must find a partner of its own, so
    // X[1],X[1] does not equal X[1],Y[1].
    const struct {
        const char* legend;
        const char* left;
        const char* right;
        bool equal;
    } cases[] = {
        {"numbers within 1e-6", "P[\"x\",1.0000001]", "P[\"x\",1.0000002]", true},
        {"numbers beyond 1e-6", "P[\"x\",1.0]", "P[\"x\",1.00001]", false},
        {"number texts that differ", "P[\"x\",1]", "P[\"x\",1.000]", true},
        {"directions", "AXIS[\"N\",EAST]", "AXIS[\"N\",NORTH]", false},
        {"same direction", "AXIS[\"N\",EAST]", "AXIS[\"N\",EAST]", true},
        {"word against zero", "AXIS[\"N\",EAST]", "AXIS[\"N\",0]", false},
        {"types differ", "P[\"1\"]", "P[1]", false},
        {"children in another order", "A[B[1],C[2]]", "A[C[2],B[1]]", true},
        {"repeated child against two", "A[X[1],X[1]]", "A[X[1],Y[1]]", false},
        {"two against repeated child", "A[X[1],Y[1]]", "A[X[1],X[1]]", false},
        {"child counts differ", "A[X[1]]", "A[X[1],X[1]]", false},
        {"parameter names compared", "PARAMETER[\"a\",1]", "PARAMETER[\"b\",1]", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wkt_object(c.left).is_equal(wkt_object(c.right), false), c.equal) << c.legend;
        // Swapped operands must give the same answer, above all for the rows with repeated
        // children.
        EXPECT_EQ(wkt_object(c.right).is_equal(wkt_object(c.left), false), c.equal) << c.legend;
    }
    // A matching that needs the first choice moved: X matches both children
    // of b loosely (names of DATUM nodes are not compared), Y only the first.
    const wkt_object left("A[DATUM[\"p\",1],DATUM[\"q\",1,Q[1]]]");
    const wkt_object right("A[DATUM[\"r\",1,Q[1]],DATUM[\"s\",1]]");
    // The pairs cross: p goes with s, as neither has a child, and q with r, as both hold Q[1].
    // Strict comparison fails because the names differ.
    EXPECT_TRUE(left.is_equal(right, false));
    EXPECT_FALSE(left.is_equal(right, true));
}

TEST(WktObject, OperatorEqualIsExact)
{
    EXPECT_EQ(wkt_object("A[\"x\",1]"), wkt_object("A ( \"x\" , 1 )"));
    // The number texts 1 and 1.0 differ, which operator== counts as unequal although loose
    // is_equal() accepts such a pair. Child order matters here as well.
    EXPECT_NE(wkt_object("A[\"x\",1]"), wkt_object("A[\"x\",1.0]"));
    EXPECT_NE(wkt_object("A[B[1],C[1]]"), wkt_object("A[C[1],B[1]]"));
    wkt_object self(geogcs);
    self = self;
    EXPECT_EQ(self.to_wkt(false), geogcs);
}

TEST(WktObject, KeywordClassesAndModelTests)
{
    const wkt_object o(projcs);
    const wkt_object* p = o.child(0);
    EXPECT_TRUE(is_horizontal_crs_object(*p));
    EXPECT_TRUE(is_crs_object(*p));
    EXPECT_TRUE(is_horizontal_or_vertical_crs_object(*p));
    EXPECT_FALSE(is_vertical_crs_object(*p));
    EXPECT_TRUE(is_crs_keyword(*p));
    EXPECT_TRUE(is_datum_or_spheroid_keyword(*o.find("SPHEROID")));
    const wkt_object v("VERT_CS[\"h\"],LOCAL_CS[\"l\"],TRANSFORM[\"t\",CONCAT_MT[PARAM_MT[\"ntv2\"]]]");
    EXPECT_TRUE(is_vertical_crs_object(*v.child(0)));
    EXPECT_FALSE(is_horizontal_crs_object(*v.child(0)));
    EXPECT_TRUE(is_crs_object(*v.child(1)));
    // LOCAL_CS counts as a CRS but is neither horizontal nor vertical, so the general test is
    // wider than the other two together.
    EXPECT_FALSE(is_horizontal_or_vertical_crs_object(*v.child(1)));
    EXPECT_TRUE(is_transform_object(*v.child(2)));
    EXPECT_TRUE(is_transform_keyword(*v.child(2)));
    EXPECT_TRUE(is_math_transform_keyword(*v.find("CONCAT_MT")));
    // The model name sits two levels below TRANSFORM, so the test has to search the whole tree.
    EXPECT_TRUE(has_grid_shift_model(v));
    EXPECT_TRUE(has_grid_shift_model(const_wkt_object(v.to_wkt(false))));
    EXPECT_FALSE(has_height_model(v));
    EXPECT_FALSE(has_time_dependent_helmert(v));
    EXPECT_TRUE(has_height_model(std::string("PARAM_MT[\"geoid_height_model\"]")));
    // The text variant needs no valid WKT: the model name is found in a plain string with other
    // words before it.
    EXPECT_TRUE(has_time_dependent_helmert(std::string("x TIME_DEPENDENT_POSITION_VECTOR")));
    EXPECT_FALSE(has_grid_shift_model(std::string("PARAM_MT[\"helmert\"]")));
}

TEST(WktObject, TextHelpers)
{
    // The key is made from quoted parts only, in double or single quotes, joined by underscores.
    // Other characters such as blanks and hyphens become separators, but none are left at the ends
    // and empty parts add nothing, so "--x--","","y" gives x_y.
    EXPECT_EQ(wkt_text_key("GEOGCS[\"WGS 84\",DATUM['D_1984']]"), "WGS_84_D_1984");
    EXPECT_EQ(wkt_text_key("A[\"--x--\",\"\",\"y\"]"), "x_y");
    EXPECT_EQ(wkt_text_key("UNQUOTED[1]"), "");
    // The whole text must be one number within int32: 2147483647 is read, while one more gives 0
    // and is not clamped. A leading blank or trailing letter also gives 0, so a result of 0 does
    // not show whether the text was valid.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = {{"42", 42}, {"-7", -7}, {"+5", 5}, {"2147483647", 2147483647}, {"2147483648", 0},
                 {"12x", 0}, {"", 0},    {" 3", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(text_to_int32(c.text), c.value) << c.text;
}

} // namespace
