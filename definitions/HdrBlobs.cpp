// Binary objects of the header list: a stream of a kind text and a payload,
// cut into chunk records of at most 2048 bytes under a header record, and
// the object outlines and WKT text stored in them.
#include "definitions/HdrFields.h"
#include "definitions/HdrList.h"
#include "foundation/archive.h"

#include <algorithm>

namespace {

// Two kinds of object record exist: 166 carries its outline inline, while 267 has it in a blob
// reached through a 268 record. A 272 record names the blob with the WKT text.
enum : int32_t {
    kObject = 166,
    kObject267 = 267,
    kShape = 268,
    kWkt = 272,
};

constexpr int32_t kChunkBytes = 2048;
// The 12 bytes are three int32 fields ahead of the data: blob id, chunk index and count of bytes
// used.
constexpr int32_t kChunkSize = 12 + kChunkBytes;
// Byte offsets inside a 166 record: the point count, then the points themselves.
constexpr int kOutlineCount = 76;
constexpr int kOutlinePoints = 80;
constexpr int32_t kMaxInlinePoints = 1000;

// Returns the first entry in list order whose int32 at the offset equals the key. A negative key
// matches whichever entry of the type comes first, and an entry whose field can't be read is
// passed over.
sHdrEntry* FindByKey(const CHdrList& list, int32_t type, int offset, int32_t key)
{
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        auto* e = static_cast<sHdrEntry*>(list.GetNext(pos));
        int32_t value = 0;
        if (e->nRecId == type && HdrGetField(*e, offset, value) && (key < 0 || value == key))
            return e;
    }
    return nullptr;
}

// A uint32 length and that many bytes.
void PutCounted(Hvl::ByteVectorArchive& archive, const void* bytes, uint32_t n)
{
    archive << n;
    archive.write(bytes, n);
}

// A uint32 count of units of unit bytes; a count the rest of the buffer
// cannot hold reads as nothing, before anything is allocated for it.
bool ReadCount(Hvl::ByteVectorArchive& archive, uint32_t unit, uint32_t& n)
{
    archive >> n;
    // The product is taken in 64 bits because it could wrap in 32: a count of 0x80000000 with
    // units of 2 bytes would become 0 and pass.
    return static_cast<uint64_t>(n) * unit <= archive.remaining();
}

// Points are stored as their raw memory image, so the layout of sOutlinePoint is also the stored
// format. An empty outline still yields a payload, holding just the count 0, which GetObjectShape
// can tell from a missing one.
std::vector<uint8_t> ShapePayload(const std::vector<sOutlinePoint>& points)
{
    std::vector<uint8_t> payload;
    Hvl::ByteVectorArchive archive(payload);
    archive << static_cast<uint32_t>(points.size());
    archive.write(points.data(), static_cast<uint32_t>(points.size() * sizeof(sOutlinePoint)));
    return payload;
}

} // namespace

sHdrEntry* CHdrList::GetObjectRecord(int32_t objectId) const { return FindByKey(*this, kObject, 40, objectId); }
sHdrEntry* CHdrList::GetObjectRecord267(int32_t objectId) const { return FindByKey(*this, kObject267, 40, objectId); }

// A negative object id takes the first shape record with both fields readable and ignores the
// shape number.
sHdrEntry* CHdrList::GetShapeRecord(int32_t objectId, int32_t shapeNumber) const
{
    for (POSITION pos = GetHeadPosition(); pos;) {
        auto* e = static_cast<sHdrEntry*>(GetNext(pos));
        int32_t object = 0, number = 0;
        if (e->nRecId == kShape && HdrGetField(*e, 0, object) && HdrGetField(*e, 4, number) &&
            (objectId < 0 || (object == objectId && number == shapeNumber)))
            return e;
    }
    return nullptr;
}

int32_t CHdrList::NextFreeBlobId() const
{
    std::vector<int32_t> ids;
    for (POSITION pos = GetHeadPosition(); pos;) {
        const auto* e = static_cast<const sHdrEntry*>(GetNext(pos));
        int32_t id = 0;
        if (e->nRecId == HDR_BLOB && HdrGetField(*e, 0, id) && id > 0)
            ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    // One pass over the sorted ids finds the smallest unused one. With 1, 1, 2, 4 next goes to 2,
    // stays there at the second 1, goes to 3 and is not matched by 4, so 3 is returned. Without
    // the sort a gap could be reported that is filled later in the list.
    int32_t next = 1;
    for (int32_t id : ids)
        if (id == next)
            ++next;
    return next;
}

// Only adds entries, so callers replacing a blob run DeleteBlob on its id first; otherwise two
// headers would share the id.
void CHdrList::WriteBlob(int32_t id, const std::string& kind, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> stream;
    Hvl::ByteVectorArchive archive(stream);
    PutCounted(archive, kind.data(), static_cast<uint32_t>(kind.size()));
    PutCounted(archive, payload.data(), static_cast<uint32_t>(payload.size()));

    const auto length = static_cast<int32_t>(stream.size());
    // Rounds up: a stream of 5000 bytes gives 3 chunks holding 2048, 2048 and 904 bytes.
    const int32_t chunks = length / kChunkBytes + (length % kChunkBytes ? 1 : 0);
    const int32_t header[3] = {id, chunks, length};
    AddEntry(HDR_BLOB, sizeof header, header);
    for (int32_t index = 0; index < chunks; ++index) {
        const int32_t count = std::min(kChunkBytes, length - index * kChunkBytes);
        // Each chunk record has the full size; zeros fill the rest of a short last one, and its
        // count field tells where the data ends.
        BYTE chunk[kChunkSize] = {};
        BlockPut(chunk, 0, id);
        BlockPut(chunk, 4, index);
        BlockPut(chunk, 8, count);
        std::memcpy(chunk + 12, stream.data() + static_cast<size_t>(index) * kChunkBytes, static_cast<size_t>(count));
        AddEntry(HDR_BLOB_CHUNK, kChunkSize, chunk);
    }
}

void CHdrList::ReadBlob(int32_t id, std::string& kind, std::vector<uint8_t>& payload) const
{
    kind.clear();
    payload.clear();
    // FindByKey would take a negative id as a wildcard and return some other blob's header.
    if (id < 0)
        return;
    const sHdrEntry* header = FindByKey(*this, HDR_BLOB, 0, id);
    int32_t chunks = 0;
    if (!header || !HdrGetField(*header, 4, chunks))
        return;
    // A header that claims more chunks than the list holds is missing one:
    // say so at once instead of looking for each of a stored count.
    if (chunks < 0 || chunks > CountEntries(HDR_BLOB_CHUNK))
        return;
    std::vector<uint8_t> stream;
    // Chunks are looked up by id and index, so their order in the list doesn't matter. The default
    // of -1 can't equal either one, which keeps out entries with unreadable fields.
    for (int32_t index = 0; index < chunks; ++index) {
        const sHdrEntry* found = nullptr;
        for (POSITION pos = GetHeadPosition(); pos && !found;) {
            const auto* e = static_cast<const sHdrEntry*>(GetNext(pos));
            if (e->nRecId == HDR_BLOB_CHUNK && HdrFieldOr<int32_t>(*e, 0, -1) == id &&
                HdrFieldOr<int32_t>(*e, 4, -1) == index)
                found = e;
        }
        int32_t count = -1;
        // The count comes from stored data, so it must fit both a chunk and the bytes this entry
        // really has before it is used as a copy length. One bad or absent chunk leaves both
        // results empty.
        if (!found || !HdrGetField(*found, 8, count) || count < 0 || count > kChunkBytes ||
            !HdrHolds(*found, 12, count))
            return;
        stream.insert(stream.end(), found->pData + 12, found->pData + 12 + count);
    }
    Hvl::ByteVectorArchive archive(static_cast<const Hvl::ByteVector&>(stream));
    try {
        uint32_t n = 0;
        if (!ReadCount(archive, 1, n))
            return;
        kind.resize(n);
        archive.read(kind.data(), static_cast<int32_t>(n));
        // If this length doesn't fit, the kind is already set and the payload stays empty, which
        // is why callers test both.
        if (!ReadCount(archive, 1, n))
            return;
        payload.resize(n);
        archive.read(payload.data(), static_cast<int32_t>(n));
    } catch (const Hvl::IArchiveException&) {
        // A stream cut short reads as far as it goes.
    }
}

void CHdrList::DeleteBlob(int32_t id)
{
    RemoveEntries(HDR_BLOB, id);
    RemoveEntries(HDR_BLOB_CHUNK, id);
}

// A 166 record takes precedence and gives true even with no points; the blob is tried only when
// there is none.
bool CHdrList::GetObjectShape(int32_t objectId, std::vector<sOutlinePoint>& points) const
{
    points.clear();
    if (const sHdrEntry* object = GetObjectRecord(objectId)) {
        int32_t count = std::clamp(HdrFieldOr<int32_t>(*object, kOutlineCount, 0), 0, kMaxInlinePoints);
        // An entry from the settings buffer may hold fewer points than it counts.
        const int32_t held = std::max(0, object->nSize - kOutlinePoints) / static_cast<int32_t>(sizeof(sOutlinePoint));
        count = std::min(count, held);
        points.resize(static_cast<size_t>(count));
        if (count > 0)
            std::memcpy(points.data(), object->pData + kOutlinePoints, points.size() * sizeof(sOutlinePoint));
        return true;
    }
    const sHdrEntry* shape = GetShapeRecord(objectId, 1);
    int32_t blobId = 0;
    if (!shape || !HdrGetField(*shape, 8, blobId))
        return false;
    std::string kind;
    std::vector<uint8_t> payload;
    ReadBlob(blobId, kind, payload);
    if (kind != kVesselShapeKind || payload.empty())
        return false;
    Hvl::ByteVectorArchive archive(static_cast<const Hvl::ByteVector&>(payload));
    try {
        uint32_t n = 0;
        if (!ReadCount(archive, sizeof(sOutlinePoint), n))
            return false;
        points.resize(n);
        archive.read(points.data(), static_cast<int32_t>(n * sizeof(sOutlinePoint)));
    } catch (const Hvl::IArchiveException&) {
    }
    return true;
}

void CHdrList::SetObjectShape(int32_t objectId, const std::vector<sOutlinePoint>& points)
{
    if (sHdrEntry* object = GetObjectRecord(objectId)) {
        const int32_t held = std::max(0, object->nSize - kOutlinePoints) / static_cast<int32_t>(sizeof(sOutlinePoint));
        // The inline record is never enlarged, so surplus points are dropped: 1200 points with
        // room for 500 are stored as 500.
        const int32_t count = std::min({static_cast<int32_t>(points.size()), kMaxInlinePoints, held});
        if (HdrSetField(*object, kOutlineCount, count) && count > 0)
            std::memcpy(object->pData + kOutlinePoints, points.data(), static_cast<size_t>(count) * sizeof(sOutlinePoint));
        return;
    }
    if (!GetObjectRecord267(objectId))
        return;
    const std::vector<uint8_t> payload = ShapePayload(points);
    if (const sHdrEntry* shape = GetShapeRecord(objectId, 1)) {
        // The blob keeps its id, so the shape record that refers to it needs no change.
        const int32_t blobId = HdrFieldOr<int32_t>(*shape, 8, 0);
        DeleteBlob(blobId);
        WriteBlob(blobId, kVesselShapeKind, payload);
        return;
    }
    // The id has to be taken before WriteBlob, whose header entry makes it count as used.
    const int32_t blobId = NextFreeBlobId();
    WriteBlob(blobId, kVesselShapeKind, payload);
    BYTE record[400] = {};
    BlockPut(record, 0, objectId);
    BlockPut(record, 4, int32_t{1});
    BlockPut(record, 8, blobId);
    BlockPut(record, 288, int32_t{63});
    for (int offset : {344, 352, 360})
        BlockPut(record, offset, 1.0);
    AddEntry(kShape, sizeof record, record);
}

void CHdrList::GetWkt(std::string& text, int32_t& blobId) const
{
    text.clear();
    // Stays -1 on each early return, and SetWkt reads -1 as a request to keep the current id or
    // choose a free one.
    blobId = -1;
    const sHdrEntry* record = GetEntry(kWkt, 1);
    int32_t id = 0;
    if (!record || !HdrGetField(*record, 0, id))
        return;
    std::string kind;
    std::vector<uint8_t> payload;
    ReadBlob(id, kind, payload);
    if (kind != kWktKind || payload.empty())
        return;
    Hvl::ByteVectorArchive archive(static_cast<const Hvl::ByteVector&>(payload));
    try {
        uint32_t n = 0;
        if (!ReadCount(archive, 1, n))
            return;
        text.resize(n);
        archive.read(text.data(), static_cast<int32_t>(n));
    } catch (const Hvl::IArchiveException&) {
    }
    blobId = id;
}

void CHdrList::SetWkt(const std::string& text, int32_t blobId)
{
    std::vector<uint8_t> payload;
    Hvl::ByteVectorArchive archive(payload);
    // The text has its own length inside the payload, which WriteBlob counts again. Empty text
    // therefore still makes a non-empty payload, and GetWkt returns it with a real blob id.
    PutCounted(archive, text.data(), static_cast<uint32_t>(text.size()));
    if (sHdrEntry* record = GetEntry(kWkt, 1)) {
        int32_t current = 0;
        // The old blob is removed under the id the record holds now, before that field may be
        // overwritten below.
        if (HdrGetField(*record, 0, current))
            DeleteBlob(current);
        if (blobId == -1)
            blobId = current;
        else
            HdrSetField(*record, 0, blobId);
        WriteBlob(blobId, kWktKind, payload);
        return;
    }
    if (blobId == -1)
        blobId = NextFreeBlobId();
    WriteBlob(blobId, kWktKind, payload);
    AddEntry(kWkt, 4, &blobId);
}
