// The scale of every bound a test puts on a wait for another process (its
// start, an acknowledgement, its end after a command, a signal or its
// parent's death). A bound only stops a hang: it is generous at the default
// scale 1, so that the tests pass on a machine held at full load by other
// work, and HVL_TEST_TIMEOUT_SCALE raises it further where even that is too
// short (an emulator, a much slower machine). A bound never measures speed;
// the benchmarks do.
//
// The rule is the one tools/test-support/TimeoutScale.cmake applies to
// ctest's limits: a number from 1 to 100 written as digits with at most one
// decimal point and at most six decimals ("3", "2.5"); a bound is the base
// times the scale, rounded up to the base's unit, computed exactly in
// millionths. Anything else is refused with one message on the standard
// error stream and leaves every bound at scale 1: a bound is never shortened
// below its default.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace hvl_test
{

inline constexpr const char* kTimeoutScaleVariable = "HVL_TEST_TIMEOUT_SCALE";

// The scale of a text in millionths (1000000 for a scale of 1), or 0 when
// the rule refuses the text. Unset or empty is the default, 1.
inline std::int64_t ParseTimeoutScaleMillionths(const char* text)
{
    if (!text || !*text)
        return 1000000;
    std::int64_t whole = 0;
    const char* c = text;
    int digits = 0;
    for (; *c >= '0' && *c <= '9'; ++c, ++digits) {
        whole = whole * 10 + (*c - '0');
        if (whole > 100)
            return 0;
    }
    if (digits == 0)
        return 0;
    std::int64_t fraction = 0;
    int decimals = 0;
    if (*c == '.') {
        for (++c; *c >= '0' && *c <= '9'; ++c, ++decimals) {
            if (decimals == 6)
                return 0;
            fraction = fraction * 10 + (*c - '0');
        }
        for (int k = decimals; k < 6; ++k)
            fraction *= 10;
    }
    if (*c != '\0')
        return 0;
    const std::int64_t millionths = whole * 1000000 + fraction;
    return millionths >= 1000000 && millionths <= 100000000 ? millionths : 0;
}

// The line said for a refused value; the CMake side says the same.
inline std::string TimeoutScaleRefusal(const char* text)
{
    return std::string(kTimeoutScaleVariable) + "=\"" + text +
           "\" is refused: the scale is a number from 1 to 100 with at most six decimals (3, 2.5); every bound "
           "stays at scale 1";
}

// The current scale in millionths; a refused value is said once per
// process on the standard error stream and counts as 1.
inline std::int64_t TimeoutScaleMillionths()
{
    const char* text = std::getenv(kTimeoutScaleVariable);
    const std::int64_t millionths = ParseTimeoutScaleMillionths(text);
    if (millionths != 0)
        return millionths;
    static std::atomic<bool> said{false};
    if (!said.exchange(true)) {
        std::fprintf(stderr, "%s\n", TimeoutScaleRefusal(text).c_str());
        std::fflush(stderr);
    }
    return 1000000;
}

inline double TimeoutScale()
{
    return static_cast<double>(TimeoutScaleMillionths()) / 1e6;
}

// A base count of any unit times the scale, rounded up.
inline std::int64_t Scaled(std::int64_t base, std::int64_t millionths)
{
    return (base * millionths + 999999) / 1000000;
}

// A bound at the current scale.
inline std::chrono::milliseconds Bound(std::chrono::milliseconds base)
{
    return std::chrono::milliseconds(Scaled(base.count(), TimeoutScaleMillionths()));
}

// The same in milliseconds, for the waits that take a count (DWORD, int).
inline std::uint32_t BoundMs(std::uint32_t baseMs)
{
    return static_cast<std::uint32_t>(Bound(std::chrono::milliseconds(baseMs)).count());
}

} // namespace hvl_test
