// The geoid and height-level model catalogue ("GEOIDMODELS.xml", root
// element "GEOIDMODELS") read as a list of entries: each model is a small
// list of fields by integer key, so that the geodesy code takes the values it
// needs without knowing the catalogue's element names.
//
// Keys: 0 identifier ("id" attribute), 1 "GeoidName", 2 "status", 4 "epsg",
// 6 "method", 7 "FileDatum", 11 "DatumName", 14 "GeoidFile", 15 "FileOption",
// 16 "FileUnit", 18 "CalcOption", 20 "Mask", 26 "StDev", and 27 the model
// kind the loader sets ("Geoid_Height_Model" or "Height_Correction_Model").
// "status", "epsg" and "method" may be attributes or child elements.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace Hvl::xml
{
class reader;
}

// (key, value) in the order the fields were first set; a key occurs once.
using HeightModelEntry = std::vector<std::pair<int, std::string>>;

inline constexpr int HEIGHT_MODEL_KEY_ID = 0;
inline constexpr int HEIGHT_MODEL_KEY_KIND = 27;

namespace Hvl::xml::dom
{

// The value of the key; empty when the entry has none.
std::string get_attribute(const HeightModelEntry& entry, int key);
// The identifier (key 0) as a number, 0 when it is none.
int get_attribute_int(const HeightModelEntry& entry);
// Replaces the key's value, or appends the pair.
void set_attribute(HeightModelEntry& entry, int key, const std::string& value);

} // namespace Hvl::xml::dom

// The key of a catalogue element or attribute name (exact case), -1 for a
// name that is not kept.
int HeightModelFieldKey(const std::string& name);

// The geoid height models (ids 2 to 998) and height correction models (ids
// 1001 to 1998) of the catalogue file, in file order. An empty path gives an
// empty list without touching the file system; a file that cannot be opened
// gives an empty list, and a malformed one the entries read before the fault.
std::vector<HeightModelEntry> LoadHeightModelEntries(const std::string& path);

// Reads on to the next model element below the reader's current element and
// fills entry with it; false when there is none.
bool ReadNextHeightModelEntry(Hvl::xml::reader& reader, HeightModelEntry& entry);
