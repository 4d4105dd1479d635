#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <string>

#include "fatal_error.h"
#include "greeting_data.h"

namespace {

TEST(DatafileObject, FindsOnlyExistingObjectsOfTheirKind) {
    int font_data = 0, bitmap_data = 0;
    // Two objects and the end marker; what lies beyond the marker must never be read.
    DATAFILE entries[] = {
        {&font_data, DAT_FONT, 0, nullptr},
        {&bitmap_data, DAT_BITMAP, 0, nullptr},
        {nullptr, DAT_END, 0, nullptr},
        {&font_data, DAT_FONT, 0, nullptr},  // garbage past the end
    };
    EXPECT_EQ(yolka::datafile_object(entries, 0, DAT_FONT), &font_data);
    EXPECT_EQ(yolka::datafile_object(entries, 1, DAT_BITMAP), &bitmap_data);
    EXPECT_EQ(yolka::datafile_object(entries, 0, DAT_BITMAP), nullptr);
    EXPECT_EQ(yolka::datafile_object(entries, 1, DAT_FONT), nullptr);
    EXPECT_EQ(yolka::datafile_object(entries, 2, DAT_END), nullptr);
    EXPECT_EQ(yolka::datafile_object(entries, 3, DAT_FONT), nullptr);
    EXPECT_EQ(yolka::datafile_object(entries, -1, DAT_FONT), nullptr);
    EXPECT_EQ(yolka::datafile_object(nullptr, 0, DAT_FONT), nullptr);

    DATAFILE null_data[] = {{nullptr, DAT_FONT, 0, nullptr}, {nullptr, DAT_END, 0, nullptr}};
    EXPECT_EQ(yolka::datafile_object(null_data, 0, DAT_FONT), nullptr);
}

// The message reaches the user through the library's message function, which, with no
// message-box program on the PATH, prints it on standard output; the test reads it on stderr.
void fail_with(const char* format, const char* argument) {
    setenv("PATH", "/nonexistent", 1);
    unsetenv("DISPLAY");
    dup2(STDERR_FILENO, STDOUT_FILENO);
    if (argument) {
        yolka::fatal_error(format, argument);
    } else {
        yolka::fatal_error(format);
    }
}

TEST(FatalErrorDeathTest, ShowsTheMessageAndExitsWithMinusOne) {
    EXPECT_EXIT(fail_with("Cannot load %s!", "intro.mod"), ::testing::ExitedWithCode(255),
                "Cannot load intro.mod!");
}

TEST(FatalErrorDeathTest, LongMessagesAreCutAt255Characters) {
    const std::string long_text = std::string(250, 'a') + "bcdefghijklmnop";
    EXPECT_EXIT(fail_with("%s", long_text.c_str()), ::testing::ExitedWithCode(255),
                "^" + std::string(250, 'a') + "bcdef$");
}

TEST(FatalErrorDeathTest, NullFormatExitsSilently) {
    EXPECT_EXIT(fail_with(nullptr, nullptr), ::testing::ExitedWithCode(255), "^$");
}

}  // namespace
