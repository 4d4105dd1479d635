#include "output_engine.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio_device.h"
#include "mixer.h"
#include "offline_render.h"
#include "player/player.h"
#include "song_bytes.h"

namespace {

using namespace yolka;

void* hook_open(const char*) {
    return nullptr;
}
void hook_close(void*) {}
int32_t hook_read(void*, int32_t, void*) {
    return 0;
}
void hook_seek(void*, int32_t, int32_t) {}
int32_t hook_tell(void*) {
    return 0;
}

void install_hooks() {
    module_set_file_callbacks(hook_open, hook_close, hook_read, hook_seek, hook_tell);
}

// What a scripted tick driver saw, one entry per tick. Ticks run on the mixer thread once it
// plays, so the log is locked.
struct TickRecord {
    const Module* song;
    int32_t block;  // write_block during the tick: the block being filled
    int32_t order;
    int32_t row;
    int32_t voice_volume;
};
std::mutex log_lock;
std::vector<TickRecord> tick_log;
int32_t tick_length = 884;  // set by the test before ticks run
int32_t changed_tick = -1;  // this tick (counted from 0) gets changed_length
int32_t changed_length = 0;

void scripted_tick(Module* module) {
    std::lock_guard<std::mutex> hold(log_lock);
    const auto index = static_cast<int32_t>(tick_log.size());
    tick_log.push_back(
        {module, write_block.load(), module->order_position, module->row, voices[5].volume});
    module->samples_per_tick = index == changed_tick ? changed_length : tick_length;
    module->order_position = 3;  // a scripted song that has moved on
    module->row = 17;
    voices[5].volume = 99;
}

size_t ticks_seen() {
    std::lock_guard<std::mutex> hold(log_lock);
    return tick_log.size();
}

std::vector<int32_t> blocks_since(size_t first) {
    std::lock_guard<std::mutex> hold(log_lock);
    std::vector<int32_t> blocks;
    for (size_t i = first; i < tick_log.size(); ++i) blocks.push_back(tick_log[i].block);
    return blocks;
}

// The blocks from `from` up to, not including, `to`, wrapping at the ring's end.
std::vector<int32_t> block_run(int32_t from, int32_t to) {
    std::vector<int32_t> blocks;
    for (int32_t b = from; b != to; b = (b + 1) % block_count) blocks.push_back(b);
    return blocks;
}

// Waits for a condition the mixer thread brings about; generous, as sanitizer builds are slow.
template <typename Condition>
bool eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

Module scripted_song() {
    Module song{};
    song.default_bpm = 125;
    song.default_speed = 6;
    song.song_length = 1;
    song.tick_callback = scripted_tick;
    return song;
}

class OutputEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        install_hooks();
        reset_test_device();
        set_audio_device_factory(make_test_audio_device);
        tick_log.clear();
        tick_length = 884;
        changed_tick = -1;
    }
    void TearDown() override {
        module_stop(&song);
        set_audio_device_factory(nullptr);
        module_set_file_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    Module song = scripted_song();
};

TEST(ClipToPcm16, RoundsToNearestEvenAndClamps) {
    struct Case {
        float in;
        int16_t out;
    };
    const Case cases[] = {
        {40000.0f, 32767}, {-40000.0f, -32768}, {2.5f, 2},
        {3.5f, 4},         {-2.5f, -2},         {-3.5f, -4},
        {0.5f, 0},         {1.5f, 2},           {0.49f, 0},
        {-0.6f, -1},       {32767.4f, 32767},   {32767.5f, 32767},
        {32766.5f, 32766}, {-32767.5f, -32768}, {-32768.5f, -32768},
        {1e30f, 32767},    {-1e30f, -32768},    {1234.0f, 1234},
        {-0.5f, 0},        {65535.0f, 32767},   {std::nanf(""), -32768},
    };
    // One frame at a time, and all of them in one run (which takes the wide path where there
    // is one, then the tail).
    std::vector<float> all;
    std::vector<int16_t> expected;
    for (const Case& c : cases) {
        const float source[2] = {c.in, c.in};
        int16_t out[2] = {0, 0};
        clip_to_pcm16(out, source, 1);
        EXPECT_EQ(out[0], c.out) << "from " << c.in;
        EXPECT_EQ(out[1], c.out) << "from " << c.in;
        all.insert(all.end(), {c.in, c.in});
        expected.insert(expected.end(), {c.out, c.out});
    }
    for (int offset = 0; offset < 4; ++offset) {
        std::vector<int16_t> out(all.size(), 1);
        std::rotate(all.begin(), all.begin() + 2, all.end());
        std::rotate(expected.begin(), expected.begin() + 2, expected.end());
        clip_to_pcm16(out.data(), all.data(), static_cast<int32_t>(all.size() / 2));
        EXPECT_EQ(out, expected) << "rotation " << offset;
    }
}

TEST(ClipToPcm16, ConvertsExactlyTheGivenFramesAndIgnoresBadArguments) {
    const float source[6] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    int16_t out[6] = {-1, -1, -1, -1, -1, -1};
    clip_to_pcm16(out, source, 2);
    EXPECT_EQ((std::vector<int16_t>(out, out + 6)), (std::vector<int16_t>{1, 2, 3, 4, -1, -1}));

    int16_t untouched[2] = {-7, -7};
    clip_to_pcm16(untouched, source, 0);
    clip_to_pcm16(untouched, source, -3);
    clip_to_pcm16(untouched, nullptr, 1);
    clip_to_pcm16(nullptr, source, 1);
    EXPECT_EQ(untouched[0], -7);
    EXPECT_EQ(untouched[1], -7);
}

TEST(OutputEngineLayout, RingOfHundredBlocksOfTwentyMilliseconds) {
    EXPECT_EQ(block_frames, 884);
    EXPECT_EQ(ring_frames, 88400);
    EXPECT_EQ(block_count, 100);
    EXPECT_EQ(ring_bytes, 353600u);
}

TEST(PlayedBlock, DividesTheUnsignedByteCountWithinTheRing) {
    const std::pair<uint32_t, int32_t> cases[] = {
        {0, 0},
        {3535, 0},
        {3536, 1},
        {3536 * 40 + 100, 40},
        {353599, 99},
        {353600, 0},
        {353600 + 3536 * 5, 5},
        {0xFFFFFFFFu, 40},  // 1073741823 frames: 35423 into the ring
        {0xFFFFFFFCu, 40},
        {0x80000000u, (536870912 % 88400) / 884},
    };
    for (const auto& [bytes, block] : cases) EXPECT_EQ(played_block(bytes), block) << bytes;
}

TEST_F(OutputEngine, TicksOf882FramesStartTwoFramesEarlierInEachBlock) {
    tick_length = 882;
    ASSERT_TRUE(offline_begin(song));
    for (int32_t b = 0; b < 10; ++b) {
        const size_t before = ticks_seen();
        offline_next_block();
        // Block 0 holds the ticks at frames 0 and 882; every later block one tick, which starts
        // at 880, 878, ... within it, so 880 - 2b frames of the tick are still owed.
        EXPECT_EQ(ticks_seen() - before, b == 0 ? 2u : 1u) << "block " << b;
        EXPECT_EQ(song.samples_to_tick, 880 - 2 * b) << "block " << b;
        EXPECT_EQ(song.time_ms, 19 * (b + 1)) << "block " << b;
    }
    for (const int32_t b : blocks_since(0)) EXPECT_LT(b, 10);
    offline_end();
}

TEST_F(OutputEngine, TimeCountsTruncatedMillisecondsPerRun) {
    // Runs of 884 frames add 20 ms; of 441 (two ticks and 2 frames per block) 9 + 9 + 0.
    const std::pair<int32_t, int32_t> cases[] = {{884, 20}, {441, 18}, {882, 19}};
    for (const auto& [length, per_block] : cases) {
        tick_length = length;
        ASSERT_TRUE(offline_begin(song));
        for (int b = 0; b < 6; ++b) offline_next_block();
        EXPECT_EQ(song.time_ms, per_block * 6) << "ticks of " << length;
        offline_end();
    }
}

TEST_F(OutputEngine, TempoChangeGovernsTheTickThatMadeIt) {
    tick_length = 882;
    changed_tick = 1;  // the tick at frame 882 makes itself 300 frames long
    changed_length = 300;
    ASSERT_TRUE(offline_begin(song));
    offline_next_block();
    EXPECT_EQ(ticks_seen(), 2u);
    EXPECT_EQ(song.samples_to_tick, 882 + 300 - 884);
    offline_next_block();  // the next tick starts at 1182, back to 882 frames
    EXPECT_EQ(ticks_seen(), 3u);
    EXPECT_EQ(song.samples_to_tick, 1182 + 882 - 2 * 884);
    offline_end();
}

TEST_F(OutputEngine, PlayPrimesTheWholeRingAndStartsTheDeviceAtBlockZero) {
    ASSERT_TRUE(module_play(&song));
    // One tick per block: priming filled blocks 0..99 in order, on this thread.
    std::vector<int32_t> every_block(block_count);
    for (int32_t b = 0; b < block_count; ++b) every_block[b] = b;
    EXPECT_EQ(blocks_since(0), every_block);
    EXPECT_EQ(write_block.load(), 0);
    EXPECT_EQ(test_device.plays.load(), 1);
    EXPECT_EQ(test_device.ring.load(), pcm_ring_data());
    EXPECT_EQ(test_device.ring_bytes.load(), ring_bytes);
    EXPECT_EQ(playing_module(), &song);
}

TEST_F(OutputEngine, ThreadRefillsTheBlocksTheDeviceHasLeft) {
    ASSERT_TRUE(module_play(&song));
    ASSERT_EQ(ticks_seen(), 100u);

    // Position 0: the device is in block 0 and nothing has been heard yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(ticks_seen(), 100u);
    EXPECT_EQ(write_block.load(), 0);

    test_device.position = 3536;  // frame 884: block 0 is done
    ASSERT_TRUE(eventually([] { return ticks_seen() == 101; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(blocks_since(100), std::vector<int32_t>{0});
    EXPECT_EQ(write_block.load(), 1);

    test_device.position = 3536 * 40 + 100;  // inside block 40
    ASSERT_TRUE(eventually([] { return write_block.load() == 40; }));
    EXPECT_EQ(blocks_since(101), block_run(1, 40));

    test_device.position = ring_bytes + 3536 * 5 + 8;  // second lap, block 5
    ASSERT_TRUE(eventually([] { return write_block.load() == 5; }));
    EXPECT_EQ(blocks_since(140), block_run(40, 5));
}

TEST_F(OutputEngine, ByteCountWrapMakesTheThreadRefillUpToTheNewBlock) {
    ASSERT_TRUE(module_play(&song));
    // Just before 2^32 bytes the device is in block 40 of its lap.
    test_device.position = 0xFFFFFFFCu;
    ASSERT_TRUE(eventually([] { return write_block.load() == 40; }));
    const size_t before = ticks_seen();
    // After the wrap the count restarts at 0, so the played block jumps to 2 and the thread
    // refills from 40 round to 1.
    test_device.position = 3536 * 2;
    ASSERT_TRUE(eventually([] { return write_block.load() == 2; }));
    EXPECT_EQ(blocks_since(before), block_run(40, 2));
}

TEST_F(OutputEngine, StopReleasesEverythingAndASecondStopStillSucceeds) {
    ASSERT_TRUE(module_play(&song));
    test_device.clocked = true;
    test_device.clock_speed = 50;
    ASSERT_TRUE(eventually([] { return ticks_seen() > 110; }));
    EXPECT_TRUE(module_stop(&song));
    EXPECT_TRUE(thread_finished.load());
    EXPECT_FALSE(filling.load());
    EXPECT_EQ(pcm_ring_data(), nullptr);
    EXPECT_EQ(playing_module(), nullptr);
    EXPECT_EQ(write_block.load(), 0);
    EXPECT_FALSE(test_device.is_open.load());
    EXPECT_EQ(test_device.resets.load(), 1);
    const size_t ticks = ticks_seen();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ticks_seen(), ticks);  // nothing fills after the stop

    EXPECT_TRUE(module_stop(&song));
    EXPECT_EQ(test_device.closes.load(), 1);
    EXPECT_EQ(test_device.resets.load(), 1);
}

TEST_F(OutputEngine, StopGivenAnotherSongStillStopsTheEngine) {
    ASSERT_TRUE(module_play(&song));
    Module other = scripted_song();
    EXPECT_TRUE(module_stop(&other));
    EXPECT_EQ(playing_module(), nullptr);
    EXPECT_FALSE(test_device.is_open.load());
}

TEST_F(OutputEngine, PlayWhilePlayingRestartsTheNewSongFromItsBeginning) {
    ASSERT_TRUE(module_play(&song));
    test_device.clocked = true;
    test_device.clock_speed = 50;
    ASSERT_TRUE(eventually([] { return ticks_seen() > 120; }));

    Module second = scripted_song();
    second.order_position = 2;
    second.row = 9;
    second.time_ms = 5000;
    test_device.clocked = false;
    test_device.position = 0;
    // The thread may still be finishing a refill of the first song until module_play stops it,
    // so the second song's ticks are told apart by their song, not by their place in the log.
    ASSERT_TRUE(module_play(&second));
    EXPECT_EQ(test_device.closes.load(), 1);  // the first playback was stopped
    EXPECT_EQ(test_device.plays.load(), 2);
    EXPECT_EQ(playing_module(), &second);
    std::vector<TickRecord> log;
    {
        std::lock_guard<std::mutex> hold(log_lock);
        std::copy_if(tick_log.begin(), tick_log.end(), std::back_inserter(log),
                     [&](const TickRecord& r) { return r.song == &second; });
    }
    ASSERT_EQ(log.size(), 100u);
    EXPECT_EQ(log[0].block, 0);
    EXPECT_EQ(log[0].order, 0);
    EXPECT_EQ(log[0].row, 0);
    EXPECT_EQ(log[0].voice_volume, 0);  // voices were reset
    EXPECT_EQ(second.time_ms, 20 * 100);
    module_stop(&second);

    // The same song again starts over as well.
    {
        std::lock_guard<std::mutex> hold(log_lock);
        tick_log.clear();
    }
    ASSERT_TRUE(module_play(&song));
    ASSERT_TRUE(module_play(&song));
    std::lock_guard<std::mutex> hold(log_lock);
    ASSERT_EQ(tick_log.size(), 200u);
    EXPECT_EQ(tick_log[100].order, 0);
    EXPECT_EQ(tick_log[100].row, 0);
    EXPECT_EQ(song.time_ms, 2000);
}

TEST_F(OutputEngine, RefusesWithoutSongOrHooksAndReportsAMissingDevice) {
    EXPECT_FALSE(module_play(nullptr));
    EXPECT_FALSE(module_stop(nullptr));
    EXPECT_EQ(test_device.opens.load(), 0);

    ASSERT_TRUE(module_play(&song));
    module_set_file_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(module_play(&song));
    EXPECT_FALSE(test_device.is_open.load());  // the playback before was stopped
    EXPECT_EQ(test_device.opens.load(), 1);

    install_hooks();
    test_device.refuse_open = true;
    tick_log.clear();
    song.time_ms = 777;
    EXPECT_FALSE(module_play(&song));
    EXPECT_EQ(ticks_seen(), 0u);
    EXPECT_EQ(song.time_ms, 0);  // reset before the device was tried
    EXPECT_EQ(playing_module(), &song);
    EXPECT_EQ(pcm_ring_data(), nullptr);
    EXPECT_TRUE(module_stop(&song));
    EXPECT_EQ(playing_module(), nullptr);

    // A device that opens but will not play: nothing is left running.
    test_device.refuse_open = false;
    test_device.refuse_play = true;
    EXPECT_FALSE(module_play(&song));
    EXPECT_FALSE(test_device.is_open.load());
    EXPECT_EQ(pcm_ring_data(), nullptr);
}

TEST_F(OutputEngine, WithoutASoundDeviceTheRealBackendSaysNoQuietly) {
    set_audio_device_factory(nullptr);
    // The disk driver cannot write into a folder that does not exist: no device, on any machine.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/nonexistent-yolka-dir/played.raw", 1);
    testing::internal::CaptureStderr();
    const bool played = module_play(&song);
    const std::string printed = testing::internal::GetCapturedStderr();
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    EXPECT_FALSE(played);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(ticks_seen(), 0u);
    EXPECT_TRUE(module_stop(&song));
}

TEST_F(OutputEngine, ManyPlayStopCyclesWhileTheThreadFills) {
    test_device.clocked = true;
    test_device.clock_speed = 40;  // the thread keeps refilling while the caller stops it
    for (int i = 0; i < 200; ++i) {
        ASSERT_TRUE(module_play(&song)) << "cycle " << i;
        if (i % 3 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(i % 7));
        ASSERT_TRUE(module_stop(&song));
    }
    EXPECT_EQ(test_device.opens.load(), 200);
    EXPECT_EQ(test_device.closes.load(), 200);
    EXPECT_GT(ticks_seen(), 200u * 100u);
}

TEST(ThreadPriority, RaisesAsFarAsAllowedAndSaysWhatItGot) {
    ThreadPriority got = ThreadPriority::normal;
    int policy = -1;
    int nice_value = 0;
    std::thread probe([&] {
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

class CorpusPlayback : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto& path : song_bytes::corpus_songs())
            songs.push_back(song_bytes::read_file(path));
        ASSERT_FALSE(songs.empty()) << "no corpus songs in " << YOLKA_CORPUS_DIR;
        reset_test_device();
        set_audio_device_factory(make_test_audio_device);
    }
    void TearDown() override {
        set_audio_device_factory(nullptr);
        module_set_file_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    // Songs nobody here wrote, loaded from memory; the index wraps around the corpus.
    Module* load_song(size_t index) const { return song_bytes::load(songs[index % songs.size()]); }
    std::vector<std::vector<uint8_t>> songs;
};

TEST_F(CorpusPlayback, ThousandPlayStopFreeCycles) {
    // The device runs 40 times faster than real time, so the thread is busy refilling while
    // the caller stops it; every third cycle skips module_stop and leaves it to module_free.
    test_device.clocked = true;
    test_device.clock_speed = 40;
    for (int i = 0; i < 1000; ++i) {
        Module* song = load_song(static_cast<size_t>(i));
        ASSERT_NE(song, nullptr);
        ASSERT_TRUE(module_play(song)) << "cycle " << i;
        if (i % 5 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(i % 11));
        if (i % 3 != 0) {
            ASSERT_TRUE(module_stop(song));
        }
        ASSERT_TRUE(module_free(song));
        ASSERT_EQ(pcm_ring_data(), nullptr);
        ASSERT_EQ(playing_module(), nullptr);
    }
    EXPECT_EQ(test_device.opens.load(), 1000);
    EXPECT_EQ(test_device.closes.load(), 1000);
    EXPECT_FALSE(test_device.is_open.load());
}

TEST_F(CorpusPlayback, FreeingAnySongStopsTheEngineFirst) {
    Module* playing = load_song(0);
    Module* other = load_song(songs.size() - 1);
    ASSERT_NE(playing, nullptr);
    ASSERT_NE(other, nullptr);
    test_device.clocked = true;
    test_device.clock_speed = 40;
    ASSERT_TRUE(module_play(playing));
    ASSERT_TRUE(eventually([] { return write_block.load() != 0; }));
    EXPECT_TRUE(module_free(other));
    EXPECT_FALSE(test_device.is_open.load());
    EXPECT_EQ(playing_module(), nullptr);
    EXPECT_FALSE(filling.load());
    EXPECT_TRUE(thread_finished.load());
    EXPECT_TRUE(module_free(playing));
    EXPECT_FALSE(module_free(nullptr));
}

TEST_F(CorpusPlayback, RefilledBlocksContinueTheMusicSeamlessly) {
    Module* song = load_song(0);
    ASSERT_NE(song, nullptr);
    // The first 2.5 laps of the ring, rendered offline.
    const std::vector<int16_t> expected = render_song(*song, ring_frames * 5 / 2);
    ASSERT_TRUE(module_play(song));
    const int16_t* ring = pcm_ring_data();
    ASSERT_TRUE(std::equal(ring, ring + ring_frames * 2, expected.begin()));

    // The device leaves block 0, then reaches block 60 of its second lap.
    const std::vector<int16_t> before(ring, ring + ring_frames * 2);
    test_device.position = 3536;
    ASSERT_TRUE(eventually([] { return write_block.load() == 1; }));
    const size_t block = block_frames * 2;
    EXPECT_TRUE(std::equal(ring, ring + block, expected.begin() + block_count * block));
    EXPECT_TRUE(std::equal(ring + block, ring + ring_frames * 2, before.begin() + block));

    test_device.position = ring_bytes + 3536 * 60 + 4;
    ASSERT_TRUE(eventually([] { return write_block.load() == 60; }));
    for (int32_t b = 0; b < block_count; ++b) {
        // Blocks 0..59 hold the second lap's music, 60..99 still the first's.
        const size_t lap = b < 60 ? 1 : 0;
        const auto from = expected.begin() + static_cast<long>((lap * block_count + b) * block);
        EXPECT_TRUE(std::equal(ring + b * block, ring + (b + 1) * block, from)) << "block " << b;
    }
    EXPECT_TRUE(module_free(song));
}

// The first and one-past-last non-zero sample of a stereo stream, as frame bounds.
std::pair<size_t, size_t> sounding_frames(const std::vector<int16_t>& samples) {
    size_t first = 0;
    while (first < samples.size() && samples[first] == 0) ++first;
    size_t last = samples.size();
    while (last > first && samples[last - 1] == 0) --last;
    return {first / 2, (last + 1) / 2};
}

TEST_F(CorpusPlayback, WhatTheSoundSystemPlayedIsTheOfflineRender) {
    namespace fs = std::filesystem;
    const fs::path capture =
        fs::temp_directory_path() / ("yolka-played-" + std::to_string(getpid()) + ".raw");
    set_audio_device_factory(nullptr);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);

    Module* song = load_song(0);
    ASSERT_NE(song, nullptr);
    ASSERT_TRUE(module_play(song));
    // The disk driver takes the ring at the pace of real time; 3 s go past the first lap.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(module_stop(song));
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    std::vector<int16_t> played;
    {
        std::ifstream in(capture, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        played.resize(bytes.size() / 2);
        std::memcpy(played.data(), bytes.data(), played.size() * 2);
    }
    fs::remove(capture);
    const std::vector<int16_t> expected = render_song(*song, 44100 * 6);
    module_free(song);

    // The driver writes silence before playback starts and after the reset; the song may
    // itself start with silence, so both are lined up at their first sound.
    const auto [played_start, played_end] = sounding_frames(played);
    const auto [expected_start, expected_end] = sounding_frames(expected);
    ASSERT_LT(expected_start, expected_end);
    const size_t heard = played_end - played_start;
    EXPECT_GT(heard, static_cast<size_t>(ring_frames));  // more than the primed ring
    ASSERT_LE(expected_start + heard, expected.size() / 2);
    const auto from = expected.begin() + static_cast<long>(expected_start * 2);
    EXPECT_TRUE(std::equal(from, from + static_cast<long>(heard * 2),
                           played.begin() + static_cast<long>(played_start * 2)));
}

}  // namespace
