/*
 * Turns the JSON text of an object's annotations into a list of records. GetAnnotations looks up
 * the attribute and hands its text to ParseAnnotations, which walks the entries and has to_id
 * check each number. A fault in any entry raises inside the parse loop and ends in one handler
 * that empties the list.
 */
#include "cad/annotations.h"

#include <exception>
#include <locale>
#include <stdexcept>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include "cad/primitives.h"

namespace Hvl::Annotations {

namespace {

// The whole text as a decimal integer, surrounding blanks allowed ("12", " 12 ").
std::int32_t to_id(const std::string& text)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    std::int32_t value = 0;
    in >> value;
    // Reading "12" already reaches the end of the text, while "12 " leaves a blank to skip; after
    // that the end must be reached, so "12x" and "1.5" are refused.
    if (!in.fail() && !in.eof())
        in >> std::ws;
    if (in.fail() || !in.eof())
        throw std::invalid_argument("annotation id is not an integer");
    return value;
}

} // namespace

std::vector<sAnnotationInfo> ParseAnnotations(const std::string& text)
{
    std::vector<sAnnotationInfo> result;
    if (text.empty())
        return result;
    try {
        boost::property_tree::ptree tree;
        std::istringstream in(text);
        boost::property_tree::read_json(in, tree);
        for (const auto& [key, entry] : tree.get_child("Annotations")) {
            (void)key;
            // The tree holds JSON scalars as text, so 7 and "7" are read alike.
            sAnnotationInfo info(to_id(entry.get<std::string>("ID")));
            info.Name = entry.get<std::string>("Name");
            info.Description = entry.get<std::string>("Description");
            if (const auto files = entry.get_child_optional("LinkedFiles"))
                for (const auto& [file_key, file] : *files) {
                    (void)file_key;
                    info.LinkedFiles.push_back(file.data());
                }
            result.push_back(std::move(info));
        }
    } catch (const std::exception&) {
        // A half-read list would be taken for the whole one.
        result.clear();
    }
    return result;
}

std::vector<sAnnotationInfo> GetAnnotations(const cad::primitive& object)
{
    const auto it = object.string_attributes.find(cad::four_cc("info"));
    return ParseAnnotations(it == object.string_attributes.end() ? std::string() : it->second);
}

} // namespace Hvl::Annotations
