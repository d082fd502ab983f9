// Shared rules about the vertical (height) models and datum records of the
// project definitions: geoid and level model ids and their packing into one
// code, the height-model record and its pair, the names of the vertical
// offset model files, and the recognition of WGS 84, GRS 80 and ITRF datum
// records.
//
// Geoid height model ids lie in 2 to 998 (900 is the local geoid model),
// level (height correction) model ids in 1001 to 1998 (1900 is the local
// level model); 1000 means no level model. A height-model code holds the
// geoid id in its low 16 bits and the level id in its high 16 bits; a code
// below 1 is a bare value without a level part.
//
// The records are stored byte for byte in the project definitions; their
// layouts are fixed below. Nothing here throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Height-model kind value of a record not classified yet, and of one
// classified as a model of the catalogue.
inline constexpr int32_t HEIGHT_MODEL_KIND_UNCLASSIFIED = -2;
inline constexpr int32_t HEIGHT_MODEL_KIND_CATALOGUE = -3;

// Height-model record, 576 bytes.
struct sHeightModelRecord {
    int32_t nCode;      // the code given at initialisation
    int32_t nGeoidKind; // -2 unclassified, -3 a listed catalogue model, else the owner's value
    int32_t nGeoidId;
    char szGeoidFile[260];
    int32_t nGeoidFileState; // cleared when the geoid file name is rewritten
    int32_t nLevelKind;      // as nGeoidKind
    int32_t nLevelId;
    char szLevelFile[260];
    int32_t nLevelFileState; // cleared when the level file name is rewritten
    int32_t reserved548;
    double dValue; // compared with a tolerance of 0.001
    uint8_t reserved560[16];
};
static_assert(sizeof(sHeightModelRecord) == 576);
static_assert(offsetof(sHeightModelRecord, nGeoidId) == 8);
static_assert(offsetof(sHeightModelRecord, szGeoidFile) == 12);
static_assert(offsetof(sHeightModelRecord, nGeoidFileState) == 272);
static_assert(offsetof(sHeightModelRecord, nLevelKind) == 276);
static_assert(offsetof(sHeightModelRecord, nLevelId) == 280);
static_assert(offsetof(sHeightModelRecord, szLevelFile) == 284);
static_assert(offsetof(sHeightModelRecord, nLevelFileState) == 544);
static_assert(offsetof(sHeightModelRecord, dValue) == 552);

// Height-model pair record, 1192 bytes.
struct sHeightModelPair {
    int32_t nValue0;
    int32_t nValue4;
    int32_t nValue8; // -999 after initialisation
    int32_t nValue12;
    sHeightModelRecord first;
    sHeightModelRecord second;
    int32_t nValue1168;
    uint8_t bytes1172[20];
};
static_assert(sizeof(sHeightModelPair) == 1192);
static_assert(offsetof(sHeightModelPair, first) == 16);
static_assert(offsetof(sHeightModelPair, second) == 592);
static_assert(offsetof(sHeightModelPair, nValue1168) == 1168);
static_assert(offsetof(sHeightModelPair, bytes1172) == 1172);

// Datum-and-ellipsoid record, 72 bytes. The names need not be terminated
// inside their fields.
struct sDatumRecord {
    int32_t nId;
    char szDatumName[19];
    char szEllipsoidName[25];
    double dSemiMajorAxis;
    double dAxisUnitFactor; // the axis in metres is axis x factor
    double dInverseFlattening;
};
static_assert(sizeof(sDatumRecord) == 72);
static_assert(offsetof(sDatumRecord, szDatumName) == 4);
static_assert(offsetof(sDatumRecord, szEllipsoidName) == 23);
static_assert(offsetof(sDatumRecord, dSemiMajorAxis) == 48);
static_assert(offsetof(sDatumRecord, dAxisUnitFactor) == 56);
static_assert(offsetof(sDatumRecord, dInverseFlattening) == 64);

// ------------------------------------------------------------- ids and codes

bool IsSpecialHeightModelId(int id); // 0, 1, 900, 1000 or 1900
bool IsLocalGeoidModelId(int id);    // 900
bool IsLocalLevelModelId(int id);    // 1900
bool IsGeoidModelId(int id);         // 2 to 998
bool IsLevelModelId(int id);         // 1001 to 1998

int GetGeoidModelId(int code);
int GetLevelModelId(int code);
int PackLevelModelId(int levelId);
int MakeHeightModelCode(int geoidId, int levelId);

// ------------------------------------------------------- height-model records

// Zeroes the record, then code at 0, max(code, 0) as both kinds, geoid id 0
// and level id 1000. Returns max(code, 0).
int InitHeightModelRecord(sHeightModelRecord& record, int code);

// The vertical offset model file name of a model file: a ".pro" ending (any
// case) becomes ".zmtvom", separators become "/"; with nameOnly only the
// file name part.
std::string GetVomFileName(const std::string& fileName, bool nameOnly);
std::string GetGeoidVomFileName(const sHeightModelRecord& record, bool nameOnly);
std::string GetLevelVomFileName(const sHeightModelRecord& record, bool nameOnly);

// An unclassified kind (-2) becomes -3 for the ids of the listed catalogue
// models; every other kind comes back unchanged.
int ResolveHeightModelType(int kind, int modelId);

// Rewrites the record's file names into vertical offset model names, zeroes
// the name of a model id that is out of range and maps the level ids 0 and
// 900 to 1000 and 1900. No file is looked at.
void ResolveHeightModelFiles(sHeightModelRecord& record, bool nameOnly);
void CopyHeightModelRecord(sHeightModelRecord& destination, const sHeightModelRecord& source, bool nameOnly);
bool EqualHeightModelRecords(const sHeightModelRecord& a, const sHeightModelRecord& b);

// Zeroes the pair, -999 at 8, both records initialised with the code.
// Returns max(code, 0).
int InitHeightModelPair(sHeightModelPair& pair, int code);
void ResolveHeightModelPairFiles(sHeightModelPair& pair);
void CopyHeightModelPair(sHeightModelPair& destination, const sHeightModelPair& source);
bool EqualHeightModelPairs(const sHeightModelPair& a, const sHeightModelPair& b);

// ------------------------------------------------------------- datum records
// A null record is a missing one.

// The semi-major axis in [6370000, 6380000] (narrow) or [6300000, 6400000].
bool IsEarthSemiMajorAxis(const sDatumRecord* record, bool narrow);
// A factor other than exactly 1 (NaN included) becomes 1 when the axis is
// already in metres (in [6300000, 6400000]). False only for no record.
bool FixDatumAxisUnitFactor(sDatumRecord* record);
// Axis x factor and inverse flattening within 1e-6 relative to b's values.
bool SameEllipsoid(const sDatumRecord* a, const sDatumRecord* b);
// SameEllipsoid, and equal ellipsoid and datum names.
bool SameDatum(const sDatumRecord* a, const sDatumRecord* b);

// -1 no record; 0 other ellipsoid numbers; 2 numbers and names match; else 1.
int MatchWgs84Datum(const sDatumRecord* record);
int MatchGrs80NonItrfDatum(const sDatumRecord* record);
int MatchItrfDatum(const sDatumRecord* record);
// -1 no record; 0 not GRS 80 numbers or no "ITRF" datum name; 2 when the
// datum name contains the last two characters of the realisation; else 1.
int MatchItrfRealization(const sDatumRecord* record, const std::string& realization);
// -1 when a number is 0; 0 when axes or inverse flattenings differ by more
// than 1e-6 relative to the second; 2 when datum name 1 begins with datum
// name 2 and ellipsoid name 1 contains ellipsoid name 2; else 1.
int MatchDatumDescriptors(double axis1, double inverseFlattening1, std::string datumName1,
                          std::string ellipsoidName1, double axis2, double inverseFlattening2,
                          std::string datumName2, std::string ellipsoidName2);
