#include "definitions/DefPredicates.h"

#include "definitions/DefList.h"

#include <cstring>
#include <initializer_list>

namespace
{

// A closed range of type codes; a single code is {n, n}.
struct Range {
    int lo;
    int hi;
};

bool In(int code, std::initializer_list<Range> ranges)
{
    for (const Range& r : ranges)
        if (code >= r.lo && code <= r.hi)
            return true;
    return false;
}

BOOL B(bool value)
{
    return value ? TRUE : FALSE;
}

// Observation type sets used by more than one predicate.
bool HeadingType(int t)
{
    return In(t, {{10, 13}, {57, 57}});
}

bool PositioningRecord(const sObsDef& o)
{
    const int t = o.nType;
    if (In(t, {{1, 1}, {20, 20}, {30, 33}, {37, 40}, {43, 45}, {60, 60}, {68, 69}, {97, 97}}))
        return true;
    return In(t, {{8, 8}, {10, 13}, {49, 49}}) && o.nToNode > 0;
}

bool LinkedAngleWithoutNode(const sObsDef& o)
{
    return In(o.nType, {{8, 8}, {11, 11}, {13, 13}}) && o.nToNode < 1 && o.nLink >= 1;
}

bool LinkedSpeedWithoutNode(const sObsDef& o)
{
    return In(o.nType, {{56, 56}, {67, 67}}) && o.nToNode < 1 && o.nLink >= 1;
}

bool LinkedVerticalSpeedWithoutNode(const sObsDef& o)
{
    return o.nType == 77 && o.nToNode < 1 && o.nLink >= 1;
}

BOOL ObsType(const sObsDef* obs, std::initializer_list<Range> ranges)
{
    return B(obs && In(obs->nType, ranges));
}

BOOL NodeType(const sNodeDef* node, std::initializer_list<Range> ranges)
{
    return B(node && In(node->nType, ranges));
}

BOOL SysType(const sSysDef* sys, std::initializer_list<Range> ranges)
{
    return B(sys && In(sys->nSystemType, ranges));
}

// The object type sets, shared by the record and the integer forms.
constexpr std::initializer_list<Range> kCelestial = {{101, 102}};
constexpr std::initializer_list<Range> kVessel = {{0, 0}, {10, 10}};
constexpr std::initializer_list<Range> kVesselOrTowed = {{0, 0}, {3, 3}, {10, 10}};
constexpr std::initializer_list<Range> kTowedOrSubsea = {{1, 2}, {11, 11}, {13, 14}, {20, 21}};
constexpr std::initializer_list<Range> kPipeBundle = {{13, 13}};
constexpr std::initializer_list<Range> kStreamerOrBundle = {{1, 1}, {13, 13}};
constexpr std::initializer_list<Range> kMoving = {{0, 3}, {10, 15}};
constexpr std::initializer_list<Range> kMovingNoLink = {{0, 3}, {10, 14}};
constexpr std::initializer_list<Range> kPositioned = {{0, 0}, {2, 3}, {10, 12}, {14, 15}, {20, 20}};

BOOL ObjType(const sObjDef* obj, std::initializer_list<Range> ranges)
{
    return B(obj && In(obj->nType, ranges));
}

constexpr size_t kFloatTripleOffset = 32;

bool FloatTripleZero(const void* record)
{
    float f[3];
    std::memcpy(f, static_cast<const unsigned char*>(record) + kFloatTripleOffset, sizeof f);
    return f[0] == 0.0f && f[1] == 0.0f && f[2] == 0.0f;
}

} // namespace

// --- Observation records --------------------------------------------------------

BOOL ObsIsBearingOrCourse(const sObsDef* obs)
{
    return ObsType(obs, {{8, 13}, {57, 57}});
}
BOOL ObsIsVerticalAngleOrRotation(const sObsDef* obs)
{
    return ObsType(obs, {{49, 49}, {92, 94}});
}
BOOL ObsIsMagneticOrTrueBearing(const sObsDef* obs)
{
    return ObsType(obs, {{10, 12}});
}
BOOL ObsIsGridBearingOrCourse(const sObsDef* obs)
{
    return ObsType(obs, {{13, 13}, {57, 57}});
}
BOOL ObsIsGpsObservation(const sObsDef* obs)
{
    return ObsType(obs, {{20, 23}});
}
BOOL ObsIsDifferentialCorrection(const sObsDef* obs)
{
    return ObsType(obs, {{33, 33}});
}
BOOL ObsIsUsbl(const sObsDef* obs)
{
    return ObsType(obs, {{43, 45}});
}
BOOL ObsIsPositionComponent(const sObsDef* obs)
{
    return ObsType(obs, {{30, 32}, {68, 69}});
}
BOOL ObsIsRotation(const sObsDef* obs)
{
    return ObsType(obs, {{92, 94}});
}
BOOL ObsIsPitchRollHeave(const sObsDef* obs)
{
    return ObsType(obs, {{46, 48}});
}
BOOL ObsIsHeave(const sObsDef* obs)
{
    return ObsType(obs, {{48, 48}});
}
BOOL ObsIsRangeOrLayback(const sObsDef* obs)
{
    return ObsType(obs, {{1, 1}, {97, 97}});
}
BOOL ObsIsAngular(const sObsDef* obs)
{
    return ObsType(obs, {{8, 13}, {49, 49}, {57, 57}, {92, 94}});
}
BOOL ObsIsPitchOrRotationXY(const sObsDef* obs)
{
    return ObsType(obs, {{46, 46}, {92, 93}});
}
BOOL ObsIsHeaveOrRovDepth(const sObsDef* obs)
{
    return ObsType(obs, {{48, 48}, {51, 51}});
}
BOOL ObsIsHeightAidingOrSquat(const sObsDef* obs)
{
    return ObsType(obs, {{40, 40}, {71, 72}});
}
BOOL ObsIsUsblDzVerticalAngleOrLayback(const sObsDef* obs)
{
    return ObsType(obs, {{45, 45}, {49, 49}, {60, 60}});
}
BOOL ObsIsPseudoRangeHeightOrAiding(const sObsDef* obs)
{
    return ObsType(obs, {{20, 20}, {32, 32}, {40, 40}});
}
BOOL ObsIsOffset(const sObsDef* obs)
{
    return ObsType(obs, {{37, 39}});
}
BOOL ObsIsGeneric(const sObsDef* obs)
{
    return ObsType(obs, {{61, 61}});
}
BOOL ObsIsTarget(const sObsDef* obs)
{
    return ObsType(obs, {{78, 79}});
}
BOOL ObsIsSoundingSensor(const sObsDef* obs)
{
    return ObsType(obs, {{50, 50}, {54, 54}, {73, 73}, {76, 76}, {80, 80}, {113, 113}});
}
BOOL ObsIsSidescan(const sObsDef* obs)
{
    return ObsType(obs, {{62, 62}, {74, 74}});
}
BOOL ObsIsSwathOrSoundingRecord(const sObsDef* obs)
{
    return ObsType(obs, {{50, 50}, {54, 54}, {62, 62}, {73, 74}, {113, 113}});
}
BOOL ObsIsPps(const sObsDef* obs)
{
    return ObsType(obs, {{110, 111}});
}
BOOL ObsIsAdcp(const sObsDef* obs)
{
    return ObsType(obs, {{113, 113}});
}
BOOL ObsIsTide(const sObsDef* obs)
{
    return ObsType(obs, {{59, 59}});
}
BOOL ObsIsTideOrDraft(const sObsDef* obs)
{
    return ObsType(obs, {{59, 59}, {88, 88}});
}
BOOL ObsIsSingleValue(const sObsDef* obs)
{
    return ObsType(obs, {{1, 13},
                         {49, 49},
                         {51, 52},
                         {56, 56},
                         {59, 59},
                         {61, 61},
                         {70, 70},
                         {77, 77},
                         {81, 88},
                         {91, 95},
                         {97, 97},
                         {99, 109}});
}

BOOL ObsIsBearingToNode(const sObsDef* obs)
{
    return B(obs && In(obs->nType, {{10, 13}}) && obs->nToNode > 0);
}

BOOL ObsIsHeading(const sObsDef* obs)
{
    return B(obs && HeadingType(obs->nType) && obs->nToNode < 1);
}

BOOL ObsIsLinkedAngleWithoutNode(const sObsDef* obs)
{
    return B(obs && LinkedAngleWithoutNode(*obs));
}

BOOL ObsIsLinkedSpeedWithoutNode(const sObsDef* obs)
{
    return B(obs && LinkedSpeedWithoutNode(*obs));
}

BOOL ObsIsLinkedVerticalSpeedWithoutNode(const sObsDef* obs)
{
    return B(obs && LinkedVerticalSpeedWithoutNode(*obs));
}

BOOL ObsIsLinkedWithoutNode(const sObsDef* obs)
{
    return B(obs && (LinkedAngleWithoutNode(*obs) || LinkedSpeedWithoutNode(*obs) ||
                     LinkedVerticalSpeedWithoutNode(*obs)));
}

BOOL ObsIsAttitudeHeading(const sObsDef* obs)
{
    return B(obs && ((HeadingType(obs->nType) && obs->nToNode < 1) || obs->nType == 94));
}

BOOL ObsIsAttitudeComponent(const sObsDef* obs)
{
    return B(obs && ((HeadingType(obs->nType) && obs->nToNode < 1) ||
                     In(obs->nType, {{46, 48}, {51, 51}, {92, 94}})));
}

BOOL ObsIsNegativeLinkAttitude(const sObsDef* obs)
{
    return B(obs && In(obs->nType, {{10, 13}, {46, 48}, {51, 51}, {57, 57}, {88, 88}, {91, 94}}) &&
             obs->nLink < 0);
}

BOOL ObsIsPositioning(const sObsDef* obs)
{
    return B(obs && PositioningRecord(*obs));
}

BOOL ObsIsComputationInput(const sObsDef* obs)
{
    if (!obs)
        return FALSE;
    const int t = obs->nType;
    return B(PositioningRecord(*obs) || (HeadingType(t) && obs->nToNode <= 0) ||
             In(t, {{46, 48},
                    {51, 51},
                    {92, 94},
                    {50, 50},
                    {54, 54},
                    {62, 62},
                    {73, 74},
                    {76, 76},
                    {80, 80},
                    {113, 113}}));
}

BOOL ObsHasNegativeLink(const sObsDef* obs)
{
    return B(obs && obs->nLink < 0);
}

int ObsGroupComponentCount(const sObsDef* obs)
{
    if (!obs)
        return 0;
    if (In(obs->nType, {{30, 30}, {68, 68}}))
        return 2;
    if (In(obs->nType, {{37, 37}, {43, 43}, {46, 46}}))
        return 3;
    return 0;
}

int ObsVerticalSense(const sObsDef* obs)
{
    if (!obs)
        return 0;
    if (In(obs->nType, {{32, 32}, {40, 40}, {46, 48}, {52, 52}, {59, 59}}))
        return 1;
    if (In(obs->nType, {{50, 51}, {73, 73}}))
        return -1;
    return 0;
}

BOOL ObsIsPipeBundleObservation(const sObsDef* obs, const CDefList<sNodeDef>* nodes,
                                const CDefList<sObjDef>* objects, const CDefList<sSysDef>* systems)
{
    if (!obs)
        return FALSE;
    // The from-node's object decides when it is found; the system only
    // otherwise.
    const sNodeDef* node = nodes ? nodes->FindById(obs->nFromNode) : nullptr;
    const sObjDef* object = node && objects ? objects->FindById(node->nObjId) : nullptr;
    if (object)
        return ObjIsPipeBundle(object);
    const sSysDef* system = systems ? systems->FindById(obs->nSysId) : nullptr;
    return SysIsBundleSensor(system);
}

BOOL ObsTypeIsDirectValue(int type, int flag)
{
    if (In(type, {{10, 13}}))
        return B(flag == 0);
    return B(In(type, {{1, 1},
                       {8, 9},
                       {46, 48},
                       {51, 51},
                       {56, 56},
                       {61, 61},
                       {77, 77},
                       {81, 83},
                       {85, 88},
                       {91, 94},
                       {97, 97},
                       {99, 109}}));
}

// --- Node records ---------------------------------------------------------------

BOOL NodeIsFixedKind(const sNodeDef* node)
{
    return NodeType(node, {{1, 2}, {5, 5}});
}
BOOL NodeIsMovableKind(const sNodeDef* node)
{
    return NodeType(node, {{3, 4}});
}
BOOL NodeIsFixedOrMovable(const sNodeDef* node)
{
    return NodeType(node, {{2, 4}});
}

BOOL NodeIsAtOrigin(const sNodeDef* node)
{
    return B(node && node->dX == 0.0 && node->dY == 0.0 && node->dZ == 0.0);
}

BOOL NodeIsOffOrigin(const sNodeDef* node)
{
    return B(node && !(node->dX == 0.0 && node->dY == 0.0 && node->dZ == 0.0));
}

// --- System records -------------------------------------------------------------

BOOL SysIsComputedOrOffset(const sSysDef* sys)
{
    return SysType(sys, {{0, 0}, {16, 16}, {41, 41}, {46, 46}});
}
BOOL SysIsGenericSensorKind(const sSysDef* sys)
{
    return SysType(sys, {{5, 5}, {10, 10}, {22, 24}, {30, 31}, {36, 42}, {46, 46}});
}
BOOL SysIsNavigationOrUsbl(const sSysDef* sys)
{
    return SysType(sys, {{2, 2}, {10, 12}, {24, 24}});
}
BOOL SysIsNavigationSystem(const sSysDef* sys)
{
    return SysType(sys, {{10, 12}, {31, 31}});
}
BOOL SysIsUsblOrLayback(const sSysDef* sys)
{
    return SysType(sys, {{2, 2}, {24, 24}});
}
BOOL SysIsPositionSource(const sSysDef* sys)
{
    return SysType(sys, {{10, 12}, {24, 24}, {31, 31}, {38, 38}});
}
BOOL SysIsAttitudeSensor(const sSysDef* sys)
{
    return SysType(sys, {{3, 3}, {5, 5}, {40, 40}});
}
BOOL SysIsBundleSensor(const sSysDef* sys)
{
    return SysType(sys, {{37, 39}});
}
BOOL SysIsEchosounderKind(const sSysDef* sys)
{
    return SysType(sys, {{1, 1}, {20, 20}, {25, 27}});
}
BOOL SysIsSoundingKind(const sSysDef* sys)
{
    return SysType(sys, {{1, 1}, {20, 20}, {26, 26}, {29, 29}, {35, 35}, {45, 45}});
}
BOOL SysIsSinglebeam(const sSysDef* sys)
{
    return SysType(sys, {{1, 1}});
}
BOOL SysIsMultibeam(const sSysDef* sys)
{
    return SysType(sys, {{20, 20}});
}
BOOL SysIsSidescan(const sSysDef* sys)
{
    return SysType(sys, {{25, 25}, {27, 27}});
}
BOOL SysIsMagnetometer(const sSysDef* sys)
{
    return SysType(sys, {{35, 35}});
}
BOOL SysIsDredgingSystem(const sSysDef* sys)
{
    return SysType(sys, {{29, 29}});
}
BOOL SysIsAdcp(const sSysDef* sys)
{
    return SysType(sys, {{45, 45}});
}
BOOL SysIsTimeSyncOrPps(const sSysDef* sys)
{
    return SysType(sys, {{18, 18}, {43, 43}});
}
BOOL SysIsOutputSystem(const sSysDef* sys)
{
    return SysType(sys, {{15, 15}});
}
BOOL SysIsComputedAttitude(const sSysDef* sys)
{
    return SysType(sys, {{41, 41}});
}
BOOL SysIsComputedHeight(const sSysDef* sys)
{
    return SysType(sys, {{46, 46}});
}

// --- Object records and object type codes ---------------------------------------

BOOL ObjIsCelestial(const sObjDef* obj)
{
    return ObjType(obj, kCelestial);
}
BOOL ObjTypeIsCelestial(int type)
{
    return B(In(type, kCelestial));
}
BOOL ObjIsNotCelestial(const sObjDef* obj)
{
    return B(obj && !In(obj->nType, kCelestial));
}
BOOL ObjIsVessel(const sObjDef* obj)
{
    return ObjType(obj, kVessel);
}
BOOL ObjTypeIsVessel(int type)
{
    return B(In(type, kVessel));
}
BOOL ObjIsVesselOrTowedObject(const sObjDef* obj)
{
    return ObjType(obj, kVesselOrTowed);
}
BOOL ObjTypeIsVesselOrTowedObject(int type)
{
    return B(In(type, kVesselOrTowed));
}
BOOL ObjIsTowedOrSubsea(const sObjDef* obj)
{
    return ObjType(obj, kTowedOrSubsea);
}
BOOL ObjTypeIsTowedOrSubsea(int type)
{
    return B(In(type, kTowedOrSubsea));
}
BOOL ObjIsPipeBundle(const sObjDef* obj)
{
    return ObjType(obj, kPipeBundle);
}
BOOL ObjTypeIsPipeBundle(int type)
{
    return B(In(type, kPipeBundle));
}
BOOL ObjIsStreamerOrBundle(const sObjDef* obj)
{
    return ObjType(obj, kStreamerOrBundle);
}
BOOL ObjTypeIsStreamerOrBundle(int type)
{
    return B(In(type, kStreamerOrBundle));
}
BOOL ObjIsNotStreamerOrBundle(const sObjDef* obj)
{
    return B(obj && !In(obj->nType, kStreamerOrBundle));
}
BOOL ObjTypeIsNotStreamerOrBundle(int type)
{
    return B(!In(type, kStreamerOrBundle));
}
BOOL ObjIsMovingObject(const sObjDef* obj)
{
    return ObjType(obj, kMoving);
}
BOOL ObjTypeIsMovingObject(int type)
{
    return B(In(type, kMoving));
}
BOOL ObjIsMovingObjectNoLink(const sObjDef* obj)
{
    return ObjType(obj, kMovingNoLink);
}
BOOL ObjTypeIsMovingObjectNoLink(int type)
{
    return B(In(type, kMovingNoLink));
}
BOOL ObjIsPositionedObject(const sObjDef* obj)
{
    return ObjType(obj, kPositioned);
}
BOOL ObjTypeIsPositionedObject(int type)
{
    return B(In(type, kPositioned));
}
BOOL ObjHasCount(const sObjDef* obj)
{
    return B(obj && obj->nCount > 0);
}

// --- Plain code tests -----------------------------------------------------------

BOOL CodeIs11Or12Or14(int code)
{
    return B(In(code, {{11, 12}, {14, 14}}));
}
BOOL CodeIs20Or22Or23(int code)
{
    return B(In(code, {{20, 20}, {22, 23}}));
}
BOOL CodeIs2Or3Or21(int code)
{
    return B(In(code, {{2, 3}, {21, 21}}));
}
BOOL CodeIs51(int code)
{
    return B(code == 51);
}

BOOL FloatTripleIsZero(const void* record)
{
    return B(record && FloatTripleZero(record));
}

BOOL FloatTripleIsSet(const void* record)
{
    return B(record && !FloatTripleZero(record));
}
