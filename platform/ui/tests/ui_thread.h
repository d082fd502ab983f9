// Runs a dialog on a user-interface thread of its own, for tests: the
// dialog is made there, runs modally there, and is destroyed there only once
// the test lets it go, so another thread may still hold the object after its
// loop ended. Header-only: the test programs of the window layer and of the
// dialogs above it include it.
#pragma once

#include "platform/win32/Types.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>

namespace ui_test {

// Generous: only a hang may take this long.
inline constexpr std::chrono::seconds kBound{10};

template <class Dialog>
class UiThread
{
  public:
    UiThread()
    {
        std::promise<Dialog*> made;
        auto ready = made.get_future();
        m_result = m_released.get_future().share();
        m_done = std::async(std::launch::async, [this, made = std::move(made)]() mutable {
            auto dialog = std::make_unique<Dialog>();
            made.set_value(dialog.get());
            m_start.get_future().wait();
            const INT_PTR result = dialog->DoModal();
            m_loopEnded.set_value(result);
            m_result.wait();
            dialog.reset();
            return result;
        });
        dialog = ready.get();
    }

    ~UiThread()
    {
        Release();
        if (m_done.valid() && m_done.wait_for(kBound) != std::future_status::ready)
            std::abort(); // a hung user-interface thread: fail loudly
    }

    void Start() { m_start.set_value(); }
    // The loop's result, waiting at most the bound; -2 when it has not ended.
    INT_PTR WaitForLoopEnd()
    {
        auto f = m_loopEnded.get_future();
        return f.wait_for(kBound) == std::future_status::ready ? f.get() : -2;
    }
    void Release()
    {
        if (!m_releasedSet) {
            m_releasedSet = true;
            m_released.set_value();
        }
    }

    Dialog* dialog = nullptr;

  private:
    std::promise<void> m_start;
    std::promise<INT_PTR> m_loopEnded;
    std::promise<void> m_released;
    bool m_releasedSet = false;
    std::shared_future<void> m_result;
    std::future<INT_PTR> m_done;
};

} // namespace ui_test
