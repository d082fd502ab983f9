// Attribute definitions (read from a definition file) and record values.
// Values are kept by definition and attribute name, so a definition file
// with another order reads the same projects alike.
//
// Definition file: one item a line, '#' starts a comment.
//   definition <name>
//   <attribute> double | int | string <capacity> | buffer <size>
#include "dtm_engine.h"
#include "engine_internal.h"

#include <cstring>
#include <fstream>
#include <sstream>

using namespace dtm_engine;

namespace {

// Stores typed attribute values on project records, following definitions held in the current
// context. Loading a definition file replaces the context's list as a whole, and callers then name
// a definition by its index in that list. The typed calls reach a value through slot_for_get or
// slot_for_put, which check project, definition, element, record, name and kind in turn. Reading
// never attaches anything to a record, while writing attaches the whole definition and marks the
// project dirty. The definitions must therefore be in the context before values can be read or
// written.
const attribute_definition* definition_at(int def)
{
    context* c = current_context();
    if (!c || def < 0 || static_cast<size_t>(def) >= c->defs.size()) return nullptr;
    // Points into the context's vector, so it must not be kept across a reload of the definitions.
    return &c->defs[static_cast<size_t>(def)];
}

const attribute_definition::attribute* attribute_of(const attribute_definition& d, const char* name)
{
    if (!name) return nullptr;
    for (const auto& a : d.attributes)
        if (a.name == name) return &a;
    return nullptr;
}

attribute_value default_value(const attribute_definition::attribute& a)
{
    attribute_value v;
    v.kind = a.kind;
    // A buffer starts at its full size in zero bytes, since TM_GetAttribBuffer refuses a value
    // whose length differs from the defined size.
    if (a.kind == 'b') v.text.assign(static_cast<size_t>(a.size), '\0');
    return v;
}

// The record's value slot for a put: attaches the definition with defaults.
int slot_for_put(int def, const char* name, int rec, int element, char kind, attribute_value** out,
                 const attribute_definition::attribute** attr)
{
    project* p = current_project();
    if (!p) return TM_NO_PROJECT;
    const attribute_definition* d = definition_at(def);
    if (!d) return TM_OUT_OF_RANGE;
    // Each attribute holds a single value, so 1 is the only element accepted.
    if (element != 1) return TM_OUT_OF_RANGE;
    record* r = live_record(*p, rec);
    if (!r) return TM_INVALID_RECORD;
    const auto* a = attribute_of(*d, name);
    if (!a) return TM_NOT_FOUND;
    if (a->kind != kind) return TM_WRONG_TYPE;
    // Creates the entry if the record lacks it. This comes after all the checks, so a refused put
    // attaches nothing.
    auto& values = r->attributes[d->name];
    // Only missing attributes get defaults; values already there stay. A record written under a
    // shorter definition is thus filled up at its next put.
    for (const auto& other : d->attributes)
        if (!values.count(other.name)) values[other.name] = default_value(other);
    *out = &values[a->name];
    *attr = a;
    p->dirty = true;
    return TM_OK;
}

// Unlike the put, this tests the kind stored with the value, not the one in the definition. A
// value stored as an int gives TM_WRONG_TYPE when read as a double, even if the definition now
// says double.
int slot_for_get(int def, const char* name, int rec, int element, char kind, const attribute_value** out)
{
    project* p = current_project();
    if (!p) return TM_NO_PROJECT;
    const attribute_definition* d = definition_at(def);
    if (!d) return TM_OUT_OF_RANGE;
    if (element != 1) return TM_OUT_OF_RANGE;
    record* r = live_record(*p, rec);
    if (!r) return TM_INVALID_RECORD;
    auto it = r->attributes.find(d->name);
    if (it == r->attributes.end()) return TM_NOT_FOUND;
    auto v = it->second.find(name ? name : "");
    if (v == it->second.end()) return TM_NOT_FOUND;
    if (v->second.kind != kind) return TM_WRONG_TYPE;
    *out = &v->second;
    return TM_OK;
}

// The buffer calls take no attribute name, so they work on the first buffer attribute of a
// definition.
const attribute_definition::attribute* buffer_of(const attribute_definition& d)
{
    for (const auto& a : d.attributes)
        if (a.kind == 'b') return &a;
    return nullptr;
}

template <class T>
int get_number(int def, const char* name, int rec, int element, char kind, T* value)
{
    const attribute_value* v = nullptr;
    if (int st = slot_for_get(def, name, rec, element, kind, &v)) return st;
    // A null value pointer is allowed and turns the call into a test that the value exists with
    // this kind.
    if (value) *value = kind == 'd' ? static_cast<T>(v->d) : static_cast<T>(v->i);
    return TM_OK;
}

template <class T>
int put_number(int def, const char* name, int rec, int element, char kind, T value)
{
    attribute_value* v = nullptr;
    const attribute_definition::attribute* a = nullptr;
    if (int st = slot_for_put(def, name, rec, element, kind, &v, &a)) return st;
    // The kind, not T, picks the field that is written, and it must match the field get_number
    // reads for that kind.
    if (kind == 'd')
        v->d = static_cast<double>(value);
    else
        v->i = static_cast<int32_t>(value);
    return TM_OK;
}

}  // namespace

extern "C" {

// Parses into a local list that replaces the context's list only at the end, so an error in any
// line leaves the old definitions in force.
int TM_LoadAttribDefFile(const char path[256])
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    std::string file;
    if (!path || !take_path(path, file)) return TM_FILE_ERROR;
    std::ifstream in(file);
    if (!in) return TM_FILE_ERROR;
    std::vector<attribute_definition> defs;
    std::string line;
    while (std::getline(in, line)) {
        // The comment is cut off before the split into words, so a line with nothing but a comment
        // counts as blank and is skipped.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string first, kind;
        if (!(words >> first)) continue;
        if (first == "definition") {
            attribute_definition d;
            // 15 characters plus the terminator fill the 16-byte name of TM_AttribIndexName.
            if (!(words >> d.name) || d.name.size() > 15) return TM_FORMAT_ERROR;
            for (const auto& other : defs)
                if (other.name == d.name) return TM_FORMAT_ERROR;
            defs.push_back(d);
            continue;
        }
        // An attribute belongs to the latest definition line, so one that comes before the first
        // definition is an error.
        if (defs.empty() || first.size() > 15 || !(words >> kind)) return TM_FORMAT_ERROR;
        attribute_definition::attribute a{first, 0, 0};
        if (kind == "double")
            a.kind = 'd';
        else if (kind == "int")
            a.kind = 'i';
        else if (kind == "string" || kind == "buffer") {
            a.kind = kind == "string" ? 's' : 'b';
            // The size is required for these two kinds and must lie in 1..65536. For a string it
            // includes the terminator: "string 81" holds up to 80 characters.
            if (!(words >> a.size) || a.size <= 0 || a.size > 65536) return TM_FORMAT_ERROR;
        } else
            return TM_FORMAT_ERROR;
        std::string extra;
        // Catches a size after a kind that takes none, such as "int 4".
        if (words >> extra) return TM_FORMAT_ERROR;
        if (attribute_of(defs.back(), a.name.c_str())) return TM_FORMAT_ERROR;
        defs.back().attributes.push_back(a);
    }
    c->defs = std::move(defs);
    return TM_OK;
}

int TM_GetNumAttribDefs(int* count)
{
    TM_ENTRY();
    context* c = current_context();
    if (!c) return TM_NO_PROJECT;
    if (count) *count = static_cast<int>(c->defs.size());
    return TM_OK;
}

int TM_AttribIndexName(int index, char name[16])
{
    TM_ENTRY();
    const attribute_definition* d = definition_at(index);
    if (!d) return TM_OUT_OF_RANGE;
    copy_text(d->name, name, 16);
    return TM_OK;
}

int TM_RecHasAttribute(int def, int rec, int* flag)
{
    TM_ENTRY();
    // Cleared first, so the flag is 0 whenever the call fails.
    if (flag) *flag = 0;
    TM_PROJECT(p);
    const attribute_definition* d = definition_at(def);
    if (!d) return TM_OUT_OF_RANGE;
    record* r = live_record(*p, rec);
    if (!r) return TM_INVALID_RECORD;
    if (flag) *flag = r->attributes.count(d->name) ? 1 : 0;
    return TM_OK;
}

int TM_GetDblAttrib(int def, const char* name, int rec, int element, double* value)
{
    TM_ENTRY();
    return get_number(def, name, rec, element, 'd', value);
}

int TM_PutDblAttrib(int def, const char* name, int rec, int element, double value)
{
    TM_ENTRY();
    return put_number(def, name, rec, element, 'd', value);
}

int TM_GetIntAttrib(int def, const char* name, int rec, int element, int* value)
{
    TM_ENTRY();
    return get_number(def, name, rec, element, 'i', value);
}

int TM_PutIntAttrib(int def, const char* name, int rec, int element, int value)
{
    TM_ENTRY();
    return put_number(def, name, rec, element, 'i', value);
}

int TM_GetStringAttrib(int def, const char* name, int rec, int element, int capacity, char* text)
{
    TM_ENTRY();
    const attribute_value* v = nullptr;
    if (int st = slot_for_get(def, name, rec, element, 's', &v)) return st;
    if (capacity <= 0 || !text) return TM_OUT_OF_RANGE;
    copy_text(v->text, text, static_cast<size_t>(capacity));
    return TM_OK;
}

int TM_PutStringAttrib(int def, const char* name, int rec, int element, int capacity, const char* text)
{
    TM_ENTRY();
    attribute_value* v = nullptr;
    const attribute_definition::attribute* a = nullptr;
    if (int st = slot_for_put(def, name, rec, element, 's', &v, &a)) return st;
    // The smaller of the caller's capacity and the defined size bounds the read, so text needs no
    // terminator within that limit. With capacity 10, size 5 and "ABCDEFG", limit and n are both 5
    // and "ABCD" is stored. A null text or a capacity of 0 or less stores an empty string.
    size_t limit = static_cast<size_t>(std::min(capacity > 0 ? capacity : 0, a->size));
    size_t n = text && limit ? strnlen(text, limit) : 0;
    if (n == limit && n > 0) --n;  // room for the terminator, as the reader's buffer needs
    v->text.assign(text ? text : "", n);
    return TM_OK;
}

int TM_GetAttribBuffer(int def, int rec, int element, int size, void* buffer)
{
    TM_ENTRY();
    const attribute_definition* d = definition_at(def);
    if (!d) return TM_OUT_OF_RANGE;
    const auto* a = buffer_of(*d);
    if (!a) return TM_WRONG_TYPE;
    const attribute_value* v = nullptr;
    if (int st = slot_for_get(def, a->name.c_str(), rec, element, 'b', &v)) return st;
    // The size must match exactly. The stored length is tested as well, because the value may have
    // been written under a definition with another buffer size.
    if (!buffer || size != a->size || v->text.size() != static_cast<size_t>(a->size)) return TM_OUT_OF_RANGE;
    std::memcpy(buffer, v->text.data(), v->text.size());
    return TM_OK;
}

int TM_PutAttribBuffer(int def, int rec, int element, int size, const void* buffer)
{
    TM_ENTRY();
    const attribute_definition* d = definition_at(def);
    if (!d) return TM_OUT_OF_RANGE;
    const auto* a = buffer_of(*d);
    if (!a) return TM_WRONG_TYPE;
    // Tested before slot_for_put, which would otherwise attach the definition and mark the project
    // dirty for a call that then fails.
    if (!buffer || size != a->size) return TM_OUT_OF_RANGE;
    attribute_value* v = nullptr;
    const attribute_definition::attribute* slot = nullptr;
    if (int st = slot_for_put(def, a->name.c_str(), rec, element, 'b', &v, &slot)) return st;
    // Assigned with an explicit length, so zero bytes inside the buffer are kept.
    v->text.assign(static_cast<const char*>(buffer), static_cast<size_t>(size));
    return TM_OK;
}

}  // extern "C"
