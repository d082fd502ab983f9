// Tide selection: which strategy each object's inline tide definition gets,
// which sources come with it, and the time limit the set-ups give.
#include "definitions/TideSelection.h"

#include "definitions/AdjDef.h"
#include "definitions/AdjDefList.h"
#include "definitions/NodeDefList.h"
#include "definitions/ObsDefList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Hvl::Tides;

namespace
{

sObsDef TideObs(LONG id, LONG type, LONG link = 0)
{
    sObsDef o;
    o.nId = id;
    o.nType = type;
    o.nLink = link;
    return o;
}

sNodeDef Node(LONG id)
{
    sNodeDef n;
    n.nId = id;
    n.nNumber = id;
    n.nObjId = 1;
    return n;
}

// Holds its own heap copies of the records and frees them at the end, so the tests can pass
// temporaries.
struct TideObservations : CObsDefList {
    TideObservations(std::initializer_list<sObsDef> records)
    {
        for (const sObsDef& r : records)
            AddTail(new sObsDef(r));
    }
    ~TideObservations() override { DeleteAll(); }
};

struct TideNodes : CNodeDefList {
    TideNodes(std::initializer_list<sNodeDef> records)
    {
        for (const sNodeDef& r : records)
            AddTail(new sNodeDef(r));
    }
    ~TideNodes() override { DeleteAll(); }
};

// Fills only the first of the four station slots. The others stay 0, which stands for no station.
sTideDefinition Gauge(DWORD observationId, float value = 0.5f)
{
    sTideDefinition d;
    d.nType = CTideStrategyGauge::type_code;
    d.nOption = 2;
    d.fValue = value;
    d.dwStationIds[0] = observationId;
    return d;
}

sTideDefinition OfType(LONG type)
{
    sTideDefinition d;
    d.nType = type;
    return d;
}

class TideSelectionTest : public ::testing::Test
{
  protected:
    // Only observations 5 and 6 can serve as tide sources: 7 is a tide observation with a negative
    // link, and 8 has another type.
    TideObservations observations{TideObs(5, kObsTypeTide), TideObs(6, kObsTypeTide), TideObs(7, kObsTypeTide, -3),
                              TideObs(8, 58)};
    TideNodes nodes{Node(10), Node(11)};
    CAdjDefList setups;
    CTideSettings tides;
    // It keeps the addresses of the members above and therefore has to come last, so that they
    // exist before it and outlive it.
    CTideSelection selection{&nodes, &observations, &setups, &tides};

    // Returns null both when no strategy has this id and when it is of another class, so a
    // non-null result also proves the kind. The strategy still belongs to tides.
    template <class T> const T* Strategy(uint32_t id) const
    {
        for (const auto& s : tides.GetStrategies())
            if (s->GetId() == id)
                return dynamic_cast<const T*>(s.get());
        return nullptr;
    }
    size_t Sources() const { return tides.GetSources().size(); }
    size_t Strategies() const { return tides.GetStrategies().size(); }
};

TEST(TideDefinition, LayoutAndPresets)
{
    const sTideDefinition d;
    EXPECT_EQ(d.nType, -1);
    EXPECT_EQ(d.nOption, -1);
    EXPECT_EQ(d.fValue, 0.0f);
    EXPECT_EQ(d.nClosestOption, 0);
    EXPECT_EQ(d.dwStationIds[3], 0u);
    // Index 260 is the last character of a path field, which has 261, so the whole field is
    // checked to start out cleared.
    EXPECT_EQ(d.szPaths[3][260], 0);
    EXPECT_EQ(d.nComputedOption3, 0);
}

TEST_F(TideSelectionTest, IdenticalGaugeDefinitionsShareOneStrategy)
{
    const uint32_t first = selection.SelectTideStrategy(Gauge(5));
    ASSERT_NE(first, 0u);
    // As long as every definition equals the first, later ones get the first strategy back, and
    // neither sources nor strategies grow.
    EXPECT_EQ(selection.SelectTideStrategy(Gauge(5)), first);
    EXPECT_EQ(selection.SelectTideStrategy(Gauge(5)), first);
    EXPECT_TRUE(selection.AllIdentical());
    ASSERT_EQ(Sources(), 1u);
    EXPECT_EQ(Strategies(), 1u);

    const auto* gauge = Strategy<CTideStrategyGauge>(first);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetOption(), 2);
    EXPECT_EQ(gauge->GetValue(), 0.5f);
    EXPECT_EQ(gauge->GetName(), "Tide Gauge");
    ASSERT_EQ(gauge->GetSourceIds().size(), 1u);
    // A strategy refers to its sources by the id the settings gave them, not by the observation id
    // 5.
    EXPECT_EQ(gauge->GetSourceIds()[0], tides.GetSources()[0]->GetId());
    EXPECT_NE(tides.FindObservationSource(5), nullptr);
    // No set-up: the catalogue's time limit of tide observations.
    EXPECT_TRUE(gauge->IsTimeoutEnabled());
    // 60 comes with the time-out switched on. A limit of 0 from a set-up leaves the same 60 but
    // switched off, so the value alone does not tell the two cases apart.
    EXPECT_EQ(gauge->GetTimeout(), 60.0f);
}

TEST_F(TideSelectionTest, SecondGaugeOnAnExistingSourceGetsNoStrategy)
{
    const uint32_t first = selection.SelectTideStrategy(Gauge(5, 0.5f));
    ASSERT_NE(first, 0u);
    // Differs only in its value: a strategy of its own would be needed, but
    // the source exists already and is not linked a second time.
    EXPECT_EQ(selection.SelectTideStrategy(Gauge(5, 0.75f)), 0u);
    // This flag governs the reuse of the first strategy. Once it is cleared, even an equal
    // definition needs a strategy of its own, and for a gauge that fails because its observation
    // already has a source.
    EXPECT_FALSE(selection.AllIdentical());
    EXPECT_EQ(Sources(), 1u);
    EXPECT_EQ(Strategies(), 1u);
    // Once differing, the flag stays cleared even for a copy of the first.
    EXPECT_EQ(selection.SelectTideStrategy(Gauge(5, 0.5f)), 0u);
    EXPECT_FALSE(selection.AllIdentical());
}

TEST_F(TideSelectionTest, GaugeTakesOnlyTideObservationsWithoutNegativeLink)
{
    sTideDefinition d = Gauge(7);    // a paired tide observation (link -3)
    d.dwStationIds[1] = 8;           // not a tide observation
    d.dwStationIds[2] = 99;          // no such observation
    d.dwStationIds[3] = 0x80000005u; // no id below 1 is ever found
    // A gauge without one usable observation leaves nothing behind, neither a source nor an empty
    // strategy.
    EXPECT_EQ(selection.SelectTideStrategy(d), 0u);
    EXPECT_EQ(Sources(), 0u);
    EXPECT_EQ(Strategies(), 0u);

    // One usable slot is enough. The three others are still skipped, so the strategy has exactly
    // one source, and the failed call before does not stand in the way.
    d.dwStationIds[1] = 6;
    const uint32_t id = selection.SelectTideStrategy(d);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Strategy<CTideStrategyGauge>(id)->GetSourceCount(), 1);
    EXPECT_NE(tides.FindObservationSource(6), nullptr);
}

TEST_F(TideSelectionTest, DisabledAndMeanWaterLevelAlwaysShareTheirFirstStrategy)
{
    const uint32_t disabled = selection.SelectTideStrategy(OfType(0)); // 0 counts as disabled
    ASSERT_NE(disabled, 0u);
    EXPECT_NE(Strategy<CTideStrategyDisabled>(disabled), nullptr);
    const uint32_t mwlm = selection.SelectTideStrategy(OfType(CTideStrategyMWLM::type_code));
    ASSERT_NE(mwlm, 0u);
    EXPECT_NE(Strategy<CTideStrategyMWLM>(mwlm), nullptr);
    // The definitions differ from here on, but these two kinds are still shared by kind. Computed
    // strategies lose their sharing at this point.
    EXPECT_FALSE(selection.AllIdentical());

    EXPECT_EQ(selection.SelectTideStrategy(OfType(0)), disabled);
    EXPECT_EQ(selection.SelectTideStrategy(OfType(-1)), disabled);
    EXPECT_EQ(selection.SelectTideStrategy(OfType(-9)), mwlm);
    // Five calls have made two strategies: 0 and -1 both lead to the disabled one, and -9 to the
    // one for the mean water level.
    EXPECT_EQ(Strategies(), 2u);
}

TEST_F(TideSelectionTest, ComputedStrategiesAreOwnOnceDefinitionsDiffer)
{
    // Each field gets a different value, so two fields swapped on the way into the strategy would
    // show up in the checks below.
    sTideDefinition d = OfType(CTideStrategyComputed::type_code);
    d.nOption = 4;
    d.fValue = 1.25f;
    d.fComputedValue = 7.5f;
    d.nComputedOption = 3;
    d.nComputedOption3 = -2;
    const uint32_t first = selection.SelectTideStrategy(d);
    ASSERT_NE(first, 0u);
    const auto* computed = Strategy<CTideStrategyComputed>(first);
    ASSERT_NE(computed, nullptr);
    EXPECT_EQ(computed->GetOption(), 4);
    EXPECT_EQ(computed->GetValue(), 1.25f);
    EXPECT_EQ(computed->GetValue2(), 7.5f);
    EXPECT_EQ(computed->GetOption2(), 3);
    EXPECT_EQ(computed->GetOption3(), -2);
    EXPECT_EQ(selection.SelectTideStrategy(d), first); // still identical

    d.nComputedOption3 = 1;
    const uint32_t second = selection.SelectTideStrategy(d);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    EXPECT_NE(selection.SelectTideStrategy(d), second); // every later record: its own
    // Four calls give three strategies: the first two calls share one, and each call after the
    // change adds another, even though the last two definitions are equal.
    EXPECT_EQ(Strategies(), 3u);
}

TEST_F(TideSelectionTest, FileDefinitionsNeedAnExistingNode)
{
    sTideDefinition d = OfType(CTideStrategyFile::type_code);
    // For file definitions the station ids are node ids, and the fixture has only nodes 10 and 11.
    d.dwStationIds[0] = 42;
    d.dwStationIds[1] = 43;
    EXPECT_EQ(selection.SelectTideStrategy(d), 0u);
    EXPECT_EQ(Sources(), 0u);
    EXPECT_EQ(Strategies(), 0u);

    // Slots go in pairs: the node in slot 1 takes the path in slot 1. Slot 0 still names the
    // missing node 42 and is passed over.
    d.dwStationIds[1] = 11;
    std::strcpy(d.szPaths[1], "tide/harbour.tid");
    const uint32_t id = selection.SelectTideStrategy(d);
    ASSERT_NE(id, 0u);
    const CTideSourceFile* source = tides.FindFileSource(11);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetFilePath(), "tide/harbour.tid");
    const auto* file = Strategy<CTideStrategyFile>(id);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetSourceIds(), std::vector<uint32_t>{source->GetId()});
}

TEST_F(TideSelectionTest, FilePathWithoutTerminatorStaysInsideItsField)
{
    sTideDefinition d = OfType(CTideStrategyFile::type_code);
    d.dwStationIds[0] = 10;
    std::memset(d.szPaths[0], 'a', sizeof d.szPaths[0]); // runs into the next path
    ASSERT_NE(selection.SelectTideStrategy(d), 0u);
    ASSERT_NE(tides.FindFileSource(10), nullptr);
    // All 261 characters are kept, because a full field needs no terminator. The copy has to be
    // bounded by the field size and not by a NUL.
    EXPECT_EQ(tides.FindFileSource(10)->GetFilePath(), std::string(261, 'a'));
}

TEST(TideDefinitionsEqual, PathsCompareUpToTheirTerminator)
{
    sTideDefinition a = OfType(CTideStrategyFile::type_code);
    std::strcpy(a.szPaths[2], "tide.tid");
    sTideDefinition b = a;
    // "tide.tid" ends with its NUL at index 8, so index 20 is leftover content that must not
    // count.
    b.szPaths[2][20] = 'x'; // after the NUL
    EXPECT_TRUE(TideDefinitionsEqual(a, b));
    b.szPaths[2][0] = 'T'; // case counts
    EXPECT_FALSE(TideDefinitionsEqual(a, b));

    // Each compared field, changed alone.
    const auto changed = [&](auto&& change) {
        // Works on a copy of a, so each check differs from it in one field only and no change
        // carries over to the next.
        sTideDefinition c = a;
        change(c);
        return !TideDefinitionsEqual(a, c);
    };
    EXPECT_TRUE(changed([](sTideDefinition& c) { c.nType = 1; }));
    EXPECT_TRUE(changed([](sTideDefinition& c) { c.nOption = 0; }));
    EXPECT_TRUE(changed([](sTideDefinition& c) { c.fValue = 0.1f; }));
    EXPECT_TRUE(changed([](sTideDefinition& c) { c.nClosestOption = 1; }));
    EXPECT_TRUE(changed([](sTideDefinition& c) { c.dwStationIds[3] = 1; }));
    EXPECT_TRUE(changed([](sTideDefinition& c) { c.fComputedValue = 1.0f; }));
    EXPECT_TRUE(changed([](sTideDefinition& c) { c.nComputedOption = 1; }));
    EXPECT_TRUE(changed([](sTideDefinition& c) { c.nComputedOption3 = 1; }));
}

TEST_F(TideSelectionTest, DefinitionsDifferingAfterTheTerminatorStayIdentical)
{
    sTideDefinition d = OfType(CTideStrategyFile::type_code);
    d.dwStationIds[0] = 10;
    std::strcpy(d.szPaths[0], "a.tid");
    const uint32_t first = selection.SelectTideStrategy(d);
    ASSERT_NE(first, 0u);
    // The text ends at index 5, so index 100 lies behind it. A bytewise comparison would see a
    // second definition here and clear the flag.
    d.szPaths[0][100] = 'z';
    EXPECT_EQ(selection.SelectTideStrategy(d), first);
    EXPECT_TRUE(selection.AllIdentical());
}

TEST_F(TideSelectionTest, ClosestUsesEveryTideObservation)
{
    sTideDefinition d = OfType(CTideStrategyClosest::type_code);
    d.nClosestOption = 3;
    d.dwStationIds[0] = 8; // not used by the closest strategy
    // The station ids of the definition play no part: the sources come from the observation list,
    // and naming observation 8 neither adds it nor makes the call fail.
    const uint32_t id = selection.SelectTideStrategy(d);
    ASSERT_NE(id, 0u);
    const auto* closest = Strategy<CTideStrategyClosest>(id);
    ASSERT_NE(closest, nullptr);
    EXPECT_EQ(closest->GetOption2(), 3u);
    EXPECT_EQ(closest->GetSourceCount(), 2); // 5 and 6; 7 is paired, 8 no tide
    EXPECT_NE(tides.FindObservationSource(5), nullptr);
    EXPECT_NE(tides.FindObservationSource(6), nullptr);
    EXPECT_EQ(tides.FindObservationSource(7), nullptr);
}

TEST(TideSelection, ClosestWithoutTideObservationsGivesNothing)
{
    TideObservations observations{TideObs(7, kObsTypeTide, -1), TideObs(8, 58)};
    TideNodes nodes{};
    CAdjDefList setups;
    CTideSettings tides;
    CTideSelection selection(&nodes, &observations, &setups, &tides);
    // Neither observation qualifies, one for its link of -1 and the other for its type. The
    // strategy is not created without a source.
    EXPECT_EQ(selection.SelectTideStrategy(OfType(CTideStrategyClosest::type_code)), 0u);
    EXPECT_TRUE(tides.GetStrategies().empty());
    EXPECT_TRUE(tides.GetSources().empty());
}

TEST(TideSelection, MissingReferenceOrUnknownTypeGivesNothing)
{
    TideObservations observations{TideObs(5, kObsTypeTide)};
    TideNodes nodes{};
    CAdjDefList setups;
    CTideSettings tides;
    // Each of the four calls leaves out a different reference. The result is 0 every time, before
    // anything is added to the settings.
    EXPECT_EQ(CTideSelection(nullptr, &observations, &setups, &tides).SelectTideStrategy(Gauge(5)), 0u);
    EXPECT_EQ(CTideSelection(&nodes, nullptr, &setups, &tides).SelectTideStrategy(Gauge(5)), 0u);
    EXPECT_EQ(CTideSelection(&nodes, &observations, nullptr, &tides).SelectTideStrategy(Gauge(5)), 0u);
    EXPECT_EQ(CTideSelection(&nodes, &observations, &setups, nullptr).SelectTideStrategy(Gauge(5)), 0u);
    CTideSelection selection(&nodes, &observations, &setups, &tides);
    // With all references present, the type alone makes these calls return 0.
    for (LONG type : {5, -5, -4, -8, 3})
        EXPECT_EQ(selection.SelectTideStrategy(OfType(type)), 0u) << type;
    EXPECT_TRUE(tides.GetStrategies().empty());
}

// The time limit of tide observations from the computation set-ups.
class TideTimeLimitTest : public TideSelectionTest
{
  protected:
    using Entries = std::vector<std::pair<LONG, float>>; // observation id, time limit

    void ClearSetups() { setups.DeleteAll(); }
    // Adds one set-up with the given observations and time limits. Set-up ids follow the size of
    // the list and start again at 1 after ClearSetups.
    void AddSetup(const Entries& entries)
    {
        auto* setup = new CAdjustDef(static_cast<LONG>(setups.GetCount() + 1), "Setup");
        setups.AddTail(setup);
        for (const auto& [id, limit] : entries) {
            // A failing ASSERT leaves only this helper, and the calling test goes on with the
            // set-up already in the list. It also requires the helper to return void.
            ASSERT_EQ(setup->AddObservationRecord(observations.FindById(id), nullptr), 1);
            // The entry exists only once the observation has been added, so its limit can be
            // written only now.
            setup->FindEntry(id)->rec.fTimeLimit = limit;
        }
    }
};

TEST_F(TideTimeLimitTest, Rule)
{
    struct Case {
        const char* legend;
        std::vector<Entries> setups;
        float expected;
    };
    // Each set-up gives the largest limit of its tide entries, 60 if it has none, and 0 as soon as
    // one entry has no positive limit. The largest of these results wins unless one is 0, which
    // makes the whole result 0. So {5: 30} with {8: 1} gives 30 and 60, hence 60, while {5: 300}
    // with {6: -1} gives 300 and 0, hence 0.
    const Case cases[] = {
        {"no set-up: the catalogue default", {}, 60.0f},
        {"a set-up without tide entries: the default", {{{8, 5.0f}}}, 60.0f},
        {"largest entry of a set-up", {{{5, 30.0f}, {6, 120.0f}}}, 120.0f},
        {"largest over the set-ups", {{{5, 30.0f}}, {{6, 90.0f}}}, 90.0f},
        {"default of an entry-less set-up counts", {{{5, 30.0f}}, {{8, 1.0f}}}, 60.0f},
        {"an entry without limit stops at 0", {{{5, 30.0f}, {6, 0.0f}}}, 0.0f},
        {"one set-up at 0 makes the list 0", {{{5, 300.0f}}, {{6, -1.0f}}}, 0.0f},
        {"non-tide entries do not count", {{{5, 45.0f}, {8, 0.0f}}}, 45.0f},
    };
    for (const Case& c : cases) {
        ClearSetups();
        for (const Entries& entries : c.setups)
            AddSetup(entries);
        // The same selection serves all cases, so the limit has to be worked out from the current
        // set-ups at each call and not remembered.
        EXPECT_EQ(selection.GetTideTimeLimit(), c.expected) << c.legend;
    }
}

TEST_F(TideTimeLimitTest, LimitOfZeroKeepsTheStrategyDefaults)
{
    AddSetup({{5, 0.0f}});
    const uint32_t gauge = selection.SelectTideStrategy(Gauge(5));
    ASSERT_NE(gauge, 0u);
    // A limit of 0 switches the time-out off and leaves the preset value untouched: 60 for a
    // gauge, 300 for a file.
    EXPECT_FALSE(Strategy<CTideStrategyGauge>(gauge)->IsTimeoutEnabled());
    EXPECT_EQ(Strategy<CTideStrategyGauge>(gauge)->GetTimeout(), 60.0f);

    sTideDefinition d = OfType(CTideStrategyFile::type_code);
    d.dwStationIds[0] = 10;
    const uint32_t file = selection.SelectTideStrategy(d);
    ASSERT_NE(file, 0u);
    EXPECT_FALSE(Strategy<CTideStrategyFile>(file)->IsTimeoutEnabled());
    EXPECT_EQ(Strategy<CTideStrategyFile>(file)->GetTimeout(), 300.0f);
}

TEST_F(TideTimeLimitTest, PositiveLimitIsSetOnEveryKind)
{
    // One entry for observation 5 is enough for strategies that do not use this observation,
    // because the limit is taken from the set-ups as a whole and not per source.
    AddSetup({{5, 150.0f}});
    sTideDefinition file = OfType(CTideStrategyFile::type_code);
    file.dwStationIds[0] = 10;
    const uint32_t fileId = selection.SelectTideStrategy(file);
    const uint32_t computedId = selection.SelectTideStrategy(OfType(CTideStrategyComputed::type_code));
    const uint32_t closestId = selection.SelectTideStrategy(OfType(CTideStrategyClosest::type_code));
    ASSERT_NE(fileId, 0u);
    ASSERT_NE(computedId, 0u);
    ASSERT_NE(closestId, 0u);
    EXPECT_EQ(Strategy<CTideStrategyFile>(fileId)->GetTimeout(), 150.0f);
    EXPECT_TRUE(Strategy<CTideStrategyFile>(fileId)->IsTimeoutEnabled());
    EXPECT_EQ(Strategy<CTideStrategyComputed>(computedId)->GetTimeout(), 150.0f);
    EXPECT_TRUE(Strategy<CTideStrategyComputed>(computedId)->IsTimeoutEnabled());
    EXPECT_EQ(Strategy<CTideStrategyClosest>(closestId)->GetTimeout(), 150.0f);
}

} // namespace
