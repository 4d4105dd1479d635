/*
 * Calls raise_thread_priority on a thread of its own, so the test runner keeps its priority, and
 * checks that the result it reports matches the policy and nice value the system then shows.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "output_engine.h"

namespace {

using namespace yolka;

TEST(ThreadPriority, RaisesAsFarAsAllowedAndSaysWhatItGot) {
    ThreadPriority got = ThreadPriority::normal;
    int policy = -1;
    int nice_value = 0;
    std::thread probe([&] {
        // Linux keeps nice values per thread, and taking the difference cancels the value the
        // process started with.
        const int nice_before = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
        got = raise_thread_priority();
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        nice_value = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())) - nice_before;
    });
    probe.join();
    switch (got) {
        case ThreadPriority::realtime:
            EXPECT_EQ(policy, SCHED_FIFO);
            break;
        case ThreadPriority::raised:
            EXPECT_EQ(policy, SCHED_OTHER);
            EXPECT_LT(nice_value, 0);
            break;
        case ThreadPriority::normal:
            EXPECT_EQ(policy, SCHED_OTHER);
            EXPECT_EQ(nice_value, 0);
            break;
    }
}

}  // namespace
