// Small operations on single definition records that the lists, the header
// list and the computation set-up share: an observation record's defaults
// and unit conversions, a node record's units and position, the
// initialisation and classification of a height-model record, and two
// look-ups across lists. Unit types are those of foundation/Units.h; the
// conversions follow the current survey unit of the unit library at the
// time of the call.
#pragma once

#include "definitions/records/DefRecords.h"
#include "infrastructure/HeightModels.h"
#include "platform/ui/ControlsFwd.h"
#include "platform/win32/Types.h"

template <class TRecord> class CDefList;
class CObsDefList;
class CSysDefList;

// The sound velocity that turns a range measured in time into a length when
// defaults are filled, m/s.
inline constexpr double kRecordDefaultSoundVelocity = 1485.0;

// Fills what the record leaves open: value A (when it is 0 or less and fill
// is set) from the type's default in the record's unit, the scale (when
// exactly 0.0) from the unit factor, the associated node (when 0) from the
// from-node. FALSE for a null record.
BOOL ApplyObsRecordDefaults(sObsDef* record, BOOL fillValueA);
// The size of the record's unit in survey units (times the velocity at
// offset 120 for a range measured in time); with toMetres a length unit's
// factor in metres, with toRadians an angle unit's in radians. 0.0 for a
// null record.
double GetObsRecordUnitFactor(const sObsDef* record, BOOL toMetres, BOOL toRadians);
// The source copied to the destination and, unless its unit already is the
// new one (or the type is 89 or 110), turned into the new unit: scale,
// corrections and value A by the ratio, the quadratic term by its square.
// Returns the destination. Source and destination may be the same record.
sObsDef* ConvertObsRecordUnit(sObsDef* destination, const sObsDef* source, int newUnitType);
// As above for a node: X and Y only when the coordinate kind is not 0; Z
// and the three floats always.
sNodeDef* ConvertNodeRecordUnit(sNodeDef* destination, const sNodeDef* source, int newUnitType);
// A record whose units were never set gets flag 1, unit type 25 and
// coordinate kind 2. FALSE for a null record.
BOOL SetNodeRecordUnitDefaults(sNodeDef* record);
// The node's X, Y, Z converted from its coordinate unit into unit type 25.
void GetNodePositionInMetres(double xyz[3], const sNodeDef* record);
// The node's X, Y, Z in the wanted unit; geographic coordinates keep X and
// Y as angles (radians when angleUnit is 5).
void GetNodePositionInUnit(double xyz[3], const sNodeDef* record, int unitType, int angleUnit);

// Clears the record after its first 8 bytes and fills it from the id, the
// height-model code and the two values a (offset 552) and b (offset 560).
// Returns the derived id or level model id (see the .cpp); 0 for a null
// record.
int InitHeightModelRecord(sHeightModelRecord* record, int id, int heightModelCode, double a, double b);
// The kind of height a record describes, as the header record of the given
// type numbers it (type 204 has its own numbers).
int ClassifyHeightModelRecord(const sHeightModelRecord* record, int recordType);

// The value, or 0 when it is -1 (or the pointer is null).
LONG ValueOrZero(const LONG* value);
// The time values at offsets 16, 32 and 56 of the record all have a day, and
// the third lies within the first two (both ends included).
BOOL IsTimeInRecordWindow(const void* record);
// The object id of the from-node of the system's first observation whose
// from-node is in the node list; 0 when there is none, -1 when an argument
// is null.
int GetSystemObjectId(const sSysDef* system, const CDefList<sObsDef>* observations,
                      const CDefList<sNodeDef>* nodes);

// Image offsets of the tree items.
int GetObjectTypeImage(int objectType, int objectId);
int GetNodeTypeImage(int nodeType, BOOL flagA, BOOL flagB);
// Tree items: the record's name, the image base plus the type's offset, the
// record as item data, last under the parent; null for a null record.
HTREEITEM InsertObsTreeItem(CTreeCtrl& tree, HTREEITEM parent, const sObsDef* record, int imageBase);
HTREEITEM InsertNodeTreeItem(CTreeCtrl& tree, HTREEITEM parent, const sNodeDef* record, int imageBase);
HTREEITEM InsertObjectTreeItem(CTreeCtrl& tree, HTREEITEM parent, const sObjDef* record, int imageBase);
HTREEITEM InsertSystemTreeItem(CTreeCtrl& tree, HTREEITEM parent, const sSysDef* record, int imageBase);
// Mode 0: each system (not type 18, nor 16 with skipOffsetSystems) with its
// observations below it, a system without observations left out; mode 1:
// every observation. The fifth argument is not read. Nothing for other modes.
void FillSystemTree(int mode, HTREEITEM parent, CTreeCtrl& tree, CObsDefList* observations, const void* unused,
                    CSysDefList* systems, BOOL skipOffsetSystems);
