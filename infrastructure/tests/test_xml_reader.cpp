// The pull XML reader: its node sequence against Python's expat binding on a
// corpus, then the node, attribute and search operations one by one.
#include "infrastructure/xml_reader.h"

#include "infrastructure/tests/scratch_folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using Hvl::xml::reader;

namespace
{

// The events folder below it holds the corpus; the documents for single tests lie directly in this
// one.
const std::filesystem::path xml_data = std::filesystem::path(HVL_TEST_DATA_DIR) / "xml";

// The escaping of make_events.py.
std::string XmlEscape(const std::string& text)
{
    std::string out;
    // The loop variable is unsigned so that bytes of multi-byte UTF-8 characters are not taken for
    // control characters.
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
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

// The node sequence in the text form of make_events.py.
std::string DumpEvents(std::istream& in)
{
    reader r(in);
    std::string out;
    try {
        while (r.read()) {
            int kind = r.node_type();
            if (kind == reader::none_node)
                continue;
            // Every line starts with the node kind and the depth after the step, so an element's
            // start shows a depth one higher than its end.
            std::string line = std::to_string(kind) + " " + std::to_string(r.depth());
            if (kind == reader::element_node || kind == reader::end_element_node)
                line += " name=" + XmlEscape(r.name()) + " ns=" + XmlEscape(r.namespace_uri());
            if (kind == reader::element_node) {
                line += " attrs=";
                // Moving to an attribute makes name() and value() answer for that attribute, so
                // the element's own name has to be written before this loop.
                for (int i = 0; i < r.attribute_count(); ++i) {
                    EXPECT_TRUE(r.move_to_attribute(i));
                    line += (i ? ";" : "") + XmlEscape(r.name()) + "=" + XmlEscape(r.value());
                }
                // Returning to the element succeeds only from an attribute, so without attributes
                // the call would give false and fail the expectation.
                if (r.attribute_count() > 0) {
                    EXPECT_TRUE(r.move_to_element());
                }
            }
            if (kind == reader::processing_instruction_node || kind == reader::xml_declaration_node)
                line += " name=" + XmlEscape(r.name());
            if (kind == reader::comment_node || kind == reader::processing_instruction_node ||
                kind == reader::text_node || kind == reader::whitespace_node ||
                kind == reader::xml_declaration_node)
                line += " value=" + XmlEscape(r.value());
            out += line + "\n";
        }
    } catch (const reader::parse_error& e) {
        // The nodes read before the error stay in the text, so the reference fixes both how far
        // the reader gets and the position it reports.
        out += "error " + std::to_string(e.line()) + " " + std::to_string(e.column()) + "\n";
    }
    return out;
}

std::vector<std::filesystem::path> CorpusDocuments()
{
    std::vector<std::filesystem::path> documents;
    for (const auto& entry : std::filesystem::directory_iterator(xml_data / "events"))
        if (entry.path().extension() == ".xml")
            documents.push_back(entry.path());
    // Directory order is unspecified; sorting makes the traces of a failing run come in the same
    // order each time.
    std::sort(documents.begin(), documents.end());
    return documents;
}

// Collects the nodes (kind, depth, name, value) of a text document.
struct Node {
    int kind;
    int depth;
    std::string name;
    std::string value;
};

// Values are copied at each step because the reader moves on. A parse error is not caught here, so
// this suits well-formed documents.
std::vector<Node> Nodes(const std::string& text)
{
    std::istringstream in(text);
    reader r(in);
    std::vector<Node> nodes;
    while (r.read())
        if (r.node_type() != reader::none_node)
            nodes.push_back({r.node_type(), r.depth(), r.name(), r.value()});
    return nodes;
}

// A stream buffer that counts how often the reader asks for bytes.
class CountingBuffer : public std::stringbuf
{
  public:
    explicit CountingBuffer(const std::string& text) : std::stringbuf(text) {}
    int reads = 0;

  protected:
    // A block read on the stream arrives here through sgetn, so each refill by the reader counts
    // once, whatever its size.
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        ++reads;
        return std::stringbuf::xsgetn(s, n);
    }
};

} // namespace

TEST(XmlReaderCorpus, NodeSequenceEqualsPythonExpat)
{
    std::vector<std::filesystem::path> documents = CorpusDocuments();
    ASSERT_GE(documents.size(), 8u);
    for (const auto& document : documents) {
        SCOPED_TRACE(document.filename().string());
        std::filesystem::path expected = document;
        expected.replace_extension(".events");
        ASSERT_TRUE(std::filesystem::exists(expected)) << "run make_events.py";
        std::ifstream in(document, std::ios::binary);
        EXPECT_EQ(DumpEvents(in), scratch::ReadFile(expected));
    }
}

TEST(XmlReader, EmptyElementGivesStartAndEndWithoutReadingAgain)
{
    // The buffer is declared before the stream and the stream before the reader, so each outlives
    // the object that uses it.
    CountingBuffer buffer("<a x=\"1\"/>");
    std::istream in(&buffer);
    reader r(in);
    EXPECT_EQ(r.node_type(), reader::none_node);
    EXPECT_EQ(buffer.reads, 0); // nothing is read before the first step
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.node_type(), reader::element_node);
    EXPECT_EQ(r.name(), "a");
    EXPECT_EQ(r.depth(), 1);
    EXPECT_TRUE(r.has_attributes());
    EXPECT_EQ(r.attribute_count(), 1);
    EXPECT_EQ(r.get_attribute("x"), "1");
    // The end node of <a/> comes from the same input as its start, so the next step must deliver
    // it without asking the stream for more.
    int reads = buffer.reads;
    ASSERT_TRUE(r.read());
    EXPECT_EQ(buffer.reads, reads);
    EXPECT_EQ(r.node_type(), reader::end_element_node);
    EXPECT_EQ(r.name(), "a");
    EXPECT_EQ(r.depth(), 0);
    EXPECT_FALSE(r.has_attributes());
    EXPECT_EQ(r.attribute_count(), 0);
    EXPECT_FALSE(r.read());
    // Reading past the end is harmless and repeatable: it gives false again and does not throw.
    EXPECT_FALSE(r.read()); // stays finished, the last node's data in place
    EXPECT_EQ(r.node_type(), reader::none_node);
    EXPECT_EQ(r.name(), "");
    EXPECT_EQ(r.depth(), 0);
}

TEST(XmlReader, TextAndWhitespaceKinds)
{
    // A run is whitespace when nothing but blanks is in it, and a blank written as &#32; counts as
    // one too. A single other character makes the whole run text, with its outer blanks kept: " x
    // " stays three characters long.
    struct Case {
        const char* document;
        int kind;
        const char* value;
    } cases[] = {
        {"<a>hello</a>", reader::text_node, "hello"},   {"<a> </a>", reader::whitespace_node, " "},
        {"<a>\t</a>", reader::whitespace_node, "\t"},   {"<a> x </a>", reader::text_node, " x "},
        {"<a>&#32;</a>", reader::whitespace_node, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        std::vector<Node> nodes = Nodes(c.document);
        ASSERT_EQ(nodes.size(), 3u);
        EXPECT_EQ(nodes[0].kind, reader::element_node);
        EXPECT_EQ(nodes[1].kind, c.kind);
        EXPECT_EQ(nodes[1].value, c.value);
        // Text has the depth of the element around it, here 1.
        EXPECT_EQ(nodes[1].depth, 1);
        EXPECT_EQ(nodes[2].kind, reader::end_element_node);
    }
}

TEST(XmlReader, ElementTextJoinsPiecesAndSkipsWhitespaceNodes)
{
    // A line break between two words arrives as a whitespace node of its own and is dropped, so
    // "one" and "two" join without a gap. Comments and processing instructions are passed over,
    // while a nested element ends the collection: "after" is not picked up.
    struct Case {
        const char* document;
        const char* text;
    } cases[] = {
        {"<a>x&amp;y</a>", "x&y"},
        {"<a>one\ntwo</a>", "onetwo"},
        {"<a>t1<!-- c -->t2<?p d?>t3</a>", "t1t2t3"},
        {"<a>before<b>inner</b>after</a>", "before"}, // stops at the nested element
        {"<a/>", ""},
        {"<a>cut", "cut"}, // the parse error ends the collection
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        std::istringstream in(c.document);
        reader r(in);
        ASSERT_TRUE(r.read());
        // Filled beforehand to show that the call replaces the string and does not append, even
        // when the element is empty.
        std::string text = "stale";
        r.element_text(text);
        EXPECT_EQ(text, c.text);
    }
}

TEST(XmlReader, NamespacedElementAndPrefix)
{
    std::istringstream in("<p:a xmlns:p=\"u\" p:k=\"v\"/>");
    reader r(in);
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.name(), "a");
    EXPECT_EQ(r.namespace_uri(), "u");
    // The qualified name is built from the namespace URI and the local name, not from the prefix
    // in the document: p:a becomes "u:a".
    EXPECT_EQ(r.qualified_name(), "u:a");
    EXPECT_EQ(r.prefix(), "p");
    // A namespaced attribute keeps the tokeniser's "uri|local" name.
    ASSERT_TRUE(r.move_to_attribute(0));
    EXPECT_EQ(r.name(), "u|k");
    EXPECT_EQ(r.qualified_name(), "u|k");
    EXPECT_EQ(r.value(), "v");
    EXPECT_TRUE(r.move_to_element());
    // The search by name needs the "uri|local" form as well; the prefix plays no part in it.
    EXPECT_EQ(r.get_attribute("u|k"), "v");
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.node_type(), reader::end_element_node);
    EXPECT_EQ(r.qualified_name(), "u:a");
    EXPECT_EQ(r.prefix(), "p"); // the table keeps its entry
}

TEST(XmlReader, PresetNamespacesAndDefaultNamespace)
{
    std::istringstream in("<a xmlns=\"urn:d\" xml:lang=\"en\"><b/></a>");
    reader r(in);
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.namespace_uri(), "urn:d");
    EXPECT_EQ(r.prefix(), ""); // the default namespace has no prefix
    // The xml prefix is bound to this URI by the XML namespaces standard and needs no declaration
    // in the document.
    EXPECT_EQ(r.get_attribute("http://www.w3.org/XML/1998/namespace|lang"), "en");
    ASSERT_TRUE(r.read());
    // The child inherits the default namespace, although it has no declaration of its own.
    EXPECT_EQ(r.qualified_name(), "urn:d:b");
}

TEST(XmlReader, AttributeNavigation)
{
    std::istringstream in("<a one=\"1\" two=\"2\" three=\"\"><b/></a>");
    reader r(in);
    ASSERT_TRUE(r.read());
    // Two ways to fetch by index that differ in effect: attribute_at leaves the node kind alone,
    // while get_attribute with an index turns the reader to the attribute kind without moving its
    // cursor. The following step therefore goes from attribute 0 to attribute 1.
    EXPECT_EQ(r.attribute_at(1), "2");
    EXPECT_EQ(r.node_type(), reader::element_node);
    EXPECT_EQ(r.get_attribute(1), "2");
    EXPECT_EQ(r.node_type(), reader::attribute_node); // the index form switches the kind
    EXPECT_EQ(r.name(), "one");                       // ... but leaves the cursor
    EXPECT_TRUE(r.move_to_next_attribute());
    EXPECT_EQ(r.name(), "two");
    EXPECT_TRUE(r.has_value());
    EXPECT_TRUE(r.move_to_next_attribute());
    EXPECT_EQ(r.name(), "three");
    // An attribute with an empty value exists but counts as having no value.
    EXPECT_FALSE(r.has_value());
    EXPECT_FALSE(r.move_to_next_attribute());
    // The failed step has still moved the cursor beyond the list. The reader remains in the
    // attribute state, which is why going back to the element succeeds once and fails the second
    // time.
    EXPECT_EQ(r.name(), ""); // past the last attribute
    EXPECT_TRUE(r.move_to_element());
    EXPECT_FALSE(r.move_to_element());
    EXPECT_FALSE(r.move_to_next_attribute()); // only on an attribute

    // Moves to a bad index or an unknown name give false and leave the reader on the element.
    EXPECT_FALSE(r.move_to_attribute(3));
    EXPECT_FALSE(r.move_to_attribute(-1));
    EXPECT_EQ(r.node_type(), reader::element_node);
    EXPECT_FALSE(r.move_to_attribute("four"));
    EXPECT_EQ(r.node_type(), reader::element_node);
    EXPECT_TRUE(r.move_to_attribute("two"));
    EXPECT_EQ(r.value(), "2");

    // The direct getters throw for a missing attribute, while get_attribute_text reports it with
    // false and clears the string. It also gives false for an attribute that is present but empty,
    // so its result cannot tell the two cases apart.
    EXPECT_THROW(r.get_attribute("four"), reader::attribute_out_of_range);
    EXPECT_THROW(r.attribute_at(3), reader::attribute_out_of_range);
    EXPECT_THROW(r.get_attribute(-1), reader::attribute_out_of_range);
    std::string text = "stale";
    EXPECT_FALSE(r.get_attribute_text("four", text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(r.get_attribute_text("three", text)); // present but empty
    EXPECT_TRUE(r.get_attribute_text("one", text));
    EXPECT_EQ(text, "1");

    // A start tag has an attribute list even if that list is empty, so has_attributes() being true
    // does not promise that index 0 exists; attribute_count() does tell.
    ASSERT_TRUE(r.read()); // <b/>: a list without attributes
    EXPECT_TRUE(r.has_attributes());
    EXPECT_EQ(r.attribute_count(), 0);
    ASSERT_TRUE(r.read()); // </b>: no list at all
    EXPECT_FALSE(r.has_attributes());
    EXPECT_FALSE(r.move_to_attribute(0));
    EXPECT_FALSE(r.get_attribute_text("one", text));
    // Without a list, the getter by name throws the same exception as for an unknown name, and its
    // message speaks of an index.
    try {
        r.get_attribute("one");
        FAIL();
    } catch (const reader::attribute_out_of_range& e) {
        EXPECT_STREQ(e.what(), "xml::reader::get_attribute: index out of range");
    }
}

TEST(XmlReader, ProcessingInstructionHasNoAttributes)
{
    std::istringstream in("<a k=\"v\"><?target data?></a>");
    reader r(in);
    ASSERT_TRUE(r.read());
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.node_type(), reader::processing_instruction_node);
    EXPECT_EQ(r.name(), "target");
    EXPECT_EQ(r.qualified_name(), "target");
    EXPECT_EQ(r.value(), "data");
    // The enclosing element had an attribute, so this shows that its list does not linger on the
    // next node.
    EXPECT_FALSE(r.has_attributes());
}

TEST(XmlReader, DeclarationNameValueAndHasValue)
{
    std::istringstream in("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>");
    reader r(in);
    ASSERT_TRUE(r.read());
    EXPECT_EQ(r.node_type(), reader::xml_declaration_node);
    EXPECT_EQ(r.name(), "xml");
    EXPECT_EQ(r.qualified_name(), "xml");
    // The declaration's value comes back as one text with the version and encoding, without the
    // name and the delimiters.
    EXPECT_EQ(r.value(), "version=\"1.0\" encoding=\"UTF-8\"");
    EXPECT_FALSE(r.has_value()); // the value field itself is empty
    EXPECT_EQ(r.depth(), 0);
}

TEST(XmlReader, UnreadableInputThrowsParseError)
{
    {
        std::istringstream in("");
        reader r(in);
        try {
            r.read();
            FAIL();
        } catch (const reader::parse_error& e) {
            EXPECT_STREQ(e.what(), "xml parse error");
            EXPECT_EQ(e.line(), 1u);
        }
    }
    {
        // A stream that failed to open yields no bytes, so the reader treats it like an empty
        // document and throws at the first step.
        std::ifstream in(xml_data / "no_such_file.xml");
        reader r(in);
        EXPECT_THROW(r.read(), reader::parse_error);
    }
    {
        std::ifstream in(xml_data / "no_such_file.xml");
        reader r(in);
        // The search turns a parse error into false, so a caller cannot tell "not found" from
        // "unreadable" by its result.
        EXPECT_FALSE(r.find_element("a"));
    }
    {
        std::istringstream in("<a><b></a>");
        reader r(in);
        // In contrast to find_element, this helper lets the parse error through to the caller.
        EXPECT_THROW(r.read_to_text(), reader::parse_error);
    }
}

TEST(XmlReader, SearchHelpers)
{
    // The depths at the start tags are root 1, x 2, group 2 and item 3; an end tag shows one less
    // than its start tag.
    const char* document =
        "<root><x k=\"1\"/><group><item>first</item><item> </item></group><other>o</other></root>";
    {
        std::istringstream in(document);
        reader r(in);
        // Each search goes on from the current node and never back: the two items are found in
        // turn, and the third call runs to the end.
        ASSERT_TRUE(r.find_element("item"));
        EXPECT_EQ(r.depth(), 3);
        ASSERT_TRUE(r.find_element("item"));
        EXPECT_FALSE(r.find_element("item"));
    }
    {
        std::istringstream in(document);
        reader r(in);
        ASSERT_TRUE(r.find_element("group"));
        // Starting on group at depth 2, the calls stop at the first item, then at the second, and
        // then give false at </group>, where the depth falls to 1. The reader is left on that end
        // tag, so a caller can continue from there.
        ASSERT_TRUE(r.next_element_at_depth(2));
        EXPECT_EQ(r.name(), "item");
        ASSERT_TRUE(r.next_element_at_depth(2)); // </item> stays at 2
        EXPECT_EQ(r.name(), "item");
        EXPECT_FALSE(r.next_element_at_depth(2)); // </group> drops below 2
        EXPECT_EQ(r.node_type(), reader::end_element_node);
    }
    {
        std::istringstream in(document);
        reader r(in);
        std::string text;
        EXPECT_TRUE(r.find_element_text("other", text));
        EXPECT_EQ(text, "o");
        // Both items lie before the current position, so they are out of reach; the failed search
        // also clears the string.
        EXPECT_FALSE(r.find_element_text("item", text));
        EXPECT_EQ(text, "");
    }
    {
        std::istringstream in(document);
        reader r(in);
        ASSERT_TRUE(r.read());
        EXPECT_EQ(r.read_to_text(), reader::text_node);
        EXPECT_EQ(r.value(), "first");
        // Since text under the cursor counts as found, a loop over all texts needs a read()
        // between the calls or it would stay on the same node.
        EXPECT_EQ(r.read_to_text(), reader::text_node); // already on text
        EXPECT_EQ(r.value(), "first");
        ASSERT_TRUE(r.read());
        EXPECT_EQ(r.read_to_text(), reader::text_node); // skips the whitespace
        EXPECT_EQ(r.value(), "o");
        ASSERT_TRUE(r.read());
        // The end of the document is reported as none_node and not as an exception.
        EXPECT_EQ(r.read_to_text(), reader::none_node);
    }
}

TEST(XmlReader, NextElementWithTextLooksIntoNestedElements)
{
    std::istringstream in("<a><b>t</b><c/><d>u</d></a>");
    reader r(in);
    // Filled beforehand so that the last check can show both strings being cleared when nothing is
    // left.
    std::pair<std::string, std::string> element{"stale", "stale"};
    // a is followed directly by another element, so it is passed over in favour of b, whose text
    // comes next; c has no text and is skipped in the same way.
    ASSERT_TRUE(r.next_element_with_text(element));
    EXPECT_EQ(element, (std::pair<std::string, std::string>{"b", "t"}));
    ASSERT_TRUE(r.next_element_with_text(element));
    EXPECT_EQ(element, (std::pair<std::string, std::string>{"d", "u"}));
    EXPECT_FALSE(r.next_element_with_text(element));
    EXPECT_EQ(element, (std::pair<std::string, std::string>{"", ""}));
}

TEST(XmlReader, RunConvertedInPiecesArrivesAsOneText)
{
    // expat converts ISO-8859-1 to UTF-8 through a small buffer and calls
    // back once per part, even after the reader suspended it: no part may
    // be lost.
    std::ifstream in(xml_data / "latin1_long.xml", std::ios::binary);
    reader r(in);
    ASSERT_TRUE(r.find_element("t"));
    std::string text;
    r.element_text(text);
    std::string expected;
    // The two UTF-8 bytes of é, which is a single byte in ISO-8859-1: 1500 characters make 3000
    // bytes. A lost part would show up as a shorter text.
    for (int i = 0; i < 1500; ++i)
        expected += "\xC3\xA9";
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_EQ(text, expected);
}

TEST(XmlReader, EntityExpansionAttacksFailCleanly)
{
    // No entity is fetched from outside; internal expansion stops at expat's
    // amplification limit with a parse error.
    for (const char* name : {"billion_laughs.xml", "quadratic_blowup.xml"}) {
        SCOPED_TRACE(name);
        auto start = std::chrono::steady_clock::now();
        std::ifstream in(xml_data / name, std::ios::binary);
        reader r(in);
        // Adds up the length of every value delivered before the error, which bounds the expanded
        // text that reaches a caller and not just the size of the input.
        std::size_t bytes = 0;
        bool failed = false;
        try {
            while (r.read())
                bytes += r.value().size();
        } catch (const reader::parse_error&) {
            // Reaching the normal end of the document leaves this false and fails the test, so
            // stopping with an error is required.
            failed = true;
        }
        EXPECT_TRUE(failed);
        // Without the limit this would be gigabytes.
        EXPECT_LT(bytes, 64u * 1024 * 1024);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    }
}

TEST(XmlReader, ExternalEntityIsNotFetched)
{
    // The entity points at a real file, so its content could show up if it were loaded. The check
    // below depends on that file containing the word "fixtures"; without the word it would pass
    // whatever the reader did.
    std::filesystem::path secret = xml_data / "README.md";
    std::string document =
        "<!DOCTYPE a [<!ENTITY ext SYSTEM \"file://" + secret.string() + "\">]><a>&ext;</a>";
    std::istringstream in(document);
    reader r(in);
    std::string all;
    // The loop has no handler, so the unresolved entity must be passed over without a parse error.
    while (r.read())
        all += r.value();
    EXPECT_EQ(all.find("fixtures"), std::string::npos);
}
