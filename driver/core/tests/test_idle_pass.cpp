// The update step's pass when nothing is new, which must not take the
// result buffers' cross-process lock about 1,000 times a second while idle.
// Such a pass looks at the buffers' change stamps only: it returns while the
// core holds both buffers' locks, and the next write is read again.
#include "driver/core/tests/step_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

using namespace driver_test;

namespace
{

constexpr auto kIdlePassBound = std::chrono::seconds(5); // only a pass stuck in a lock takes it

class IdlePassTest : public StepTest
{
  protected:
    // The core holds both buffers exclusively while the pass runs; the
    // pass's result, or nothing when it did not return within the bound
    // (the locks are let go then, so that it can end).
    std::optional<bool> PassWhileTheCoreHoldsTheLocks()
    {
        EXPECT_TRUE(m_nodeResults->Lock());
        EXPECT_TRUE(m_results1->Lock());
        auto pass = std::async(std::launch::async, [this] { return driver->ReadResult(); });
        const bool returned = pass.wait_for(kIdlePassBound) == std::future_status::ready;
        m_results1->Unlock();
        m_nodeResults->Unlock();
        const bool result = pass.get();
        if (!returned)
            return std::nullopt;
        return result;
    }
};

} // namespace

TEST_F(IdlePassTest, APassWithNothingNewTakesNoLockAndTheNextWriteIsRead)
{
    Start();
    view.shared.NodeId = -1;
    Publish(Located(kSettingsNode, 500100.0, 5700000.0));
    ASSERT_TRUE(driver->ReadResult()) << "the first result is new";
    // The core laid the buffers out anew: one more look maps the new layout.
    EXPECT_FALSE(driver->ReadResult());

    // Nothing new: the pass returns without waiting for the core's locks.
    for (int pass = 0; pass < 3; ++pass) {
        const std::optional<bool> idle = PassWhileTheCoreHoldsTheLocks();
        ASSERT_TRUE(idle.has_value()) << "pass " << pass << " waited for a lock";
        EXPECT_FALSE(*idle);
    }

    // The core writes the next position in place: read at the next pass.
    ASSERT_TRUE(m_results1->Lock());
    sNodeResult next = Located(kSettingsNode, 500110.0, 5700000.0);
    m_results1->WriteRecord(2, 1, next);
    m_results1->Unlock();
    EXPECT_TRUE(driver->ReadResult());
    EXPECT_EQ(driver->CurrentResult().GetField<double>(NodeResultField::Easting), 500110.0);
    const std::optional<bool> after = PassWhileTheCoreHoldsTheLocks();
    ASSERT_TRUE(after.has_value()) << "a write in place keeps the layout: no lock after it";
    EXPECT_FALSE(*after);
}
