// Our datafile packer: the exact layout of a small set of objects, the compression against a
// hand-worked case, and Allegro reading back what it wrote.
#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "datafile_objects.h"
#include "lzss.h"

namespace {

using namespace yolka::datagen;

std::string bytes(std::initializer_list<int> list) {
    std::string out;
    for (int b : list) out.push_back(char(b));
    return out;
}

// A 6 x 4 grid (255) holding a 2 x 2 and a 1 x 2 cell.
IndexedImage mono_grid() {
    IndexedImage image(6, 4, 255);
    const std::uint8_t rows[2][6] = {{255, 1, 0, 255, 0, 255}, {255, 0, 1, 255, 1, 255}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x) image.at(x, y + 1) = rows[y][x];
    return image;
}

std::vector<DatafileObject> small_set() {
    RgbImage picture(2, 1);
    picture.at(0, 0) = {1, 2, 3};
    picture.at(1, 0) = {4, 5, 6};
    RgbImage colour(3, 3, {255, 255, 0});
    colour.at(1, 1) = {10, 20, 30};
    IndexedImage palette_picture(1, 1);
    palette_picture.palette[0] = {255, 128, 7};
    return {bitmap_object("PIC", picture), *grid_font_object("FNT", mono_grid()),
            *grid_font_object("COL", colour), palette_object("PAL", palette_picture),
            data_object("TXT", "hi")};
}

std::string object_head(const std::string& name, const char* type, int size) {
    return "propNAME" + bytes({0, 0, 0, int(name.size())}) + name + type +
           bytes({0, 0, size >> 8, size & 0xFF, 0, 0, size >> 8, size & 0xFF});
}

TEST(DatafilePack, SmallSetHasAllegrosLayout) {
    std::string expected = "ALL." + bytes({0, 0, 0, 5});
    // Depth 24, 2 x 1, red-green-blue.
    expected += object_head("PIC", "BMP ", 12) + bytes({0, 24, 0, 2, 0, 1, 1, 2, 3, 4, 5, 6});
    // New-format font, one mono range 0x20..0x21: a 2 x 2 glyph (ink at top left and bottom
    // right) and a 1 x 2 one (ink below).
    expected += object_head("FNT", "FONT", 25) +
                bytes({0, 0, 0, 1, 1,    0,    0, 0, 0x20, 0, 0,    0,   0x21,  //
                       0, 2, 0, 2, 0x80, 0x40, 0, 1, 0,    2, 0x00, 0x80});
    // A 24-bit colour range with one 1 x 1 glyph.
    expected += object_head("COL", "FONT", 20) +
                bytes({0, 0, 0, 1, 24, 0, 0, 0, 0x20, 0, 0, 0, 0x20, 0, 1, 0, 1, 10, 20, 30});
    // 6-bit entries and a zero each.
    expected += object_head("PAL", "PAL ", 1024) + bytes({63, 32, 1, 0}) + std::string(1020, '\0');
    expected += object_head("TXT", "DATA", 2) + "hi";
    EXPECT_EQ(datafile_body(small_set()), expected);
}

TEST(DatafilePack, GridWithoutCellsGivesNoFont) {
    EXPECT_FALSE(grid_font_object("X", IndexedImage(4, 4, 255)));
    EXPECT_FALSE(grid_font_object("X", RgbImage(4, 4, {255, 0, 255})));
}

// Worked by hand: three literals (flags 1, 1, 1), then six bytes from where they began (0xFEE,
// the first byte after the window's initial 4078 zeros): position 0xEE and 0xF0 | (6 - 3).
TEST(DatafilePack, CompressionOfARepeat) {
    EXPECT_EQ(lzss_compress("abcabcabc"), bytes({0x07, 'a', 'b', 'c', 0xEE, 0xF3}));
    EXPECT_EQ(lzss_compress(""), "");
}

// Packing with a memo resumes from a state the last input left, so each of these inputs, packed
// one after another through one memo, must still come out as when packed alone: the same start
// and a changed end, a change early on, a shorter and a longer input, one ending where a state
// was saved, and the first input again.
TEST(DatafilePack, CompressionResumedGivesTheSameBytes) {
    std::mt19937 random(11);
    std::string base;
    while (base.size() < 70000) {
        if (random() % 2 == 0 || base.size() < 40)
            for (int i = 0; i < 30; ++i) base.push_back(char('a' + random() % 4));
        else
            base += base.substr(base.size() - 1 - random() % 30, 3 + random() % 20);
    }
    std::string late = base;
    late[60000] = '!';
    std::string early = base;
    early[100] = '!';
    const std::vector<std::string> inputs = {
        base,
        late,
        base + "tail",
        base.substr(0, 50000),
        early,
        base.substr(0, 16384),
        base.substr(0, 16385) + "xyz",
        base + base.substr(0, 5000),
        "",
        "abcabcabc",
        base,
    };
    LzssMemo memo;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(lzss_compress(inputs[i], &memo), lzss_compress(inputs[i])) << "input " << i;
}

class DatafileReadBack : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!system_driver) {
            ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, std::atexit), 0);
        }
        set_color_depth(24);
        set_color_conversion(COLORCONV_NONE);
    }
    std::string write(const std::string& contents) {
        path_ = ::testing::TempDir() + "pack_test_" + std::to_string(getpid()) + ".dat";
        std::ofstream(path_, std::ios::binary) << contents;
        return path_;
    }
    void TearDown() override { std::remove(path_.c_str()); }
    std::string path_;
};

// Allegro's packfile reader undoes the compression of data with long and short repeats,
// runs across the window's end and bytes that never repeat.
TEST_F(DatafileReadBack, AllegroUnpacksWhatWasCompressed) {
    std::mt19937 random(7);
    std::string input;
    while (input.size() < 20000) {
        const int kind = int(random() % 3);
        if (kind == 0 || input.size() < 20) {
            for (int i = 0; i < 50; ++i) input.push_back(char(random()));
        } else if (kind == 1) {
            input += input.substr(
                input.size() - 1 - random() % std::min<std::size_t>(4000, input.size() - 1),
                3 + random() % 30);
        } else {
            input.append(1 + random() % 100, char(random()));
        }
    }
    PACKFILE* file = pack_fopen(write("slh!" + lzss_compress(input)).c_str(), F_READ_PACKED);
    ASSERT_NE(file, nullptr);
    std::string read(input.size() + 1, '\0');
    const long got = pack_fread(read.data(), long(read.size()), file);
    pack_fclose(file);
    ASSERT_EQ(got, long(input.size()));
    read.resize(got);
    EXPECT_EQ(read, input);
}

TEST_F(DatafileReadBack, AllegroLoadsTheObjects) {
    DATAFILE* data = load_datafile(write(pack_datafile(small_set())).c_str());
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data[0].type, DAT_BITMAP);
    auto* picture = static_cast<BITMAP*>(data[0].dat);
    EXPECT_EQ(picture->w, 2);
    EXPECT_EQ(getpixel(picture, 1, 0), makecol24(4, 5, 6));
    ASSERT_EQ(data[1].type, DAT_FONT);
    auto* mono = static_cast<FONT*>(data[1].dat);
    EXPECT_TRUE(is_mono_font(mono));
    EXPECT_EQ(text_length(mono, " !"), 3);
    EXPECT_EQ(text_height(mono), 2);
    ASSERT_EQ(data[2].type, DAT_FONT);
    EXPECT_TRUE(is_color_font(static_cast<FONT*>(data[2].dat)));
    ASSERT_EQ(data[3].type, DAT_PALETTE);
    EXPECT_EQ(static_cast<RGB*>(data[3].dat)[0].g, 32);
    ASSERT_EQ(data[4].type, DAT_DATA);
    EXPECT_EQ(std::string(static_cast<char*>(data[4].dat), data[4].size), "hi");
    EXPECT_EQ(data[5].type, DAT_END);
    EXPECT_STREQ(get_datafile_property(&data[1], DAT_ID('N', 'A', 'M', 'E')), "FNT");
    unload_datafile(data);
}

}  // namespace
