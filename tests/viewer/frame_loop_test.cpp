// The frame loop driven by a fake clock and fake input: a tick passes only when the loop waits.
#include <allegro.h>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <thread>

#include "frame_loop.h"
#include "loop_wakeup.h"

namespace {

// The loop's world, run by a script: every wait lets the next event happen (a timer tick, a key,
// the pointer moving) and the loop is asked to end when the script runs out.
class FakePort final : public yolka::LoopPort {
  public:
    using Event = std::function<void(FakePort&)>;
    std::deque<Event> script;
    // Ticks that pass while each of the next slow_composes frames is composed (a slow machine).
    uint32_t ticks_per_compose = 0;
    int slow_composes = 0;

    uint32_t tick = 0;
    bool due = false;
    bool end = false;
    std::deque<int> keys;
    yolka::Pointer mouse;
    int passes = 0;
    std::string log;  // c: compose, w: copy to the window, z: wait

    void advance() {
        ++tick;
        due = true;
    }

    bool end_requested() override {
        // A loop that never waits would spin here for ever.
        if (++passes > 100000) ADD_FAILURE() << "the loop does not wait";
        return end || passes > 100000;
    }
    bool frame_due() override { return due; }
    bool take_frame_due() override { return std::exchange(due, false); }
    void mark_frame_due() override { due = true; }
    uint32_t ticks() override { return tick; }
    bool key_waiting() override { return !keys.empty(); }
    std::optional<int> read_key() override {
        if (keys.empty()) return std::nullopt;
        const int key = keys.front();
        keys.pop_front();
        return key;
    }
    yolka::Pointer pointer() override { return mouse; }
    void compose() override {
        log += 'c';
        if (slow_composes > 0) {
            --slow_composes;
            for (uint32_t i = 0; i < ticks_per_compose; ++i) advance();
        }
    }
    void copy_to_window() override { log += 'w'; }
    void wait() override {
        EXPECT_FALSE(due) << "waited with a frame due";
        EXPECT_TRUE(keys.empty()) << "waited with a key waiting";
        log += 'z';
        if (script.empty()) {
            end = true;
            return;
        }
        const Event event = script.front();
        script.pop_front();
        event(*this);
    }
};

void tick(FakePort& p) {
    p.advance();
}
FakePort::Event key(int scancode) {
    return [scancode](FakePort& p) { p.keys.push_back(scancode); };
}
FakePort::Event mouse_to(int buttons, int y) {
    return [buttons, y](FakePort& p) {
        p.mouse.buttons = buttons;
        p.mouse.y = y;
    };
}
void nothing(FakePort&) {}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

yolka::ReadmePanel panel_of(int lines, double scroll = 0.0) {
    yolka::ReadmePanel panel;
    panel.readme_lines.assign(lines, "line");
    panel.scroll_position = scroll;
    return panel;
}

TEST(FrameLoop, IdleItSleepsUntilEachTickAndCopiesEachNewFrameOnce) {
    FakePort port;
    port.script.assign(50, tick);
    yolka::ReadmePanel panel = panel_of(30);
    yolka::run_frame_loop(port, panel);
    EXPECT_EQ(port.log, "z" + repeat("cwz", 50));
    EXPECT_EQ(port.passes, 52);
}

TEST(FrameLoop, CopiesWhenTheFrameIsNewOrThePointerMoved) {
    FakePort port;
    auto move = [](FakePort& p) { p.mouse.x += 5; };
    auto move_with_tick = [](FakePort& p) {
        p.mouse.y += 5;
        p.advance();
    };
    port.script = {tick, move, nothing, move_with_tick, move, move, tick};
    yolka::ReadmePanel panel = panel_of(30);
    yolka::run_frame_loop(port, panel);
    // A wake-up that changes nothing copies nothing; a move that comes with a frame is one copy.
    EXPECT_EQ(port.log, "zcwzwzzcwzwzwzcwz");
}

TEST(FrameLoop, KeysComposeAtOnceAndEscapeLeavesWithoutAnotherCopy) {
    FakePort port;
    port.script = {tick, key(KEY_PGDN), tick, key(KEY_END), key(KEY_SPACE), tick};
    yolka::ReadmePanel panel = panel_of(30);
    yolka::run_frame_loop(port, panel);
    // A key's frame follows on the next pass without waiting for the timer.
    EXPECT_EQ(port.log, "zcwzcwzcwzcwzcwzcwz");
    EXPECT_EQ(panel.scroll_position, 12.0);  // End: the last 18 of 30 lines

    FakePort escape;
    escape.script = {tick, key(KEY_ESC), tick};
    yolka::run_frame_loop(escape, panel);
    EXPECT_EQ(escape.log, "zcwz");
    // Due at the same time, the frame is composed first, but not copied.
    FakePort escape_with_frame;
    escape_with_frame.script = {[](FakePort& p) {
                                    p.advance();
                                    p.keys.push_back(KEY_ESC);
                                },
                                tick};
    yolka::run_frame_loop(escape_with_frame, panel);
    EXPECT_EQ(escape_with_frame.log, "zc");
}

TEST(FrameLoop, CloseButtonOrSignalEndsItBeforeAnythingElse) {
    FakePort port;
    auto close_with_frame = [](FakePort& p) {
        p.advance();
        p.keys.push_back(KEY_DOWN);
        p.end = true;
    };
    port.script = {tick, close_with_frame, tick};
    yolka::ReadmePanel panel = panel_of(30, 4.0);
    yolka::run_frame_loop(port, panel);
    EXPECT_EQ(port.log, "zcwz");
    EXPECT_EQ(panel.scroll_position, 4.0);
}

TEST(FrameLoop, WheelScrollsThreeLinesANotch) {
    FakePort port;
    auto turn = [](int notches) { return [notches](FakePort& p) { p.mouse.z += notches; }; };
    port.mouse.z = 7;  // where the wheel stood at the start does not matter
    port.script = {turn(1), tick, turn(-2), tick, turn(-1)};
    yolka::ReadmePanel panel = panel_of(30, 10.0);
    yolka::run_frame_loop(port, panel);
    EXPECT_DOUBLE_EQ(panel.scroll_position, 10.0 - 3.0 + 6.0 + 3.0);
}

// Holding the left button on an arrow bar: one step at the press, then one a tick, whatever
// else wakes the loop and however long a frame takes.
struct Hold {
    int y;
    int ticks_held;
    int wakeups_per_tick;
    uint32_t ticks_per_compose;
    double lines;  // how far the panel moved, down positive
};

class ArrowBarHold : public ::testing::TestWithParam<Hold> {};

TEST_P(ArrowBarHold, MovesAtAFixedRate) {
    const Hold hold = GetParam();
    FakePort port;
    port.ticks_per_compose = hold.ticks_per_compose;
    port.mouse.y = 100;
    port.script.push_back(tick);
    port.script.push_back([&](FakePort& p) {
        mouse_to(1, hold.y)(p);
        // From the press on, each frame takes the given ticks.
        p.slow_composes = hold.ticks_per_compose > 0 ? hold.ticks_held : 0;
    });
    for (int i = 0; i < hold.ticks_held; ++i) {
        for (int w = 0; w < hold.wakeups_per_tick; ++w) port.script.push_back(nothing);
        port.script.push_back(tick);
    }
    port.script.push_back(mouse_to(0, hold.y));
    port.script.insert(port.script.end(), 20, tick);
    yolka::ReadmePanel panel = panel_of(30, 15.0);
    yolka::run_frame_loop(port, panel);
    EXPECT_NEAR(panel.scroll_position - 15.0, hold.lines, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Rates, ArrowBarHold,
                         ::testing::Values(
                             // A 0.1 s click moves at most one line (the press's step and five
                             // more); one second, five lines and the first step.
                             Hold{535, 5, 0, 0, 0.6}, Hold{535, 50, 0, 0, 5.1},
                             Hold{240, 50, 0, 0, -5.1},
                             // A press released before the next tick still takes its step.
                             Hold{531, 0, 0, 0, 0.1}, Hold{539, 0, 0, 0, 0.1},
                             // Wake-ups between ticks (pointer motion) add no steps.
                             Hold{535, 50, 4, 0, 5.1}, Hold{244, 5, 9, 0, -0.6},
                             // Frames that take three ticks: the steps keep pace with the clock.
                             Hold{535, 10, 0, 2, 0.1 * (1 + 10 * 3)},
                             // The bars' outer edges and the space beside them do not scroll.
                             Hold{245, 50, 0, 0, 0.0}, Hold{530, 50, 0, 0, 0.0},
                             Hold{400, 50, 0, 0, 0.0}));

TEST(ArrowBarScroll, BothButtonsDoNotScrollAndMovingOntoABarIsAPress) {
    yolka::ArrowBarScroll bars;
    double scroll = 0.0;
    bars.update(3, 535, 10, scroll);
    bars.update(3, 535, 20, scroll);
    EXPECT_EQ(scroll, 0.0);
    bars.update(1, 400, 21, scroll);  // held beside the bars
    EXPECT_FALSE(bars.holding());
    bars.update(1, 535, 30, scroll);  // dragged onto the lower bar: its first step at once
    EXPECT_DOUBLE_EQ(scroll, 0.1);
    bars.update(1, 535, 32, scroll);
    EXPECT_DOUBLE_EQ(scroll, 0.3);
    bars.update(1, 240, 33, scroll);  // straight onto the upper bar
    EXPECT_DOUBLE_EQ(scroll, 0.2);
    // The tick counter wraps.
    yolka::ArrowBarScroll wrapping;
    double at_wrap = 0.0;
    wrapping.update(1, 535, 0xFFFFFFFFu, at_wrap);
    wrapping.update(1, 535, 1, at_wrap);
    EXPECT_DOUBLE_EQ(at_wrap, 0.3);
}

TEST(LoopWakeup, ANotifyBeforeTheWaitIsNotLostAndOneFromAnotherThreadWakesIt) {
    yolka::LoopWakeup wakeup;
    wakeup.notify();
    wakeup.wait();  // returns at once
    std::thread other([&] { wakeup.notify(); });
    wakeup.wait();
    other.join();
}

}  // namespace
