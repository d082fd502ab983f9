#include "definitions/EventRecords.h"

#include "definitions/HdrFields.h"
#include "definitions/HdrList.h"
#include "definitions/NodeDefList.h"
#include "definitions/SysDefList.h"
#include "definitions/records/DefRecords.h"
#include "foundation/TimeUtils.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

bool OneOf(int value, std::initializer_list<int> set) { return std::find(set.begin(), set.end(), value) != set.end(); }

// Event types of the definition types whose form does not depend on d0.
struct FixedType {
    int definition;
    int event;
};
constexpr FixedType kFixedTypes[] = {
    {34, 85},   {183, 85},  {190, 85},  {40, 87},   {196, 87},  {218, 87},  {73, 98},   {125, 83},
    {126, 104}, {128, 86},  {129, 96},  {131, 115}, {132, 116}, {133, 117}, {134, 102}, {143, 146},
    {144, 145}, {191, 145}, {147, 148}, {149, 150}, {151, 232}, {155, 156}, {157, 158}, {170, 172},
    {192, 172}, {173, 175}, {177, 178}, {185, 186}, {205, 165}, {207, 211}, {215, 216}, {234, 235},
    {240, 239}, {243, 239}, {257, 239}, {265, 239}, {241, 242}, {249, 250}, {251, 252}, {262, 263},
};

// Definition types whose d0 chooses between the old and the current form.
struct ByForm {
    int definition;
    int old;     // d0 below 1
    int current; // d0 of 1 or more
};
constexpr ByForm kFormTypes[] = {
    {219, 85, 222}, {220, 145, 223}, {221, 172, 224}, {226, 87, 227},
    {238, 158, 239}, {254, 178, 255}, {260, 86, 261},
};

struct Size {
    std::initializer_list<int> types;
    unsigned size;
    bool variable;
};
const Size kSizes[] = {
    {{83, 86, 87, 96}, 64, false},  {{85, 104, 150, 156}, 24, false}, {{94, 117}, 40, false},
    {{98}, 104, false},             {{102}, 72, false},               {{115}, 256, false},
    {{116}, 120, false},            {{145, 172, 255}, 40, true},      {{146, 250}, 216, false},
    {{148}, 136, true},             {{152}, 48, false},               {{158, 175, 186}, 32, true},
    {{165}, 160, false},            {{178}, 312, false},              {{211, 227, 242}, 152, false},
    {{216}, 56, false},             {{222, 232}, 112, false},         {{223, 224}, 112, true},
    {{235}, 320, true},             {{239}, 88, true},                {{252}, 96, false},
    {{259}, 288, false},            {{261}, 128, false},              {{263}, 92, true},
};

// Where the time value lies, and its SYSTEMTIME copy (-1 none).
struct TimePlace {
    std::initializer_list<int> types;
    int at;
    int copyAt;
};
const TimePlace kTimes[] = {
    {{83, 85, 104, 150, 156, 158, 175, 186, 232, 239, 255}, 8, -1},
    {{148}, 8, 24},
    {{211, 222, 223, 224, 263}, 8, 34},
    {{227, 259, 261}, 8, 32},
    {{235}, 8, 42},
    {{86, 87, 96, 242}, 48, -1},
    {{94, 117, 145, 172, 252}, 24, -1},
    {{98}, 72, -1},
    {{102}, 56, -1},
    {{115}, 240, -1},
    {{116}, 104, -1},
    {{146}, 200, -1},
    {{152, 216}, 32, -1},
    {{165}, 128, -1},
    {{178}, 296, -1},
    {{250}, 40, -1},
};

const TimePlace* FindTime(int type)
{
    for (const TimePlace& t : kTimes)
        if (OneOf(type, t.types))
            return &t;
    return nullptr;
}

template <class T> T FieldAt(const void* record, int offset)
{
    T value;
    std::memcpy(&value, static_cast<const BYTE*>(record) + offset, sizeof value);
    return value;
}

} // namespace

int GetEventRecordType(int definitionType, int d0)
{
    for (const FixedType& f : kFixedTypes)
        if (f.definition == definitionType)
            return f.event;
    for (const ByForm& f : kFormTypes)
        if (f.definition == definitionType)
            return d0 < 1 ? f.old : f.current;
    switch (definitionType) {
    case 65: return d0 == 60 ? 152 : 94;
    case 258: return d0 >= 1 ? 259 : d0 == 0 ? 165 : 98;
    default: return 0;
    }
}

int GetEventRecordTypeOfEntry(const sHdrEntry& entry)
{
    const bool formed = OneOf(entry.nRecId, {65, 68, 219, 220, 221, 226, 238, 240, 243, 254, 257, 258, 260, 262, 265});
    return GetEventRecordType(entry.nRecId, formed ? HdrFieldOr<int32_t>(entry, 0, 0) : 0);
}

void GetEventRecordSize(int type, unsigned& size, BOOL& variable)
{
    size = 0;
    variable = FALSE;
    for (const Size& s : kSizes)
        if (OneOf(type, s.types)) {
            size = s.size;
            variable = s.variable ? TRUE : FALSE;
            return;
        }
}

unsigned GetEventRecordFixedSize(int type)
{
    unsigned size = 0;
    BOOL variable = FALSE;
    GetEventRecordSize(type, size, variable);
    return size;
}

unsigned GetEventRecordActualSize(int type, const void* record)
{
    unsigned size = 0;
    BOOL variable = FALSE;
    GetEventRecordSize(type, size, variable);
    if (!variable || !record)
        return size;
    auto u32 = [record](int offset) { return FieldAt<uint32_t>(record, offset); };
    switch (type) {
    case 145: return 40 + 32u * FieldAt<uint16_t>(record, 20);
    case 148: return 136 + 4u * (9u * u32(80) + u32(76));
    case 158: return 32 + u32(24);
    case 172: return 40 + 24u * FieldAt<uint16_t>(record, 18);
    case 175: case 186: case 223: case 224: case 263: return 32 + u32(28);
    case 235: case 255: return 40 + u32(32);
    case 239: return 88 + u32(80);
    default: return size;
    }
}

CHVLTime GetEventRecordTime(int type, const void* record)
{
    const TimePlace* place = record ? FindTime(type) : nullptr;
    if (!place)
        return CHVLTime();
    if (type == 242 && FieldAt<int32_t>(record, 4) == 0) {
        return CHVLTime(SystemTimeToHVLTime(FieldAt<SYSTEMTIME>(record, place->at)));
    }
    const sHVLTime value(FieldAt<int32_t>(record, place->at), FieldAt<double>(record, place->at + 8));
    return CHVLTime(value);
}

void SetEventRecordTime(int type, void* record, const CHVLTime& time)
{
    const TimePlace* place = record ? FindTime(type) : nullptr;
    if (!place)
        return;
    auto* bytes = static_cast<BYTE*>(record);
    sHVLTime value;
    time.GetRecord(value);
    std::memcpy(bytes + place->at, &value, sizeof value);
    if (place->copyAt >= 0) {
        const SYSTEMTIME st = HVLTimeToSystemTime(time);
        std::memcpy(bytes + place->copyAt, &st, sizeof st);
    }
}

BOOL ClearEventRecordField(int type, void* record)
{
    struct Field {
        int type;
        int at;
    };
    constexpr Field kFields[] = {{98, 88}, {148, 120}, {165, 144}, {227, 136}, {259, 48}, {261, 112}};
    for (const Field& f : kFields)
        if (f.type == type) {
            if (record)
                std::memset(static_cast<BYTE*>(record) + f.at, 0, 16);
            return record ? TRUE : FALSE;
        }
    return FALSE;
}

CString GetEventCodeText(int type, int value, int mode)
{
    const char* code = nullptr;
    auto pair = [value](const char* old, const char* current) { return value < 1 ? old : current; };
    switch (type) {
    case 65: code = value == 60 ? "E8800" : "E52nn"; break;
    case 207: code = pair("Initial", "Current"); break;
    case 219: code = pair("E14n0", "E1475"); break;
    case 220: code = pair("E8500", "E8575"); break;
    case 221: code = pair("E9101", "E9175"); break;
    case 226: code = pair("E17n0", "E1775"); break;
    case 238: code = pair("E9000", "E9001"); break;
    case 240: case 243: code = "E9001"; break;
    case 242: code = pair("Old", "Current"); break;
    case 244: code = pair("Initial", "Suffix"); break;
    case 245: code = value < 0 ? "Initial" : "Suffix"; break;
    case 254: code = pair("E8601", "E8602"); break;
    case 257: case 265: code = pair("Q9004 E9001", "Q9005 E9001"); break;
    case 258: code = value >= 1 ? "E6282" : value == 0 ? "E62nn" : "E620n"; break;
    case 260: code = pair("E16n0", "E1682"); break;
    case 262: code = "E9900"; break;
    case 264: code = "Initial"; break;
    default: break;
    }
    CString text;
    if (!code)
        text.Format("%d", value);
    else if (mode == 1)
        text.Format("%d (%s)", value, code);
    else if (mode == -1)
        text.Format("%s (%d)", code, value);
    else
        text = code;
    return text;
}

// ------------------------------------------------------ observation look-up

namespace {

enum class Rule {
    Link,        // 65: d1 = link number
    Satellite,   // 129: d0 = link, d1 = to-node's satellite number
    Correction,  // 134: d0 = from-node's number, d2 = to-node's satellite number
    Position,    // 258 (d3) or 205 (d1) = from-node's number, derived system = sys
    Usbl,        // 260 (d3) or 128 (d2) = to-node's number, derived system = sys
    Derived,     // derived system (not -1) = sys
    Word0NotAny, // d0 = sys, d0 not -1
    Word1NotAny, // d1 = sys, d1 not -1
    Word0,       // d0 = sys
    Word1,       // d1 = sys
};

struct Row {
    std::initializer_list<int> observationTypes;
    std::initializer_list<int> recordTypes;
    Rule rule;
};

const Row kRows[] = {
    {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 49, 51, 52, 56, 59, 60, 61, 70, 77, 81, 82, 83, 84, 85, 86, 87, 88,
      91, 92, 93, 94, 95, 97, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109},
     {65}, Rule::Link},
    {{20, 21, 22, 23}, {129}, Rule::Satellite},
    {{33}, {134}, Rule::Correction},
    {{30, 31, 32, 68, 69}, {258, 205}, Rule::Position},
    {{43, 44, 45}, {260, 128}, Rule::Usbl},
    {{46, 47, 48}, {226}, Rule::Derived},
    {{50}, {219}, Rule::Derived},
    {{90}, {234}, Rule::Derived},
    {{53}, {143}, Rule::Word0NotAny},
    {{54}, {220}, Rule::Word1NotAny},
    {{73}, {221}, Rule::Word1NotAny},
    {{55}, {147}, Rule::Word0},
    {{62}, {155}, Rule::Word0},
    {{74}, {173}, Rule::Word0},
    {{76}, {207}, Rule::Word0},
    {{78, 79}, {185}, Rule::Word0},
    {{63}, {238}, Rule::Word1},
    {{75}, {254}, Rule::Word1},
    {{96}, {240}, Rule::Word1},
    {{98}, {243}, Rule::Word1},
    {{110}, {249}, Rule::Word1},
    {{111}, {251}, Rule::Word1},
    {{112}, {257}, Rule::Word1},
    {{113}, {262}, Rule::Word1},
};

// The node's number, or nothing when the node list does not hold it.
bool NodeNumber(const CNodeDefList& nodes, LONG id, LONG& number)
{
    const sNodeDef* node = nodes.FindById(id);
    if (!node)
        return false;
    number = node->nNumber;
    return true;
}

bool SatelliteNumber(const CNodeDefList& nodes, LONG id, LONG& number)
{
    if (!nodes.FindById(id))
        return false;
    number = nodes.GetSatelliteNumber(id);
    return true;
}

bool MatchesRule(const sHdrEntry& e, Rule rule, const sObsDef& o, const CSysDefList& systems, const CNodeDefList& nodes)
{
    auto word = [&e](int k, LONG& w) { return HdrEntryWord(e, k, w); };
    LONG w = 0, v = 0, number = 0;
    switch (rule) {
    case Rule::Link:
        return word(1, w) && w == o.nLink;
    case Rule::Satellite:
        return word(0, w) && w == o.nLink && word(1, v) && SatelliteNumber(nodes, o.nToNode, number) && v == number;
    case Rule::Correction:
        return word(0, w) && NodeNumber(nodes, o.nFromNode, number) && w == number && word(2, v) &&
               SatelliteNumber(nodes, o.nToNode, number) && v == number;
    case Rule::Position:
        return systems.GetSystemIdOfHeaderEntry(&e) == o.nSysId && word(e.nRecId == 258 ? 3 : 1, w) &&
               NodeNumber(nodes, o.nFromNode, number) && w == number;
    case Rule::Usbl:
        return systems.GetSystemIdOfHeaderEntry(&e) == o.nSysId && word(e.nRecId == 260 ? 3 : 2, w) &&
               NodeNumber(nodes, o.nToNode, number) && w == number;
    case Rule::Derived: {
        const LONG derived = systems.GetSystemIdOfHeaderEntry(&e);
        return derived != -1 && derived == o.nSysId;
    }
    case Rule::Word0NotAny:
        return word(0, w) && w != -1 && w == o.nSysId;
    case Rule::Word1NotAny:
        return word(1, w) && w != -1 && w == o.nSysId;
    case Rule::Word0:
        return word(0, w) && w == o.nSysId;
    case Rule::Word1:
        return word(1, w) && w == o.nSysId;
    }
    return false;
}

} // namespace

const sHdrEntry* FindObservationHeaderEntry(const sObsDef& observation, const CHdrList& headers,
                                            const CSysDefList& systems, const void*, const CNodeDefList& nodes)
{
    if (observation.nType == 0 || observation.nLink < 0)
        return nullptr;
    const Row* row = nullptr;
    for (const Row& r : kRows)
        if (OneOf(observation.nType, r.observationTypes))
            row = &r;
    if (!row)
        return nullptr;
    for (POSITION pos = headers.GetHeadPosition(); pos;) {
        const auto* e = static_cast<const sHdrEntry*>(headers.GetNext(pos));
        if (OneOf(e->nRecId, row->recordTypes) && MatchesRule(*e, row->rule, observation, systems, nodes))
            return e;
    }
    return nullptr;
}
