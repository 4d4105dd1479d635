// The memory file hooks: reads, seeks and tells served from a copy of the whole file.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "mem_file.h"

namespace {

// Each test gets a file of 50 bytes in which every byte equals its offset, so a byte that was read
// tells where it came from.
class MemFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Names of parameterised tests contain a slash, as in "EndsInsideTheFile/set", which would
        // be taken for a directory in the path.
        for (char& ch : name)
            if (ch == '/') ch = '_';
        path_ = ::testing::TempDir() + "mem_file_test_" + name + ".bin";
        FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (int i = 0; i < 50; ++i) std::fputc(i, f);
        std::fclose(f);
        file_ = mem_file_open(path_.c_str());
        ASSERT_NE(file_, nullptr);
    }
    void TearDown() override {
        mem_file_close(file_);
        std::remove(path_.c_str());
    }
    // The buffer is filled with 0xAA, a value the file does not contain, so bytes the read left
    // alone can be recognised in last_. It has at least one byte even for a size of zero or less,
    // which gives the call a real pointer.
    int32_t read(int32_t size) {
        std::vector<uint8_t> buffer(size > 0 ? size : 1, 0xAA);
        const int32_t n = mem_file_read(buffer.data(), size, file_);
        last_ = buffer;
        return n;
    }

    std::string path_;
    void* file_ = nullptr;
    std::vector<uint8_t> last_;
};

TEST_F(MemFileTest, HoldsTheWholeFile) {
    const auto* m = static_cast<MemFile*>(file_);
    EXPECT_EQ(m->length, 50);
    EXPECT_EQ(m->position, 0);
    ASSERT_NE(m->data, nullptr);
    EXPECT_EQ(m->data[49], 49);
}

// Asking for exactly what remains and asking for more both stop at 50: from 40, a read of 20
// returns 10 and leaves the rest of the buffer alone. At the end a read returns 0.
TEST_F(MemFileTest, ReadsUpToTheEnd) {
    mem_file_seek(file_, 40, 0);
    EXPECT_EQ(read(10), 10);
    EXPECT_EQ(last_[0], 40);
    EXPECT_EQ(last_[9], 49);
    EXPECT_EQ(mem_file_tell(file_), 50);
    EXPECT_EQ(read(1), 0);
    EXPECT_EQ(read(10), 0);
    EXPECT_EQ(last_[0], 0xAA);  // nothing copied

    mem_file_seek(file_, 40, 0);
    EXPECT_EQ(read(20), 10);
    EXPECT_EQ(last_[9], 49);
    EXPECT_EQ(last_[10], 0xAA);
    EXPECT_EQ(mem_file_tell(file_), 50);
}

TEST_F(MemFileTest, ZeroAndNegativeSizesCopyNothing) {
    mem_file_seek(file_, 5, 0);
    EXPECT_EQ(read(0), 0);
    EXPECT_EQ(read(-4), 0);
    EXPECT_EQ(mem_file_tell(file_), 5);
}

// The position is first set to from, then moved by offset under mode: 0 counts from the start, 1
// from the current position and 2 from the end. want is the position afterwards.
struct SeekCase {
    const char* name;
    int32_t from;
    int32_t offset;
    int32_t mode;
    int32_t want;
};

// GoogleTest finds this function through the argument's namespace and prints the name in place of
// the struct's raw bytes.
void PrintTo(const SeekCase& c, std::ostream* os) {
    *os << c.name;
}

// MemFileTest already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class MemFileSeek : public MemFileTest, public ::testing::WithParamInterface<SeekCase> {};

// Results are held within 0..50: 12 - 30 gives 0 and 10 + 100 gives 50. An unknown mode leaves the
// position at 12. In the overflow cases 40 + INT32_MAX does not fit in 32 bits, and a sum that
// wrapped to a negative number would end at 0 instead of 50.
TEST_P(MemFileSeek, EndsInsideTheFile) {
    const SeekCase& c = GetParam();
    mem_file_seek(file_, c.from, 0);
    ASSERT_EQ(mem_file_tell(file_), c.from);
    mem_file_seek(file_, c.offset, c.mode);
    EXPECT_EQ(mem_file_tell(file_), c.want);
    // A read from there copies the bytes at that position, never from before the data.
    const int32_t n = read(1);
    EXPECT_EQ(n, c.want < 50 ? 1 : 0);
    if (n == 1) {
        EXPECT_EQ(last_[0], c.want);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, MemFileSeek,
                         ::testing::Values(SeekCase{"set", 0, 17, 0, 17},
                                           SeekCase{"set_past_end", 0, 60, 0, 50},
                                           SeekCase{"relative", 10, 5, 1, 15},
                                           SeekCase{"relative_past_end", 10, 100, 1, 50},
                                           SeekCase{"from_end_back", 0, -10, 2, 40},
                                           SeekCase{"from_end_forward", 0, 5, 2, 50},
                                           SeekCase{"unknown_mode", 12, 3, 3, 12},
                                           SeekCase{"negative_set", 12, -1, 0, 0},
                                           SeekCase{"relative_before_start", 12, -30, 1, 0},
                                           SeekCase{"from_end_before_start", 12, -80, 2, 0},
                                           SeekCase{"relative_overflow", 40, INT32_MAX, 1, 50},
                                           SeekCase{"from_end_overflow", 0, INT32_MAX, 2, 50}),
                         [](const auto& info) { return std::string(info.param.name); });

// Opening a file that does not exist still returns a handle, with no data and length 0. Callers
// can read, seek and close it as usual; every position is held at 0, and the handle must still be
// closed.
TEST(MemFile, MissingFileIsEmptyButUsable) {
    void* file = mem_file_open("/nonexistent/mem_file_test/none.xm");
    ASSERT_NE(file, nullptr);
    const auto* m = static_cast<MemFile*>(file);
    EXPECT_EQ(m->length, 0);
    EXPECT_EQ(m->data, nullptr);
    uint8_t buffer[8] = {};
    EXPECT_EQ(mem_file_read(buffer, 8, file), 0);
    mem_file_seek(file, 10, 0);
    EXPECT_EQ(mem_file_tell(file), 0);
    mem_file_seek(file, 0, 2);
    EXPECT_EQ(mem_file_tell(file), 0);
    mem_file_close(file);
}

TEST(MemFile, UnreadableAndEmptyFilesAreEmpty) {
    // A directory opens for reading on Linux but cannot be read.
    void* dir = mem_file_open(::testing::TempDir().c_str());
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(static_cast<MemFile*>(dir)->length, 0);
    EXPECT_EQ(static_cast<MemFile*>(dir)->data, nullptr);
    mem_file_close(dir);

    const std::string path = ::testing::TempDir() + "mem_file_test_empty.bin";
    // Opening for writing and closing at once leaves a file of zero bytes.
    std::fclose(std::fopen(path.c_str(), "wb"));
    void* empty = mem_file_open(path.c_str());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(static_cast<MemFile*>(empty)->length, 0);
    uint8_t b = 0;
    EXPECT_EQ(mem_file_read(&b, 1, empty), 0);
    mem_file_close(empty);
    std::remove(path.c_str());
}

}  // namespace
