#include "infrastructure/HeightModelCatalogue.h"

#include "foundation/string_format.h"
#include "infrastructure/HeightModels.h"
#include "infrastructure/xml_reader.h"

#include <fstream>
#include <map>

namespace Hvl::xml::dom
{

std::string get_attribute(const HeightModelEntry& entry, int key)
{
    for (const auto& [k, value] : entry)
        if (k == key)
            return value;
    return std::string();
}

int get_attribute_int(const HeightModelEntry& entry)
{
    return Hvl::string_to_int(get_attribute(entry, HEIGHT_MODEL_KEY_ID), 0);
}

void set_attribute(HeightModelEntry& entry, int key, const std::string& value)
{
    for (auto& [k, v] : entry) {
        if (k == key) {
            v = value;
            return;
        }
    }
    entry.emplace_back(key, value);
}

} // namespace Hvl::xml::dom

int HeightModelFieldKey(const std::string& name)
{
    // Filled on first use, read-only afterwards.
    static const std::map<std::string, int> keys = {
        {"GeoidName", 1}, {"status", 2},      {"epsg", 4},       {"method", 6},
        {"FileDatum", 7}, {"DatumName", 11},  {"GeoidFile", 14}, {"FileOption", 15},
        {"FileUnit", 16}, {"CalcOption", 18}, {"Mask", 20},      {"StDev", 26},
    };
    auto found = keys.find(name);
    return found == keys.end() ? -1 : found->second;
}

namespace
{

// Takes the field element the reader stands on, and every element nested in
// it: each counts as a field of its own.
void ReadFieldElements(Hvl::xml::reader& reader, HeightModelEntry& entry)
{
    for (;;) {
        const std::string name = reader.name();
        if (name.empty())
            return;
        const int depth = reader.depth();
        std::string text;
        reader.element_text(text);
        const int key = HeightModelFieldKey(name);
        if (!text.empty() && key >= 0)
            Hvl::xml::dom::set_attribute(entry, key, text);
        // The text stops at a nested element, which is then current; on a
        // fault of the document the reader stays where it was.
        if (reader.node_type() != Hvl::xml::reader::element_node || reader.depth() <= depth)
            return;
    }
}

} // namespace

bool ReadNextHeightModelEntry(Hvl::xml::reader& reader, HeightModelEntry& entry)
{
    for (;;) {
        entry.clear();
        if (!reader.next_element_at_depth(1))
            return false;

        std::string id;
        if (!reader.get_attribute_text("id", id) || id == "0" || id == "1" || id == "1000")
            continue;
        const int number = Hvl::string_to_int(id, 0);
        const char* kind = nullptr;
        if (IsGeoidModelId(number))
            kind = "Geoid_Height_Model";
        else if (IsLevelModelId(number))
            kind = "Height_Correction_Model";
        else
            continue;

        Hvl::xml::dom::set_attribute(entry, HEIGHT_MODEL_KEY_KIND, kind);
        Hvl::xml::dom::set_attribute(entry, HEIGHT_MODEL_KEY_ID, id);
        for (const char* attribute : {"epsg", "method", "status"}) {
            std::string value;
            if (reader.get_attribute_text(attribute, value))
                Hvl::xml::dom::set_attribute(entry, HeightModelFieldKey(attribute), value);
        }

        const int depth = reader.depth();
        while (reader.next_element_at_depth(depth))
            ReadFieldElements(reader, entry);
        return true;
    }
}

std::vector<HeightModelEntry> LoadHeightModelEntries(const std::string& path)
{
    std::vector<HeightModelEntry> entries;
    if (path.empty())
        return entries;
    std::ifstream input(path);
    if (!input)
        return entries;
    Hvl::xml::reader reader(input);
    // Without the root element the document simply yields no entries.
    reader.find_element("GEOIDMODELS");
    HeightModelEntry entry;
    while (ReadNextHeightModelEntry(reader, entry))
        entries.push_back(entry);
    return entries;
}
