// Skip or fail a test whose reference data is missing: proj-data's grids, a
// reference parser such as python3-nmea2, python3 for an independent reader.
// A developer without the data gets the skip with its message; with
// HVL_REQUIRE_REFERENCE_DATA=1 (CI sets it: scripts/install-deps installs all
// of them) a missing reference fails the test instead of passing unseen.
#pragma once

#include "tools/test-support/reference_switch.h"

#include <gtest/gtest.h>

#include <iostream>

// Returns from the test (or SetUp) with a skip, or with a failure under the
// switch. The message is a stream expression: "grid " << path << " is absent".
#define HVL_SKIP_WITHOUT_REFERENCE(message)                                                                  \
    do {                                                                                                     \
        if (::hvl_test::ReferenceDataRequired())                                                             \
            GTEST_FAIL() << message << ::hvl_test::kReferenceRequired;                                       \
        else                                                                                                 \
            GTEST_SKIP() << message;                                                                         \
    } while (0)

// The form for one of several references a test goes through in a loop: the
// caller passes this one by and goes on; under the switch the test fails
// (without returning), otherwise the message is printed.
#define HVL_NOTE_WITHOUT_REFERENCE(message)                                                                  \
    do {                                                                                                     \
        if (::hvl_test::ReferenceDataRequired())                                                             \
            ADD_FAILURE() << message << ::hvl_test::kReferenceRequired;                                      \
        else                                                                                                 \
            std::cout << message << "\n";                                                                    \
    } while (0)
