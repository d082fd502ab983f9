// The scale of every bound a test puts on a wait for another process (its
// start, an acknowledgement, its end after a command, a signal or its
// parent's death). A bound only stops a hang: it is generous at the default
// scale 1, so that the tests pass on a machine held at full load by other
// work, and HVL_TEST_TIMEOUT_SCALE raises it further where even that is too
// short (an emulator, a much slower machine). A bound never measures speed;
// the benchmarks do.
#pragma once

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace hvl_test
{

inline constexpr const char* kTimeoutScaleVariable = "HVL_TEST_TIMEOUT_SCALE";

// HVL_TEST_TIMEOUT_SCALE when it is a number from 1 to 100, else 1: a bound
// is never shortened below its default.
inline double TimeoutScale()
{
    const char* text = std::getenv(kTimeoutScaleVariable);
    if (!text || !*text)
        return 1.0;
    char* end = nullptr;
    const double scale = std::strtod(text, &end);
    if (*end != '\0' || !std::isfinite(scale) || scale < 1.0 || scale > 100.0)
        return 1.0;
    return scale;
}

// A bound at the current scale.
inline std::chrono::milliseconds Bound(std::chrono::milliseconds base)
{
    return std::chrono::milliseconds(
        static_cast<std::int64_t>(std::ceil(static_cast<double>(base.count()) * TimeoutScale())));
}

// The same in milliseconds, for the waits that take a count (DWORD, int).
inline std::uint32_t BoundMs(std::uint32_t baseMs)
{
    return static_cast<std::uint32_t>(Bound(std::chrono::milliseconds(baseMs)).count());
}

} // namespace hvl_test
