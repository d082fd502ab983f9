// The records the worker and the dialog share: their construction values,
// their copies and the one pending action code.
#include "driver/ui/HelmLinkShared.h"
#include "driver/ui/SharedRecords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace
{

// Runs f on another thread while this thread holds the record's lock: true
// when f finished within the wait, that is without waiting for the lock.
template <class Record, class F>
bool RunsWithoutTheLock(Record& record, F f, std::chrono::milliseconds wait = std::chrono::seconds(5))
{
    record.Lock();
    // std::launch::async forces a separate thread. A deferred task would not start during
    // wait_for() and would not count as ready, so the result would be false whatever f does.
    auto done = std::async(std::launch::async, f);
    const bool finished = done.wait_for(wait) == std::future_status::ready;
    record.Unlock(); // lets a blocked f end, so the test fails instead of hanging
    // f has ended when this function returns, so the caller can read the record again without a
    // race.
    done.wait();
    return finished;
}

} // namespace

TEST(SharedRecords, ResultRecordStartsAllZero)
{
    CSharedResults results;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&results.Result);
    // The loop goes over raw bytes, padding included, so the record has to be cleared as a block
    // of memory; initialising its members one by one may leave padding undefined.
    for (size_t i = 0; i < sizeof results.Result; ++i)
        ASSERT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(results.AreaState, 0);
    EXPECT_EQ(results.GetAreaDistance(), 0.0);
    EXPECT_TRUE(results.Message.IsEmpty());
    EXPECT_TRUE(results.TurnStatus.IsEmpty());
}

// The fields start with values other than those Reset() gives, so a field it skips shows up.
// CurrentMainline is the one here that must survive.
TEST(SharedRecords, ResetKeepsCurrentMainlineAndSmoothBearing)
{
    CSharedSettings settings;
    settings.ActionCode = 3;
    settings.Format = 5;
    settings.SmoothBearingOutput = false;
    settings.SurveyArea = sLineRef("a.zmt", "area", 4);
    settings.SurveyAreas.push_back(sLineRef("a.zmt", "area", 4));
    settings.SystemUse[7] = true;
    settings.OriginalMainline = sLineRef("b.zmt", "original", 2);
    settings.CurrentMainline = sLineRef("c.zmt", "current", 9);

    settings.Reset();
    EXPECT_EQ(settings.ActionCode, 0);
    EXPECT_EQ(settings.GetFormat(), 0);
    EXPECT_TRUE(settings.SmoothBearingOutput);
    EXPECT_FALSE(settings.SurveyArea.HasLine());
    EXPECT_TRUE(settings.SurveyArea.FileName.IsEmpty());
    EXPECT_TRUE(settings.SurveyAreas.empty());
    EXPECT_TRUE(settings.SystemUse.empty());
    EXPECT_EQ(settings.OriginalMainline.RecId, 0);
    EXPECT_TRUE(settings.OriginalMainline.LineName.IsEmpty());
    EXPECT_EQ(settings.CurrentMainline.FileName, "c.zmt");
    EXPECT_EQ(settings.CurrentMainline.LineName, "current");
    EXPECT_EQ(settings.CurrentMainline.RecId, 9);
}

TEST(SharedRecords, SelfAssignmentTakesNoLock)
{
    CAdvancedSettings advanced;
    advanced.KeepHistory = 2;
    EXPECT_TRUE(RunsWithoutTheLock(advanced, [&] { advanced = advanced; }));
    EXPECT_EQ(advanced.KeepHistory, 2);

    CActionSettings action;
    action.RecordingState = 1;
    EXPECT_TRUE(RunsWithoutTheLock(action, [&] { action = action; }));
    EXPECT_EQ(action.RecordingState, 1);

    // A real copy waits for the target's lock.
    CAdvancedSettings other;
    // The copy is meant to block, so the full wait is spent and is kept to 200 ms. It completes
    // after the lock is released, before the helper returns.
    EXPECT_FALSE(RunsWithoutTheLock(
        advanced, [&] { advanced = other; }, std::chrono::milliseconds(200)));
}

// Copy constructor and assignment are checked apart, since a field can be carried by one and
// forgotten in the other.
TEST(SharedRecords, AdvancedCopiesCarryIconName)
{
    CAdvancedSettings advanced;
    EXPECT_EQ(advanced.IconName, "icon_solid_circle");
    advanced.IconName = "icon_cross";
    advanced.BetaTester = true;
    advanced.KeepHistory = 0;

    const CAdvancedSettings copy(advanced);
    EXPECT_EQ(copy.IconName, "icon_cross");
    EXPECT_TRUE(copy.BetaTester);
    CAdvancedSettings assigned;
    assigned = advanced;
    EXPECT_EQ(assigned.IconName, "icon_cross");
    EXPECT_EQ(assigned.KeepHistory, 0);
}

// Easting and northing get different values so that a swap would show, and both are exact in
// binary, so EXPECT_EQ can compare the doubles directly.
TEST(SharedRecords, ActionCopyCarriesEveryField)
{
    CActionSettings action;
    action.DialogKind = 3;
    action.ResumeStartRecording = 1;
    action.RecordingState = 2;
    action.AutoRecordingRules = 1;
    action.AbortEasting = 1234.5;
    action.AbortNorthing = 6789.25;
    const CActionSettings copy(action);
    EXPECT_EQ(copy.DialogKind, 3);
    EXPECT_EQ(copy.ResumeStartRecording, 1);
    EXPECT_EQ(copy.RecordingState, 2);
    EXPECT_EQ(copy.AutoRecordingRules, 1);
    EXPECT_EQ(copy.AbortEasting, 1234.5);
    EXPECT_EQ(copy.AbortNorthing, 6789.25);
}

// There is one slot and no queue: the second SetAction() overwrites ACTION_CALCULATE, which is
// lost if it was not taken before.
TEST(SharedRecords, LaterActionReplacesAnUntakenOne)
{
    CSharedSettings settings;
    settings.SetAction(ACTION_CALCULATE);
    settings.SetAction(ACTION_SELECT_NODE);
    CSingleLock lock(&settings, TRUE);
    EXPECT_EQ(settings.ActionCode, ACTION_SELECT_NODE);
}

TEST(SharedRecords, ConstructionDefaults)
{
    CHelmLinkShared shared;
    EXPECT_EQ(shared.SysDef.byVersion, 0);
    EXPECT_EQ(shared.NodeId, -1);
    EXPECT_EQ(shared.AdjId, -1);
    EXPECT_EQ(shared.NmeaTalker.Get(), "--");
    EXPECT_EQ(shared.MaxTurnRate, 10.0);
    EXPECT_EQ(shared.TurnStart, 1);
    const sCoverageSettings coverage = shared.Coverage.Get();
    EXPECT_TRUE(coverage.MoveToStarboard);
    EXPECT_EQ(coverage.SmoothTrackIterator, 1);
    EXPECT_EQ(coverage.SectionReducer, 50);
    EXPECT_EQ(shared.Virtual.Mode, 0);
}

TEST(SharedRecords, SwappedSetupListHandsBackTheOldOne)
{
    CHelmLinkShared shared;
    auto next = std::make_unique<CAdjDefList>();
    next->AddTail(new CAdjustDef(4, "Second"));
    // next is empty after the move, so the address is kept now to prove later that the list itself
    // was taken over and not copied.
    CAdjDefList* nextList = next.get();
    std::unique_ptr<CAdjDefList> old = shared.SwapSetups(std::move(next));
    ASSERT_NE(old, nullptr);
    // A new record starts with an empty list rather than none, so the first swap already has
    // something to hand back.
    EXPECT_EQ(old->GetCount(), 0);
    // The lock is held while the reference from Setups() is in use, because a swap on another
    // thread would replace the list behind it.
    CSingleLock lock(&shared.SetupLock, TRUE);
    EXPECT_EQ(&shared.Setups(), nextList);
    EXPECT_NE(shared.Setups().FindById(4), nullptr);
}
