#pragma once
// Annotations of the objects of an annotation drawing: numbered notes with a name, a
// description and linked files, stored as JSON text in the object's 'info' attribute:
//   {"Annotations": [{"ID": 1, "Name": "...", "Description": "...", "LinkedFiles": ["..."]}]}
// Keys are case-sensitive; other members are ignored. Only reading is offered.

#include <cstdint>
#include <string>
#include <vector>

namespace Hvl::cad {
class primitive;
}

namespace Hvl::Annotations {

class sAnnotationInfo {
public:
    explicit sAnnotationInfo(std::int32_t id) : ID(id) {}
    sAnnotationInfo(const sAnnotationInfo&) = default;
    sAnnotationInfo& operator=(const sAnnotationInfo&) = default;
    virtual ~sAnnotationInfo() = default;

    std::string Name;
    std::string Description;
    std::vector<std::string> LinkedFiles; // in the order read
    std::int32_t ID = 0;
};

// The annotations of the text in order. Never raises: an empty text, text that is not JSON,
// no "Annotations" member, or any entry without an integer "ID", a "Name" or a
// "Description" gives an empty list (entries read before the fault are dropped as well).
std::vector<sAnnotationInfo> ParseAnnotations(const std::string& text);

// ParseAnnotations of the object's 'info' text; none without one.
std::vector<sAnnotationInfo> GetAnnotations(const cad::primitive& object);

} // namespace Hvl::Annotations
