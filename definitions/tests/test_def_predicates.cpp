// The predicates over definition records: the plain type sets against the
// reference rows for every type code, and the predicates with further
// conditions through tables of records.
#include "definitions/DefPredicates.h"

#include "definitions/DefList.h"
#include "definitions/tests/db_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The reference rows whose condition is a plain set of type codes. They are
// kept here so that the check never depends on the reference documents; the
// documents are read as well when they are there.
const char* const kEmbeddedRows = R"rows(
| `ObsIsBearingOrCourse` | type 8-13 or 57 |
| `ObsIsVerticalAngleOrRotation` | type 49 or 92-94 |
| `ObsIsMagneticOrTrueBearing` | type 10-12 |
| `ObsIsGridBearingOrCourse` | type 13 or 57 |
| `ObsIsGpsObservation` | type 20-23 |
| `ObsIsDifferentialCorrection` | type 33 |
| `ObsIsUsbl` | type 43-45 |
| `ObsIsPositionComponent` | type 30, 31, 32, 68 or 69 |
| `ObsIsRotation` | type 92-94 |
| `ObsIsPitchRollHeave` | type 46-48 |
| `ObsIsHeave` | type 48 |
| `ObsIsRangeOrLayback` | type 1 or 97 |
| `ObsIsAngular` | type 8-13, 49, 57 or 92-94 |
| `ObsIsPitchOrRotationXY` | type 46, 92 or 93 |
| `ObsIsHeaveOrRovDepth` | type 48 or 51 |
| `ObsIsHeightAidingOrSquat` | type 40, 71 or 72 |
| `ObsIsUsblDzVerticalAngleOrLayback` | type 45, 49 or 60 |
| `ObsIsPseudoRangeHeightOrAiding` | type 20, 32 or 40 |
| `ObsIsOffset` | type 37-39 |
| `ObsIsGeneric` | type 61 |
| `ObsIsTarget` | type 78 or 79 |
| `ObsIsSoundingSensor` | type 50, 54, 73, 76, 80 or 113 |
| `ObsIsSidescan` | type 62 or 74 |
| `ObsIsSwathOrSoundingRecord` | type 50, 54, 62, 73, 74 or 113 |
| `ObsIsPps` | type 110 or 111 |
| `ObsIsAdcp` | type 113 |
| `ObsIsTide` | type 59 |
| `ObsIsTideOrDraft` | type 59 or 88 |
| `ObsIsSingleValue` | type 1-13, 49, 51, 52, 56, 59, 61, 70, 77, 81-88, 91-95, 97 or 99-109 |
| `NodeIsFixedKind` | node type 1, 2 or 5 |
| `NodeIsMovableKind` | node type 3 or 4 |
| `NodeIsFixedOrMovable` | node type 2, 3 or 4 |
| `SysIsComputedOrOffset` | system type 0, 16, 41 or 46 |
| `SysIsGenericSensorKind` | system type 5, 10, 22, 23, 24, 30, 31, 36-42 or 46 |
| `SysIsNavigationOrUsbl` | system type 2, 10, 11, 12 or 24 |
| `SysIsNavigationSystem` | system type 10-12 or 31 |
| `SysIsUsblOrLayback` | system type 2 or 24 |
| `SysIsPositionSource` | system type 10, 11, 12, 24, 31 or 38 |
| `SysIsAttitudeSensor` | system type 3, 5 or 40 |
| `SysIsBundleSensor` | system type 37-39 |
| `SysIsEchosounderKind` | system type 1, 20, 25, 26 or 27 |
| `SysIsSoundingKind` | system type 1, 20, 26, 29, 35 or 45 |
| `SysIsSinglebeam` | system type 1 |
| `SysIsMultibeam` | system type 20 |
| `SysIsSidescan` | system type 25 or 27 |
| `SysIsMagnetometer` | system type 35 |
| `SysIsDredgingSystem` | system type 29 |
| `SysIsAdcp` | system type 45 |
| `SysIsTimeSyncOrPps` | system type 18 or 43 |
| `SysIsOutputSystem` | system type 15 |
| `SysIsComputedAttitude` | system type 41 |
| `SysIsComputedHeight` | system type 46 |
| `ObjIsCelestial` / `ObjTypeIsCelestial` | object type 101 or 102 |
| `ObjIsNotCelestial` | object type neither 101 nor 102 |
| `ObjIsVessel` / `ObjTypeIsVessel` | object type 0 or 10 |
| `ObjIsVesselOrTowedObject` / `ObjTypeIsVesselOrTowedObject` | object type 0, 3 or 10 |
| `ObjIsTowedOrSubsea` / `ObjTypeIsTowedOrSubsea` | object type 1, 2, 11, 13, 14, 20 or 21 |
| `ObjIsPipeBundle` / `ObjTypeIsPipeBundle` | object type 13 |
| `ObjIsStreamerOrBundle` / `ObjTypeIsStreamerOrBundle` | object type 1 or 13 |
| `ObjIsNotStreamerOrBundle` / `ObjTypeIsNotStreamerOrBundle` | object type neither 1 nor 13 |
| `ObjIsMovingObject` / `ObjTypeIsMovingObject` | object type 0-3 or 10-15 |
| `ObjIsMovingObjectNoLink` / `ObjTypeIsMovingObjectNoLink` | object type 0-3 or 10-14 |
| `ObjIsPositionedObject` / `ObjTypeIsPositionedObject` | object type 0, 2, 3, 10, 11, 12, 14, 15 or 20 |)rows";

// Rows that ParsePlainRows must yield, from the embedded text and from the reference document
// alike. A row that fails to parse is dropped silently, so this count is what brings the loss to
// light. Change it together with the rows.
constexpr size_t kPlainRowCount = 63;
// Names, not rows: ten of the 63 rows name both a record form and an integer form, which gives 73.
// ObjIsNotCelestial stands alone in its row.
constexpr size_t kPlainPredicateCount = 73;

// Strips spaces only, no tabs or other white space. A cell that is empty or all spaces gives an
// empty string.
std::string TrimPredicateCell(const std::string& s)
{
    const size_t a = s.find_first_not_of(' ');
    const size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A set of codes as inclusive ranges. A single code is a range with equal ends, so "8-13 or 57" is
// held as {8,13} and {57,57}.
struct TypeSet {
    std::vector<std::pair<int, int>> ranges;
    bool negated = false;

    // Ranges may overlap or come in any order, as each one is tested. The negation applies to the
    // union: for "neither 1 nor 13", code 1 gives false and code 2 gives true.
    bool Contains(int t) const
    {
        bool in = false;
        for (const auto& [lo, hi] : ranges)
            in = in || (t >= lo && t <= hi);
        return negated ? !in : in;
    }
};

// Accepts digits alone. Empty text, a sign, an inner space or a trailing word gives nullopt, and
// PlainSet relies on this to tell a pure code list from a condition with more in it.
std::optional<int> IntPredicateCell(const std::string& text)
{
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // The digit check above means stoi cannot fail on the form of the text, but it still throws
    // for a number too large for int.
    return std::stoi(text);
}

// "type 8-13 or 57", "node type 1, 2 or 5", "object type neither 1 nor 13";
// nothing for a condition that is more than a set of codes.
std::optional<TypeSet> PlainSet(std::string condition)
{
    // "type " has to stay last, because the check at the end of the loop body takes it as the end
    // of the list. A prefix placed after it would never be tried.
    for (const char* prefix : {"node type ", "system type ", "object type ", "type "}) {
        // rfind with position 0 matches only at the start of the text, so "node type 1" is not
        // taken for a "type " condition.
        if (condition.rfind(prefix, 0) == 0) {
            condition = condition.substr(std::strlen(prefix));
            // Without the break the shortened text would be tried against the remaining prefixes
            // and rejected at "type ".
            break;
        }
        if (std::strcmp(prefix, "type ") == 0)
            return std::nullopt;
    }
    TypeSet set;
    // The 8 below is the length of "neither " with its space. "neither 1 nor 13" leaves "1 nor
    // 13", which the separator step turns into "1,13".
    if (condition.rfind("neither ", 0) == 0) {
        set.negated = true;
        condition = condition.substr(8);
    }
    // Every separator becomes a comma.
    for (const char* separator : {" or ", " nor "})
        for (size_t at; (at = condition.find(separator)) != std::string::npos;)
            condition.replace(at, std::strlen(separator), ",");
    // By now "1, 2 or 5" reads "1, 2,5". The uneven spaces do no harm, since each token is trimmed
    // before it is read.
    std::istringstream tokens(condition);
    for (std::string token; std::getline(tokens, token, ',');) {
        token = TrimPredicateCell(token);
        // For "8-13" the dash is at 1, giving lo 8 and hi 13. Without a dash, substr(0, npos) is
        // the whole token and hi is copied from lo.
        const size_t dash = token.find('-');
        const std::optional<int> lo = IntPredicateCell(token.substr(0, dash));
        const std::optional<int> hi = dash == std::string::npos ? lo : IntPredicateCell(token.substr(dash + 1));
        // One unreadable token rejects the whole condition. Keeping the readable part would turn a
        // condition such as a type with a further test on the link into a wrong plain set.
        if (!lo || !hi)
            return std::nullopt;
        set.ranges.emplace_back(*lo, *hi);
    }
    // Nothing followed the prefix. An empty set would otherwise pass as a plain row that matches
    // no code, or every code when negated.
    if (set.ranges.empty())
        return std::nullopt;
    return set;
}

// One table row: the set is shared by all its names, so both forms of a predicate are held to the
// same codes.
struct PlainRow {
    std::vector<std::string> names; // one or two predicates (record and integer form)
    TypeSet set;
};

// Reads a two-column Markdown table line by line and keeps the rows whose condition PlainSet
// understands. Other lines are passed over without an error, so the callers check the number of
// rows before they use them.
std::vector<PlainRow> ParsePlainRows(const std::string& text)
{
    std::vector<PlainRow> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A predicate row starts with a backtick in its first cell. This drops the blank first
        // line of the embedded text as well as headings, prose and the ruler under a table head.
        if (line.rfind("| `", 0) != 0)
            continue;
        // The pipe at 0 opens the row, so the search starts at 1 and finds the end of the first
        // cell. The condition lies between that pipe and the last one; if both are the same pipe,
        // there is no second cell.
        const size_t second = line.find('|', 1);
        const size_t last = line.rfind('|');
        if (second == std::string::npos || last <= second)
            continue;
        const std::string head = line.substr(1, second - 1);
        const std::optional<TypeSet> set = PlainSet(TrimPredicateCell(line.substr(second + 1, last - second - 1)));
        if (!set)
            continue;
        PlainRow row;
        row.set = *set;
        // Collects the text between each pair of backticks: "`ObjIsVessel` / `ObjTypeIsVessel`"
        // gives two names.
        for (size_t open = head.find('`'); open != std::string::npos; open = head.find('`', open + 1)) {
            const size_t close = head.find('`', open + 1);
            row.names.push_back(head.substr(open + 1, close - open - 1));
            // Moves on to the closing backtick, so that the next search starts behind it.
            // Otherwise the closing one would be read as an opening one and " / " would become a
            // name.
            open = close;
        }
        rows.push_back(row);
    }
    return rows;
}

// The defaults of 0 stand for no to-node and no link in the cases below, so a test on the type
// alone can leave them out.
sObsDef PredicateObs(int type, int to = 0, int link = 0)
{
    sObsDef o;
    o.nType = type;
    o.nToNode = to;
    o.nLink = link;
    return o;
}

using TypePredicate = std::function<BOOL(int type)>;

// Turns a predicate on a record into one on a code, so that record and integer forms can share one
// map. The predicate and the setter are captured by value, as the returned function outlives this
// call.
template <class TRecord, class Set> TypePredicate RecordForm(BOOL (*predicate)(const TRecord*), Set set)
{
    return [=](int type) {
        // A new record for each call, so that nothing carries over from one code to the next.
        TRecord record;
        set(record, type);
        return predicate(&record);
    };
}

// Every plain-set predicate by name, evaluated on a record of the given type
// (or on the code itself for the integer forms).
std::map<std::string, TypePredicate> PlainPredicates()
{
    // The parameter type fixes the record type, so an entry wrapped with the wrong helper, such as
    // a node predicate in obs(), does not compile.
    const auto obs = [](BOOL (*p)(const sObsDef*)) {
        return RecordForm(p, [](sObsDef& r, int t) { r.nType = t; });
    };
    const auto node = [](BOOL (*p)(const sNodeDef*)) {
        return RecordForm(p, [](sNodeDef& r, int t) { r.nType = t; });
    };
    // For systems the code is held in nSystemType, unlike the other three records, which use
    // nType.
    const auto sys = [](BOOL (*p)(const sSysDef*)) {
        return RecordForm(p, [](sSysDef& r, int t) { r.nSystemType = t; });
    };
    const auto obj = [](BOOL (*p)(const sObjDef*)) {
        return RecordForm(p, [](sObjDef& r, int t) { r.nType = t; });
    };
    const auto code = [](BOOL (*p)(int)) { return TypePredicate(p); };
    // The keys must be spelled exactly as in the reference rows, since ExpectPlainRowsMatch looks
    // them up by the name read from the table. A new plain predicate needs an entry here, a row
    // above and both counts raised.
    return {
        {"ObsIsBearingOrCourse", obs(ObsIsBearingOrCourse)},
        {"ObsIsVerticalAngleOrRotation", obs(ObsIsVerticalAngleOrRotation)},
        {"ObsIsMagneticOrTrueBearing", obs(ObsIsMagneticOrTrueBearing)},
        {"ObsIsGridBearingOrCourse", obs(ObsIsGridBearingOrCourse)},
        {"ObsIsGpsObservation", obs(ObsIsGpsObservation)},
        {"ObsIsDifferentialCorrection", obs(ObsIsDifferentialCorrection)},
        {"ObsIsUsbl", obs(ObsIsUsbl)},
        {"ObsIsPositionComponent", obs(ObsIsPositionComponent)},
        {"ObsIsRotation", obs(ObsIsRotation)},
        {"ObsIsPitchRollHeave", obs(ObsIsPitchRollHeave)},
        {"ObsIsHeave", obs(ObsIsHeave)},
        {"ObsIsRangeOrLayback", obs(ObsIsRangeOrLayback)},
        {"ObsIsAngular", obs(ObsIsAngular)},
        {"ObsIsPitchOrRotationXY", obs(ObsIsPitchOrRotationXY)},
        {"ObsIsHeaveOrRovDepth", obs(ObsIsHeaveOrRovDepth)},
        {"ObsIsHeightAidingOrSquat", obs(ObsIsHeightAidingOrSquat)},
        {"ObsIsUsblDzVerticalAngleOrLayback", obs(ObsIsUsblDzVerticalAngleOrLayback)},
        {"ObsIsPseudoRangeHeightOrAiding", obs(ObsIsPseudoRangeHeightOrAiding)},
        {"ObsIsOffset", obs(ObsIsOffset)},
        {"ObsIsGeneric", obs(ObsIsGeneric)},
        {"ObsIsTarget", obs(ObsIsTarget)},
        {"ObsIsSoundingSensor", obs(ObsIsSoundingSensor)},
        {"ObsIsSidescan", obs(ObsIsSidescan)},
        {"ObsIsSwathOrSoundingRecord", obs(ObsIsSwathOrSoundingRecord)},
        {"ObsIsPps", obs(ObsIsPps)},
        {"ObsIsAdcp", obs(ObsIsAdcp)},
        {"ObsIsTide", obs(ObsIsTide)},
        {"ObsIsTideOrDraft", obs(ObsIsTideOrDraft)},
        {"ObsIsSingleValue", obs(ObsIsSingleValue)},
        {"NodeIsFixedKind", node(NodeIsFixedKind)},
        {"NodeIsMovableKind", node(NodeIsMovableKind)},
        {"NodeIsFixedOrMovable", node(NodeIsFixedOrMovable)},
        {"SysIsComputedOrOffset", sys(SysIsComputedOrOffset)},
        {"SysIsGenericSensorKind", sys(SysIsGenericSensorKind)},
        {"SysIsNavigationOrUsbl", sys(SysIsNavigationOrUsbl)},
        {"SysIsNavigationSystem", sys(SysIsNavigationSystem)},
        {"SysIsUsblOrLayback", sys(SysIsUsblOrLayback)},
        {"SysIsPositionSource", sys(SysIsPositionSource)},
        {"SysIsAttitudeSensor", sys(SysIsAttitudeSensor)},
        {"SysIsBundleSensor", sys(SysIsBundleSensor)},
        {"SysIsEchosounderKind", sys(SysIsEchosounderKind)},
        {"SysIsSoundingKind", sys(SysIsSoundingKind)},
        {"SysIsSinglebeam", sys(SysIsSinglebeam)},
        {"SysIsMultibeam", sys(SysIsMultibeam)},
        {"SysIsSidescan", sys(SysIsSidescan)},
        {"SysIsMagnetometer", sys(SysIsMagnetometer)},
        {"SysIsDredgingSystem", sys(SysIsDredgingSystem)},
        {"SysIsAdcp", sys(SysIsAdcp)},
        {"SysIsTimeSyncOrPps", sys(SysIsTimeSyncOrPps)},
        {"SysIsOutputSystem", sys(SysIsOutputSystem)},
        {"SysIsComputedAttitude", sys(SysIsComputedAttitude)},
        {"SysIsComputedHeight", sys(SysIsComputedHeight)},
        {"ObjIsCelestial", obj(ObjIsCelestial)},
        {"ObjTypeIsCelestial", code(ObjTypeIsCelestial)},
        {"ObjIsNotCelestial", obj(ObjIsNotCelestial)},
        {"ObjIsVessel", obj(ObjIsVessel)},
        {"ObjTypeIsVessel", code(ObjTypeIsVessel)},
        {"ObjIsVesselOrTowedObject", obj(ObjIsVesselOrTowedObject)},
        {"ObjTypeIsVesselOrTowedObject", code(ObjTypeIsVesselOrTowedObject)},
        {"ObjIsTowedOrSubsea", obj(ObjIsTowedOrSubsea)},
        {"ObjTypeIsTowedOrSubsea", code(ObjTypeIsTowedOrSubsea)},
        {"ObjIsPipeBundle", obj(ObjIsPipeBundle)},
        {"ObjTypeIsPipeBundle", code(ObjTypeIsPipeBundle)},
        {"ObjIsStreamerOrBundle", obj(ObjIsStreamerOrBundle)},
        {"ObjTypeIsStreamerOrBundle", code(ObjTypeIsStreamerOrBundle)},
        {"ObjIsNotStreamerOrBundle", obj(ObjIsNotStreamerOrBundle)},
        {"ObjTypeIsNotStreamerOrBundle", code(ObjTypeIsNotStreamerOrBundle)},
        {"ObjIsMovingObject", obj(ObjIsMovingObject)},
        {"ObjTypeIsMovingObject", code(ObjTypeIsMovingObject)},
        {"ObjIsMovingObjectNoLink", obj(ObjIsMovingObjectNoLink)},
        {"ObjTypeIsMovingObjectNoLink", code(ObjTypeIsMovingObjectNoLink)},
        {"ObjIsPositionedObject", obj(ObjIsPositionedObject)},
        {"ObjTypeIsPositionedObject", code(ObjTypeIsPositionedObject)},
    };
}

// Compares each named predicate with its row over a whole span of codes, so a code wrongly
// accepted shows up just as one wrongly refused.
void ExpectPlainRowsMatch(const std::vector<PlainRow>& rows)
{
    const std::map<std::string, TypePredicate> predicates = PlainPredicates();
    size_t checked = 0;
    for (const PlainRow& row : rows) {
        for (const std::string& name : row.names) {
            SCOPED_TRACE(name);
            // ASSERT leaves this function at the first unknown name, before at() could throw. The
            // remaining rows are then not checked.
            ASSERT_TRUE(predicates.count(name)) << "no predicate of that name";
            const TypePredicate& predicate = predicates.at(name);
            // The span runs from below zero to beyond 113, the highest code in the embedded rows;
            // 1000 is tried as a far value. The results are compared with TRUE and FALSE
            // themselves, so another nonzero value does not count as true.
            for (int t = -3; t <= 120; ++t)
                EXPECT_EQ(predicate(t), row.set.Contains(t) ? TRUE : FALSE) << "type " << t;
            EXPECT_EQ(predicate(1000), row.set.Contains(1000) ? TRUE : FALSE);
            ++checked;
        }
    }
    // Counts names, so a row that has lost its second name is caught here even though the number
    // of rows is still right.
    EXPECT_EQ(checked, kPlainPredicateCount);
}

TEST(DefPredicatesPlainSets, MatchTheEmbeddedReferenceRows)
{
    const std::vector<PlainRow> rows = ParsePlainRows(kEmbeddedRows);
    ASSERT_EQ(rows.size(), kPlainRowCount);
    ExpectPlainRowsMatch(rows);
}

TEST(DefPredicatesPlainSets, MatchTheReferenceDocument)
{
    // The section is required: when it cannot be read the test fails instead of being skipped, and
    // FAIL returns before text is dereferenced. Rows with further conditions are dropped by the
    // parser, so the same 63 must remain.
    const std::optional<std::string> text = dbtest::ReferenceSection("Definition record predicates");
    if (!text)
        FAIL() << "tests/data/published lacks the predicate table";
    const std::vector<PlainRow> rows = ParsePlainRows(*text);
    ASSERT_EQ(rows.size(), kPlainRowCount);
    ExpectPlainRowsMatch(rows);
}

TEST(DefPredicatesNull, EveryRecordFormIsFalseForNull)
{
    // Null is FALSE for both halves of an opposite pair: NodeIsAtOrigin and NodeIsOffOrigin, or
    // FloatTripleIsZero and FloatTripleIsSet. The negated forms such as ObjIsNotCelestial are
    // therefore not a bare inversion of the positive ones, which would give TRUE here.
    const std::vector<std::pair<const char*, BOOL>> results = {
        {"ObsIsHeading", ObsIsHeading(nullptr)},
        {"ObsIsLinkedWithoutNode", ObsIsLinkedWithoutNode(nullptr)},
        {"ObsIsComputationInput", ObsIsComputationInput(nullptr)},
        {"ObsHasNegativeLink", ObsHasNegativeLink(nullptr)},
        {"ObsIsSingleValue", ObsIsSingleValue(nullptr)},
        {"NodeIsAtOrigin", NodeIsAtOrigin(nullptr)},
        {"NodeIsOffOrigin", NodeIsOffOrigin(nullptr)},
        {"NodeIsFixedKind", NodeIsFixedKind(nullptr)},
        {"SysIsComputedOrOffset", SysIsComputedOrOffset(nullptr)},
        {"ObjIsNotCelestial", ObjIsNotCelestial(nullptr)},
        {"ObjIsNotStreamerOrBundle", ObjIsNotStreamerOrBundle(nullptr)},
        {"ObjHasCount", ObjHasCount(nullptr)},
        {"FloatTripleIsZero", FloatTripleIsZero(nullptr)},
        {"FloatTripleIsSet", FloatTripleIsSet(nullptr)},
        {"ObsIsPipeBundleObservation", ObsIsPipeBundleObservation(nullptr, nullptr, nullptr, nullptr)},
    };
    for (const auto& [name, result] : results)
        EXPECT_EQ(result, FALSE) << name;
    // These two return numbers. Null gives 0, the same answer as a type that has no group or no
    // sense.
    EXPECT_EQ(ObsGroupComponentCount(nullptr), 0);
    EXPECT_EQ(ObsVerticalSense(nullptr), 0);
}

// Predicates that read the to-node and the link number as well.
struct ObsCase {
    // Short label that selects the function in the test's map, not the function's own name.
    const char* predicate;
    int type;
    // 0 means no to-node, and so does a negative number: the heading case with -1 expects TRUE.
    int to;
    // The sign matters: the linked predicates want a positive number, the negative-link ones a
    // number below 0, and 0 satisfies neither.
    int link;
    BOOL expected;
};

TEST(DefPredicatesObservations, NodeAndLinkConditions)
{
    const std::map<std::string, BOOL (*)(const sObsDef*)> functions = {
        {"BearingToNode", ObsIsBearingToNode},
        {"Heading", ObsIsHeading},
        {"LinkedAngle", ObsIsLinkedAngleWithoutNode},
        {"LinkedSpeed", ObsIsLinkedSpeedWithoutNode},
        {"LinkedVerticalSpeed", ObsIsLinkedVerticalSpeedWithoutNode},
        {"Linked", ObsIsLinkedWithoutNode},
        {"AttitudeHeading", ObsIsAttitudeHeading},
        {"AttitudeComponent", ObsIsAttitudeComponent},
        {"NegativeLinkAttitude", ObsIsNegativeLinkAttitude},
        {"Positioning", ObsIsPositioning},
        {"ComputationInput", ObsIsComputationInput},
        {"NegativeLink", ObsHasNegativeLink},
    };
    // Many cases come in pairs that differ in one field, so that a failure points to a single
    // condition. With a to-node, type 11 is still computation input because it is a bearing to a
    // node, while type 57 is neither that nor a heading and drops out.
    const ObsCase cases[] = {
        // A bearing to a node is no heading, and the other way round.
        {"BearingToNode", 11, 5, 0, TRUE},
        {"BearingToNode", 11, 0, 0, FALSE},
        {"Heading", 11, 5, 0, FALSE},
        {"Heading", 11, 0, 0, TRUE},
        {"Heading", 57, -1, 0, TRUE},
        {"Heading", 9, 0, 0, FALSE},
        {"BearingToNode", 57, 5, 0, FALSE},
        // Linked without a node: needs a positive link and no to-node.
        {"LinkedSpeed", 56, 0, 0, FALSE},
        {"LinkedSpeed", 56, 0, 1, TRUE},
        {"LinkedSpeed", 67, 3, 1, FALSE},
        {"LinkedSpeed", 67, 0, -1, FALSE},
        {"LinkedAngle", 8, 0, 2, TRUE},
        {"LinkedAngle", 10, 0, 2, FALSE},
        {"LinkedAngle", 13, 0, 2, TRUE},
        {"LinkedVerticalSpeed", 77, 0, 1, TRUE},
        {"LinkedVerticalSpeed", 77, 1, 1, FALSE},
        {"Linked", 13, 0, 1, TRUE},
        {"Linked", 67, 0, 1, TRUE},
        {"Linked", 77, 0, 1, TRUE},
        {"Linked", 57, 0, 1, FALSE},
        // Attitude: headings only without a to-node; Z rotation always.
        {"AttitudeHeading", 94, 7, 0, TRUE},
        {"AttitudeHeading", 12, 7, 0, FALSE},
        {"AttitudeHeading", 12, 0, 0, TRUE},
        {"AttitudeHeading", 92, 0, 0, FALSE},
        {"AttitudeComponent", 51, 7, 0, TRUE},
        {"AttitudeComponent", 47, 0, 0, TRUE},
        {"AttitudeComponent", 10, 3, 0, FALSE},
        {"AttitudeComponent", 49, 0, 0, FALSE},
        {"NegativeLinkAttitude", 88, 0, -1, TRUE},
        {"NegativeLinkAttitude", 91, 0, -2, TRUE},
        {"NegativeLinkAttitude", 88, 0, 0, FALSE},
        {"NegativeLinkAttitude", 89, 0, -1, FALSE},
        // Positioning: angles and vertical angles only towards a node.
        {"Positioning", 8, 4, 0, TRUE},
        {"Positioning", 8, 0, 0, FALSE},
        {"Positioning", 49, 4, 0, TRUE},
        {"Positioning", 9, 4, 0, FALSE},
        {"Positioning", 60, 0, 0, TRUE},
        {"Positioning", 97, 0, 0, TRUE},
        {"Positioning", 57, 4, 0, FALSE},
        {"Positioning", 34, 0, 0, FALSE},
        // Computation input adds headings, attitude and soundings.
        {"ComputationInput", 8, 4, 0, TRUE},
        {"ComputationInput", 8, 0, 0, FALSE},
        {"ComputationInput", 57, 0, 0, TRUE},
        {"ComputationInput", 57, 2, 0, FALSE},
        {"ComputationInput", 11, 2, 0, TRUE},
        {"ComputationInput", 76, 0, 0, TRUE},
        {"ComputationInput", 80, 0, 0, TRUE},
        {"ComputationInput", 59, 0, 0, FALSE},
        {"ComputationInput", 93, 0, 0, TRUE},
        {"NegativeLink", 0, 0, -1, TRUE},
        {"NegativeLink", 0, 0, 0, FALSE},
    };
    for (const ObsCase& c : cases) {
        const sObsDef obs = PredicateObs(c.type, c.to, c.link);
        // at() throws for a label that is not in the map, so a misspelt case fails the test and
        // cannot pass unnoticed.
        EXPECT_EQ(functions.at(c.predicate)(&obs), c.expected)
            << c.predicate << " type " << c.type << " to " << c.to << " link " << c.link;
    }
}

TEST(DefPredicatesObservations, GroupCountsAndVerticalSense)
{
    // Only the first code of a group carries the count: 37 gives 3, while 38 and 39 expect 0. Code
    // that adds up the counts over a list thus meets each group once.
    const std::map<int, int> groups = {{30, 2}, {68, 2}, {37, 3}, {43, 3}, {46, 3}};
    // 1 and -1 are the two directions and 0 means none. Heave (48) and type 51 have opposite
    // signs, although ObsIsHeaveOrRovDepth accepts both.
    const std::map<int, int> senses = {{32, 1}, {40, 1}, {46, 1},  {47, 1},  {48, 1},
                                       {52, 1}, {59, 1}, {50, -1}, {51, -1}, {73, -1}};
    for (int t = -1; t <= 114; ++t) {
        const sObsDef obs = PredicateObs(t);
        EXPECT_EQ(ObsGroupComponentCount(&obs), groups.count(t) ? groups.at(t) : 0) << t;
        EXPECT_EQ(ObsVerticalSense(&obs), senses.count(t) ? senses.at(t) : 0) << t;
    }
}

// Codes 10 to 13 are direct only when the second argument is 0; the listed ranges are direct for
// both values. Type 11 gives TRUE then FALSE, type 8 gives TRUE twice. The set differs from
// ObsIsSingleValue, which also takes 84.
TEST(DefPredicatesObservations, DirectValueTypes)
{
    const std::vector<std::pair<int, int>> direct = {{1, 1},   {8, 9},   {46, 48}, {51, 51},
                                                     {56, 56}, {61, 61}, {77, 77}, {81, 83},
                                                     {85, 88}, {91, 94}, {97, 97}, {99, 109}};
    for (int t = -1; t <= 114; ++t) {
        bool in = false;
        for (const auto& [lo, hi] : direct)
            in = in || (t >= lo && t <= hi);
        const bool bearing = t >= 10 && t <= 13;
        EXPECT_EQ(ObsTypeIsDirectValue(t, 0), (in || bearing) ? TRUE : FALSE) << t;
        EXPECT_EQ(ObsTypeIsDirectValue(t, 1), in ? TRUE : FALSE) << t;
    }
}

// The lookup goes from the observation's nFromNode to the node, by its nObjId to the object, and
// only if that fails by nSysId to the system. The test changes one link of this chain at a time;
// the lists hold the very records it created, so writes through bundle and sensor take effect at
// once.
TEST(DefPredicatesObservations, PipeBundleByObjectThenBySystem)
{
    CDefList<sNodeDef> nodes;
    CDefList<sObjDef> objects;
    CDefList<sSysDef> systems;
    auto* node = new sNodeDef;
    node->nId = 10;
    node->nObjId = 3;
    nodes.AddTail(node);
    auto* bundle = new sObjDef;
    bundle->nId = 3;
    bundle->nType = 13;
    objects.AddTail(bundle);
    auto* sensor = new sSysDef;
    sensor->nId = 7;
    sensor->nSystemType = 38;
    systems.AddTail(sensor);

    // No system has number 99, so the first TRUE can only come from the object of type 13.
    sObsDef obs = PredicateObs(51);
    obs.nFromNode = 10;
    obs.nSysId = 99;
    EXPECT_TRUE(ObsIsPipeBundleObservation(&obs, &nodes, &objects, &systems));
    // The object is found and is no bundle: it decides, the system is not asked.
    bundle->nType = 0;
    // System 7 has type 38 and would give TRUE by itself, which is what makes the FALSE below
    // conclusive.
    obs.nSysId = 7;
    EXPECT_FALSE(ObsIsPipeBundleObservation(&obs, &nodes, &objects, &systems));
    // No object for the node: the bundle sensor system decides.
    bundle->nId = 4;
    // The node still refers to object 3, but the only object is now number 4, so the search falls
    // through to system 7.
    EXPECT_TRUE(ObsIsPipeBundleObservation(&obs, &nodes, &objects, &systems));
    // Type 5 lies outside the bundle sensor types 37-39.
    sensor->nSystemType = 5;
    EXPECT_FALSE(ObsIsPipeBundleObservation(&obs, &nodes, &objects, &systems));
    // Neither found.
    obs.nSysId = 8;
    EXPECT_FALSE(ObsIsPipeBundleObservation(&obs, &nodes, &objects, &systems));
    // Null lists are allowed and count as nothing found.
    EXPECT_FALSE(ObsIsPipeBundleObservation(&obs, nullptr, nullptr, nullptr));
    // With the node and object lists null, the system list alone is still enough for TRUE.
    sensor->nSystemType = 39;
    obs.nSysId = 7;
    EXPECT_TRUE(ObsIsPipeBundleObservation(&obs, nullptr, nullptr, &systems));

    // Comes last because the steps above still write through bundle and sensor. The checks are
    // EXPECT and not ASSERT, so a failed one does not return before this point.
    nodes.DeleteAll();
    objects.DeleteAll();
    systems.DeleteAll();
}

// The comparison is by value and without a tolerance. Negative zero equals zero, 1e-300 does not,
// and NaN equals nothing, so a node with a NaN coordinate is off the origin.
TEST(DefPredicatesNodes, OriginIsExactZeroIncludingNegativeZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, y, z;
        BOOL atOrigin;
    };
    const Case cases[] = {
        {0.0, 0.0, 0.0, TRUE},     {0.0, 0.0, -0.0, TRUE}, {-0.0, -0.0, -0.0, TRUE},
        {0.0, 1e-300, 0.0, FALSE}, {nan, 0.0, 0.0, FALSE}, {0.0, 0.0, 0.001, FALSE},
    };
    for (const Case& c : cases) {
        sNodeDef node;
        node.dX = c.x;
        node.dY = c.y;
        node.dZ = c.z;
        EXPECT_EQ(NodeIsAtOrigin(&node), c.atOrigin) << c.x << " " << c.y << " " << c.z;
        // For a record that exists the two predicates are exact opposites, NaN included; only null
        // makes both FALSE.
        EXPECT_EQ(NodeIsOffOrigin(&node), c.atOrigin ? FALSE : TRUE) << c.x << " " << c.y << " " << c.z;
    }
}

TEST(DefPredicatesObjects, CountAndCodeTests)
{
    sObjDef obj;
    obj.nCount = 0;
    EXPECT_FALSE(ObjHasCount(&obj));
    // A negative count is no count: the test is for greater than zero, not for nonzero.
    obj.nCount = -3;
    EXPECT_FALSE(ObjHasCount(&obj));
    obj.nCount = 1;
    EXPECT_TRUE(ObjHasCount(&obj));

    // The span includes the gaps between the accepted codes, such as 13 and 21, so a test written
    // as a range would fail.
    for (int c = -1; c <= 60; ++c) {
        EXPECT_EQ(CodeIs11Or12Or14(c), (c == 11 || c == 12 || c == 14) ? TRUE : FALSE) << c;
        EXPECT_EQ(CodeIs20Or22Or23(c), (c == 20 || c == 22 || c == 23) ? TRUE : FALSE) << c;
        EXPECT_EQ(CodeIs2Or3Or21(c), (c == 2 || c == 3 || c == 21) ? TRUE : FALSE) << c;
        EXPECT_EQ(CodeIs51(c), c == 51 ? TRUE : FALSE) << c;
    }
}

TEST(DefPredicatesRecords, FloatTripleAtOffset32)
{
    // The triple takes bytes 32 to 43. The buffer goes on to 48 so that a float can also be placed
    // directly behind it, at 44.
    unsigned char record[48] = {};
    EXPECT_TRUE(FloatTripleIsZero(record));
    EXPECT_FALSE(FloatTripleIsSet(record));
    const float negativeZero = -0.0f;
    // Negative zero has a nonzero byte, so a comparison of raw bytes would fail here. The floats
    // are copied in with memcpy because a byte array need not be aligned for float.
    std::memcpy(record + 36, &negativeZero, 4);
    EXPECT_TRUE(FloatTripleIsZero(record));
    // A value just outside the triple changes nothing.
    const float one = 1.0f;
    // Offsets 44 and 28 are the neighbours of the triple on either side; reading one float too far
    // or starting one too early would show here. Both values stay in place for the checks that
    // follow.
    std::memcpy(record + 44, &one, 4);
    std::memcpy(record + 28, &one, 4);
    EXPECT_TRUE(FloatTripleIsZero(record));
    // Offset 40 is the third float. One nonzero member is enough to make the triple set.
    std::memcpy(record + 40, &one, 4);
    EXPECT_FALSE(FloatTripleIsZero(record));
    EXPECT_TRUE(FloatTripleIsSet(record));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Overwrites the 1.0 so that NaN is the only member that is not zero. It counts as set, as
    // with the node coordinates.
    std::memcpy(record + 40, &nan, 4);
    EXPECT_FALSE(FloatTripleIsZero(record));
    EXPECT_TRUE(FloatTripleIsSet(record));
}

} // namespace
