// CHdrList: the project's header definitions, a sequence of typed records.
// Each record is an sHdrEntry (the 28-byte entry header that travels in the
// settings buffer) with its own heap data block of nSize bytes. The list owns
// the entries and their blocks, keeps insertion order, and caches the leap
// seconds of the latest "UTC to GPS" record and the unit factor of the latest
// "Survey Unit" record.
//
// The list takes no locks: its settings-buffer transfer runs inside the
// caller's hold of the buffer's lock, and a list belongs to one thread.
#pragma once

#include "platform/mfc/Lists.h"
#include "platform/mfc/String.h"
#include "platform/win32/Types.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class CDbFile;
class CObjDefList;
struct sObjDef;
class CHdrSubList;
class CIpcBuffer;

// Record types the list itself treats specially.
enum eHdrRecordType : int32_t {
    HDR_UTC_TO_GPS = 139,
    HDR_VERSION = 151,
    HDR_SURVEY_UNIT = 153,
    HDR_DREDGING = 210,
    HDR_BLOB = 269,
    HDR_BLOB_CHUNK = 270,
};

// One header entry. The fields up to and including reserved are the 28-byte
// image of the settings buffer, byte for byte; pData lives only in memory.
// The image's first 4 bytes are the writer's data address there, which is
// meaningless to a reader: this side keeps them in nDataSlot (0 for entries it
// creates) and holds its own address in pData.
struct sHdrEntry {
    uint32_t nDataSlot = 0;
    int32_t nRecId = 0;         // record type 1-272
    int32_t nSize = 0;          // data bytes
    int32_t nFirstEvent = -1;   // offset of the first record of the event chain, -1 none
    int32_t nLastEvent = -1;    // offset of the last record of that chain, -1 unset
    uint32_t nLinkPos = ~0u;    // file position of the stored nFirstEvent, all bits set when not from a file
    uint8_t nFlags = 0;         // kept and stored unchanged
    uint8_t reserved[3] = {};
    BYTE* pData = nullptr;      // nSize bytes, allocated with new[] and owned by the entry
};

inline constexpr size_t kHdrEntryImageSize = 28;
static_assert(offsetof(sHdrEntry, nRecId) == 4 && offsetof(sHdrEntry, nSize) == 8);
static_assert(offsetof(sHdrEntry, nFirstEvent) == 12 && offsetof(sHdrEntry, nLastEvent) == 16);
static_assert(offsetof(sHdrEntry, nLinkPos) == 20 && offsetof(sHdrEntry, nFlags) == 24);
static_assert(offsetof(sHdrEntry, reserved) + sizeof(sHdrEntry::reserved) == kHdrEntryImageSize);
static_assert(std::endian::native == std::endian::little, "the image is copied as it lies in memory");

// Word n (int32) of a record's data block.
inline LONG HdrBlockWord(const BYTE* block, int n)
{
    LONG value = 0;
    std::memcpy(&value, block + 4 * n, sizeof value);
    return value;
}

// Word n of a header record's data, when the record holds it.
inline bool HdrEntryWord(const sHdrEntry& entry, int n, LONG& word)
{
    if (!entry.pData || n < 0 || entry.nSize < 4 * (n + 1))
        return false;
    word = HdrBlockWord(entry.pData, n);
    return true;
}

// Word n of a header record's data; 0 past the end of a short record.
inline LONG HdrEntryWordOr0(const sHdrEntry& entry, int n)
{
    LONG word = 0;
    return HdrEntryWord(entry, n, word) ? word : 0;
}

// The 8-byte "Version" record.
struct sHdrVersion {
    int32_t nVersion; // version x 100 (700 = 7.00), or in older files a major version below 100
    int32_t nBuild;   // build number, or the minor version when nVersion is below 100
};
static_assert(sizeof(sHdrVersion) == 8);

// The version this system writes: 7.00 build 18.
inline constexpr int32_t kCurrentHdrVersion = 700;
inline constexpr int32_t kCurrentHdrBuild = 18;

// One point of an object's outline, as the outline area of a type-166
// record and a vessel-shape stream hold it: three doubles and an int32.
#pragma pack(push, 4)
struct sOutlinePoint {
    double x, y, z;
    int32_t nFlags;
};
#pragma pack(pop)
static_assert(sizeof(sOutlinePoint) == 28);

// Media kinds of the binary objects the list stores.
inline constexpr const char* kVesselShapeKind = "application/vnd.hvl.vessel_shape";
inline constexpr const char* kWktKind = "application/vnd.hvl.wkt1";

class CHdrList : public CPtrList {
public:
    CHdrList();
    CHdrList(const CHdrList& other);
    CHdrList& operator=(const CHdrList& other);
    ~CHdrList() override;

    // Frees every entry and data block; the cached values stay.
    void DeleteAll();

    // Leap seconds (GPS minus UTC), 18.0 until a "UTC to GPS" record came.
    double GetLeapSeconds() const { return m_leapSeconds; }
    // Length of the survey unit in metres, 1.0 until a "Survey Unit" record came.
    double GetSurveyUnitFactor() const { return m_surveyUnitFactor; }

    // Lookups; n counts the entries of a type from 1 in list order.
    int CountEntries(int32_t type) const;
    int CountEntries(int32_t typeA, int32_t typeB, int& countA, int& countB) const;
    int CountEntries(int32_t typeA, int32_t typeB, int32_t typeC, int& countA, int& countB, int& countC) const;
    void* GetEntryData(int32_t type, int n) const;
    void* GetEntryData(int32_t type, int n, int32_t& firstEvent) const;
    sHdrEntry* GetEntry(int32_t type, int n) const;

    // Appends an entry {type, size, firstEvent, last event -1, link position
    // -1, flags 0} with a new block of size bytes copied from the source, or
    // zeros without one. The block's address; null (nothing added) for a
    // negative size.
    void* AddEntry(int32_t type, int32_t size, const void* source, int32_t firstEvent = -1);
    // Appends an entry the caller built; the list takes it and its block
    // (both allocated with new).
    void AppendEntry(sHdrEntry* entry);
    // 1 when the n-th entry of the type existed and was freed.
    int RemoveEntry(int32_t type, int n);
    // Removes every entry of the type; for "Dredging" only those whose int32
    // at data offset 4 equals the key, for the BLOB types those whose int32 at
    // offset 0 does. The number removed.
    int RemoveEntries(int32_t type, int32_t key);
    // Makes the entries of the type hold exactly the sub-list's blocks, in
    // order: surplus entries are removed from the front, missing ones
    // appended, then each gets size bytes of its block.
    int SetEntries(const CHdrSubList& subList, int32_t type, int32_t size);
    // SetEntries with type B when the list holds one, else with type A.
    int SetEntriesEither(const CHdrSubList& subList, int32_t typeA, int32_t typeB, int32_t size);
    // Copies size bytes into an entry's block and refreshes the cached value.
    void CopyEntryData(int32_t type, void* destination, const void* source, int32_t size);
    void ClearEventReferences();

    // The settings-buffer block (1-based): every entry as its 28-byte image
    // followed by its data, the block's record count the number of entries.
    // The caller holds the buffer's lock; buffer exceptions pass.
    int ReadFromIpcBuffer(CIpcBuffer& buffer, int block);
    int WriteToIpcBuffer(CIpcBuffer& buffer, int block) const;

    // The version of the definitions, from the first "Version" record.
    int32_t GetVersionNumber() const;
    int32_t GetVersionBuild() const;
    CString GetVersionText() const;
    int SetCurrentVersion(int overwrite);
    int SetVersion(int32_t version, int32_t build);

    // Writes one line per entry of type 0 or below or of data size 0 into a
    // new text file; 1 when there was none. 0 as well when the file cannot be
    // created.
    int CheckIntegrity(LPCSTR path) const;

    // The database form: one type-33 block appended at the current position.
    // resetEvents 1 sets every nFirstEvent to -1 first.
    int WriteToFile(CDbFile& file, int resetEvents);
    // Appends the entries of the file's header block (type 33, else the old
    // type 1); report 0 keeps failures silent. upgradeMode 0 only reads; 1
    // and 2 upgrade an old list after a successful read (UpgradeOldRecords).
    int ReadFromFile(CDbFile& file, int report, int upgradeMode);

    // --- Datum, unit, projection and height settings (HdrDatums.cpp) ---

    // Hands the first "Survey Unit" record to the unit library (mode 1), or
    // the default survey unit; the angle unit becomes degrees. 1 with a record.
    int ApplySurveyUnit() const;
    // The same for a given 48-byte record (null: the default unit).
    static void ApplySurveyUnitRecord(const void* record, int mode);
    int GetSurveyUnit(void* record48) const;
    CString GetSurveyUnitName() const;
    static CString GetUnitNameOfType(int unitType, BOOL longForm);

    void* FindDatumEllipsoid(int32_t datumId) const;
    bool HasDatumEllipsoidId1() const;
    int GetDatumOneIndex() const;
    bool FindWgs84Datum(int32_t& datumId, int fallback) const;
    int GetWgs84DatumIndex(int fallback) const;
    bool FindGrs80Datum(int32_t& datumId, int fallback) const;
    bool FindItrfRealizationDatum(int32_t& datumId, LPCSTR realization) const;
    // Always "Survey Datum": the project's own datum has no other name here.
    static CString GetDatumName(int32_t datumId, int unused);
    static CString GetDatumNameOfIndex(int32_t datumIndex);
    static CString GetCoordinateTypeLabel(int coordinateType, int withSuffix);
    void ReplaceDatumId(int32_t oldId, int32_t newId);
    void FixDatumUnitFactors();
    bool ClampGnssPositionDatumIndices();    // type 258
    bool ClampOldGnssPositionDatumIndices(); // type 205
    bool ClampFixedNodeDatumIndices();       // type 204
    bool ClampDatumIndices();                // all three

    // Pairs match in either order.
    void* FindDatumShift(int32_t a, int32_t b) const;  // type 206
    void* FindQDatumShift(int32_t a, int32_t b) const; // type 188
    void* FindDatumEpoch(int32_t a, int32_t b) const;  // type 246
    void* FindQDatumEpoch(int32_t a, int32_t b) const; // type 247
    bool HasDatumShift(int32_t a, int32_t b) const;
    bool HasQDatumShift(int32_t a, int32_t b) const;
    bool EnsureDatumShifts();
    void CompleteDatumShifts();
    bool SetDatumEpochNow(int force);
    bool SetDatumEpoch(double decimalYear, int force);

    int32_t GetProjectionKind() const;
    int32_t GetLocalGridKind() const;
    int GetProjection(void* projection80, void* localGrid176, void* parameters64) const;
    void UpgradeProjection();

    int GetChartDatumHeightModel(void* description576, int second) const;
    int GetGnssHeightModel(void* description576, int32_t id, int32_t subId) const;
    int GetGnssHeightModelOfSystem(void* description576, const void* systemDefinition) const;
    void ResolveAllHeightModelFiles();

    // --- Record look-ups (HdrLookups.cpp) ---
    // Node and GNSS ids of 10000 or more are compared modulo 10000. Every
    // look-up takes the first match in list order and ignores entries too
    // short for its keys.

    // The "Variable Node" record of the node id (+4).
    sHdrEntry* GetVariableNode(int32_t nodeId) const;
    // The "Variable Node" of the object (+28) at exactly these offsets.
    sHdrEntry* FindVariableNode(int32_t objectId, float x, float y, float z) const;
    // The "Reference Point" record whose +0 is the value.
    sHdrEntry* GetReferencePoint(int32_t objectId) const;
    sHdrEntry* GetObservation65(int32_t observationId) const;
    sHdrEntry* GetObservation68(int32_t observationId) const;

    // By the system definition (776 bytes: type +28, id +64, keys +68, +72,
    // +76); a definition of another system type finds nothing. Out
    // arguments may be null: the record, the entry's first event and the
    // type of the event records the system's recording wrote.
    int GetGnssPositionRecord(const void* system, void** record, int32_t* eventLink, int32_t* eventType);
    void* GetGnssPosition258(const void* system, int32_t* eventLink, int32_t* eventType);
    int GetUsblRecord(const void* system, void** record, int32_t* eventLink, int32_t* eventType) const;
    int GetUsblSystemRecords(const void* system, void** record202, void** record195, int32_t* eventLink,
                             int32_t* eventType) const;
    void* GetUsblSystem202(const void* system, int32_t* eventLink, int32_t* eventType) const;
    void* GetUsblSystem195(const void* system, int32_t* eventLink, int32_t* eventType) const;
    void* GetPrhRecord(const void* system, int32_t* eventLink, int32_t* eventType) const;
    void* GetSinglebeamRecord(const void* system, int32_t* eventLink, int32_t* eventType) const;
    void* GetMultibeamRecord(const void* system, int32_t* eventLink, int32_t* eventType) const;
    void* GetMultitransducerRecord(const void* system, int32_t* eventLink, int32_t* eventType) const;
    void* GetSideScanRecord(const void* system, int32_t* eventLink, int32_t* eventType) const;
    void* GetRawDataRecord(const void* system) const;
    int32_t GetGnssSystemId(const void* system) const;
    int32_t GetGnssDatumId(const void* system) const;
    void* GetGnssDatum(const void* system) const;
    int GetGnssDatumIndex(const void* system) const;

    // By key; a negative id of the object kinds and of the pipe bundle gives
    // the first record of the type.
    sHdrEntry* GetStreamer(int32_t id) const;
    sHdrEntry* GetGunArray(int32_t id) const;
    sHdrEntry* GetTowedBuoy(int32_t id) const;
    sHdrEntry* GetPipeBundle(int32_t id) const;
    // By the object id (+8) of a 384-byte object definition.
    sHdrEntry* GetSquatModel(const void* objectDefinition) const;
    sHdrEntry* GetReferencePointOf(const void* objectDefinition) const;
    // subId -1 matches any.
    sHdrEntry* GetGnssPosition73(int32_t id, int32_t subId) const;
    sHdrEntry* GetGnssPosition205(int32_t id, int32_t subId) const;
    sHdrEntry* GetGnssPosition258ById(int32_t id, int32_t subId) const;
    sHdrEntry* GetAttitudeModel244(int32_t id, int32_t subId) const;
    sHdrEntry* GetAttitudeModel245(int32_t id, int32_t subId) const;
    sHdrEntry* GetGnssSystemOfDatum(int32_t datumId) const;
    sHdrEntry* GetWaterColumn(int32_t systemId, int32_t* eventLink) const;
    sHdrEntry* GetSnippets(int32_t systemId, int32_t* eventLink) const;
    sHdrEntry* GetMultibeamById(int32_t systemId, int32_t* eventLink) const;
    sHdrEntry* GetAdcp(int32_t systemId, int32_t* eventLink) const;
    // id -1: the first.
    sHdrEntry* GetDredging207(int32_t id) const;
    sHdrEntry* GetFirstDredging207() const;
    // The one with the largest +44, the first of equals.
    sHdrEntry* GetLatestDredging207() const;
    sHdrEntry* GetDredging208(int32_t ownerId) const;
    sHdrEntry* GetDredging209(int32_t ownerId) const;
    sHdrEntry* GetDredging225(int32_t ownerId) const;
    sHdrEntry* GetDumping(int32_t ownerId) const;
    sHdrEntry* GetControl(int32_t ownerId) const;
    sHdrEntry* GetDredging217(int32_t first, int32_t second) const;
    // Empties the sub-list, then copies the "Dredging" items of the owner.
    void GetDredgingItems(int32_t ownerId, CHdrSubList& items) const;
    // The record whose +4 and +8 equal those of the given record.
    sHdrEntry* GetRawDataOf(const void* record) const;
    sHdrEntry* GetSinglebeamOf(const void* record) const;
    sHdrEntry* GetPps241(int32_t id) const;

    // Node links (type 230): side bit 1 looks at +0, bit 2 at +4; a sub-list
    // given is searched instead of the list. n counts from 1, -1 the first.
    bool HasNodeLink(int32_t nodeId, int sides, const CHdrSubList* links) const;
    sHdrEntry* GetNodeLink(int32_t nodeId, int n) const;
    int32_t GetLinkedNode(int32_t nodeId, int n) const;

    double GetSystemOptionalValue(int32_t systemId, double fallback) const;
    CString GetLineName() const;
    int32_t GetLineNumber() const;
    // The first two parts of the meta data's version text as a number; the
    // conversion's std::invalid_argument and std::out_of_range pass.
    double GetMetaDataVersion() const;
    bool IsMetaDataFlagSet() const;
    void SetMetaDataFlag();
    void GetPpsRecords(int32_t id, void* record241, void* record249, void* record251, bool& found241,
                       bool& found249, bool& found251) const;
    void GetDriverSettings(std::map<std::string, std::string>& settings, int32_t driverId) const;
    CString GetDriverSetting(int32_t driverId, LPCSTR name) const;

    int ReplaceUsbl128(const void* record36);
    int ReplaceUsbl260(const void* record72);
    void ReplaceGnssSystemId(int32_t oldId, int32_t newId);

    void UpdateSummary();
    void UpdateObjectCounts();
    void UpdateGunArrayCounts();
    void UpdateCorrections();
    // One object definition per object-like record (166, 267, 167, 168,
    // 169, 229); the list is emptied first.
    void BuildObjectDefinitions(CObjDefList& objects) const;
    // Steps 3 and 4 of that build for one given definition.
    void FillObjectDefinitionFromHeader(sObjDef& object) const;

    // Sub-list searches: the first block that matches, or null.
    static const BYTE* FindInSubList(const CHdrSubList& list, int32_t a);
    static const BYTE* FindInSubList2(const CHdrSubList& list, int32_t a, int32_t b);
    static const BYTE* FindInSubList3(const CHdrSubList& list, int32_t a, int32_t b, int32_t c);
    static const BYTE* FindInSubListShifted3(const CHdrSubList& list, int32_t a, int32_t b, int32_t c);
    static const BYTE* FindInSubListAt4(const CHdrSubList& list, int32_t a);
    static const BYTE* FindInSubListAt4And8(const CHdrSubList& list, int32_t a, int32_t b);
    static const BYTE* FindInSubListAt12(const CHdrSubList& list, int32_t a, int32_t b);
    static const BYTE* FindInSubListId(const CHdrSubList& list, int32_t a);
    static const BYTE* FindInSubListAt8(const CHdrSubList& list, int32_t a);
    static const BYTE* FindInSubList8And4(const CHdrSubList& list, int32_t a, int32_t b);

    // --- Upgrade of an old list (HdrUpgrade.cpp) ---

    // Converts every old record type into its current successor, then repairs
    // and completes the geodetic set-up. hasEvents: the file holds recorded
    // events, whose records some conversions leave alone unless mode is 2.
    void UpgradeOldRecords(int upgradeMode, bool hasEvents);

    // --- Object records and binary objects (HdrBlobs.cpp) ---

    // The object record (166 or 267) whose id at +40 is the id; a negative
    // id gives the first of the type.
    sHdrEntry* GetObjectRecord(int32_t objectId) const;
    sHdrEntry* GetObjectRecord267(int32_t objectId) const;
    // The "Shape" record of the object and shape number; a negative object
    // id gives the first.
    sHdrEntry* GetShapeRecord(int32_t objectId, int32_t shapeNumber) const;

    int32_t NextFreeBlobId() const;
    void WriteBlob(int32_t id, const std::string& kind, const std::vector<uint8_t>& payload);
    void ReadBlob(int32_t id, std::string& kind, std::vector<uint8_t>& payload) const;
    void DeleteBlob(int32_t id);
    bool GetObjectShape(int32_t objectId, std::vector<sOutlinePoint>& points) const;
    void SetObjectShape(int32_t objectId, const std::vector<sOutlinePoint>& points);
    void GetWkt(std::string& text, int32_t& blobId) const;
    void SetWkt(const std::string& text, int32_t blobId);

private:
    void Append(sHdrEntry* entry);
    void TakeCachedValue(const sHdrEntry& entry);
    void FreeEntry(POSITION position);
    void CopyFrom(const CHdrList& other);

    double m_leapSeconds = 18.0;
    double m_surveyUnitFactor = 1.0;
};

// The 28-byte image of an entry, and back (pData is neither read nor set).
void StoreHdrEntryImage(const sHdrEntry& entry, BYTE (&image)[kHdrEntryImageSize]);
void LoadHdrEntryImage(const BYTE (&image)[kHdrEntryImageSize], sHdrEntry& entry);
