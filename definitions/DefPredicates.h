// Named questions about definition records: what kind of observation, node,
// system or object a record is. Every predicate is a pure function; the
// record forms answer FALSE (0) for a null record, the integer forms take the
// type code itself.
#pragma once

#include "definitions/records/DefRecords.h"
#include "platform/win32/Types.h"

template <class TRecord> class CDefList;

// --- Observation records (type at 84, to-node at 80, link at 4) ----------------

BOOL ObsIsBearingOrCourse(const sObsDef* obs);
BOOL ObsIsVerticalAngleOrRotation(const sObsDef* obs);
BOOL ObsIsMagneticOrTrueBearing(const sObsDef* obs);
BOOL ObsIsGridBearingOrCourse(const sObsDef* obs);
BOOL ObsIsGpsObservation(const sObsDef* obs);
BOOL ObsIsDifferentialCorrection(const sObsDef* obs);
BOOL ObsIsUsbl(const sObsDef* obs);
BOOL ObsIsPositionComponent(const sObsDef* obs);
BOOL ObsIsRotation(const sObsDef* obs);
BOOL ObsIsPitchRollHeave(const sObsDef* obs);
BOOL ObsIsHeave(const sObsDef* obs);
BOOL ObsIsRangeOrLayback(const sObsDef* obs);
BOOL ObsIsAngular(const sObsDef* obs);
BOOL ObsIsPitchOrRotationXY(const sObsDef* obs);
BOOL ObsIsHeaveOrRovDepth(const sObsDef* obs);
BOOL ObsIsHeightAidingOrSquat(const sObsDef* obs);
BOOL ObsIsUsblDzVerticalAngleOrLayback(const sObsDef* obs);
BOOL ObsIsPseudoRangeHeightOrAiding(const sObsDef* obs);
BOOL ObsIsOffset(const sObsDef* obs);
BOOL ObsIsGeneric(const sObsDef* obs);
BOOL ObsIsTarget(const sObsDef* obs);
BOOL ObsIsSoundingSensor(const sObsDef* obs);
BOOL ObsIsSidescan(const sObsDef* obs);
BOOL ObsIsSwathOrSoundingRecord(const sObsDef* obs);
BOOL ObsIsPps(const sObsDef* obs);
BOOL ObsIsAdcp(const sObsDef* obs);
BOOL ObsIsTide(const sObsDef* obs);
BOOL ObsIsTideOrDraft(const sObsDef* obs);
BOOL ObsIsSingleValue(const sObsDef* obs);
BOOL ObsIsBearingToNode(const sObsDef* obs);
BOOL ObsIsHeading(const sObsDef* obs);
BOOL ObsIsLinkedAngleWithoutNode(const sObsDef* obs);
BOOL ObsIsLinkedSpeedWithoutNode(const sObsDef* obs);
BOOL ObsIsLinkedVerticalSpeedWithoutNode(const sObsDef* obs);
BOOL ObsIsLinkedWithoutNode(const sObsDef* obs);
BOOL ObsIsAttitudeHeading(const sObsDef* obs);
BOOL ObsIsAttitudeComponent(const sObsDef* obs);
BOOL ObsIsNegativeLinkAttitude(const sObsDef* obs);
BOOL ObsIsPositioning(const sObsDef* obs);
BOOL ObsIsComputationInput(const sObsDef* obs);
BOOL ObsHasNegativeLink(const sObsDef* obs);
// 2 for the first component of a position pair, 3 for that of a triple, else 0.
int ObsGroupComponentCount(const sObsDef* obs);
// 1 upward, -1 downward (depths), 0 neither.
int ObsVerticalSense(const sObsDef* obs);
// The observation's from-node lies on a pipe bundle, or else its system is a
// bundle sensor; FALSE when neither is found.
BOOL ObsIsPipeBundleObservation(const sObsDef* obs, const CDefList<sNodeDef>* nodes,
                                const CDefList<sObjDef>* objects, const CDefList<sSysDef>* systems);

// A value the observation delivers directly; the bearings 10-13 only when
// flag is 0.
BOOL ObsTypeIsDirectValue(int type, int flag);

// --- Node records (type at 76, X, Y, Z at 88, 96, 104) --------------------------

BOOL NodeIsFixedKind(const sNodeDef* node);
BOOL NodeIsMovableKind(const sNodeDef* node);
BOOL NodeIsFixedOrMovable(const sNodeDef* node);
// -0.0 counts as 0.0; NaN does not.
BOOL NodeIsAtOrigin(const sNodeDef* node);
BOOL NodeIsOffOrigin(const sNodeDef* node);

// --- System records (type at 28) ------------------------------------------------

BOOL SysIsComputedOrOffset(const sSysDef* sys);
BOOL SysIsGenericSensorKind(const sSysDef* sys);
BOOL SysIsNavigationOrUsbl(const sSysDef* sys);
BOOL SysIsNavigationSystem(const sSysDef* sys);
BOOL SysIsUsblOrLayback(const sSysDef* sys);
BOOL SysIsPositionSource(const sSysDef* sys);
BOOL SysIsAttitudeSensor(const sSysDef* sys);
BOOL SysIsBundleSensor(const sSysDef* sys);
BOOL SysIsEchosounderKind(const sSysDef* sys);
BOOL SysIsSoundingKind(const sSysDef* sys);
BOOL SysIsSinglebeam(const sSysDef* sys);
BOOL SysIsMultibeam(const sSysDef* sys);
BOOL SysIsSidescan(const sSysDef* sys);
BOOL SysIsMagnetometer(const sSysDef* sys);
BOOL SysIsDredgingSystem(const sSysDef* sys);
BOOL SysIsAdcp(const sSysDef* sys);
BOOL SysIsTimeSyncOrPps(const sSysDef* sys);
BOOL SysIsOutputSystem(const sSysDef* sys);
BOOL SysIsComputedAttitude(const sSysDef* sys);
BOOL SysIsComputedHeight(const sSysDef* sys);

// --- Object records (type at 308) and object type codes -------------------------

BOOL ObjIsCelestial(const sObjDef* obj);
BOOL ObjTypeIsCelestial(int type);
BOOL ObjIsNotCelestial(const sObjDef* obj);
BOOL ObjIsVessel(const sObjDef* obj);
BOOL ObjTypeIsVessel(int type);
BOOL ObjIsVesselOrTowedObject(const sObjDef* obj);
BOOL ObjTypeIsVesselOrTowedObject(int type);
BOOL ObjIsTowedOrSubsea(const sObjDef* obj);
BOOL ObjTypeIsTowedOrSubsea(int type);
BOOL ObjIsPipeBundle(const sObjDef* obj);
BOOL ObjTypeIsPipeBundle(int type);
BOOL ObjIsStreamerOrBundle(const sObjDef* obj);
BOOL ObjTypeIsStreamerOrBundle(int type);
BOOL ObjIsNotStreamerOrBundle(const sObjDef* obj);
BOOL ObjTypeIsNotStreamerOrBundle(int type);
BOOL ObjIsMovingObject(const sObjDef* obj);
BOOL ObjTypeIsMovingObject(int type);
BOOL ObjIsMovingObjectNoLink(const sObjDef* obj);
BOOL ObjTypeIsMovingObjectNoLink(int type);
BOOL ObjIsPositionedObject(const sObjDef* obj);
BOOL ObjTypeIsPositionedObject(int type);
// The count at offset 312 is above 0.
BOOL ObjHasCount(const sObjDef* obj);

// --- Plain code tests -----------------------------------------------------------

BOOL CodeIs11Or12Or14(int code);
BOOL CodeIs20Or22Or23(int code);
BOOL CodeIs2Or3Or21(int code);
BOOL CodeIs51(int code);

// The three floats at offsets 32, 36 and 40 of a record are all exactly 0.0 /
// any of them is not (FALSE for a null record in both).
BOOL FloatTripleIsZero(const void* record);
BOOL FloatTripleIsSet(const void* record);
