#include "infrastructure/xml_reader.h"

#include <expat.h>

#include <cstddef>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace Hvl::xml
{

namespace
{

constexpr std::size_t chunk_size = 1024;

// expat 2.5 loses one entity record when an amplification limit stops it
// inside nested internal entities. Every block of a parser is kept on a list
// of its own, so that whatever the parser does not give back is freed with
// the reader.
struct block_header {
    block_header* previous;
    block_header* next;
    struct arena* owner;
    std::size_t size;
    alignas(std::max_align_t) unsigned char data[1];
};
constexpr std::size_t header_size = offsetof(block_header, data);

struct arena {
    block_header* first = nullptr;

    void link(block_header* block)
    {
        block->owner = this;
        block->previous = nullptr;
        block->next = first;
        if (first)
            first->previous = block;
        first = block;
    }
    void unlink(block_header* block)
    {
        if (block->previous)
            block->previous->next = block->next;
        else
            first = block->next;
        if (block->next)
            block->next->previous = block->previous;
    }
    ~arena()
    {
        while (first) {
            block_header* block = first;
            first = block->next;
            std::free(block);
        }
    }
};

// expat's allocator has no context of its own: a new block goes to the arena
// of the reader whose call into expat runs on this thread; freeing and
// growing find the arena through the block's header.
thread_local arena* current = nullptr;

struct use_arena {
    arena* saved;
    explicit use_arena(arena& memory) : saved(current) { current = &memory; }
    ~use_arena() { current = saved; }
    use_arena(const use_arena&) = delete;
    use_arena& operator=(const use_arena&) = delete;
};

block_header* header_of(void* pointer)
{
    return reinterpret_cast<block_header*>(static_cast<unsigned char*>(pointer) - header_size);
}

void* arena_malloc(std::size_t size)
{
    // Only the reader's own calls into expat allocate; anything else is
    // refused, which expat reports as out of memory.
    if (!current)
        return nullptr;
    auto* block = static_cast<block_header*>(std::malloc(header_size + size));
    if (!block)
        return nullptr;
    block->size = size;
    current->link(block);
    return block->data;
}

void* arena_realloc(void* pointer, std::size_t size)
{
    if (!pointer)
        return arena_malloc(size);
    block_header* block = header_of(pointer);
    arena* owner = block->owner;
    owner->unlink(block);
    auto* grown = static_cast<block_header*>(std::realloc(block, header_size + size));
    if (!grown) {
        owner->link(block);
        return nullptr;
    }
    grown->size = size;
    owner->link(grown);
    return grown->data;
}

void arena_free(void* pointer)
{
    if (!pointer)
        return;
    block_header* block = header_of(pointer);
    block->owner->unlink(block);
    std::free(block);
}

} // namespace

// One node as a callback reported it, waiting for read to make it current.
struct pending_node {
    int kind = reader::none_node;
    bool sets_name = false;      // element, end element, processing instruction
    bool clears_name = false;    // character data, comment
    bool sets_namespace = false; // element, end element
    std::string name;
    std::string namespace_uri;
    std::optional<std::vector<std::pair<std::string, std::string>>> attributes;
    std::string value;
};

struct reader::state {
    arena memory; // outlives the parser: declared first, destroyed last
    XML_Parser parser = nullptr;
    char buffer[chunk_size];
    std::string name;
    std::string namespace_uri;
    std::optional<std::vector<std::pair<std::string, std::string>>> attributes;
    // Index into attributes; -1 when there is no cursor. It may stand past the
    // last attribute after a failed move.
    int cursor = -1;
    std::string value;
    int depth = 0;
    int kind = none_node;
    std::string declared_prefix;
    std::string declared_uri;
    std::string version;
    std::string encoding;
    int standalone = -1;
    std::map<std::string, std::string> namespaces{
        {"xml", "http://www.w3.org/XML/1998/namespace"},
        {"xmlns", "http://www.w3.org/2000/xmlns"},
    };
    // Normally one node at a time: every callback suspends the parser. expat
    // still reports a few after the suspension (the end of an empty-element
    // tag, the token after an internal entity that ended on the suspension,
    // the further parts of a run converted from another encoding); they wait
    // here in order instead of overwriting the node before them.
    std::deque<pending_node> pending;

    void suspend()
    {
        XML_ParsingStatus status;
        XML_GetParsingStatus(parser, &status);
        if (status.parsing == XML_PARSING)
            XML_StopParser(parser, XML_TRUE);
    }

    void push(pending_node node)
    {
        pending.push_back(std::move(node));
        suspend();
    }

    // Makes the oldest waiting node current.
    void deliver()
    {
        pending_node node = std::move(pending.front());
        pending.pop_front();
        kind = node.kind;
        if (node.sets_name)
            name = std::move(node.name);
        else if (node.clears_name)
            name.clear();
        if (node.sets_namespace)
            namespace_uri = std::move(node.namespace_uri);
        attributes = std::move(node.attributes);
        cursor = attributes ? 0 : -1;
        value = std::move(node.value);
        // A start tag raises the depth before it is current, an end tag
        // lowers it.
        if (kind == element_node)
            ++depth;
        else if (kind == end_element_node)
            --depth;
    }

    [[noreturn]] void throw_parse_error() const
    {
        throw parse_error(static_cast<unsigned>(XML_GetCurrentLineNumber(parser)),
                          static_cast<unsigned>(XML_GetCurrentColumnNumber(parser)));
    }
};

namespace
{

using state = reader::state;

bool is_blank(const std::string& text)
{
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

void split_name(const XML_Char* full, pending_node& node)
{
    std::string text = full ? full : "";
    std::size_t bar = text.find('|');
    if (bar == std::string::npos) {
        node.name = std::move(text);
    } else {
        node.namespace_uri = text.substr(0, bar);
        node.name = text.substr(bar + 1);
    }
    node.sets_name = true;
    node.sets_namespace = true;
}

void XMLCALL on_start_element(void* data, const XML_Char* name, const XML_Char** atts)
{
    pending_node node;
    node.kind = reader::element_node;
    split_name(name, node);
    node.attributes.emplace();
    for (const XML_Char** a = atts; a && a[0]; a += 2)
        node.attributes->emplace_back(a[0], a[1] ? a[1] : "");
    static_cast<state*>(data)->push(std::move(node));
}

void XMLCALL on_end_element(void* data, const XML_Char* name)
{
    pending_node node;
    node.kind = reader::end_element_node;
    split_name(name, node);
    static_cast<state*>(data)->push(std::move(node));
}

void XMLCALL on_character_data(void* data, const XML_Char* text, int length)
{
    pending_node node;
    node.value.assign(text, static_cast<std::size_t>(length > 0 ? length : 0));
    node.kind = is_blank(node.value) ? reader::whitespace_node : reader::text_node;
    node.clears_name = true;
    static_cast<state*>(data)->push(std::move(node));
}

void XMLCALL on_comment(void* data, const XML_Char* text)
{
    pending_node node;
    node.kind = reader::comment_node;
    node.clears_name = true;
    node.value = text ? text : "";
    static_cast<state*>(data)->push(std::move(node));
}

void XMLCALL on_processing_instruction(void* data, const XML_Char* target, const XML_Char* text)
{
    pending_node node;
    node.kind = reader::processing_instruction_node;
    node.sets_name = true;
    node.name = target ? target : "";
    node.value = text ? text : "";
    static_cast<state*>(data)->push(std::move(node));
}

void XMLCALL on_start_namespace(void* data, const XML_Char* prefix, const XML_Char* uri)
{
    auto* s = static_cast<state*>(data);
    s->declared_prefix = prefix ? prefix : "";
    s->declared_uri = uri ? uri : "";
    s->namespaces[s->declared_prefix] = s->declared_uri;
}

void XMLCALL on_end_namespace(void* data, const XML_Char*)
{
    auto* s = static_cast<state*>(data);
    s->declared_prefix.clear();
    s->declared_uri.clear();
}

void XMLCALL on_xml_declaration(void* data, const XML_Char* version, const XML_Char* encoding, int standalone)
{
    auto* s = static_cast<state*>(data);
    if (version)
        s->version = version;
    if (encoding)
        s->encoding = encoding;
    s->standalone = standalone;
    pending_node node;
    node.kind = reader::xml_declaration_node;
    // The declaration's value is built from version and encoding; its value
    // field stays as it was.
    node.value = s->value;
    s->push(std::move(node));
}

} // namespace

reader::reader(std::istream& input) : m_input(input), m_state(std::make_unique<state>())
{
    static const XML_Memory_Handling_Suite suite{arena_malloc, arena_realloc, arena_free};
    use_arena guard(m_state->memory);
    m_state->parser = XML_ParserCreate_MM(nullptr, &suite, "|");
    if (!m_state->parser)
        throw std::bad_alloc();
    XML_SetUserData(m_state->parser, m_state.get());
    XML_SetElementHandler(m_state->parser, on_start_element, on_end_element);
    XML_SetCharacterDataHandler(m_state->parser, on_character_data);
    XML_SetCommentHandler(m_state->parser, on_comment);
    XML_SetProcessingInstructionHandler(m_state->parser, on_processing_instruction);
    XML_SetNamespaceDeclHandler(m_state->parser, on_start_namespace, on_end_namespace);
    XML_SetXmlDeclHandler(m_state->parser, on_xml_declaration);
}

reader::~reader()
{
    use_arena guard(m_state->memory);
    XML_ParserFree(m_state->parser);
}

bool reader::read()
{
    state& s = *m_state;
    if (!s.pending.empty()) {
        // Reported together with the node before it (the end of an
        // empty-element tag): no parsing and no reading needed.
        s.deliver();
        return true;
    }

    use_arena guard(s.memory);
    XML_ParsingStatus status;
    XML_GetParsingStatus(s.parser, &status);
    switch (status.parsing) {
    case XML_FINISHED:
        return false;
    case XML_SUSPENDED:
        s.kind = none_node;
        if (XML_ResumeParser(s.parser) == XML_STATUS_ERROR)
            s.throw_parse_error();
        if (!s.pending.empty()) {
            s.deliver();
            return true;
        }
        // The final chunk may have been consumed by this resume.
        XML_GetParsingStatus(s.parser, &status);
        if (status.parsing == XML_FINISHED)
            return false;
        break;
    case XML_INITIALIZED:
    case XML_PARSING:
        break;
    default:
        return false;
    }

    if (m_input.eof())
        return false;
    m_input.read(s.buffer, static_cast<std::streamsize>(chunk_size));
    std::streamsize count = m_input.gcount();
    if (count < 0)
        return false;
    s.kind = none_node;
    bool final = static_cast<std::size_t>(count) < chunk_size;
    if (XML_Parse(s.parser, s.buffer, static_cast<int>(count), final ? XML_TRUE : XML_FALSE) ==
        XML_STATUS_ERROR)
        s.throw_parse_error();
    // A chunk that made no node still answers true, with the kind none.
    if (!s.pending.empty())
        s.deliver();
    return true;
}

int reader::read_to_text()
{
    if (m_state->kind == text_node)
        return text_node;
    while (read())
        if (m_state->kind == text_node)
            return text_node;
    return none_node;
}

int reader::node_type() const
{
    return m_state->kind;
}

int reader::depth() const
{
    return m_state->depth;
}

bool reader::eof() const
{
    return m_input.eof();
}

std::string reader::name() const
{
    const state& s = *m_state;
    switch (s.kind) {
    case attribute_node:
        if (s.attributes && s.cursor >= 0 && s.cursor < static_cast<int>(s.attributes->size()))
            return (*s.attributes)[static_cast<std::size_t>(s.cursor)].first;
        return {};
    case element_node:
    case end_element_node:
    case processing_instruction_node:
        return s.name;
    case xml_declaration_node:
        return "xml";
    default:
        return {};
    }
}

std::string reader::qualified_name() const
{
    const state& s = *m_state;
    switch (s.kind) {
    case element_node:
    case end_element_node:
        return s.namespace_uri.empty() ? s.name : s.namespace_uri + ":" + s.name;
    default:
        return name();
    }
}

std::string reader::namespace_uri() const
{
    return m_state->namespace_uri;
}

std::string reader::prefix() const
{
    const state& s = *m_state;
    if (s.namespace_uri.empty())
        return {};
    for (const auto& [prefix, uri] : s.namespaces)
        if (uri == s.namespace_uri)
            return prefix;
    return {};
}

std::string reader::value() const
{
    const state& s = *m_state;
    switch (s.kind) {
    case attribute_node:
        if (s.attributes && s.cursor >= 0 && s.cursor < static_cast<int>(s.attributes->size()))
            return (*s.attributes)[static_cast<std::size_t>(s.cursor)].second;
        return {};
    case comment_node:
    case processing_instruction_node:
    case significant_whitespace_node:
    case text_node:
    case whitespace_node:
        return s.value;
    case xml_declaration_node: {
        std::string text;
        if (!s.version.empty())
            text = "version=\"" + s.version + "\"";
        if (!s.encoding.empty()) {
            if (!text.empty())
                text += ' ';
            text += "encoding=\"" + s.encoding + "\"";
        }
        return text;
    }
    default:
        return {};
    }
}

bool reader::has_value() const
{
    const state& s = *m_state;
    switch (s.kind) {
    case attribute_node:
        return !value().empty();
    case comment_node:
    case document_type_node:
    case processing_instruction_node:
    case text_node:
    case xml_declaration_node:
        return !s.value.empty();
    default:
        return false;
    }
}

bool reader::has_attributes() const
{
    return m_state->attributes.has_value();
}

int reader::attribute_count() const
{
    return m_state->attributes ? static_cast<int>(m_state->attributes->size()) : 0;
}

std::string reader::get_attribute(const std::string& name) const
{
    if (m_state->attributes)
        for (const auto& [key, value] : *m_state->attributes)
            if (key == name)
                return value;
    throw attribute_out_of_range();
}

std::string reader::get_attribute(const std::string& ns, const std::string& local) const
{
    return get_attribute(ns + ":" + local);
}

std::string reader::get_attribute(int index)
{
    std::string text = attribute_at(index);
    m_state->kind = attribute_node;
    return text;
}

std::string reader::attribute_at(int index) const
{
    const state& s = *m_state;
    if (!s.attributes || index < 0 || index >= static_cast<int>(s.attributes->size()))
        throw attribute_out_of_range();
    return (*s.attributes)[static_cast<std::size_t>(index)].second;
}

bool reader::move_to_attribute(int index)
{
    state& s = *m_state;
    if (!s.attributes)
        return false;
    s.cursor = index;
    if (index < 0 || index >= static_cast<int>(s.attributes->size()))
        return false;
    s.kind = attribute_node;
    return true;
}

bool reader::move_to_attribute(const std::string& name)
{
    state& s = *m_state;
    if (!s.attributes)
        return false;
    int count = static_cast<int>(s.attributes->size());
    for (s.cursor = 0; s.cursor < count; ++s.cursor)
        if ((*s.attributes)[static_cast<std::size_t>(s.cursor)].first == name) {
            s.kind = attribute_node;
            return true;
        }
    return false;
}

bool reader::move_to_attribute(const std::string& ns, const std::string& local)
{
    return move_to_attribute(ns + ":" + local);
}

bool reader::move_to_next_attribute()
{
    state& s = *m_state;
    if (s.kind != attribute_node || !s.attributes)
        return false;
    int count = static_cast<int>(s.attributes->size());
    if (s.cursor < count)
        ++s.cursor;
    return s.cursor >= 0 && s.cursor < count;
}

bool reader::move_to_element()
{
    if (m_state->kind != attribute_node)
        return false;
    m_state->kind = element_node;
    return true;
}

bool reader::find_element(const std::string& name)
{
    try {
        while (read())
            if (node_type() == element_node && this->name() == name)
                return true;
    } catch (...) {
    }
    return false;
}

bool reader::next_element_at_depth(int level)
{
    try {
        while (read()) {
            if (depth() < level)
                return false;
            if (node_type() == element_node)
                return true;
        }
    } catch (...) {
    }
    return false;
}

namespace
{

// Collects the text of the element the reader stands on; true when the
// collection stopped on a nested element (which is then current).
bool collect_element_text(reader& r, std::string& text)
{
    text.clear();
    try {
        int elements = 0;
        do {
            int kind = r.node_type();
            if (kind == reader::end_element_node)
                return false;
            if (kind == reader::element_node && ++elements == 2)
                return true;
            if (kind == reader::text_node)
                text += r.value();
        } while (r.read());
    } catch (...) {
    }
    return false;
}

} // namespace

void reader::element_text(std::string& text)
{
    collect_element_text(*this, text);
}

bool reader::get_attribute_text(const std::string& name, std::string& text) const
{
    text.clear();
    if (!has_attributes())
        return false;
    try {
        text = get_attribute(name);
    } catch (...) {
        return false;
    }
    return !text.empty();
}

bool reader::next_element_with_text(std::pair<std::string, std::string>& element)
{
    element.first.clear();
    element.second.clear();
    try {
        bool more = read();
        while (more) {
            if (node_type() != element_node) {
                more = read();
                continue;
            }
            std::string tag = name();
            std::string text;
            // The collection stops on a nested element: look at that one next
            // instead of stepping over it.
            bool nested = collect_element_text(*this, text);
            if (!text.empty()) {
                element = {std::move(tag), std::move(text)};
                return true;
            }
            if (!nested)
                more = read();
        }
    } catch (...) {
    }
    return false;
}

bool reader::find_element_text(const std::string& name, std::string& text)
{
    text.clear();
    if (!find_element(name))
        return false;
    element_text(text);
    return !text.empty();
}

} // namespace Hvl::xml
