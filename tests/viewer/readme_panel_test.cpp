/*
 * Checks the text panel in three parts: conversion from Windows-1251 to CP866, reading lines from
 * a file, and one drawing step with its scrolling. Conversion is compared with iconv, and reading
 * goes through a temporary file. The drawing tests fill the panel with a staircase of blocks, run
 * a step on a memory bitmap and find each line by searching down its own pixel column.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame.h"
#include "readme_panel.h"
#include "test_art.h"

namespace {

using yolka::cp1251_to_cp866;

// Converts one byte between code pages with glibc's tables; -1 when it has no counterpart.
int iconv_byte(const char* to, const char* from, unsigned char byte) {
    // The target comes first, then the source. A converter that cannot be opened gives -2, apart
    // from the -1 of an unmapped byte; for a letter both fail the test.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -2;
    char in = static_cast<char>(byte);
    char out[8];
    char* in_ptr = &in;
    char* out_ptr = out;
    size_t in_left = 1, out_left = sizeof out;
    const size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    iconv_close(cd);
    if (done == static_cast<size_t>(-1) || out_ptr - out != 1) return -1;
    return static_cast<unsigned char>(out[0]);
}

TEST(Cp1251ToCp866, CyrillicLettersMoveEveryOtherByteStays) {
    int letters = 0;
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<unsigned char>(b);
        // A Cyrillic letter of Windows-1251 is one that also exists in CP866 and changes place
        // only among the bytes from 0x80 up; the rest stays as it is.
        const int in866 = iconv_byte("CP866", "CP1251", byte);
        // 0xC0 to 0xFF are 64 letters; Ё and ё stand apart at 0xA8 and 0xB8, which makes the 66
        // counted below.
        const bool letter = b >= 0xC0 || b == 0xA8 || b == 0xB8;
        if (letter) {
            ++letters;
            ASSERT_GE(in866, 0) << b;
            EXPECT_EQ(cp1251_to_cp866(byte), in866) << "byte " << b;
        } else {
            EXPECT_EQ(cp1251_to_cp866(byte), byte) << "byte " << b;
        }
    }
    EXPECT_EQ(letters, 66);
    // Fixed values that do not depend on iconv. Capitals move down by 0x40, but small letters from
    // 0xF0 up move by 0x10: 0xF7 becomes 0xE7.
    EXPECT_EQ(cp1251_to_cp866(0xD7), 0x97);  // Ч
    EXPECT_EQ(cp1251_to_cp866(0xA8), 0xF0);  // Ё
    EXPECT_EQ(cp1251_to_cp866(0xF7), 0xE7);  // ч
    EXPECT_EQ(cp1251_to_cp866(0xB8), 0xF1);  // ё
}

std::vector<std::string> read_lines(const std::string& content) {
    std::string copy = content;
    // fmemopen would see an empty buffer as an error; a temporary file behaves like the real one.
    std::FILE* file = std::tmpfile();
    std::fwrite(copy.data(), 1, copy.size(), file);
    // A stream just written must be repositioned before it is read, and reading has to start at
    // the first byte.
    std::rewind(file);
    yolka::ReadmePanel panel;
    yolka::read_readme_lines(file, panel);
    std::fclose(file);
    return panel.readme_lines;
}

TEST(ReadmeReading, LineCases) {
    using Lines = std::vector<std::string>;
    const std::string long_line(300, 'x');
    struct Case {
        const char* name;
        std::string content;
        Lines lines;
    } cases[] = {
        {"empty file", "", {}},
        {"no line feed at all", "abc", {}},
        {"last line without line feed is dropped", "a\nb", {"a"}},
        {"last line with line feed is kept", "a\nb\n", {"a", "b"}},
        {"CR before LF is dropped", "a\r\nb\r\n", {"a", "b"}},
        {"lone CR stays", "a\rb\n", {"a\rb"}},
        {"only the CR before LF goes", "a\r\r\n", {"a\r"}},
        {"empty lines are stored", "\n\n x\n", {"", "", " x"}},
        {"0xFF is a letter, not the end", "\xFF\xFF\n\xFF\n", {"\xEF\xEF", "\xEF"}},
        {"a NUL ends the line's text", std::string("ab\0cd\nz\n", 8), {"ab", "z"}},
        {"Cyrillic converted", "\xD7\xA8\xF7\xB8\n", {"\x97\xF0\xE7\xF1"}},
        {"over-long line keeps its first 254 bytes",
         long_line + "\ny\n",
         {std::string(254, 'x'), "y"}},
        {"254 bytes and CR LF", std::string(254, 'x') + "\r\n", {std::string(254, 'x')}},
        {"255 bytes", std::string(255, 'x') + "\n", {std::string(254, 'x')}},
        {"253 bytes and CR LF", std::string(253, 'x') + "\r\n", {std::string(253, 'x')}},
    };
    for (const Case& c : cases) EXPECT_EQ(read_lines(c.content), c.lines) << c.name;
}

class PanelDrawing : public ::testing::Test {
  protected:
    // The depth is set before create_bitmap, since a new bitmap takes the current one. A null font
    // fails here and the test body is skipped.
    void SetUp() override {
        yolka_test::use_headless_allegro(16);
        target_.reset(create_bitmap(640, 600));
        clear_bitmap(target_.get());
        font_ = yolka_test::block_font();
        ASSERT_TRUE(font_);
    }
    // Line i is i spaces and a block, so each line's block stands in its own column.
    void make_lines(int count) {
        for (int i = 0; i < count; ++i) panel_.readme_lines.push_back(std::string(i, ' ') + "#");
    }
    void draw() { yolka::panel_step(target_.get(), font_.get(), panel_); }
    // Top row of the block of line i, or -1 when it is not drawn.
    int top_of_line(int i) {
        const int x = 20 + 8 * i + 3;
        for (int y = 240; y < 560; ++y) {
            if (getpixel(target_.get(), x, y) == makecol(255, 255, 255)) return y;
        }
        return -1;
    }
    yolka_test::BitmapPtr target_;
    yolka_test::FontPtr font_;
    yolka::ReadmePanel panel_;
};

TEST_F(PanelDrawing, FourLinesAtTwoAndAHalf) {
    make_lines(4);
    panel_.scroll_position = 2.5;
    draw();
    EXPECT_EQ(top_of_line(0), -1);
    EXPECT_EQ(top_of_line(1), -1);
    EXPECT_EQ(top_of_line(2), 257);
    EXPECT_EQ(top_of_line(3), 272);
}

TEST_F(PanelDrawing, EighteenLinesAtMostFromTheTop) {
    make_lines(30);
    draw();
    for (int i = 0; i < 18; ++i) EXPECT_EQ(top_of_line(i), 264 + 15 * i) << i;
    for (int i = 18; i < 30; ++i) EXPECT_EQ(top_of_line(i), -1) << i;
    EXPECT_EQ(yolka_test::count_pixels_not_black(target_.get(), 0, 0, 639, 263), 0);
}

TEST_F(PanelDrawing, ScrollIsClampedToTheLines) {
    make_lines(5);
    panel_.scroll_position = 5.0;
    draw();
    EXPECT_EQ(panel_.scroll_position, 5.0);
    EXPECT_EQ(yolka_test::count_pixels_not_black(target_.get(), 0, 0, 639, 599), 0);

    panel_.scroll_position = 25.0;  // Page Down past the end stops at the end
    draw();
    EXPECT_EQ(panel_.scroll_position, 5.0);

    panel_.scroll_position = -30.0;
    draw();
    EXPECT_EQ(panel_.scroll_position, 0.0);
    EXPECT_EQ(top_of_line(0), 264);

    // Comparisons with NaN are false, so a clamp made of plain comparisons could let it through;
    // the step must still end at 0.
    panel_.scroll_position = std::numeric_limits<double>::quiet_NaN();
    draw();
    EXPECT_EQ(panel_.scroll_position, 0.0);
}

TEST_F(PanelDrawing, EmptyPanelStaysAtZero) {
    double& scroll = panel_.scroll_position;
    yolka::apply_key(KEY_PGDN, scroll, 0);
    draw();
    EXPECT_EQ(scroll, 0.0);
    EXPECT_EQ(yolka_test::count_pixels_not_black(target_.get(), 0, 0, 639, 599), 0);
}

TEST_F(PanelDrawing, TenDownPressesFallShortOfOneLine) {
    make_lines(3);
    for (int i = 0; i < 10; ++i) yolka::apply_key(KEY_DOWN, panel_.scroll_position, 3);
    EXPECT_EQ(panel_.scroll_position, 0.9999999999999999);
    draw();
    EXPECT_EQ(top_of_line(0), 250);
    EXPECT_EQ(top_of_line(1), 265);

    clear_bitmap(target_.get());
    yolka::apply_key(KEY_DOWN, panel_.scroll_position, 3);
    draw();
    EXPECT_EQ(top_of_line(0), -1);
    EXPECT_EQ(top_of_line(1), 263);
}

}  // namespace
