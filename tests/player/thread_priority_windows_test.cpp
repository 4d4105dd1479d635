/*
 * Calls raise_thread_priority on a short-lived thread, leaving the test runner's priority alone,
 * and compares the thread's priority before and after with the result reported.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "output_engine.h"

namespace {

using namespace yolka;

TEST(ThreadPriority, MixerThreadRunsTimeCritical) {
    ThreadPriority got = ThreadPriority::normal;
    int before = 0;
    int after = 0;
    std::thread probe([&] {
        before = GetThreadPriority(GetCurrentThread());
        got = raise_thread_priority();
        after = GetThreadPriority(GetCurrentThread());
    });
    probe.join();
    EXPECT_EQ(before, THREAD_PRIORITY_NORMAL);
    EXPECT_EQ(got, ThreadPriority::realtime);
    EXPECT_EQ(after, THREAD_PRIORITY_TIME_CRITICAL);
}

}  // namespace
