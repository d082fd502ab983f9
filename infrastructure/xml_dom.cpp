#include "infrastructure/xml_dom.h"

#include <stdexcept>
#include <vector>

namespace Hvl::xml::dom
{

document build(reader& input)
{
    document doc;
    std::vector<vertex> open;
    int previous = reader::none_node;
    vertex last_text = 0;

    auto add_child = [&](node value) {
        vertex v = boost::add_vertex(doc);
        doc[v] = std::move(value);
        if (!open.empty())
            boost::add_edge(open.back(), v, doc);
        return v;
    };

    while (input.read()) {
        switch (input.node_type()) {
        case reader::element_node: {
            element e;
            e.name = input.name();
            e.namespace_uri = input.namespace_uri();
            for (int i = 0; i < input.attribute_count(); ++i) {
                input.move_to_attribute(i);
                e.attributes[input.qualified_name()] = input.value();
            }
            open.push_back(add_child(std::move(e)));
            break;
        }
        case reader::end_element_node:
            if (open.empty())
                throw std::runtime_error("xml::dom: too many tags closed");
            open.pop_back();
            break;
        case reader::text_node:
            if (open.empty())
                break;
            // Text that the reader split (at entity references, chunk
            // borders) becomes one vertex again.
            if (previous == reader::text_node)
                boost::get<text>(doc[last_text]).text += input.value();
            else
                last_text = add_child(text{input.value()});
            break;
        case reader::comment_node:
            add_child(comment{input.value()});
            break;
        case reader::processing_instruction_node:
            add_child(processing_instruction{input.value()});
            break;
        default:
            break;
        }
        previous = input.node_type();
    }
    return doc;
}

std::pair<bool, vertex> find_child_if(const document& doc, vertex v, const std::string& name)
{
    return find_child_if(doc, v, [&name](const node& value) {
        const element* e = boost::get<element>(&value);
        return e && e->name == name;
    });
}

} // namespace Hvl::xml::dom
