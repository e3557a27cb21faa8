// QTRY_VERIFY / QTRY_COMPARE for GoogleTest.
//
// Qt's own macros report a time-out to QTest's result log and return, which under
// GoogleTest would end a test early and silently count it as passed. These wait the
// same way (spinning the event loop) but record a GoogleTest failure. Every test
// target includes this header first (see tarvello_add_test).
#pragma once

#include <QtTest/QTest>

#include <gtest/gtest.h>

#undef QTRY_VERIFY_WITH_TIMEOUT
#undef QTRY_VERIFY
#undef QTRY_COMPARE_WITH_TIMEOUT
#undef QTRY_COMPARE

#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                                        \
    do {                                                                                                               \
        if (!QTest::qWaitFor([&]() { return bool(expr); }, (timeout))) {                                               \
            ADD_FAILURE() << "Timed out waiting for: " #expr;                                                          \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)

#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, 5000)

#define QTRY_COMPARE_WITH_TIMEOUT(actual, expected, timeout)                                                           \
    do {                                                                                                               \
        if (!QTest::qWaitFor([&]() { return (actual) == (expected); }, (timeout))) {                                   \
            EXPECT_EQ((actual), (expected)) << "Timed out waiting for " #actual " == " #expected;                      \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)

#define QTRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, 5000)
