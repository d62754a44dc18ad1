#pragma once

// Waiting in widget tests. Qt's QTRY_* macros cannot fail a GoogleTest test (on a timeout they only
// return from the function), so widget tests wait with these: events are processed until a
// condition holds or the timeout passes, and the wait ends in a GoogleTest assertion that says what
// was expected and what was there instead.
//
//   EXPECT_EVENTUALLY(view->State().PortfolioListed);
//   ASSERT_EVENTUALLY_EQ(Message(), "Quit the application") << "after the mouse moved";
//
// The functions below serve waits that want their own timeout:
//   EXPECT_TRUE(widget_test::EventuallyEqual("height", [&] { return grid.height(); }, 380, 10s));

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QString>
#include <QThread>
#include <chrono>

#include "tests/support/qt_printers.h"

namespace widget_test {

inline constexpr std::chrono::milliseconds kWaitTimeout{5000};

// Processes events, deferred deletes included, until done() holds or the timeout has passed;
// done() is asked once more after the last round. Says whether it held.
template <typename Done>
bool ProcessEventsUntil(Done&& done, std::chrono::milliseconds timeout = kWaitTimeout) {
    const QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Without pending events processEvents returns at once; don't spin.
        if (!done()) QThread::msleep(2);
    }
    return true;
}

// Success once condition() holds, failure when it still does not after the timeout.
template <typename Condition>
::testing::AssertionResult Eventually(const char* what, Condition&& condition,
                                      std::chrono::milliseconds timeout = kWaitTimeout) {
    if (ProcessEventsUntil([&] { return static_cast<bool>(condition()); }, timeout))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "Waited " << timeout.count() << " ms for " << what
                                         << "\n  Actual: false\nExpected: true";
}

// Success once read() equals expected, failure showing both when it still does not after the
// timeout.
template <typename Read, typename Expected>
::testing::AssertionResult EventuallyEqual(const char* what, Read&& read, const Expected& expected,
                                           std::chrono::milliseconds timeout = kWaitTimeout) {
    if (ProcessEventsUntil([&] { return read() == expected; }, timeout)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "Waited " << timeout.count() << " ms for " << what
                                         << " to equal the expected value\n  Actual: "
                                         << ::testing::PrintToString(read())
                                         << "\nExpected: " << ::testing::PrintToString(expected);
}

}  // namespace widget_test

// The result of a wait as a GoogleTest failure, reported as EXPECT_TRUE and ASSERT_TRUE report theirs
// (GoogleTest's own ADD_FAILURE and FAIL are built on the same two macros); more can be streamed
// into it, as into EXPECT_EQ.
#define WIDGET_TEST_WAIT_(result, report)                                   \
    switch (0)                                                              \
    case 0:                                                                 \
    default:                                                                \
        if (const ::testing::AssertionResult widget_test_wait_ = (result)) \
            ;                                                               \
        else                                                                \
            report(widget_test_wait_.message())

#define EXPECT_EVENTUALLY(condition)                                                                      \
    WIDGET_TEST_WAIT_(::widget_test::Eventually(#condition, [&] { return static_cast<bool>(condition); }), \
                      GTEST_NONFATAL_FAILURE_)
#define ASSERT_EVENTUALLY(condition)                                                                      \
    WIDGET_TEST_WAIT_(::widget_test::Eventually(#condition, [&] { return static_cast<bool>(condition); }), \
                      GTEST_FATAL_FAILURE_)
#define EXPECT_EVENTUALLY_EQ(actual, expected)                                                        \
    WIDGET_TEST_WAIT_(::widget_test::EventuallyEqual(#actual, [&] { return (actual); }, (expected)), \
                      GTEST_NONFATAL_FAILURE_)
#define ASSERT_EVENTUALLY_EQ(actual, expected)                                                        \
    WIDGET_TEST_WAIT_(::widget_test::EventuallyEqual(#actual, [&] { return (actual); }, (expected)), \
                      GTEST_FATAL_FAILURE_)
