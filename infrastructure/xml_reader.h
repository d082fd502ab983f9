// Pull XML reader: the caller steps through a document node by node (start
// tag, end tag, character data, comment, processing instruction, XML
// declaration) and asks for the current node's kind, name, namespace,
// attributes and value.
//
// expat does the tokenising. Its push callbacks are turned into pull steps by
// suspending the parser in every callback that makes a node and resuming it on
// the next read, so at most one node is pending; the stream is read in chunks
// of 1024 bytes. Names arrive from expat with namespace processing on and "|"
// as separator ("uri|local"). Texts are UTF-8 bytes as expat hands them out.
//
// No external-entity handler is installed, so external entities are never
// fetched; internal entity expansion is bounded by expat's amplification
// limits and a document that exceeds them fails with parse_error.
#pragma once

#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace Hvl::xml
{

class reader
{
  public:
    // Node kinds, as node_type answers them.
    enum : int {
        attribute_node = 0,
        comment_node = 2,
        document_type_node = 4,
        element_node = 5,
        end_element_node = 6,
        none_node = 10,
        processing_instruction_node = 12,
        significant_whitespace_node = 13,
        text_node = 14,
        whitespace_node = 15,
        xml_declaration_node = 16,
    };

    // The tokeniser rejected the document; line and column of where it stopped.
    class parse_error : public std::runtime_error
    {
      public:
        parse_error(unsigned line, unsigned column)
            : std::runtime_error("xml parse error"), m_line(line), m_column(column)
        {
        }
        unsigned line() const { return m_line; }
        unsigned column() const { return m_column; }

      private:
        unsigned m_line;
        unsigned m_column;
    };

    class attribute_out_of_range : public std::invalid_argument
    {
      public:
        attribute_out_of_range() : std::invalid_argument("xml::reader::get_attribute: index out of range") {}
    };

    // The stream is not owned and must outlive the reader. Nothing is read yet.
    explicit reader(std::istream& input);
    ~reader();
    reader(const reader&) = delete;
    reader& operator=(const reader&) = delete;

    // Advances to the next node. False at the end of the document or stream;
    // true also when a chunk was consumed without making a node (the kind is
    // then none_node and the caller reads again). Throws parse_error.
    bool read();
    // As read, skipping every node that is not text: text_node, or none_node
    // at the end.
    int read_to_text();

    int node_type() const;
    int depth() const;
    bool eof() const;

    std::string name() const;
    std::string qualified_name() const;
    std::string namespace_uri() const;
    // The prefix that a namespace declaration bound to the current node's
    // namespace URI; empty when there is none (or for the default namespace).
    std::string prefix() const;
    std::string value() const;
    bool has_value() const;

    // Attributes of the current start tag.
    bool has_attributes() const;
    int attribute_count() const;
    std::string get_attribute(const std::string& name) const;
    std::string get_attribute(const std::string& ns, const std::string& local) const;
    // Also turns the node kind into attribute_node; the cursor stays.
    std::string get_attribute(int index);
    std::string attribute_at(int index) const;
    bool move_to_attribute(int index);
    bool move_to_attribute(const std::string& name);
    bool move_to_attribute(const std::string& ns, const std::string& local);
    bool move_to_next_attribute();
    bool move_to_element();

    // Search helpers: every failure, a parse_error included, answers false
    // (element_text: the text collected so far).
    bool find_element(const std::string& name);
    bool next_element_at_depth(int level);
    void element_text(std::string& text);
    bool get_attribute_text(const std::string& name, std::string& text) const;
    bool next_element_with_text(std::pair<std::string, std::string>& element);
    bool find_element_text(const std::string& name, std::string& text);

    struct state;

  private:
    std::istream& m_input;
    std::unique_ptr<state> m_state;
};

} // namespace Hvl::xml
