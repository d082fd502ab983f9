// Reads every node of the input through the pull reader, touching each
// node's texts and attributes, then builds the document model from the same
// bytes. A parse error is an ordinary answer; anything else that escapes, or
// a sanitizer report, is a fault.
#include "infrastructure/xml_reader.h"
#include "infrastructure/xml_dom.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        std::istringstream in(bytes);
        Hvl::xml::reader r(in);
        std::size_t total = 0;
        while (r.read()) {
            total += r.name().size() + r.qualified_name().size() + r.namespace_uri().size() +
                     r.value().size() + r.prefix().size();
            for (int i = 0; i < r.attribute_count(); ++i) {
                total += r.attribute_at(i).size();
                if (r.move_to_attribute(i))
                    total += r.name().size() + r.value().size();
            }
            r.move_to_element();
            if (r.depth() < 0)
                __builtin_trap();
        }
    } catch (const Hvl::xml::reader::parse_error&) {
    }
    try {
        std::istringstream in(bytes);
        Hvl::xml::reader r(in);
        Hvl::xml::dom::document doc = Hvl::xml::dom::build(r);
        for (Hvl::xml::dom::vertex v = 0; v < boost::num_vertices(doc); ++v)
            (void)Hvl::xml::dom::find_child_if(doc, v, "a");
    } catch (const Hvl::xml::reader::parse_error&) {
    }
    return 0;
}
