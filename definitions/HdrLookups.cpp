// Look-ups of the header list's systems, objects, nodes and observations by
// their key fields.
#include "definitions/HdrFields.h"
#include "definitions/HdrList.h"
#include "definitions/HdrSubList.h"
#include "definitions/ObjDefList.h"
#include "infrastructure/HeightModels.h"
#include "platform/imports/UnitLibrary.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>

namespace {

// Finds records by walking the list from the head and comparing int32 fields at fixed byte offsets
// inside their data blocks. A look-up by system definition first reads the definition's type, id
// and keys, rejects a wrong type where the look-up is bound to one, and then searches for a record
// with the same keys. The entries and data addresses handed out point into the list's own blocks,
// so they hold only until the entry is removed. The same search and count helpers serve the update
// methods, which rewrite derived fields in place. Those derived fields are as fresh as the last
// update call, since the look-ups do not recompute them.
enum : int32_t {
    kDatumEllipsoid = 13,
    kSummary = 24,
    kGunArrayDepth = 57,
    kObservation65 = 65,
    kObservation68 = 68,
    kGnssSystem = 71,
    kDgpsStation = 72,
    kGnssPosition73 = 73,
    kUsbl128 = 128,
    kGnssPosition130 = 130,
    kCorrections = 140,
    kCorrectionValues = 141,
    kObject = 166,
    kStreamer = 167,
    kGunArray = 168,
    kTowedBuoy = 169,
    kSideScan = 173,
    kLineName = 176,
    kUsblSystem195 = 195,
    kReferencePoint = 197,
    kVariableNode = 201,
    kUsblSystem202 = 202,
    kFixedNode = 204,
    kGnssPosition205 = 205,
    kDredging207 = 207,
    kDredging208 = 208,
    kDredging209 = 209,
    kDredging217 = 217,
    kSinglebeam = 219,
    kMultibeam = 220,
    kMultitransducer = 221,
    kDredging225 = 225,
    kPrhSensor = 226,
    kChartDatum = 228,
    kPipeBundle = 229,
    kNodeLink = 230,
    kControl = 231,
    kMetaData = 233,
    kRawData = 234,
    kWaterColumn = 240,
    kPps241 = 241,
    kSnippets = 243,
    kAttitude244 = 244,
    kAttitude245 = 245,
    kPps249 = 249,
    kPps251 = 251,
    kDriverSetting = 256,
    kGnssPosition258 = 258,
    kUsbl260 = 260,
    kAdcp = 262,
    kDumping = 264,
    kObject267 = 267,
};

// System types of the system definitions the look-ups take.
enum : int32_t {
    kSystemSinglebeam = 1,
    kSystemUsbl = 2,
    kSystemPrh = 3,
    kSystemGnss = 12,
    kSystemMultibeam = 20,
    kSystemMultitransducer = 26,
    kSystemSideScan = 27,
    // A second singlebeam type: GetSinglebeamRecord accepts 1 and 35 alike and searches the same
    // record type for both.
    kSystemSinglebeam35 = 35,
};

// Ids above 9999 carry a multiple of 10000 on top of the stored id.
int32_t StoredId(int32_t id) { return id >= 10000 ? id % 10000 : id; }

// Calls match once per entry of the type, in list order, and stops at the first true. GetNodeLink
// relies on this, because its match counts the hits as it goes. The result is a mutable entry even
// though the list is const, which lets the writers below change the record they find.
template <class Match> sHdrEntry* FindFirstEntry(const CHdrList& list, int32_t type, Match match)
{
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        auto* e = static_cast<sHdrEntry*>(list.GetNext(pos));
        if (e->nRecId == type && match(*e))
            return e;
    }
    return nullptr;
}

// The int32 at the offset equals the key (an entry too short never matches).
bool Is(const sHdrEntry& e, int offset, int32_t key)
{
    int32_t value = 0;
    // Both parts are needed: value stays 0 when the field lies past the data, so without the first
    // test a key of 0 would match a record too short to hold it.
    return HdrGetField(e, offset, value) && value == key;
}

// One condition of a search: the int32 at this byte offset from the start of the data must equal
// the value.
struct Key {
    int offset;
    int32_t value;
};

bool Are(const sHdrEntry& e, std::initializer_list<Key> keys)
{
    // The conditions are joined by "and". An empty set of keys would accept the first record of
    // the type, so callers pass at least one.
    return std::all_of(keys.begin(), keys.end(), [&](const Key& k) { return Is(e, k.offset, k.value); });
}

// The int32 at the offset equals the key, or the key is -1 (any).
bool IsOrAny(const sHdrEntry& e, int offset, int32_t key) { return key == -1 ? HdrHolds(e, offset, 4) : Is(e, offset, key); }

sHdrEntry* FindByKeys(const CHdrList& list, int32_t type, std::initializer_list<Key> keys)
{
    // The keys are captured by reference. That works because the caller's braced list lives until
    // its full call expression ends, and the search is over by then.
    return FindFirstEntry(list, type, [&](const sHdrEntry& e) { return Are(e, keys); });
}

// First record of the type whose int32 at the offset is the id; a negative
// id takes the first record.
sHdrEntry* FindByIdOrFirst(const CHdrList& list, int32_t type, int offset, int32_t id)
{
    // The first record for a negative id is the first one long enough to hold the id field, so a
    // truncated record is passed over in that case too.
    return FindFirstEntry(list, type, [&](const sHdrEntry& e) { return id < 0 ? HdrHolds(e, offset, 4) : Is(e, offset, id); });
}

// The position moves on before fn runs. The callbacks in this code change field values or gather
// results, but do not add entries to or remove them from the list being walked.
template <class Fn> void ForEachOf(const CHdrList& list, int32_t type, Fn fn)
{
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        auto* e = static_cast<sHdrEntry*>(list.GetNext(pos));
        if (e->nRecId == type)
            fn(*e);
    }
}

template <class Match> int CountOf(const CHdrList& list, int32_t type, Match match)
{
    int n = 0;
    ForEachOf(list, type, [&](const sHdrEntry& e) { n += match(e) ? 1 : 0; });
    return n;
}

// The fields of a system definition the look-ups use.
struct System {
    int32_t type = 0;
    int32_t id = 0;
    int32_t keys[3] = {};
};

// Reads bytes 28 to 31 and 64 to 79 of the definition without knowing its length, so the caller
// must pass a block of at least 80 bytes. A null definition leaves the system's fields at zero.
bool ReadSystem(const void* definition, System& system)
{
    if (!definition)
        return false;
    const auto* record = static_cast<const BYTE*>(definition);
    system.type = BlockGet<int32_t>(record, 28);
    system.id = BlockGet<int32_t>(record, 64);
    for (int k = 0; k < 3; ++k)
        system.keys[k] = BlockGet<int32_t>(record, 68 + 4 * k);
    return true;
}

bool SystemOfType(const void* definition, System& system, std::initializer_list<int32_t> types)
{
    // The system is filled before its type is compared, so after a false result it may hold the
    // keys of a system of another type. Callers must go by the result, not by the keys.
    return ReadSystem(definition, system) && std::find(types.begin(), types.end(), system.type) != types.end();
}

int32_t Flag(const sHdrEntry& e) { return HdrFieldOr<int32_t>(e, 0, 0); }

// The found entry's event link and event type into the optional outs; -1
// and 0 when nothing was found.
void Events(const sHdrEntry* e, int32_t eventType, int32_t* eventLink, int32_t* type)
{
    // A link of -1 is ambiguous: it comes back when nothing was found and also when the found
    // entry has no event chain. The event type tells them apart, being 0 only for a missing record
    // with the types passed here.
    if (eventLink)
        *eventLink = e ? e->nFirstEvent : -1;
    if (type)
        *type = e ? eventType : 0;
}

int32_t GnssEventType(const sHdrEntry& e)
{
    // The older forms 73 and 205 carry a key, not a flag, at offset 0, so they must be answered
    // before the flag is read. For a 258 record a flag of 2 gives 259, 0 gives 165 and -1 gives
    // 98.
    if (e.nRecId != kGnssPosition258)
        return 165;
    const int32_t flag = Flag(e);
    return flag >= 1 ? 259 : flag == 0 ? 165 : 98;
}

// The first GNSS position record of either form whose three keys are the
// system's; with the old form 73 as well when asked.
sHdrEntry* FindGnssPosition(const CHdrList& list, const System& s, bool with73)
{
    // Walks the list once for both forms instead of searching type by type, so the record that
    // stands first wins whatever its form. A 205 record ahead of a 258 record with the same keys
    // is the one returned.
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        auto* e = static_cast<sHdrEntry*>(list.GetNext(pos));
        const bool current = e->nRecId == kGnssPosition258;
        if (!current && e->nRecId != kGnssPosition205 && !(with73 && e->nRecId == kGnssPosition73))
            continue;
        // The 258 form has two more int32 fields in front of its keys, so they lie at 8, 12 and
        // 16, against 0, 4 and 8 in the 205 and 73 forms.
        const int base = current ? 8 : 0;
        if (Are(*e, {{base, s.keys[0]}, {base + 4, s.keys[1]}, {base + 8, s.keys[2]}}))
            return e;
    }
    return nullptr;
}

// The USBL record (260) of the two keys, for the type of its events.
int32_t UsblEventType(const CHdrList& list, int32_t a, int32_t b)
{
    const sHdrEntry* usbl = FindByKeys(list, kUsbl260, {{4, a}, {8, b}});
    // The answer is 86 when no 260 record has these keys as well as when its flag is 0 or below,
    // so 86 says nothing about whether a record exists.
    return usbl && Flag(*usbl) >= 1 ? 261 : 86;
}

void* DataOf(sHdrEntry* e) { return e ? e->pData : nullptr; }

// Text of a fixed field, ending at its terminator, the field or the data.
std::string FieldText(const sHdrEntry& e, int offset, int width)
{
    std::string text;
    // The order of the tests matters: the width and the data size are checked before the byte is
    // read. A field that fills its whole width without a terminator is still returned complete,
    // and an offset past the data gives an empty text.
    for (int k = 0; k < width && offset + k < e.nSize && e.pData && e.pData[offset + k]; ++k)
        text += static_cast<char>(e.pData[offset + k]);
    return text;
}

// A node id that the object's variable node has (first type-201 record).
bool NodeOfObject(const CHdrList& list, int32_t nodeId, int32_t objectId)
{
    // Ids of 0 or below stand for no node here. The test also covers observations and multibeam
    // records too short for their node field, which the callers read as 0.
    if (nodeId <= 0)
        return false;
    // GetVariableNode folds large ids, so 10007 looks for stored node 7. Only the first record
    // with that node id is asked for its object; a later duplicate that names another object has
    // no say.
    const sHdrEntry* node = list.GetVariableNode(nodeId);
    return node && Is(*node, 28, objectId);
}

// GNSS positions and type-20 observations that belong to the object.
int CountGnssOf(const CHdrList& list, int32_t id)
{
    // The object id sits at 12 in the two older forms and at 20 in the 258 form, which is the same
    // shift of 8 bytes as for its keys.
    int n = CountOf(list, kGnssPosition73, [&](const sHdrEntry& e) { return Is(e, 12, id); }) +
            CountOf(list, kGnssPosition205, [&](const sHdrEntry& e) { return Is(e, 12, id); }) +
            CountOf(list, kGnssPosition258, [&](const sHdrEntry& e) { return Is(e, 20, id); });
    // These observations do not name the object themselves. Type 20 at offset 0 selects them, and
    // the node id at 28 leads to the object through its variable node.
    n += CountOf(list, kObservation65, [&](const sHdrEntry& e) {
        return Is(e, 0, 20) && NodeOfObject(list, HdrFieldOr<int32_t>(e, 28, 0), id);
    });
    return n;
}

} // namespace

sHdrEntry* CHdrList::GetVariableNode(int32_t nodeId) const
{
    // Only the wanted id is folded: 10007 becomes 7 and 10000 becomes 0, while the stored id is
    // compared as it is. A negative id passes unchanged.
    return FindFirstEntry(*this, kVariableNode, [&](const sHdrEntry& e) { return Is(e, 4, StoredId(nodeId)); });
}

sHdrEntry* CHdrList::FindVariableNode(int32_t objectId, float x, float y, float z) const
{
    return FindFirstEntry(*this, kVariableNode, [&](const sHdrEntry& e) {
        // The offsets are compared bit for value, with no tolerance, so the caller must pass
        // floats equal to the stored ones. A position recomputed with rounding will miss, and a
        // NaN matches nothing.
        float at[3] = {};
        return Is(e, 28, objectId) && HdrGetField(e, 32, at[0]) && HdrGetField(e, 36, at[1]) &&
               HdrGetField(e, 40, at[2]) && at[0] == x && at[1] == y && at[2] == z;
    });
}

sHdrEntry* CHdrList::GetReferencePoint(int32_t objectId) const
{
    return FindFirstEntry(*this, kReferencePoint, [&](const sHdrEntry& e) { return Is(e, 0, objectId); });
}

sHdrEntry* CHdrList::GetObservation65(int32_t observationId) const
{
    return FindFirstEntry(*this, kObservation65, [&](const sHdrEntry& e) { return Is(e, 4, observationId); });
}

sHdrEntry* CHdrList::GetObservation68(int32_t observationId) const
{
    return FindFirstEntry(*this, kObservation68, [&](const sHdrEntry& e) { return Is(e, 4, observationId); });
}

// ------------------------------------------------------- by system definition

int CHdrList::GetGnssPositionRecord(const void* system, void** record, int32_t* eventLink, int32_t* eventType)
{
    // Besides finding the record, this stamps the system's id into a 258 record at offset 4, which
    // is why the method is not const. A later search by that id sees the value of the last system
    // looked up. The result is the type found, 258 or 205, or 0 for none; the older form 73 is
    // left out here.
    System s;
    sHdrEntry* found = SystemOfType(system, s, {kSystemGnss}) ? FindGnssPosition(*this, s, false) : nullptr;
    if (found && found->nRecId == kGnssPosition258)
        HdrSetField(*found, 4, s.id);
    if (record)
        *record = DataOf(found);
    Events(found, found ? GnssEventType(*found) : 0, eventLink, eventType);
    return found ? found->nRecId : 0;
}

void* CHdrList::GetGnssPosition258(const void* system, int32_t* eventLink, int32_t* eventType)
{
    // Unlike GetGnssPositionRecord this searches the 258 form alone, so it can find a record that
    // stands behind a matching 205 one. It writes the system's id at offset 4 in the same way.
    System s;
    sHdrEntry* found = SystemOfType(system, s, {kSystemGnss})
                           ? FindByKeys(*this, kGnssPosition258, {{8, s.keys[0]}, {12, s.keys[1]}, {16, s.keys[2]}})
                           : nullptr;
    if (found)
        HdrSetField(*found, 4, s.id);
    Events(found, found ? GnssEventType(*found) : 0, eventLink, eventType);
    return DataOf(found);
}

int CHdrList::GetUsblRecord(const void* system, void** record, int32_t* eventLink, int32_t* eventType) const
{
    System s;
    sHdrEntry* found = nullptr;
    // Whichever form comes first in the list.
    const bool usbl = SystemOfType(system, s, {kSystemUsbl});
    // A definition of another system type skips the loop altogether. In a 260 record the flag at
    // offset 0 pushes the two keys to 4 and 8; a 128 record has them at 0 and 4.
    for (POSITION pos = GetHeadPosition(); usbl && pos;) {
        auto* e = static_cast<sHdrEntry*>(GetNext(pos));
        if ((e->nRecId == kUsbl260 && Are(*e, {{4, s.keys[0]}, {8, s.keys[1]}})) ||
            (e->nRecId == kUsbl128 && Are(*e, {{0, s.keys[0]}, {4, s.keys[1]}}))) {
            found = e;
            break;
        }
    }
    if (record)
        *record = DataOf(found);
    // Offset 0 is a flag in the 260 form only; in a 128 record it is the first key. The type test
    // must therefore come before the flag test, or a 128 record with key 3 would be reported with
    // event type 261.
    const int32_t type = !found ? 0 : found->nRecId == kUsbl260 && Flag(*found) >= 1 ? 261 : 86;
    Events(found, type, eventLink, eventType);
    return found ? found->nRecId : 0;
}

int CHdrList::GetUsblSystemRecords(const void* system, void** record202, void** record195, int32_t* eventLink,
                                   int32_t* eventType) const
{
    System s;
    sHdrEntry *a = nullptr, *b = nullptr;
    if (SystemOfType(system, s, {kSystemUsbl})) {
        a = FindByKeys(*this, kUsblSystem202, {{0, s.keys[0]}, {4, s.keys[1]}});
        b = FindByKeys(*this, kUsblSystem195, {{0, s.keys[0]}, {4, s.keys[1]}});
    }
    // The two records count as a pair. If one is missing, the other is dropped too, and both outs
    // become null with a result of 0.
    if (!a || !b) {
        a = b = nullptr;
    }
    if (record202)
        *record202 = DataOf(a);
    if (record195)
        *record195 = DataOf(b);
    if (!a) {
        Events(nullptr, 0, eventLink, eventType);
        return 0;
    }
    // The result tells which form the system's USBL data has, not which record was handed out. 128
    // means only that no 260 record has these keys; it does not prove that a 128 record exists.
    // The event link comes from the 195 record.
    const bool current = FindByKeys(*this, kUsbl260, {{4, s.keys[0]}, {8, s.keys[1]}}) != nullptr;
    Events(b, UsblEventType(*this, s.keys[0], s.keys[1]), eventLink, eventType);
    return current ? 260 : 128;
}

void* CHdrList::GetUsblSystem202(const void* system, int32_t* eventLink, int32_t* eventType) const
{
    System s;
    sHdrEntry* found = SystemOfType(system, s, {kSystemUsbl})
                           ? FindByKeys(*this, kUsblSystem202, {{0, s.keys[0]}, {4, s.keys[1]}})
                           : nullptr;
    // The event type is worked out even when nothing was found, with keys that may be zero or
    // belong to another system type. That does no harm, because Events answers 0 for a null entry
    // whatever type it is given.
    Events(found, UsblEventType(*this, s.keys[0], s.keys[1]), eventLink, eventType);
    return DataOf(found);
}

void* CHdrList::GetUsblSystem195(const void* system, int32_t* eventLink, int32_t* eventType) const
{
    System s;
    sHdrEntry* found = SystemOfType(system, s, {kSystemUsbl})
                           ? FindByKeys(*this, kUsblSystem195, {{0, s.keys[0]}, {4, s.keys[1]}})
                           : nullptr;
    Events(found, UsblEventType(*this, s.keys[0], s.keys[1]), eventLink, eventType);
    return DataOf(found);
}

namespace {

// A recording system's record found by the system's keys or id, and the
// type of its events from its flag.
struct Recording {
    // One row describes how a kind of system is matched and how its events are typed, so that the
    // five public look-ups share one search. A system with a single accepted type repeats it in
    // otherSystemType.
    int32_t type;
    int32_t systemType, otherSystemType;
    bool byId;     // the system id at keyAt, else the first two keys at keyAt and keyAt + 4
    int keyAt;
    int32_t current, old; // event types by flag
    // The two rules differ only for negative flags: with a flag of -1 a multibeam record reports
    // its current event type 223, while a singlebeam record reports the old type 85.
    bool anyNonZero;      // the current form for any flag but 0, else for 1 or more
};

void* FindRecording(const CHdrList& list, const Recording& r, const void* system, int32_t* eventLink, int32_t* eventType)
{
    System s;
    sHdrEntry* found = nullptr;
    if (SystemOfType(system, s, {r.systemType, r.otherSystemType}))
        found = r.byId ? FindByKeys(list, r.type, {{r.keyAt, s.id}})
                       : FindByKeys(list, r.type, {{r.keyAt, s.keys[0]}, {r.keyAt + 4, s.keys[1]}});
    int32_t type = 0;
    if (found) {
        const int32_t flag = Flag(*found);
        // The flag is read at offset 0 for whatever record was found, so a new row with differing
        // event types needs a record that has its flag there.
        type = (r.anyNonZero ? flag != 0 : flag >= 1) ? r.current : r.old;
    }
    Events(found, type, eventLink, eventType);
    return DataOf(found);
}

constexpr Recording kPrh{kPrhSensor, kSystemPrh, kSystemPrh, false, 4, 227, 87, false};
constexpr Recording kSinglebeamRecording{kSinglebeam, kSystemSinglebeam, kSystemSinglebeam35, false, 4, 222, 85, false};
constexpr Recording kMultibeamRecording{kMultibeam, kSystemMultibeam, kSystemMultibeam, true, 4, 223, 145, true};
constexpr Recording kMultitransducerRecording{kMultitransducer, kSystemMultitransducer, kSystemMultitransducer, true, 4, 224, 172, true};
// This record has the system id at offset 0, where the others have a flag. Both event types are
// 175, so reading the id as a flag cannot change the answer.
constexpr Recording kSideScanRecording{kSideScan, kSystemSideScan, kSystemSideScan, true, 0, 175, 175, true};

} // namespace

void* CHdrList::GetPrhRecord(const void* system, int32_t* eventLink, int32_t* eventType) const
{
    return FindRecording(*this, kPrh, system, eventLink, eventType);
}
void* CHdrList::GetSinglebeamRecord(const void* system, int32_t* eventLink, int32_t* eventType) const
{
    return FindRecording(*this, kSinglebeamRecording, system, eventLink, eventType);
}
void* CHdrList::GetMultibeamRecord(const void* system, int32_t* eventLink, int32_t* eventType) const
{
    return FindRecording(*this, kMultibeamRecording, system, eventLink, eventType);
}
void* CHdrList::GetMultitransducerRecord(const void* system, int32_t* eventLink, int32_t* eventType) const
{
    return FindRecording(*this, kMultitransducerRecording, system, eventLink, eventType);
}
void* CHdrList::GetSideScanRecord(const void* system, int32_t* eventLink, int32_t* eventType) const
{
    return FindRecording(*this, kSideScanRecording, system, eventLink, eventType);
}

void* CHdrList::GetRawDataRecord(const void* system) const
{
    System s;
    // Takes a definition of whatever system type and matches on its first two keys, so the system
    // type plays no part in the choice.
    return ReadSystem(system, s) ? DataOf(FindByKeys(*this, kRawData, {{4, s.keys[0]}, {8, s.keys[1]}})) : nullptr;
}

int32_t CHdrList::GetGnssSystemId(const void* system) const
{
    System s;
    // The older form 73 is accepted here, unlike in GetGnssPositionRecord. The id is answered only
    // if a position record with all three keys exists; the definition's own first key is not
    // enough.
    const sHdrEntry* found = SystemOfType(system, s, {kSystemGnss}) ? FindGnssPosition(*this, s, true) : nullptr;
    if (!found)
        return -1;
    return HdrFieldOr<int32_t>(*found, found->nRecId == kGnssPosition258 ? 8 : 0, -1);
}

int32_t CHdrList::GetGnssDatumId(const void* system) const
{
    const int32_t gnss = GetGnssSystemId(system);
    // The datum is reached in two steps: the position record gives the GNSS system id, and the
    // type-71 record with that id holds the datum id at offset 16. A break at either step gives
    // -1.
    if (gnss < 0)
        return -1;
    const sHdrEntry* found = FindByKeys(*this, kGnssSystem, {{0, gnss}});
    return found ? HdrFieldOr<int32_t>(*found, 16, -1) : -1;
}

void* CHdrList::GetGnssDatum(const void* system) const { return FindDatumEllipsoid(GetGnssDatumId(system)); }

int CHdrList::GetGnssDatumIndex(const void* system) const
{
    const int32_t id = GetGnssDatumId(system);
    // Datum ids count from 1 and indices from 0, so id 5 gives index 4. An unknown datum (-1) also
    // gives 0, which cannot be told from datum 1; use GetGnssDatumId where that matters.
    return id < 1 ? 0 : id - 1;
}

// ----------------------------------------------------------------- by key

sHdrEntry* CHdrList::GetStreamer(int32_t id) const { return FindByIdOrFirst(*this, kStreamer, 40, id); }
sHdrEntry* CHdrList::GetGunArray(int32_t id) const { return FindByIdOrFirst(*this, kGunArray, 40, id); }
sHdrEntry* CHdrList::GetTowedBuoy(int32_t id) const { return FindByIdOrFirst(*this, kTowedBuoy, 40, id); }
// A pipe bundle has its id at offset 0, while the three kinds above have theirs at 40.
sHdrEntry* CHdrList::GetPipeBundle(int32_t id) const { return FindByIdOrFirst(*this, kPipeBundle, 0, id); }

sHdrEntry* CHdrList::GetSquatModel(const void* objectDefinition) const
{
    if (!objectDefinition)
        return nullptr;
    // The definition is read at bytes 8 to 11, so it must be at least 12 bytes long.
    return FindByKeys(*this, 213, {{0, BlockGet<int32_t>(static_cast<const BYTE*>(objectDefinition), 8)}});
}

sHdrEntry* CHdrList::GetReferencePointOf(const void* objectDefinition) const
{
    return objectDefinition ? GetReferencePoint(BlockGet<int32_t>(static_cast<const BYTE*>(objectDefinition), 8))
                            : nullptr;
}

namespace {

sHdrEntry* FindIdAndSub(const CHdrList& list, int32_t type, int idAt, int subAt, int32_t id, int32_t subId)
{
    // A subId of -1 accepts whatever value is stored, but the record must still be long enough to
    // hold the field.
    return FindFirstEntry(list, type, [&](const sHdrEntry& e) { return Is(e, idAt, id) && IsOrAny(e, subAt, subId); });
}

sHdrEntry* FindSystemRecord(const CHdrList& list, int32_t type, int32_t systemId, int32_t* eventLink)
{
    // The event link is -1 both when there is no record and when the record has no events; the
    // returned entry tells which.
    sHdrEntry* found = FindByKeys(list, type, {{4, systemId}});
    if (eventLink)
        *eventLink = found ? found->nFirstEvent : -1;
    return found;
}

} // namespace

sHdrEntry* CHdrList::GetGnssPosition73(int32_t id, int32_t subId) const
{
    return FindIdAndSub(*this, kGnssPosition73, 4, 8, StoredId(id), subId);
}
sHdrEntry* CHdrList::GetGnssPosition205(int32_t id, int32_t subId) const
{
    return FindIdAndSub(*this, kGnssPosition205, 4, 8, StoredId(id), subId);
}
sHdrEntry* CHdrList::GetGnssPosition258ById(int32_t id, int32_t subId) const
{
    // The id is folded as in the two older forms, so 10003 finds 3, but the subId is compared as
    // given. The fields sit 8 bytes further on than in forms 73 and 205.
    return FindIdAndSub(*this, kGnssPosition258, 12, 16, StoredId(id), subId);
}
sHdrEntry* CHdrList::GetAttitudeModel244(int32_t id, int32_t subId) const
{
    // The id lies behind the sub id in this record, at 12 and 8, and is compared without folding.
    return FindIdAndSub(*this, kAttitude244, 12, 8, id, subId);
}
sHdrEntry* CHdrList::GetAttitudeModel245(int32_t id, int32_t subId) const
{
    return FindIdAndSub(*this, kAttitude245, 12, 8, id, subId);
}
sHdrEntry* CHdrList::GetGnssSystemOfDatum(int32_t datumId) const { return FindByKeys(*this, kGnssSystem, {{16, datumId}}); }

sHdrEntry* CHdrList::GetWaterColumn(int32_t systemId, int32_t* eventLink) const
{
    return FindSystemRecord(*this, kWaterColumn, systemId, eventLink);
}
sHdrEntry* CHdrList::GetSnippets(int32_t systemId, int32_t* eventLink) const
{
    return FindSystemRecord(*this, kSnippets, systemId, eventLink);
}
sHdrEntry* CHdrList::GetMultibeamById(int32_t systemId, int32_t* eventLink) const
{
    return FindSystemRecord(*this, kMultibeam, systemId, eventLink);
}
sHdrEntry* CHdrList::GetAdcp(int32_t systemId, int32_t* eventLink) const
{
    return FindSystemRecord(*this, kAdcp, systemId, eventLink);
}

sHdrEntry* CHdrList::GetDredging207(int32_t id) const
{
    // Only -1 asks for the first record. Other negative ids are searched for literally, unlike in
    // the streamer, gun array, buoy and pipe bundle look-ups.
    return id == -1 ? GetFirstDredging207() : FindByKeys(*this, kDredging207, {{0, id}});
}
sHdrEntry* CHdrList::GetFirstDredging207() const { return GetEntry(kDredging207, 1); }

sHdrEntry* CHdrList::GetLatestDredging207() const
{
    sHdrEntry* latest = nullptr;
    int32_t best = 0;
    ForEachOf(*this, kDredging207, [&](sHdrEntry& e) {
        int32_t value = 0;
        // The test for a missing latest lets the first record in even when its value is negative,
        // and the strict comparison keeps the earlier of equals. With values 5, 9, 9 the second
        // record is returned.
        if (HdrGetField(e, 44, value) && (!latest || value > best)) {
            latest = &e;
            best = value;
        }
    });
    return latest;
}

sHdrEntry* CHdrList::GetDredging208(int32_t ownerId) const { return FindByKeys(*this, kDredging208, {{4, ownerId}}); }
sHdrEntry* CHdrList::GetDredging209(int32_t ownerId) const { return FindByKeys(*this, kDredging209, {{4, ownerId}}); }
sHdrEntry* CHdrList::GetDredging225(int32_t ownerId) const { return FindByKeys(*this, kDredging225, {{4, ownerId}}); }
sHdrEntry* CHdrList::GetDumping(int32_t ownerId) const { return FindByKeys(*this, kDumping, {{4, ownerId}}); }
sHdrEntry* CHdrList::GetControl(int32_t ownerId) const { return FindByKeys(*this, kControl, {{4, ownerId}}); }
sHdrEntry* CHdrList::GetDredging217(int32_t first, int32_t second) const
{
    // The arguments run against the layout: the first is compared at offset 8 and the second at 4.
    return FindByKeys(*this, kDredging217, {{8, first}, {4, second}});
}

void CHdrList::GetDredgingItems(int32_t ownerId, CHdrSubList& items) const
{
    // Takes copies of all "Dredging" records and then drops those of other owners, so the caller
    // may change the items without touching the list.
    items.Fill(HDR_DREDGING, *this, static_cast<int32_t>(64));
    for (POSITION pos = items.GetHeadPosition(); pos;) {
        // The current position is kept because GetNext moves pos on. Removing the node at the kept
        // position leaves pos valid, while removing at pos would take out the next item. The block
        // is freed by hand before its node goes.
        const POSITION at = pos;
        auto* block = static_cast<BYTE*>(items.GetNext(pos));
        if (BlockGet<int32_t>(block, 4) != ownerId) {
            delete[] block;
            items.RemoveAt(at);
        }
    }
}

sHdrEntry* CHdrList::GetRawDataOf(const void* record) const
{
    if (!record)
        return nullptr;
    const auto* r = static_cast<const BYTE*>(record);
    // The given record is read up to byte 11. It need not be of the same type; it only has to
    // carry the two keys at 4 and 8.
    return FindByKeys(*this, kRawData, {{4, BlockGet<int32_t>(r, 4)}, {8, BlockGet<int32_t>(r, 8)}});
}

sHdrEntry* CHdrList::GetSinglebeamOf(const void* record) const
{
    if (!record)
        return nullptr;
    const auto* r = static_cast<const BYTE*>(record);
    return FindByKeys(*this, kSinglebeam, {{4, BlockGet<int32_t>(r, 4)}, {8, BlockGet<int32_t>(r, 8)}});
}

sHdrEntry* CHdrList::GetPps241(int32_t id) const { return FindByKeys(*this, kPps241, {{4, id}}); }

// --------------------------------------------------------------- node links

bool CHdrList::HasNodeLink(int32_t nodeId, int sides, const CHdrSubList* links) const
{
    const int32_t id = StoredId(nodeId);
    // With sides 1 the node must be the link's first end, with 2 its second, and with 3 either
    // will do. With neither bit set nothing matches.
    auto holds = [&](int32_t from, int32_t to) { return ((sides & 1) && from == id) || ((sides & 2) && to == id); };
    if (links) {
        // Both ends are read from a block, so a sub-list with blocks under 8 bytes is turned away
        // before the loop. The loop itself ends at the first null block.
        if (links->GetBlockSize() < 8)
            return false;
        for (int k = 1; const BYTE* block = links->GetBlock(k); ++k)
            if (holds(BlockGet<int32_t>(block, 0), BlockGet<int32_t>(block, 4)))
                return true;
        return false;
    }
    return FindFirstEntry(*this, kNodeLink, [&](const sHdrEntry& e) {
               return HdrHolds(e, 0, 8) && holds(BlockGet<int32_t>(e.pData, 0), BlockGet<int32_t>(e.pData, 4));
           }) != nullptr;
}

sHdrEntry* CHdrList::GetNodeLink(int32_t nodeId, int n) const
{
    const int32_t id = StoredId(nodeId);
    const int wanted = n == -1 ? 1 : n;
    int seen = 0;
    return FindFirstEntry(*this, kNodeLink, [&](const sHdrEntry& e) {
        // The counter moves only for links that touch the node, because && skips it otherwise. A
        // link from a node to itself counts once. As the count starts at 1, an n of 0 or below -1
        // finds nothing.
        return (Is(e, 0, id) || Is(e, 4, id)) && ++seen == wanted;
    });
}

int32_t CHdrList::GetLinkedNode(int32_t nodeId, int n) const
{
    const sHdrEntry* link = GetNodeLink(nodeId, n);
    if (!link)
        return -1;
    // Returns the end opposite the given node: for a link 7 to 12, node 7 gives 12 and node 12
    // gives 7. The id is folded here as in GetNodeLink, or 10007 would not be recognised as the
    // first end and would get itself back.
    return Is(*link, 0, StoredId(nodeId)) ? BlockGet<int32_t>(link->pData, 4) : BlockGet<int32_t>(link->pData, 0);
}

// -------------------------------------------------------- other single values

double CHdrList::GetSystemOptionalValue(int32_t systemId, double fallback) const
{
    // The first kind that has a record for the id settles the answer. If its switch field is 0 the
    // fallback is returned at once, and the later kinds are not tried. The value is a float here
    // and in the side scan record but a double in the multitransducer record, so the types must
    // not be mixed up.
    if (const sHdrEntry* e = FindByKeys(*this, kMultibeam, {{4, systemId}}))
        return HdrFieldOr<int32_t>(*e, 76, 0) != 0 ? HdrFieldOr<float>(*e, 80, 0.0f) : fallback;
    if (const sHdrEntry* e = FindByKeys(*this, kMultitransducer, {{4, systemId}}))
        return HdrFieldOr<int32_t>(*e, 68, 0) != 0 ? HdrFieldOr<double>(*e, 72, 0.0) : fallback;
    if (const sHdrEntry* e = FindByKeys(*this, kSideScan, {{0, systemId}}))
        return HdrFieldOr<int32_t>(*e, 8, 0) != 0 ? HdrFieldOr<float>(*e, 12, 0.0f) : fallback;
    return fallback;
}

CString CHdrList::GetLineName() const
{
    const sHdrEntry* e = GetEntry(kLineName, 1);
    return e ? CString(FieldText(*e, 0, 81).c_str()) : CString();
}

int32_t CHdrList::GetLineNumber() const
{
    const sHdrEntry* e = GetEntry(kLineName, 1);
    return e ? HdrFieldOr<int32_t>(*e, 84, -1) : -1;
}

double CHdrList::GetMetaDataVersion() const
{
    const sHdrEntry* e = GetEntry(kMetaData, 1);
    // The text field runs up to the flag byte at +1045.
    const std::string text = e ? FieldText(*e, 608, 1045 - 608) : std::string();
    const size_t first = text.find('.');
    if (first == std::string::npos)
        return 0.0;
    const size_t second = text.find('.', first + 1);
    // For "7.10.18" the dots are at 1 and 4, so "7.10" is converted, giving 7.1. With a single dot
    // second is npos and the whole text is converted; a text without a dot has already given 0.0.
    // As plain numbers 7.10 ranks below 7.9, which matters when results are compared.
    return std::stod(text.substr(0, second));
}

bool CHdrList::IsMetaDataFlagSet() const
{
    const sHdrEntry* e = GetEntry(kMetaData, 1);
    return e && HdrFieldOr<uint8_t>(*e, 1045, 0) != 0;
}

void CHdrList::SetMetaDataFlag()
{
    // Without a meta data record nothing happens; none is created, so IsMetaDataFlagSet still
    // answers false afterwards.
    if (sHdrEntry* e = GetEntry(kMetaData, 1))
        HdrSetField<uint8_t>(*e, 1045, 1);
}

void CHdrList::GetPpsRecords(int32_t id, void* record241, void* record249, void* record251, bool& found241,
                             bool& found249, bool& found251) const
{
    struct Out {
        int32_t type;
        int keyAt;
        void* record;
        int size;
        bool& found;
    };
    // The sizes are those the caller's buffers must have: 72, 80 and 80 bytes. The key lies at
    // offset 4 in the first two types and at 8 in the third.
    Out outs[] = {{kPps241, 4, record241, 72, found241}, {kPps249, 4, record249, 80, found249},
                  {kPps251, 8, record251, 80, found251}};
    for (Out& o : outs) {
        o.found = false;
        // A null buffer means the caller does not want that type. Its found flag is then false
        // even if the list holds a matching record.
        if (!o.record)
            continue;
        std::memset(o.record, 0, static_cast<size_t>(o.size));
        ForEachOf(*this, o.type, [&](const sHdrEntry& e) {
            if (!Is(e, o.keyAt, id))
                return;
            // The walk goes on after a match, so the last matching record wins. Clearing the
            // buffer again keeps a shorter record from inheriting the tail of an earlier one:
            // after an 80-byte record, a 40-byte one leaves bytes 40 to 79 at zero.
            std::memset(o.record, 0, static_cast<size_t>(o.size));
            std::memcpy(o.record, e.pData, static_cast<size_t>(std::min(o.size, e.nSize)));
            o.found = true;
        });
    }
}

void CHdrList::GetDriverSettings(std::map<std::string, std::string>& settings, int32_t driverId) const
{
    ForEachOf(*this, kDriverSetting, [&](const sHdrEntry& e) {
        if (Is(e, 0, driverId))
            settings[FieldText(e, 8, 60)] = FieldText(e, 68, 84);
    });
}

CString CHdrList::GetDriverSetting(int32_t driverId, LPCSTR name) const
{
    // A std::string must not be built from a null pointer, so a null name is searched for as an
    // empty one. An empty result can mean a missing setting or one stored without text.
    const std::string wanted = name ? name : "";
    const sHdrEntry* e = FindFirstEntry(*this, kDriverSetting, [&](const sHdrEntry& r) {
        return Is(r, 0, driverId) && FieldText(r, 8, 60) == wanted;
    });
    return e ? CString(FieldText(*e, 68, 84).c_str()) : CString();
}

// ------------------------------------------------------------------ writers

int CHdrList::ReplaceUsbl128(const void* record36)
{
    if (!record36)
        return 0;
    const auto* r = static_cast<const BYTE*>(record36);
    sHdrEntry* e = FindFirstEntry(*this, kUsbl128, [&](const sHdrEntry& x) {
        // The length test covers the 36-byte copy below as well as the keys; without it a short
        // entry would be written past its block. Three keys must agree, one more than
        // GetUsblRecord compares.
        return HdrHolds(x, 0, 36) && Are(x, {{0, BlockGet<int32_t>(r, 0)}, {4, BlockGet<int32_t>(r, 4)}, {8, BlockGet<int32_t>(r, 8)}});
    });
    if (!e)
        return 0;
    // Overwrites the data in place, so the entry keeps its position, size and event chain. When no
    // record matches, nothing is appended and the result is 0.
    std::memcpy(e->pData, r, 36);
    return 1;
}

int CHdrList::ReplaceUsbl260(const void* record72)
{
    if (!record72)
        return 0;
    const auto* r = static_cast<const BYTE*>(record72);
    sHdrEntry* e = FindFirstEntry(*this, kUsbl260, [&](const sHdrEntry& x) {
        return HdrHolds(x, 0, 72) &&
               Are(x, {{4, BlockGet<int32_t>(r, 4)}, {8, BlockGet<int32_t>(r, 8)}, {12, BlockGet<int32_t>(r, 12)}});
    });
    if (!e)
        return 0;
    // The flag at offset 0 is not among the keys but is copied with the rest, so the event type
    // that GetUsblRecord reports for this system can change.
    std::memcpy(e->pData, r, 72);
    return 1;
}

void CHdrList::ReplaceGnssSystemId(int32_t oldId, int32_t newId)
{
    struct Place {
        int32_t type;
        int offset;
    };
    // The places where a GNSS system id is stored; a record type that refers to such a system must
    // be listed here or it would keep the old id. Ids are compared without folding. The newId must
    // not be in use already, as the records of the two systems could not be told apart afterwards.
    constexpr Place kPlaces[] = {{kGnssSystem, 0},      {kDgpsStation, 0},     {kGnssPosition73, 0},
                                 {kGnssPosition130, 0}, {kGnssPosition205, 0}, {kGnssPosition258, 8}};
    for (const Place& p : kPlaces)
        ForEachOf(*this, p.type, [&](sHdrEntry& e) {
            if (Is(e, p.offset, oldId))
                HdrSetField(e, p.offset, newId);
        });
}

// ------------------------------------------------------------------ counters

void CHdrList::UpdateSummary()
{
    // Works on copies of the summary blocks. The list itself changes only at the SetEntries call
    // at the end, so a field put after that call would be lost.
    CHdrSubList summaries(kSummary, *this, 28);
    if (summaries.IsEmpty()) {
        // The trailing () zeroes the block, which leaves just the field at 16 to be set. It must
        // come from new[], since sub-list blocks are released with delete[].
        auto* block = new BYTE[28]();
        BlockPut<int32_t>(block, 16, 1);
        summaries.AddTail(block);
    }
    auto* summary = static_cast<BYTE*>(summaries.GetHead());

    // The field at 20 is 0 without a survey unit record or when the factor passes the comparison
    // with unit 1. It is 1 when only the comparison with unit 2 passes, and 25 otherwise.
    int32_t unit = 0;
    if (const sHdrEntry* surveyUnit = GetEntry(HDR_SURVEY_UNIT, 1)) {
        const double factor = HdrFieldOr<double>(*surveyUnit, 40, 0.0);
        if (!CompareConvToMeters(factor, GetConvToMeters(1)))
            unit = CompareConvToMeters(factor, GetConvToMeters(2)) ? 1 : 25;
    }
    BlockPut(summary, 20, unit);

    int32_t small = 0, large = 0;
    for (int32_t type : {kObject, kObject267})
        ForEachOf(*this, type, [&](const sHdrEntry& e) {
            int32_t id = 0;
            if (HdrGetField(e, 40, id))
                ++(id < 10 ? small : large);
        });
    BlockPut(summary, 0, small);
    BlockPut(summary, 4, large);
    // Variable nodes count only when their object id is 10 to 99, and a record without that field
    // reads as object 0 and drops out. Fixed nodes count without a condition.
    const int nodes = CountOf(*this, kVariableNode, [](const sHdrEntry& e) {
                          const int32_t object = HdrFieldOr<int32_t>(e, 28, 0);
                          return object >= 10 && object <= 99;
                      }) +
                      CountEntries(kFixedNode);
    BlockPut<int32_t>(summary, 8, nodes);
    BlockPut<int32_t>(summary, 12, CountEntries(kDatumEllipsoid));
    SetEntries(summaries, kSummary, 28);
}

// Recounts from scratch for each object, so repeated calls give the same result. The counted types
// differ from the two object types being written, so the order of the objects does not matter.
void CHdrList::UpdateObjectCounts()
{
    for (int32_t type : {kObject, kObject267})
        ForEachOf(*this, type, [&](sHdrEntry& object) {
            int32_t id = 0;
            if (!HdrGetField(object, 40, id))
                return;
            auto by = [&](int32_t t, int at) { return CountOf(*this, t, [&](const sHdrEntry& e) { return Is(e, at, id); }); };
            // The three kinds name their object differently: singlebeam at offset 4 and
            // multitransducer at 8, while a multibeam record holds a node id at 32 that leads to
            // the object through the variable node.
            const int echosounders =
                by(kSinglebeam, 4) +
                CountOf(*this, kMultibeam,
                        [&](const sHdrEntry& e) { return NodeOfObject(*this, HdrFieldOr<int32_t>(e, 32, 0), id); }) +
                by(kMultitransducer, 8);
            // The order of this array is the record layout, from offset 44 in steps of 4: the
            // echosounders at index 3 go to 44 + 12 = 56 and the variable nodes at index 7 to 72.
            // Inserting a count in the middle would shift the fields behind it.
            const int counts[8] = {by(kStreamer, 44), by(kGunArray, 44),  by(kTowedBuoy, 44), echosounders,
                                   by(kPrhSensor, 4), by(kUsblSystem202, 0), CountGnssOf(*this, id),
                                   by(kVariableNode, 28)};
            for (int k = 0; k < 8; ++k)
                HdrSetField<int32_t>(object, 44 + 4 * k, counts[k]);
        });
}

void CHdrList::UpdateGunArrayCounts()
{
    ForEachOf(*this, kGunArray, [&](sHdrEntry& gunArray) {
        int32_t id = 0;
        if (!HdrGetField(gunArray, 40, id))
            return;
        auto by = [&](int32_t t, int at) { return CountOf(*this, t, [&](const sHdrEntry& e) { return Is(e, at, id); }); };
        // As with the objects, the array order is the layout, here offsets 48 to 60. Towed buoys
        // name the gun array at offset 44, the same field in which UpdateObjectCounts looks for an
        // object.
        const int counts[4] = {by(kTowedBuoy, 44), CountGnssOf(*this, id), by(kVariableNode, 28), by(kGunArrayDepth, 4)};
        for (int k = 0; k < 4; ++k)
            HdrSetField<int32_t>(gunArray, 48 + 4 * k, counts[k]);
    });
}

void CHdrList::UpdateCorrections()
{
    const bool sources = CountEntries(kCorrectionValues) > 0 || CountEntries(kFixedNode) > 0;
    ForEachOf(*this, kCorrections, [&](sHdrEntry& correction) {
        // The three results are cleared before a source is looked for, so that a correction whose
        // observation, node or values have gone does not keep old numbers. The f suffix makes the
        // field a 4-byte float; a plain 0.0 would be a double.
        HdrSetField(correction, 16, 0.0f);
        HdrSetField<int32_t>(correction, 32, 0);
        HdrSetField<int32_t>(correction, 36, 0);
        int32_t id = 0;
        if (!sources || !HdrGetField(correction, 0, id))
            return;
        // The link between a correction and its sources is the observation with the correction's
        // id at 44 and type 1 at offset 0. Its field at 28 names the fixed node and the one at 32
        // the correction values.
        const sHdrEntry* observation = FindByKeys(*this, kObservation65, {{44, id}, {0, 1}});
        if (!observation)
            return;
        // The fixed node's separation is a double (as the upgrade writes it);
        // the correction holds it in single precision.
        if (const sHdrEntry* node = FindByKeys(*this, kFixedNode, {{0, HdrFieldOr<int32_t>(*observation, 28, 0)}}))
            HdrSetField(correction, 16, static_cast<float>(HdrFieldOr<double>(*node, 672, 0.0)));
        const int32_t target = HdrFieldOr<int32_t>(*observation, 32, 0);
        // Values whose field at offset 0 is 0 or below are passed over, so a later record for the
        // same target can still supply the numbers. If none qualifies, both fields stay 0.
        const sHdrEntry* values = FindFirstEntry(*this, kCorrectionValues, [&](const sHdrEntry& e) {
            return Is(e, 4, target) && HdrFieldOr<int32_t>(e, 0, 0) > 0;
        });
        if (values) {
            HdrSetField(correction, 32, HdrFieldOr<int32_t>(*values, 8, 0));
            HdrSetField(correction, 36, HdrFieldOr<int32_t>(*values, 12, 0));
        }
    });
}

void CHdrList::BuildObjectDefinitions(CObjDefList& objects) const
{
    objects.DeleteAll();
    // The order of the types fixes the order of the definitions; within a type they follow the
    // list.
    for (int32_t type : {kObject, kObject267, kStreamer, kGunArray, kTowedBuoy, kPipeBundle})
        ForEachOf(*this, type, [&](const sHdrEntry& e) {
            auto object = std::make_unique<sObjDef>();
            // The id must be set before FillObjectDefinitionFromHeader runs, because that method
            // finds the reference point by it. A pipe bundle has its id at offset 0, the other
            // types at 40, but the name starts at 4 in all six.
            object->nId = HdrFieldOr<int32_t>(e, type == kPipeBundle ? 0 : 40, 0);
            object->SetName(FieldText(e, 4, 35).c_str());
            FillObjectDefinitionFromHeader(*object);
            // The unique_ptr frees the definition if an earlier step throws; from here on the
            // object list holds it.
            objects.AddTail(object.release());
        });
}

void CHdrList::FillObjectDefinitionFromHeader(sObjDef& object) const
{
    // The definition is written through raw byte offsets, so its layout must not shift: a member
    // inserted in sObjDef would move the fields these offsets address.
    auto* record = reinterpret_cast<BYTE*>(&object);
    if (const sHdrEntry* chart = GetEntry(kChartDatum, 1))
        BlockPut<int32_t>(record, 224,
                          MakeHeightModelCode(HdrFieldOr<int32_t>(*chart, 600, 0), HdrFieldOr<int32_t>(*chart, 872, 0)));
    // Fields without a source record keep what the definition already held, so a caller's own
    // values survive. The reference point stores its value at 12 as a float, which is widened to
    // the double at 232.
    if (const sHdrEntry* point = GetReferencePoint(object.nId)) {
        BlockPut<int32_t>(record, 256, 0);
        BlockPut<double>(record, 232, HdrFieldOr<float>(*point, 12, 0.0f));
        BlockPut<double>(record, 240, 0.0);
        BlockPut<int32_t>(record, 308, HdrFieldOr<int32_t>(*point, 4, 0));
    }
}

// ---------------------------------------------------------- sub-list searches

namespace {

// The first block whose int32 fields at the keys' offsets match; a block
// too small for a key never matches.
template <class Match> const BYTE* FindBlock(const CHdrSubList& list, int reach, Match match)
{
    // reach is the number of bytes the keys span, the highest offset plus 4: keys at 0 and 4 need
    // 8. It must grow with a further key, because the reader handed to match does no length check
    // of its own.
    if (list.GetBlockSize() < reach)
        return nullptr;
    for (int k = 1; const BYTE* block = list.GetBlock(k); ++k)
        if (match([block](int offset) { return BlockGet<int32_t>(block, offset); }))
            return block;
    return nullptr;
}

} // namespace

const BYTE* CHdrList::FindInSubList(const CHdrSubList& list, int32_t a)
{
    return FindBlock(list, 4, [&](auto at) { return at(0) == a; });
}
const BYTE* CHdrList::FindInSubList2(const CHdrSubList& list, int32_t a, int32_t b)
{
    return FindBlock(list, 8, [&](auto at) { return at(0) == a && at(4) == b; });
}
const BYTE* CHdrList::FindInSubList3(const CHdrSubList& list, int32_t a, int32_t b, int32_t c)
{
    // A c of -1 accepts whatever third field is stored. Otherwise c is folded, so 10005 looks for
    // a stored 5.
    return FindBlock(list, 12, [&](auto at) { return at(0) == a && at(4) == b && (c == -1 || at(8) == StoredId(c)); });
}
const BYTE* CHdrList::FindInSubListShifted3(const CHdrSubList& list, int32_t a, int32_t b, int32_t c)
{
    // The same search with the three keys 4 bytes further on, for blocks that begin with another
    // field.
    return FindBlock(list, 16, [&](auto at) { return at(4) == a && at(8) == b && (c == -1 || at(12) == StoredId(c)); });
}
const BYTE* CHdrList::FindInSubListAt4(const CHdrSubList& list, int32_t a)
{
    // An a below 1 finds nothing, so an unset id of 0 does not match blocks whose field is also 0.
    return FindBlock(list, 8, [&](auto at) { return a >= 1 && at(4) == a; });
}
const BYTE* CHdrList::FindInSubListAt4And8(const CHdrSubList& list, int32_t a, int32_t b)
{
    return FindBlock(list, 12, [&](auto at) { return a >= 1 && at(4) == a && at(8) == b; });
}
const BYTE* CHdrList::FindInSubListAt12(const CHdrSubList& list, int32_t a, int32_t b)
{
    // The main key is the one at 12. The b at offset 8 is optional, with -1 accepting whatever is
    // stored there.
    return FindBlock(list, 16, [&](auto at) { return a >= 1 && at(12) == a && (b == -1 || at(8) == b); });
}
const BYTE* CHdrList::FindInSubListId(const CHdrSubList& list, int32_t a)
{
    // Ids outside 1 to 9999 find nothing. They are not folded as elsewhere, so 10005 does not find
    // 5.
    return FindBlock(list, 4, [&](auto at) { return a >= 1 && a <= 9999 && at(0) == a; });
}
const BYTE* CHdrList::FindInSubListAt8(const CHdrSubList& list, int32_t a)
{
    // Only 0 is ruled out here; a negative a is searched for like other values.
    return FindBlock(list, 12, [&](auto at) { return a != 0 && at(8) == a; });
}
const BYTE* CHdrList::FindInSubList8And4(const CHdrSubList& list, int32_t a, int32_t b)
{
    // The arguments run against the layout, a at offset 8 and b at 4, and neither has a value that
    // stands for "any".
    return FindBlock(list, 12, [&](auto at) { return at(8) == a && at(4) == b; });
}
