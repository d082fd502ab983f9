// The upgrade of a header list written by earlier versions: every old record
// type becomes its current successor, then the geodetic set-up is repaired
// and completed. New records are zero-filled, their fields set by byte
// offset, and appended to the tail of the list.
#include "definitions/DefRecordHelpers.h"
#include "definitions/DefTypes.h"
#include "definitions/HdrFields.h"
#include "definitions/HdrList.h"
#include "definitions/HdrSubList.h"
#include "foundation/Units.h"
#include "infrastructure/HeightModels.h"
#include "platform/imports/UnitLibrary.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The layouts below reserve 576 bytes for each description: in type 228 they start at 16 and 592
// and the tail follows at 1168. The offsets are fixed numbers, so a larger structure would run
// into the field behind it.
constexpr int kDescription = static_cast<int>(sizeof(sHeightModelRecord));

// An index of 0 or more points to the first recorded event. Conversions pass -1 for a record
// without events.
bool HasChain(const sHdrEntry& e) { return e.nFirstEvent >= 0; }

// The result is a snapshot in list order. The steps can therefore append records while walking it,
// but its pointers may be used only until RemoveEntries is called for that type.
std::vector<sHdrEntry*> EntriesOf(const CHdrList& list, int32_t type)
{
    std::vector<sHdrEntry*> found;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        auto* e = static_cast<sHdrEntry*>(list.GetNext(pos));
        if (e->nRecId == type)
            found.push_back(e);
    }
    return found;
}

// Short old records are normal here, so a field the entry does not hold reads as zero. Where zero
// would be mistaken for a real key or state, the steps use HdrGetField or HdrFieldOr with another
// fallback.
template <class T> T Old(const sHdrEntry& e, int offset) { return HdrFieldOr<T>(e, offset, T{}); }

// A new record being filled. Fields are copied only as far as the old entry
// holds them; what it lacks stays zero.
class Out {
public:
    explicit Out(int size) : m_bytes(static_cast<size_t>(size)) {}
    BYTE* Data() { return m_bytes.data(); }
    int Size() const { return static_cast<int>(m_bytes.size()); }

    // The width written follows from T. Callers name int32_t for literals, and a double such as
    // the height in FixedNodes takes 8 bytes. A value that would not fit completely is dropped,
    // never cut.
    template <class T> void Put(int at, T value)
    {
        if (at >= 0 && at + static_cast<int>(sizeof(T)) <= Size())
            std::memcpy(m_bytes.data() + at, &value, sizeof(T));
    }
    void Copy(int to, const sHdrEntry& old, int from, int width)
    {
        if (!old.pData || from < 0 || to < 0 || from >= old.nSize || to >= Size())
            return;
        // The width is cut to what both sides hold. Copying 32 bytes from offset 28 of a 40-byte
        // record moves 12 bytes and leaves the other 20 as they were.
        width = std::min({width, old.nSize - from, Size() - to});
        if (width > 0)
            std::memcpy(m_bytes.data() + to, old.pData + from, static_cast<size_t>(width));
    }
    // At most maxChars characters of the old text, which ends at its
    // terminator or at the end of the old data; the rest of the field is zero.
    void Text(int to, const sHdrEntry& old, int from, int maxChars)
    {
        std::string text;
        // Callers mostly pass one character less than the field holds, so that a zero byte stays
        // behind the longest text. An object name of 35 characters at 4 fills bytes 4 to 38, and
        // byte 39 remains zero.
        for (int k = 0; k < maxChars && old.pData && from + k < old.nSize && old.pData[from + k]; ++k)
            text += static_cast<char>(old.pData[from + k]);
        Text(to, text, maxChars);
    }
    void Text(int to, const std::string& text, int maxChars)
    {
        // Only the characters are written, without a terminator or padding. A target that already
        // holds an older text must be cleared first, as DredgingSystems does.
        const int n = std::min({static_cast<int>(text.size()), maxChars, Size() - to});
        if (to >= 0 && n > 0)
            std::memcpy(m_bytes.data() + to, text.data(), static_cast<size_t>(n));
    }
    // A height-model description set up from an id, a code and two values.
    void Description(int at, int32_t id, int32_t code, double a, double b)
    {
        // The record is built locally by InitHeightModelRecord and then copied in whole, so the
        // target offset needs no alignment and never receives half a description.
        sHeightModelRecord record{};
        InitHeightModelRecord(&record, id, code, a, b);
        if (at >= 0 && at + kDescription <= Size())
            std::memcpy(m_bytes.data() + at, &record, sizeof record);
    }

private:
    std::vector<BYTE> m_bytes;
};

// What a conversion step reports to EventFormatRule: how many records it converted, and whether an
// old one had events.
struct Converted {
    int count = 0;
    bool anyChain = false;
};

// Every entry of the old type becomes one of the new type, filled by build;
// then the old type is removed. carry keeps the old entry's event chain.
template <class Build>
Converted Convert(CHdrList& list, int32_t from, int32_t to, int size, bool carry, Build build)
{
    Converted result;
    // The new records go to the tail while the old ones are still in the list. Removal has to wait
    // until the loop is done, because build reads from the old entries.
    for (sHdrEntry* old : EntriesOf(list, from)) {
        Out out(size);
        build(*old, out);
        list.AddEntry(to, size, out.Data(), carry ? old->nFirstEvent : -1);
        ++result.count;
        // Noted even when carry is false, so the result describes the old records and not the new
        // ones.
        result.anyChain = result.anyChain || HasChain(*old);
    }
    list.RemoveEntries(from, 0);
    return result;
}

// Adds up the results of several old forms with the same successor. One form with events then
// keeps EventFormatRule from marking the records of all of them.
Converted operator+(Converted a, Converted b) { return {a.count + b.count, a.anyChain || b.anyChain}; }

// Converted records keep flag 0 (events of the old form). When the step
// converted records and none of them had recorded events, every record of
// the new type without events says its events take the current form. A step
// that converted nothing leaves the flags alone, so that an up-to-date list
// stays as it is.
void EventFormatRule(CHdrList& list, int32_t type, Converted done)
{
    if (done.count == 0 || done.anyChain)
        return;
    for (sHdrEntry* e : EntriesOf(list, type))
        if (!HasChain(*e))
            HdrSetField<int32_t>(*e, 0, 1);
}

// The node id (+4) of the object's variable node at the offsets, or 0.
int32_t NodeAt(const CHdrList& list, int32_t objectId, float x, float y, float z)
{
    // Zero also stands for "no node found", so callers store the result without a further check.
    const sHdrEntry* node = list.FindVariableNode(objectId, x, y, z);
    return node ? Old<int32_t>(*node, 4) : 0;
}

// The old outline's point count, limited to the points the old record holds
// (by its own limit and by its data) and to the new record's 1000.
int32_t OutlineCount(const sHdrEntry& old, int countAt, int pointsAt, int oldLimit)
{
    // A record shorter than pointsAt would give a negative length. Raising it to 0 keeps the upper
    // bound of the clamp from falling below its lower bound, which std::clamp requires. With room
    // for 10 points, a stored count of 50 becomes 10 and a count of -3 becomes 0.
    const int held = std::max(0, old.nSize - pointsAt) / static_cast<int>(sizeof(sOutlinePoint));
    return std::clamp(Old<int32_t>(old, countAt), 0, std::min({oldLimit, held, 1000}));
}

// Objects and towed objects: +0, the name, the fixed fields up to the outline
// count, and the outline points behind it.
void CopyObject(const sHdrEntry& old, Out& out, int countAt, int oldLimit)
{
    const int pointsAt = countAt + 4;
    const int32_t count = OutlineCount(old, countAt, pointsAt, oldLimit);
    out.Copy(0, old, 0, 4);
    out.Text(4, old, 4, 35);
    out.Copy(40, old, 40, countAt - 40);
    // The limited count is written instead of the stored one, so that it agrees with the points
    // copied behind it.
    out.Put(countAt, count);
    out.Copy(pointsAt, old, pointsAt, count * static_cast<int>(sizeof(sOutlinePoint)));
}

// ---------------------------------------------------------------- steps 1-19

void LineNames(CHdrList& list)
{
    // The limits of 16 and 31 characters keep a zero byte behind both texts; the second one ends
    // at byte 118 of 120 at the latest.
    Convert(list, 1, 176, 120, false, [](const sHdrEntry& o, Out& n) {
        n.Text(0, o, 0, 16);
        n.Copy(84, o, 20, 4);
        n.Text(88, o, 24, 31);
    });
}

void Objects(CHdrList& list)
{
    // The result still has its outline inline: 28080 bytes are 80 bytes of fixed part plus 1000
    // points of 28 bytes. ObjectsWithoutOutline picks up type 166 from here, so this step has to
    // come first.
    Convert(list, 25, 166, 28080, false, [](const sHdrEntry& o, Out& n) { CopyObject(o, n, 76, 100); });
}

// Objects lose their inline outline: it moves into a vessel shape.
void ObjectsWithoutOutline(CHdrList& list)
{
    // Holds everything needed from one old object, because the type 166 entries are gone before
    // the new records and shapes are added.
    struct Moved {
        std::vector<BYTE> record;
        int32_t id;
        std::vector<sOutlinePoint> points;
    };
    std::vector<Moved> moved;
    for (const sHdrEntry* o : EntriesOf(list, 166)) {
        Out n(76);
        n.Copy(0, *o, 0, 4);
        n.Text(4, *o, 4, 35);
        n.Copy(40, *o, 40, 36);
        // Type 166 has room for 1000 points, so the old limit is 1000 here and not the 100 of type
        // 25.
        const int32_t count = OutlineCount(*o, 76, 80, 1000);
        std::vector<sOutlinePoint> points(static_cast<size_t>(count));
        // With a count of 0 the record may have no data behind offset 80, so nothing is read from
        // there.
        if (count > 0)
            std::memcpy(points.data(), o->pData + 80, points.size() * sizeof(sOutlinePoint));
        moved.push_back({std::vector<BYTE>(n.Data(), n.Data() + 76), Old<int32_t>(*o, 40), std::move(points)});
    }
    if (moved.empty())
        return;
    list.RemoveEntries(166, 0);
    for (Moved& m : moved) {
        list.AddEntry(267, 76, m.record.data());
        // Keyed by the object id, as every reader of shapes finds them.
        list.SetObjectShape(m.id, m.points);
    }
}

void TowedObjects(CHdrList& list)
{
    // The three types differ only in the length of their fixed part. The count lies at 68, 64 or
    // 60, and each new size is that offset plus 4 plus 28000 bytes for 1000 points. Unlike
    // objects, these keep their outline inline.
    Convert(list, 26, 167, 28072, false, [](const sHdrEntry& o, Out& n) { CopyObject(o, n, 68, 100); });
    Convert(list, 27, 168, 28068, false, [](const sHdrEntry& o, Out& n) { CopyObject(o, n, 64, 100); });
    Convert(list, 28, 169, 28064, false, [](const sHdrEntry& o, Out& n) { CopyObject(o, n, 60, 100); });
}

void DatumShifts(CHdrList& list)
{
    Convert(list, 14, 206, 88, false, [](const sHdrEntry& o, Out& n) {
        // One old integer holds three values: bit 0, bits 1 to 7 and bits 8 to 15. For example,
        // 0x0305 gives 1 at offset 8, 2 at offset 16 and 3 at offset 20. The upper 16 bits are not
        // carried over.
        const auto packed = static_cast<uint32_t>(Old<int32_t>(o, 8));
        n.Copy(0, o, 0, 8);
        n.Put<int32_t>(8, static_cast<int32_t>(packed & 1u));
        n.Put<int32_t>(16, static_cast<int32_t>((packed >> 1) & 0x7Fu));
        n.Put<int32_t>(20, static_cast<int32_t>((packed >> 8) & 0xFFu));
        n.Copy(32, o, 16, 48);
        n.Copy(80, o, 64, 8);
    });
}

void ChartDatums(CHdrList& list)
{
    constexpr int kFirst = 16, kSecond = 592, kTail = 1168;
    Convert(list, 160, 228, 1192, false, [](const sHdrEntry& o, Out& n) {
        // This oldest form has no second key to copy, so -999 takes the place that the later forms
        // fill from their offset 4. Its single code and value set up both descriptions.
        n.Put<int32_t>(8, -999);
        for (int at : {kFirst, kSecond})
            n.Description(at, 0, Old<int32_t>(o, 0), Old<double>(o, 8), 0.0);
    });
    // The later forms: where the tail value and the two descriptions' codes
    // and values lie.
    struct Form {
        int32_t type;
        int32_t size;
        int tail, code1, value1, code2, value2, second2;
    };
    constexpr Form kForms[] = {
        {179, 32, 28, 8, 16, 24, 16, -1},
        {184, 56, 40, 8, 16, 24, 32, -1},
        {198, 72, 48, 8, 16, 28, 32, 40},
    };
    // The table replaces three nearly equal conversions. A second2 of -1 means that the form has
    // no second value for the second description, which then gets 0.0. Only type 198 has one, at
    // offset 40.
    for (const Form& f : kForms)
        Convert(list, f.type, 228, 1192, false, [&f](const sHdrEntry& o, Out& n) {
            n.Copy(4, o, 0, 8);
            n.Copy(kTail, o, f.tail, 4);
            n.Description(kFirst, 0, Old<int32_t>(o, f.code1), Old<double>(o, f.value1), 0.0);
            n.Description(kSecond, 0, Old<int32_t>(o, f.code2), Old<double>(o, f.value2),
                          f.second2 < 0 ? 0.0 : Old<double>(o, f.second2));
        });
    Convert(list, 203, 228, 1192, false, [](const sHdrEntry& o, Out& n) {
        n.Copy(4, o, 0, 8);
        // This form already holds complete descriptions, so they are copied whole and not set up
        // again; only their position moves by 8 bytes.
        n.Copy(kFirst, o, 8, kDescription);
        n.Copy(kSecond, o, 584, kDescription);
        n.Copy(kTail, o, 1160, 4);
    });
}

void Fixes(CHdrList& list)
{
    const sHdrEntry* first = list.GetEntry(125, 1);
    // When the first record has events, nothing is changed and the type 125 records stay in the
    // list.
    if (!first || HasChain(*first))
        return;
    const int32_t zero = 0;
    // One 4-byte zero record replaces the type 125 records, however many there are.
    list.AddEntry(215, 4, &zero);
    list.RemoveEntries(125, 0);
}

void ReferencePoints(CHdrList& list)
{
    Convert(list, 29, 197, 104, false, [](const sHdrEntry& o, Out& n) {
        n.Copy(0, o, 0, 4);
        // The old second field moves from 4 to 12, which leaves 4 and 8 zero. Type 182 below has
        // values for both 4 and 12 and keeps them in place.
        n.Copy(12, o, 4, 4);
        n.Text(32, o, 8, 69);
    });
    Convert(list, 182, 197, 104, false, [](const sHdrEntry& o, Out& n) {
        n.Copy(0, o, 0, 8);
        n.Copy(12, o, 12, 4);
        n.Text(32, o, 16, 69);
    });
}

// Even codes 0, 2 and 4 become 1, 2 and 3, while odd codes 1 and 3 become 101 and 102. Other
// values give 0. A record too short to hold a code reads as 0 and so gets 1.
int32_t SquatModelCode(int32_t old)
{
    switch (old) {
    case 0: return 1;
    case 1: return 101;
    case 2: return 2;
    case 3: return 102;
    case 4: return 3;
    default: return 0;
    }
}

void SquatModels(CHdrList& list)
{
    Convert(list, 162, 213, 32, false, [](const sHdrEntry& o, Out& n) {
        n.Copy(0, o, 0, 32);
        // Must follow the copy, which has just brought over the old code at the same offset.
        n.Put(28, SquatModelCode(Old<int32_t>(o, 28)));
    });
    Convert(list, 163, 214, 48, false, [](const sHdrEntry& o, Out& n) {
        n.Copy(0, o, 0, 4);
        n.Copy(8, o, 8, 16);
        n.Put<int32_t>(40, 1);
    });
}

void SoundVelocity(CHdrList& list)
{
    Convert(list, 35, 193, 136, false, [](const sHdrEntry& o, Out& n) {
        n.Copy(0, o, 0, 76);
        const int32_t value = Old<int32_t>(o, 76);
        // The old value goes into one of two fields, depending on its sign, and the other field
        // gets -1. A value of 5 is stored at 80 with -1 at 76; a value of 0 is stored at 76 with
        // -1 at 80.
        n.Put<int32_t>(value < 1 ? 76 : 80, value);
        n.Put<int32_t>(value < 1 ? 80 : 76, -1);
        // A 64-bit -1 sets all bits of bytes 84 to 91, which makes both 4-byte halves -1.
        n.Put<int64_t>(84, -1);
        n.Text(100, o, 80, 28);
    });
    Convert(list, 36, 194, 32, false, [](const sHdrEntry& o, Out& n) {
        n.Copy(0, o, 0, 16);
        // The one old value at 16 fills two fields of the new record, at 16 and at 20.
        n.Copy(16, o, 16, 4);
        n.Copy(20, o, 16, 4);
    });
}

void FixedNodes(CHdrList& list)
{
    // Collected once for the whole conversion. The type 142 records must stay until type 63 is
    // done and are removed right after it.
    const std::vector<sHdrEntry*> heights = EntriesOf(list, 142);
    Convert(list, 63, 204, 688, false, [&heights](const sHdrEntry& o, Out& n) {
        n.Copy(0, o, 0, 4);
        n.Text(4, o, 4, 16);
        n.Copy(24, o, 24, 4);
        n.Description(32, 0, 0, 0.0, 0.0);
        n.Copy(608, o, 28, 32);
        n.Copy(640, o, 64, 16);
        const double height = Old<float>(o, 80);
        // Both heights start out equal and the separation at 672 stays zero. If a type 142 record
        // has the same id, the second height is reduced by its separation: 45 with a separation of
        // 40 leaves 45 at 656, 5 at 664 and 40 at 672.
        n.Put(656, height);
        n.Put(664, height);
        n.Copy(680, o, 84, 4);
        const int32_t id = Old<int32_t>(o, 0);
        const auto same = std::find_if(heights.begin(), heights.end(), [id](const sHdrEntry* h) {
            int32_t key = 0;
            // HdrGetField is used instead of Old, so that a record too short to hold an id does
            // not pass for id 0. With several matches the first one in the list counts.
            return HdrGetField(*h, 0, key) && key == id;
        });
        if (same != heights.end()) {
            const double separation = Old<float>(**same, 4);
            n.Put(672, separation);
            n.Put(664, height - separation);
        }
    });
    list.RemoveEntries(142, 0);
    Convert(list, 180, 204, 688, false, [](const sHdrEntry& o, Out& n) {
        n.Copy(0, o, 0, 4);
        n.Text(4, o, 4, 16);
        n.Copy(24, o, 24, 4);
        n.Description(32, Old<int32_t>(o, 28), Old<int32_t>(o, 88), Old<double>(o, 112), 0.0);
        n.Copy(608, o, 32, 32);
        n.Copy(640, o, 64, 24);
        // This form stores its own values for 664 and 672, so no type 142 record is needed.
        n.Copy(664, o, 96, 16);
        n.Copy(680, o, 120, 4);
    });
}

void VariableNodes(CHdrList& list)
{
    const sHdrEntry* summary = list.GetEntry(24, 1);
    // The fallback of -1 keeps a summary record without this field from counting as zero. The
    // answer is the same for all nodes and selects the default that each gets at 48.
    const bool summaryZero = summary && HdrFieldOr<int32_t>(*summary, 16, -1) == 0;
    Convert(list, 64, 201, 56, false, [summaryZero](const sHdrEntry& o, Out& n) {
        n.Copy(0, o, 0, 8);
        n.Text(8, o, 8, 16);
        n.Copy(28, o, 28, 16);
        n.Put(44, GetObsTypeDefaultAInUnit(37, 25, 0.0));
        n.Put(48, summaryZero ? GetObsTypeDefaultAInUnit(8, 3, 0.0) : GetObsTypeDefaultAInUnit(38, 25, 0.0));
        n.Put(52, GetObsTypeDefaultAInUnit(39, 25, 0.0));
    });
}

void GnssData(CHdrList& list)
{
    Convert(list, 76, 200, 112, true, [](const sHdrEntry& o, Out& n) {
        n.Copy(0, o, 0, 8);
        n.Text(8, o, 8, 8);
        n.Copy(20, o, 20, 44);
        n.Text(64, o, 64, 17);
        // The new field at 84 has no old counterpart and gets a default. It pushes the two texts
        // behind it back by 6 bytes, from 82 to 88 and from 93 to 99.
        n.Put(84, GetObsTypeDefaultAInUnit(33, 0, 0.0));
        n.Text(88, o, 82, 10);
        n.Text(99, o, 93, 10);
    });
}

void UsblSystems(CHdrList& list)
{
    Convert(list, 37, 202, 52, true, [&list](const sHdrEntry& o, Out& n) {
        n.Copy(0, o, 0, 16);
        n.Put<int32_t>(16, 1);
        n.Copy(28, o, 16, 20);
        // Only a system whose old field at 36 is 1 gets a node, the one at the object's origin.
        // For the others the id stays 0.
        if (Old<int32_t>(o, 36) == 1)
            n.Put(48, NodeAt(list, Old<int32_t>(o, 0), 0.0f, 0.0f, 0.0f));
    });
    Convert(list, 38, 195, 72, true, [&list](const sHdrEntry& o, Out& n) {
        n.Copy(0, o, 0, 8);
        // The old record stored three coordinates; the new one stores the id of the variable node
        // at that place instead.
        n.Put(8, NodeAt(list, Old<int32_t>(o, 0), Old<float>(o, 12), Old<float>(o, 16), Old<float>(o, 20)));
        n.Copy(28, o, 24, 12);
        float a = Old<float>(o, 36), b = Old<float>(o, 40);
        const int32_t unitType = Old<int32_t>(o, 44);
        // The new record does not take over the unit type, so both values have to be expressed in
        // unit 0. With a factor of 0.5 against 1 for unit 0, a value of 10 becomes 5. If a factor
        // is zero the values stay as they were.
        if (unitType != 0) {
            const double base = GetUnitFactor(0);
            const double ratio = base != 0.0 ? GetUnitFactor(unitType) / base : 0.0;
            if (ratio != 0.0) {
                a = static_cast<float>(a * ratio);
                b = static_cast<float>(b * ratio);
            }
        }
        n.Put(52, a);
        n.Put(56, b);
        n.Copy(64, o, 48, 4);
    });
}

void Usbl(CHdrList& list)
{
    // The new form puts the flag at 0 in front and moves every old field back by 4 bytes.
    EventFormatRule(list, 260, Convert(list, 128, 260, 72, true, [](const sHdrEntry& o, Out& n) {
                        n.Copy(4, o, 0, 12);
                        n.Text(16, o, 12, 10);
                        n.Text(27, o, 23, 10);
                    }));
}

// The GNSS position of the first and second forms: the keys, the antenna
// offsets, the three standard deviations and the name.
void GnssPosition205From73(const sHdrEntry& o, Out& n)
{
    n.Copy(0, o, 0, 16);
    n.Copy(592, o, 16, 12);
    n.Put(604, GetObsTypeDefaultAInUnit(30, 25, 0.0));
    n.Put(608, GetObsTypeDefaultAInUnit(31, 25, 0.0));
    n.Put(612, GetObsTypeDefaultAInUnit(32, 25, 0.0));
    n.Text(616, o, 28, 36);
    // The description id is the first key less 4, and not below 0: a key of 7 gives 3, and keys up
    // to 4 give 0.
    n.Description(16, std::max(Old<int32_t>(o, 0), 4) - 4, 0, 0.0, 0.0);
}

void GnssPositionsFirstForm(CHdrList& list)
{
    const std::vector<sHdrEntry*> old = EntriesOf(list, 73);
    // A single record with events keeps all type 73 records in their old form. GnssPositions can
    // still convert them directly and carry the events along.
    if (std::any_of(old.begin(), old.end(), [](const sHdrEntry* e) { return HasChain(*e); }))
        return;
    Convert(list, 73, 205, 664, false, GnssPosition205From73);
}

void GnssPositionsSecondForm(CHdrList& list)
{
    Convert(list, 164, 205, 664, false, GnssPosition205From73);
    Convert(list, 181, 205, 664, false, [](const sHdrEntry& o, Out& n) {
        n.Copy(0, o, 0, 16);
        n.Copy(592, o, 32, 12);
        n.Put(604, GetObsTypeDefaultAInUnit(30, 25, 0.0));
        n.Put(608, GetObsTypeDefaultAInUnit(31, 25, 0.0));
        n.Put(612, GetObsTypeDefaultAInUnit(32, 25, 0.0));
        n.Text(616, o, 44, 36);
        n.Description(16, Old<int32_t>(o, 16), Old<int32_t>(o, 20), Old<double>(o, 24), 0.0);
    });
    Convert(list, 199, 205, 664, false, [](const sHdrEntry& o, Out& n) {
        n.Copy(0, o, 0, 16);
        // Type 199 has its own standard deviations right behind the offsets, so 24 bytes bring
        // over both and no defaults are needed.
        n.Copy(592, o, 32, 24);
        n.Text(616, o, 56, 36);
        n.Description(16, Old<int32_t>(o, 16), Old<int32_t>(o, 20), Old<double>(o, 24), 0.0);
    });
}

void GnssPositions(CHdrList& list)
{
    // Meets only type 73 records that GnssPositionsFirstForm left alone because of events. They
    // start with -1 at 0, where records from type 205 start with 0.
    const Converted from73 = Convert(list, 73, 258, 712, true, [](const sHdrEntry& o, Out& n) {
        n.Put<int32_t>(0, -1);
        n.Copy(8, o, 0, 16);
        n.Copy(608, o, 16, 12);
        n.Put(620, GetObsTypeDefaultAInUnit(30, 0, 0.0));
        n.Put(624, GetObsTypeDefaultAInUnit(31, 0, 0.0));
        n.Put(628, GetObsTypeDefaultAInUnit(32, 0, 0.0));
        n.Text(632, o, 28, 36);
        n.Description(32, std::max(Old<int32_t>(o, 0), 4) - 4, 0, 0.0, 0.0);
    });
    const Converted from205 = Convert(list, 205, 258, 712, true, [](const sHdrEntry& o, Out& n) {
        n.Copy(8, o, 0, 16);
        n.Copy(608, o, 592, 12);
        // The three standard deviations at 604, 608 and 612 are stored in metres in the new form,
        // so each is converted and not just copied. This is also why the defaults for type 73
        // above are asked for in unit 0 and not in unit 25.
        for (int k = 0; k < 3; ++k)
            n.Put(620 + 4 * k, static_cast<float>(UnitsToMeters(Old<float>(o, 604 + 4 * k))));
        n.Text(632, o, 616, 36);
        n.Copy(32, o, 16, kDescription);
    });
    // Both sources are judged together: events in either of them leave the flags of all type 258
    // records alone.
    EventFormatRule(list, 258, from73 + from205);
}

// ---------------------------------------------------------------- steps 20-35

void Singlebeams(CHdrList& list)
{
    // Fields that types 34 and 183 have in common. The stored coordinates are replaced by the id
    // of the node found there.
    auto early = [&list](const sHdrEntry& o, Out& n) {
        n.Copy(4, o, 0, 8);
        n.Put(12, NodeAt(list, Old<int32_t>(o, 0), Old<float>(o, 8), Old<float>(o, 12), Old<float>(o, 16)));
        n.Copy(16, o, 20, 16);
        n.Text(32, o, 40, 31);
        n.Copy(92, o, 36, 4);
    };
    Converted done = Convert(list, 34, 219, 352, true, early);
    done = done + Convert(list, 183, 219, 352, true, [&early](const sHdrEntry& o, Out& n) {
        early(o, n);
        n.Text(64, o, 72, 10);
        n.Copy(76, o, 88, 16);
        n.Copy(96, o, 84, 4);
        n.Copy(100, o, 104, 4);
    });
    // This form already has a node id, so no look-up is needed and every field simply moves back
    // by 4 bytes.
    done = done + Convert(list, 190, 219, 352, true, [](const sHdrEntry& o, Out& n) {
        n.Copy(4, o, 0, 28);
        n.Text(32, o, 28, 31);
        n.Text(64, o, 60, 10);
        n.Copy(76, o, 72, 112);
    });
    EventFormatRule(list, 219, done);
}

void PrhSensors(CHdrList& list)
{
    const std::vector<sHdrEntry*> offsets = EntriesOf(list, 154);
    const std::vector<sHdrEntry*> texts = EntriesOf(list, 41);
    // The companion records of a sensor share its two keys.
    auto companion = [](const std::vector<sHdrEntry*>& of, const sHdrEntry& o) -> const sHdrEntry* {
        for (const sHdrEntry* c : of) {
            int32_t a = 0, b = 0;
            // Both keys must really be present in the companion record. Read as zero, a short
            // record would match a sensor whose keys are 0.
            if (HdrGetField(*c, 0, a) && HdrGetField(*c, 4, b) && a == Old<int32_t>(o, 0) && b == Old<int32_t>(o, 4))
                return c;
        }
        return nullptr;
    };
    auto common = [&](const sHdrEntry& o, Out& n, bool companions) {
        n.Put(56, 20.0f);
        n.Copy(40, o, 32, 16);
        if (!companions)
            return;
        // The copies for type 40 leave bytes 12 to 15 free, and the value from its type 154 record
        // goes there.
        if (const sHdrEntry* c = companion(offsets, o))
            n.Copy(12, *c, 8, 4);
        if (const sHdrEntry* c = companion(texts, o))
            n.Text(105, *c, 8, 72);
    };
    Converted done = Convert(list, 40, 226, 312, true, [&](const sHdrEntry& o, Out& n) {
        common(o, n, true);
        n.Copy(4, o, 0, 8);
        n.Copy(16, o, 8, 8);
        n.Copy(32, o, 20, 8);
        n.Copy(64, o, 48, 8);
        n.Text(72, o, 68, 21);
        n.Copy(196, o, 56, 12);
    });
    done = done + Convert(list, 196, 226, 312, true, [&](const sHdrEntry& o, Out& n) {
        common(o, n, true);
        n.Copy(4, o, 0, 20);
        n.Copy(32, o, 24, 8);
        n.Copy(64, o, 48, 8);
        n.Copy(180, o, 56, 40);
        n.Text(72, o, 96, 21);
    });
    done = done + Convert(list, 218, 226, 312, true, [&](const sHdrEntry& o, Out& n) {
        // Type 218 carries its second text itself, at 174, and so takes nothing from companion
        // records.
        common(o, n, false);
        n.Copy(4, o, 0, 20);
        n.Copy(32, o, 24, 8);
        n.Copy(64, o, 56, 8);
        n.Copy(180, o, 64, 40);
        n.Text(72, o, 152, 21);
        n.Text(105, o, 174, 72);
    });
    // The companion records serve two of the conversions above, so they can go only after both
    // have run.
    list.RemoveEntries(41, 0);
    list.RemoveEntries(154, 0);
    EventFormatRule(list, 226, done);
}

void Multibeams(CHdrList& list)
{
    Converted done = Convert(list, 144, 220, 360, true, [](const sHdrEntry& o, Out& n) {
        n.Copy(4, o, 0, 4);
        n.Copy(8, o, 4, 2);
        n.Copy(28, o, 8, 56);
        // The old form has no value for this field. A type 191 record brings its own from offset
        // 72 within the block copied below, which moves everything from 8 on back by 20 bytes.
        n.Put(92, 180.0f);
        n.Copy(100, o, 80, 16);
    });
    done = done + Convert(list, 191, 220, 360, true, [](const sHdrEntry& o, Out& n) {
        n.Copy(4, o, 0, 4);
        n.Copy(8, o, 4, 2);
        n.Copy(28, o, 8, 172);
    });
    EventFormatRule(list, 220, done);
}

void Multitransducers(CHdrList& list)
{
    Converted done = Convert(list, 170, 221, 336, true, [](const sHdrEntry& o, Out& n) {
        n.Copy(4, o, 0, 12);
        // Both forms leave 16 to 31 zero; type 192 differs only in the longer block behind it, 144
        // bytes instead of 52.
        n.Copy(32, o, 16, 52);
    });
    done = done + Convert(list, 192, 221, 336, true, [](const sHdrEntry& o, Out& n) {
        n.Copy(4, o, 0, 12);
        n.Copy(32, o, 16, 144);
    });
    EventFormatRule(list, 221, done);
}

// Raw data and eventing: the 4-byte id records become 88-byte ones, unless
// the id already has one.
void IdRecords(CHdrList& list, int32_t oldType, int32_t newType)
{
    // Unlike EventFormatRule, this marks records without events even when there is nothing to
    // convert. The fallback of -1 skips records too short to hold the flag.
    for (sHdrEntry* e : EntriesOf(list, newType))
        if (!HasChain(*e) && HdrFieldOr<int32_t>(*e, 0, -1) == 0)
            HdrSetField<int32_t>(*e, 0, 1);
    for (const sHdrEntry* old : EntriesOf(list, oldType)) {
        int32_t id = 0;
        if (!HdrGetField(*old, 0, id))
            continue;
        // Collected anew for each old record, so that a record added in an earlier pass counts
        // too. Two old records with the same id therefore give one new record.
        const std::vector<sHdrEntry*> current = EntriesOf(list, newType);
        if (std::any_of(current.begin(), current.end(), [id](const sHdrEntry* e) {
                int32_t v = 0;
                return HdrGetField(*e, 4, v) && v == id;
            }))
            continue;
        Out n(88);
        // A record that takes over events of the old form keeps 0; one without events is marked as
        // current at once.
        n.Put<int32_t>(0, HasChain(*old) ? 0 : 1);
        n.Put(4, id);
        list.AddEntry(newType, 88, n.Data(), old->nFirstEvent);
    }
    list.RemoveEntries(oldType, 0);
}

void SubBottomProfiling(CHdrList& list)
{
    for (const sHdrEntry* old : EntriesOf(list, 257)) {
        const int32_t key = Old<int32_t>(*old, 4);
        const std::vector<sHdrEntry*> current = EntriesOf(list, 265);
        if (std::any_of(current.begin(), current.end(), [key](const sHdrEntry* e) {
                int32_t v = 0;
                return HdrGetField(*e, 4, v) && v == key;
            }))
            continue;
        // One old record becomes two: a system that takes over the events, and a channel without
        // any. Both hold the old key at 4, which ties them together.
        Out system(96);
        system.Put<int32_t>(0, 1);
        system.Copy(4, *old, 4, 8);
        system.Put<int32_t>(12, 1);
        list.AddEntry(265, 96, system.Data(), old->nFirstEvent);
        Out channel(24);
        channel.Copy(0, *old, 12, 4);
        channel.Copy(4, *old, 4, 4);
        list.AddEntry(266, 24, channel.Data());
    }
    list.RemoveEntries(257, 0);
}

// The reference point of a dredging system's tool node, marked as a tool.
sHdrEntry* ToolReferencePoint(const CHdrList& list, int32_t nodeId)
{
    // The way leads from the node to its owner at 0, and from there to the owner's reference
    // point. Marking the point changes the list, so calling this is more than a look-up.
    const sHdrEntry* node = list.GetVariableNode(nodeId);
    int32_t owner = 0;
    if (!node || !HdrGetField(*node, 0, owner))
        return nullptr;
    sHdrEntry* point = list.GetReferencePoint(owner);
    if (point)
        HdrSetField<int32_t>(*point, 4, 12);
    return point;
}

void DredgingSystems(CHdrList& list)
{
    constexpr int kNameAt = 28, kNameChars = 31;
    for (sHdrEntry* system : EntriesOf(list, 207)) {
        int32_t upgraded = 0;
        // The field at 4 tells whether a system has been upgraded. It is set before anything else,
        // so that a later run does not duplicate the tools and items again.
        if (!HdrGetField(*system, 4, upgraded) || upgraded != 0)
            continue;
        HdrSetField<int32_t>(*system, 4, 1);
        const int32_t id = Old<int32_t>(*system, 0);
        const sHdrEntry* first = ToolReferencePoint(list, Old<int32_t>(*system, 8));
        const sHdrEntry* second = ToolReferencePoint(list, Old<int32_t>(*system, 12));
        // Without the first tool's reference point the system's records stay
        // as they are: they cannot be given an owner that does not exist.
        if (!first)
            continue;
        char name[64];
        std::snprintf(name, sizeof name, "Upgraded System %d", id);
        const int32_t firstId = Old<int32_t>(*first, 0);
        // Records that belong to this system by their key at 4. INT32_MIN stands in for a missing
        // key. Both sets have to be collected before the loops below replace that key with the
        // reference point's id.
        auto owned = [&](int32_t type) {
            std::vector<sHdrEntry*> found;
            for (sHdrEntry* e : EntriesOf(list, type))
                if (HdrFieldOr<int32_t>(*e, 4, INT32_MIN) == id)
                    found.push_back(e);
            return found;
        };
        const std::vector<sHdrEntry*> tools = owned(208), items = owned(210);
        for (sHdrEntry* e : tools) {
            HdrSetField(*e, 4, firstId);
            if (HdrHolds(*e, kNameAt, 32)) {
                std::memset(e->pData + kNameAt, 0, 32);
                // The field is 32 bytes long and its last byte stays zero. Even with the longest
                // id the name has 27 characters, or 30 with "(2)", so it is not cut.
                std::memcpy(e->pData + kNameAt, name, std::min<size_t>(std::strlen(name), kNameChars));
            }
        }
        for (sHdrEntry* e : items)
            HdrSetField(*e, 4, firstId);
        if (!second)
            continue;
        const int32_t secondId = Old<int32_t>(*second, 0);
        const std::string secondName = std::string(name) + "(2)";
        // The second tool gets its own copy of each record, made from the ones just changed, so
        // only the owner and the name have to be replaced. The copies are added without events.
        for (const sHdrEntry* e : tools) {
            Out copy(e->nSize);
            copy.Copy(0, *e, 0, e->nSize);
            copy.Put(4, secondId);
            if (HdrHolds(*e, kNameAt, 32)) {
                // The copy starts with the first tool's name, and Text writes only characters, so
                // the field is cleared first.
                std::memset(copy.Data() + kNameAt, 0, 32);
                copy.Text(kNameAt, secondName, kNameChars);
            }
            list.AddEntry(208, copy.Size(), copy.Data());
        }
        for (const sHdrEntry* e : items) {
            Out copy(e->nSize);
            copy.Copy(0, *e, 0, e->nSize);
            copy.Put(4, secondId);
            list.AddEntry(210, copy.Size(), copy.Data());
        }
    }
}

void GnssHeights(CHdrList& list)
{
    std::vector<sHdrEntry*> heights;
    for (sHdrEntry* e : EntriesOf(list, 65))
        if (HdrFieldOr<int32_t>(*e, 0, -1) == 60)
            heights.push_back(e);
    // One height observation with events leaves all of them unconverted.
    if (std::any_of(heights.begin(), heights.end(), [](const sHdrEntry* e) { return HasChain(*e); }))
        return;
    for (sHdrEntry* observation : heights) {
        const sHdrEntry* node = list.GetVariableNode(Old<int32_t>(*observation, 32));
        if (!node)
            continue;
        Out n(104);
        n.Copy(4, *node, 0, 8);
        n.Copy(12, *observation, 44, 4);
        n.Text(24, *node, 8, 16);
        list.AddEntry(78, 104, n.Data());
        // The new type 97 is written only after the type 78 record exists. An observation whose
        // node is not found keeps type 60. Its partner record, if there is one, has to follow so
        // that both agree.
        HdrSetField<int32_t>(*observation, 0, 97);
        int32_t observationId = 0;
        if (HdrGetField(*observation, 4, observationId))
            if (sHdrEntry* pair = list.GetObservation68(observationId))
                HdrSetField<int32_t>(*pair, 0, 97);
    }
}

void ObservationPairs(CHdrList& list)
{
    for (const sHdrEntry* observation : EntriesOf(list, 65)) {
        int32_t type = 0, observationId = 0;
        if (!HdrGetField(*observation, 0, type) || !HdrGetField(*observation, 4, observationId))
            continue;
        sHdrEntry* pair = list.GetObservation68(observationId);
        if (!pair)
            continue;
        HdrSetField(*pair, 0, type);
        if (HdrFieldOr<int32_t>(*pair, 24, 0) == -1)
            HdrSetField<int32_t>(*pair, 24, 25);
        uint8_t flag = 0;
        if (HdrGetField(*pair, 62, flag)) {
            // The order matters: 255 first becomes 0, and for type 51 that 0 then becomes 1. Other
            // types end at 0, and flags that are neither 0 nor 255 stay.
            if (flag == 255)
                flag = 0;
            if (type == 51 && flag == 0)
                flag = 1;
            HdrSetField(*pair, 62, flag);
        }
    }
}

// The quality record that says 33 moves last and says 1.
void QualityCodes(CHdrList& list)
{
    CHdrSubList records(129, list, 8);
    std::vector<std::array<int32_t, 2>> codes;
    for (int k = 1; const BYTE* block = records.GetBlock(k); ++k)
        codes.push_back({BlockGet<int32_t>(block, 0), BlockGet<int32_t>(block, 4)});
    // Only the first record with 33 is moved. The records {5, 33} and {7, 2} become {7, 2} and {5,
    // 1}.
    const auto moved = std::find_if(codes.begin(), codes.end(), [](const auto& c) { return c[1] == 33; });
    if (moved == codes.end())
        return;
    // Taken before the erase, which makes the iterator invalid.
    const std::array<int32_t, 2> last{(*moved)[0], 1};
    codes.erase(moved);
    codes.push_back(last);
    CHdrSubList rewritten;
    for (const auto& c : codes) {
        auto* block = new BYTE[8];
        std::memcpy(block, c.data(), 8);
        rewritten.AddTail(block);
    }
    list.SetEntries(rewritten, 129, 8);
}

} // namespace

// The order of the steps is part of the conversion. Type 25 passes through 166 on its way to 267,
// and type 73 without events through 205 to 258. Variable nodes are converted before the steps
// that look nodes up, and GnssHeights changes observation types before ObservationPairs copies
// them to the partner records.
void CHdrList::UpgradeOldRecords(int upgradeMode, bool hasEvents)
{
    // Some conversions change records in ways their recorded events do not
    // follow: they run only on a list without events, or when asked to.
    const bool reshape = !hasEvents || upgradeMode == 2;

    ApplySurveyUnit();
    LineNames(*this);
    Objects(*this);
    // When the three steps under reshape are skipped, types 166, 128 and 205, and type 73 with
    // events, stay in the list as they are.
    if (reshape)
        ObjectsWithoutOutline(*this);
    TowedObjects(*this);
    DatumShifts(*this);
    ChartDatums(*this);
    Fixes(*this);
    ReferencePoints(*this);
    SquatModels(*this);
    SoundVelocity(*this);
    FixedNodes(*this);
    VariableNodes(*this);
    GnssData(*this);
    UsblSystems(*this);
    if (reshape)
        Usbl(*this);
    GnssPositionsFirstForm(*this);
    GnssPositionsSecondForm(*this);
    if (reshape)
        GnssPositions(*this);

    Singlebeams(*this);
    PrhSensors(*this);
    Multibeams(*this);
    Multitransducers(*this);
    IdRecords(*this, 157, 238);
    IdRecords(*this, 177, 254);
    SubBottomProfiling(*this);
    DredgingSystems(*this);
    GnssHeights(*this);
    ObservationPairs(*this);
    FixDatumUnitFactors();
    EnsureDatumShifts();
    CompleteDatumShifts();
    UpgradeProjection();
    ResolveAllHeightModelFiles();
    QualityCodes(*this);
}
