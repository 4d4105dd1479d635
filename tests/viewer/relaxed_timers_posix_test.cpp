#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <thread>

#include "relaxed_timers.h"

namespace yolka {
namespace {

unsigned long own_slack() {
    return static_cast<unsigned long>(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0));
}

// What a thread started at a given moment gets, read from inside it.
unsigned long slack_of_new_thread() {
    unsigned long seen = 0;
    std::thread([&seen] { seen = own_slack(); }).join();
    return seen;
}

TEST(RelaxedTimers, ThreadsStartedMeanwhileKeepTheSlackAndTheStarterGetsItsOwnBack) {
    const unsigned long before = own_slack();
    ASSERT_LT(before, 10'000'000UL);
    unsigned long started_inside = 0;
    std::thread kept;
    unsigned long kept_later = 0;
    {
        const RelaxedTimers relaxed(std::chrono::milliseconds(10));
        started_inside = slack_of_new_thread();
        kept = std::thread([&kept_later] {
            // Read after the scope has ended in the starter.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            kept_later = own_slack();
        });
    }
    const unsigned long after = own_slack();
    const unsigned long started_after = slack_of_new_thread();
    kept.join();

    EXPECT_EQ(started_inside, 10'000'000UL);
    EXPECT_EQ(kept_later, 10'000'000UL);
    EXPECT_EQ(after, before);
    EXPECT_EQ(started_after, before);
}

}  // namespace
}  // namespace yolka
