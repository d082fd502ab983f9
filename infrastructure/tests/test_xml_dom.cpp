// The document model: its graph for the reader's corpus against the lists
// that make_events.py derived from Python's expat, then the rules one by one.
#include "infrastructure/xml_dom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dom = Hvl::xml::dom;
using Hvl::xml::reader;

namespace
{

// Holds each document as .xml beside its expected graph as .dom.
const std::filesystem::path events_dir = std::filesystem::path(HVL_TEST_DATA_DIR) / "xml" / "events";

// Binary mode keeps line ends as they are. A file that cannot be opened gives an empty string,
// which is why the corpus test asserts that the file exists first.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string Escape(const std::string& text)
{
    std::string out;
    // Reading the bytes as unsigned lets UTF-8 bytes from 0x80 up pass through unchanged; as
    // signed values they would be below 0x20 and be written as hex.
    for (unsigned char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else if (c < 0x20 || c == 0x7f) {
            // Room for a backslash, "x", two digits and the terminating zero, as in \x1f.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

// The vertex and edge lists in the text form of make_events.py.
struct Describe : boost::static_visitor<std::string> {
    std::string operator()(const dom::element& e) const
    {
        // The attributes are in a map, so they come out sorted by key and not in document order,
        // which keeps the text reproducible.
        std::string attrs;
        for (const auto& [key, value] : e.attributes)
            attrs += (attrs.empty() ? "" : ";") + Escape(key) + "=" + Escape(value);
        return "name=" + Escape(e.name) + " ns=" + Escape(e.namespace_uri) + " attrs=" + attrs;
    }
    std::string operator()(const dom::processing_instruction& p) const { return "value=" + Escape(p.data); }
    std::string operator()(const dom::comment& c) const { return "value=" + Escape(c.text); }
    std::string operator()(const dom::text& t) const { return "value=" + Escape(t.text); }
};

// Writes all vertices in number order, then all edges grouped by source. The number after a vertex
// is the index of its alternative in the variant. For <a><b>t</b></a> the text node gives "v 2 3
// value=t" and its edge "e 1 2".
std::string DumpGraph(const dom::document& doc)
{
    std::string out;
    for (dom::vertex v = 0; v < boost::num_vertices(doc); ++v)
        out += "v " + std::to_string(v) + " " + std::to_string(doc[v].which()) + " " +
               boost::apply_visitor(Describe(), doc[v]) + "\n";
    for (dom::vertex v = 0; v < boost::num_vertices(doc); ++v)
        for (auto [edge, end] = boost::out_edges(v, doc); edge != end; ++edge)
            out += "e " + std::to_string(v) + " " + std::to_string(boost::target(*edge, doc)) + "\n";
    return out;
}

// The stream and the reader end with this function, while the returned document lives on in the
// tests. A parse error passes through to the caller.
dom::document Build(const std::string& text)
{
    std::istringstream in(text);
    reader r(in);
    return dom::build(r);
}

} // namespace

TEST(XmlDomCorpus, GraphEqualsReference)
{
    int documents = 0;
    for (const auto& entry : std::filesystem::directory_iterator(events_dir)) {
        if (entry.path().extension() != ".xml")
            continue;
        // Counted so that an empty or misplaced corpus folder fails at the end, where a loop
        // without any documents would otherwise pass.
        ++documents;
        SCOPED_TRACE(entry.path().filename().string());
        std::filesystem::path expected = entry.path();
        expected.replace_extension(".dom");
        ASSERT_TRUE(std::filesystem::exists(expected)) << "run make_events.py";
        std::ifstream in(entry.path(), std::ios::binary);
        reader r(in);
        std::string graph;
        try {
            graph = DumpGraph(dom::build(r));
        } catch (const reader::parse_error&) {
            // Broken documents belong to the corpus too: their reference is this one word, without
            // a position. Any other exception escapes and fails the test.
            graph = "error\n";
        }
        EXPECT_EQ(graph, ReadFile(expected));
    }
    EXPECT_GE(documents, 8);
}

TEST(XmlDom, ElementAttributeTextAndChildSearch)
{
    dom::document doc = Build("<a><b k=\"v\">t</b></a>");
    // Vertices are numbered in document order, so a is 0, b is 1 and the text is 2.
    ASSERT_EQ(boost::num_vertices(doc), 3u);
    EXPECT_EQ(dom::root(doc), 0u);
    EXPECT_EQ(boost::get<dom::element>(doc[0]).name, "a");
    const auto& b = boost::get<dom::element>(doc[1]);
    EXPECT_EQ(b.name, "b");
    EXPECT_EQ(b.attributes, (std::map<std::string, std::string>{{"k", "v"}}));
    EXPECT_EQ(boost::get<dom::text>(doc[2]).text, "t");
    EXPECT_TRUE(boost::edge(0, 1, doc).second);
    EXPECT_TRUE(boost::edge(1, 2, doc).second);
    EXPECT_EQ(boost::num_edges(doc), 2u);

    auto [found, child] = dom::find_child_if(doc, 0, "b");
    EXPECT_TRUE(found);
    EXPECT_EQ(child, 1u);
    EXPECT_FALSE(dom::find_child_if(doc, 1, "t").first); // text is passed over
    EXPECT_FALSE(dom::find_child_if(doc, 0, "a").first); // children only
    // The predicate form sees every kind of child, unlike the search by name, which considers
    // elements; 3 is the variant index of text.
    auto byText = dom::find_child_if(doc, 1, [](const dom::node& n) { return n.which() == 3; });
    EXPECT_TRUE(byText.first);
    EXPECT_EQ(byText.second, 2u);
}

TEST(XmlDom, EmptyElementAndSiblings)
{
    dom::document doc = Build("<r><e/><f>x</f></r>");
    ASSERT_EQ(boost::num_vertices(doc), 4u);
    // The end of e must make r the current parent again, or f would hang below e.
    EXPECT_EQ(boost::out_degree(1, doc), 0u);
    EXPECT_TRUE(boost::edge(0, 1, doc).second);
    EXPECT_TRUE(boost::edge(0, 2, doc).second);
    EXPECT_EQ(dom::find_child_if(doc, 0, "f").second, 2u);
}

TEST(XmlDom, LeadingCommentIsVertexZero)
{
    dom::document doc = Build("<!--c--><?p d?><r/>");
    ASSERT_EQ(boost::num_vertices(doc), 3u);
    // The root function gives the first vertex, which need not be an element: a caller who wants
    // the root element has to check the kind first.
    EXPECT_EQ(boost::get<dom::comment>(doc[dom::root(doc)]).text, "c");
    EXPECT_EQ(boost::get<dom::processing_instruction>(doc[1]).data, "d");
    EXPECT_EQ(boost::get<dom::element>(doc[2]).name, "r");
    // Nodes at the top level have no parent, so nothing connects them.
    EXPECT_EQ(boost::num_edges(doc), 0u);
}

TEST(XmlDom, TextJoinsAcrossEntitiesAndChunksButNotWhitespace)
{
    // Long enough to make a run that may reach the model in several pieces; together with "a&b"
    // they must form one vertex of 3003 characters. The line break after it is a whitespace node
    // and gets no vertex, which leaves r, two texts and the comment.
    std::string big(3000, 'q');
    dom::document doc = Build("<r>a&amp;b" + big + "\n<!--c-->z</r>");
    ASSERT_EQ(boost::num_vertices(doc), 4u);
    EXPECT_EQ(boost::get<dom::text>(doc[1]).text, "a&b" + big);
    EXPECT_EQ(boost::get<dom::comment>(doc[2]).text, "c");
    EXPECT_EQ(boost::get<dom::text>(doc[3]).text, "z");
}

TEST(XmlDom, AttributesWithOneReaderNameNeverReachTheModel)
{
    // Two prefixes of one URI give two attributes the same reader name
    // "u|k": the tokeniser rejects that document itself.
    EXPECT_THROW(Build("<r xmlns:p=\"u\" xmlns:q=\"u\" p:k=\"1\" q:k=\"2\"/>"), reader::parse_error);
    // An attribute without a prefix keeps its bare name, so "k" and "u|k" are different keys and
    // both survive.
    dom::document doc = Build("<r xmlns:p=\"u\" p:k=\"1\" k=\"2\"/>");
    EXPECT_EQ(boost::get<dom::element>(doc[0]).attributes,
              (std::map<std::string, std::string>{{"k", "2"}, {"u|k", "1"}}));
}

TEST(XmlDom, ReaderInsideElementClosesTooMany)
{
    std::istringstream in("<a><b/></a>");
    reader r(in);
    // This step consumes the start of a, so the model sees b open and close and then an end tag
    // for which it has no open element.
    ASSERT_TRUE(r.read());
    try {
        dom::build(r);
        FAIL();
    } catch (const reader::parse_error&) {
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "xml::dom: too many tags closed");
    }
}

TEST(XmlDom, EmptyAndBrokenDocuments)
{
    {
        std::istringstream in("<a/>");
        reader r(in);
        // A reader that is already at its end gives an empty graph without an error, whereas an
        // empty input, which has no root element, throws at the first step.
        while (r.read()) {
        }
        EXPECT_EQ(boost::num_vertices(dom::build(r)), 0u);
    }
    EXPECT_THROW(Build("<a><b></a>"), reader::parse_error);
    EXPECT_THROW(Build(""), reader::parse_error);
}
