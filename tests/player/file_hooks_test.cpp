/*
 * Checks how a set of file callbacks is installed and how the stream wrappers pass calls to it.
 * The hooks are fakes that log their names into one shared list, so a test can tell which set
 * answered and in what order. The installed set is global state: the fixture empties the log
 * before each test and uninstalls the hooks after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_stream.h"
#include "player/player.h"

namespace {

// A recording hook set: each hook logs its call so a test can see which set answered.
std::vector<std::string> calls;
// Only the address matters: it serves as the handle, and close_a compares against it.
int handle_token = 7;

void* open_a(const char*) {
    calls.push_back("open_a");
    return &handle_token;
}
void* open_b(const char*) {
    calls.push_back("open_b");
    return &handle_token;
}
void* open_none(const char*) {
    calls.push_back("open_none");
    return nullptr;
}
void close_a(void* h) {
    calls.push_back(h == &handle_token ? "close_a" : "close_a?");
}
void close_b(void*) {
    calls.push_back("close_b");
}
int32_t read_a(void*, int32_t size, void*) {
    calls.push_back("read_a");
    return size;
}
// Returns 3 whatever size is asked for, so the test can see that a short count reaches the caller
// unchanged.
int32_t read_b(void*, int32_t, void*) {
    calls.push_back("read_b");
    return 3;
}
void seek_a(void*, int32_t, int32_t) {
    calls.push_back("seek_a");
}
void seek_b(void*, int32_t pos, int32_t mode) {
    calls.push_back("seek_b " + std::to_string(pos) + " " + std::to_string(mode));
}
// The tell hooks do not log; their different results, 11 and 22, show which set answered.
int32_t tell_a(void*) {
    return 11;
}
int32_t tell_b(void*) {
    return 22;
}

class FileHooks : public ::testing::Test {
  protected:
    void SetUp() override { calls.clear(); }
    void TearDown() override {
        module_set_file_callbacks(nullptr, nullptr, nullptr, nullptr, nullptr);
    }
};

TEST_F(FileHooks, AnyNullHookLeavesTheSetEmpty) {
    module_set_file_callbacks(open_a, close_a, read_a, seek_a, tell_a);
    ASSERT_TRUE(yolka::file_hooks_installed());
    const FileCallbacks full{open_a, close_a, read_a, seek_a, tell_a};
    // Each pass withholds one hook from an otherwise complete set.
    for (int missing = 0; missing < 5; ++missing) {
        module_set_file_callbacks(
            missing == 0 ? nullptr : full.open, missing == 1 ? nullptr : full.close,
            missing == 2 ? nullptr : full.read, missing == 3 ? nullptr : full.seek,
            missing == 4 ? nullptr : full.tell);
        EXPECT_FALSE(yolka::file_hooks_installed()) << "missing hook " << missing;
        // With no hooks a stream cannot be opened, and no hook is called.
        EXPECT_EQ(yolka::stream_open("song.xm"), nullptr);
        EXPECT_TRUE(calls.empty());
        // Puts the full set back, so that the next pass again shows an incomplete set clearing a
        // working one.
        module_set_file_callbacks(open_a, close_a, read_a, seek_a, tell_a);
    }
}

TEST_F(FileHooks, CompleteSetReplacesEarlierSetWhole) {
    module_set_file_callbacks(open_a, close_a, read_a, seek_a, tell_a);
    module_set_file_callbacks(open_b, close_b, read_b, seek_b, tell_b);
    yolka::FileStream* s = yolka::stream_open("x");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->handle, &handle_token);
    char buf[8];
    EXPECT_EQ(yolka::stream_read(buf, 8, s), 3);
    yolka::stream_seek(s, -5, 1);
    EXPECT_EQ(yolka::stream_tell(s), 22);
    yolka::stream_close(s);
    // There is no entry for tell, as its hook keeps no log.
    EXPECT_EQ(calls, (std::vector<std::string>{"open_b", "read_b", "seek_b -5 1", "close_b"}));
}

TEST_F(FileHooks, OpenFailureGivesNullStreamAndNoClose) {
    module_set_file_callbacks(open_none, close_a, read_a, seek_a, tell_a);
    EXPECT_EQ(yolka::stream_open("missing"), nullptr);
    // The open hook returned no handle, so there is nothing to close.
    EXPECT_EQ(calls, (std::vector<std::string>{"open_none"}));
}

TEST_F(FileHooks, NullStreamWrappersDoNothing) {
    // A full set is installed on purpose: the empty log then shows that the null stream, not a
    // lack of hooks, stopped the calls.
    module_set_file_callbacks(open_a, close_a, read_a, seek_a, tell_a);
    char buf[4] = {1, 2, 3, 4};
    EXPECT_EQ(yolka::stream_read(buf, 4, nullptr), 0);
    yolka::stream_seek(nullptr, 10, 0);
    EXPECT_EQ(yolka::stream_tell(nullptr), 0);
    yolka::stream_close(nullptr);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(buf[0], 1);
}

}  // namespace
