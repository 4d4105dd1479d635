// The generator's console font reader and code-page fonts, on small PSF files made here.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "bios_font.h"
#include "code_page.h"
#include "psf_font.h"

namespace {

using namespace yolka::datagen;

// Checks the way from a console font file to a BIOS font: load_console_font reads PSF files,
// code_page_to_unicode gives the character behind a byte, and make_bios_font joins the two before
// write_bios_font saves the result. The fixtures are built byte by byte in memory, written to the
// temporary folder by write_fixture and loaded back by path. Row 0 of a fixture glyph holds a
// number of its own, so one byte shows which glyph a lookup returned. File names are reused, so
// each load must follow its own write.
std::string write_fixture(const std::string& name, const std::vector<std::uint8_t>& bytes,
                          bool gzip = false) {
    std::string path = ::testing::TempDir() + "/" + name;
    if (gzip) {
        gzFile f = gzopen(path.c_str(), "wb");
        gzwrite(f, bytes.data(), unsigned(bytes.size()));
        gzclose(f);
    } else {
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    return path;
}

// Low byte first, as PSF stores its numbers: 0x0410 becomes 10 04.
void put16(std::vector<std::uint8_t>& v, unsigned x) {
    v.insert(v.end(), {std::uint8_t(x), std::uint8_t(x >> 8)});
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// 256 glyphs whose first row holds the glyph's number; glyph 1 is 'A', glyph 2 is 'А' and also
// starts a combining sequence (which must not map), glyph 3 is 'А' again (the first one wins).
std::vector<std::uint8_t> psf1_font() {
    // PSF1 header: two magic bytes, the mode (0x02: a Unicode table follows the glyphs) and 16
    // bytes per glyph.
    std::vector<std::uint8_t> v{0x36, 0x04, 0x02, 16};
    for (int g = 0; g < 256; ++g) {
        v.push_back(std::uint8_t(g));
        v.insert(v.end(), 15, 0);
    }
    for (int g = 0; g < 256; ++g) {
        if (g == 1) put16(v, 'A');
        if (g == 2) {
            put16(v, 0x0410);
            put16(v, 0xFFFE);
            put16(v, 'E');
            put16(v, 0x0301);
        }
        if (g == 3) put16(v, 0x0410);
        // 0xFFFF closes a glyph's entry, so a glyph without characters still takes two bytes; the
        // reader counts glyphs by these marks.
        put16(v, 0xFFFF);
    }
    return v;
}

std::vector<std::uint8_t> psf2_font() {
    std::vector<std::uint8_t> v{0x72, 0xB5, 0x4A, 0x86};
    // Version, header size, flags (1: Unicode table), glyph count, bytes per glyph, height and
    // width. With the magic that makes 4 + 7 * 4 = 32 bytes, the header size given here.
    for (std::uint32_t field : {0u, 32u, 1u, 3u, 16u, 16u, 8u}) put32(v, field);
    for (int g = 0; g < 3; ++g) {
        v.push_back(std::uint8_t(0xA0 + g));
        v.insert(v.end(), 15, 0);
    }
    // PSF2 tables are UTF-8: 0xFF ends a glyph's entry and 0xFE starts a sequence. Neither byte
    // occurs in valid UTF-8.
    v.insert(v.end(), {'A', 0xFF});                          // glyph 0
    v.insert(v.end(), {0xE2, 0x94, 0x94, 0xFE, 'x', 0xFF});  // glyph 1: U+2514, then a sequence
    v.insert(v.end(), {0xD0, 0x90, 0xFF});                   // glyph 2: U+0410
    return v;
}

TEST(ConsoleFont, ReadsPsf1AndPsf2UnicodeTablesPlainOrCompressed) {
    std::string error;
    for (bool gzip : {false, true}) {
        auto font = load_console_font(write_fixture("one.psf", psf1_font(), gzip), error);
        ASSERT_TRUE(font) << error;
        EXPECT_EQ(font->glyphs.size(), 256u);
        EXPECT_EQ(font->find(U'A').value()[0], 1);
        EXPECT_EQ(font->find(U'А').value()[0], 2);
        EXPECT_FALSE(font->find(U'E')) << "code points inside a sequence do not map";
        EXPECT_FALSE(font->find(U'Б'));
    }
    auto font = load_console_font(write_fixture("two.psf", psf2_font()), error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->find(U'A').value()[0], 0xA0);
    EXPECT_EQ(font->find(U'└').value()[0], 0xA1);
    EXPECT_EQ(font->find(U'А').value()[0], 0xA2);
    EXPECT_FALSE(font->find(U'x'));
}

TEST(ConsoleFont, RejectsDamagedOrUnsuitableFiles) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto truncated1 = psf1_font();
    // The header still promises 256 glyphs, but only 100 are left.
    truncated1.resize(4 + 100 * 16);
    cases.push_back({"truncated glyphs", truncated1});
    auto cut_table = psf1_font();
    // Takes the last glyph's end mark and half of the one before it; the glyph rows stay whole.
    cut_table.resize(cut_table.size() - 3);
    cases.push_back({"truncated table", cut_table});
    auto small = psf1_font();
    small[3] = 8;
    cases.push_back({"8x8 font", small});
    auto no_table = psf1_font();
    no_table[2] = 0;
    cases.push_back({"no Unicode table", no_table});
    auto wide = psf2_font();
    // Byte 28 is the low byte of the width, the last header field.
    wide[28] = 9;
    cases.push_back({"9-pixel-wide PSF2", wide});
    auto truncated2 = psf2_font();
    // Leaves the 32-byte header and half of glyph 0.
    truncated2.resize(40);
    cases.push_back({"truncated PSF2", truncated2});
    cases.push_back({"not a font", {'B', 'M', 0, 0, 0, 0}});
    cases.push_back({"empty", {}});
    for (const Case& c : cases) {
        // Fresh for each case, so a message from an earlier file cannot pass for this one's.
        std::string error;
        EXPECT_FALSE(load_console_font(write_fixture("bad.psf", c.bytes), error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    std::string error;
    EXPECT_FALSE(load_console_font(::testing::TempDir() + "/no-such-font.psf", error));
    EXPECT_FALSE(error.empty());
}

TEST(CodePage, MapsBytesToUnicodeThroughIconv) {
    auto cp866 = code_page_to_unicode("CP866");
    auto cp1251 = code_page_to_unicode("CP1251");
    ASSERT_TRUE(cp866 && cp1251);
    struct Case {
        // Refers to the tables inside cp866 and cp1251, which must outlive the cases.
        const std::array<char32_t, 256>& table;
        int byte;
        char32_t expected;
    };
    // An expected 0 means that the byte stands for no character: control codes, 0x7F, and 0x98,
    // which Windows-1251 leaves unassigned.
    const Case cases[] = {
        {*cp866, 'A', U'A'},   {*cp866, 0x80, U'А'},  {*cp866, 0xAF, U'п'},  {*cp866, 0xC0, U'└'},
        {*cp866, 0xE0, U'р'},  {*cp866, 0xF0, U'Ё'},  {*cp866, 0xF1, U'ё'},  {*cp866, 0xDF, U'▀'},
        {*cp866, 0x10, 0},     {*cp866, 0x7F, 0},     {*cp1251, 0xC0, U'А'}, {*cp1251, 0xFF, U'я'},
        {*cp1251, 0xA8, U'Ё'}, {*cp1251, 0xB9, U'№'}, {*cp1251, 0x98, 0},    {*cp1251, 0x00, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.table[c.byte], c.expected) << "byte " << c.byte;
    EXPECT_FALSE(code_page_to_unicode("NO-SUCH-CODE-PAGE"));
}

TEST(BiosFont, PlacesGlyphsByByteAndDrawsMissingBlockElements) {
    std::string error;
    auto font = load_console_font(write_fixture("two.psf", psf2_font()), error);
    ASSERT_TRUE(font) << error;
    // Entries left at 0 have no character; their glyphs stay blank and do not count as missing.
    std::array<char32_t, 256> page{};
    page[0x41] = U'A';
    page[0x80] = U'А';
    page[0xDF] = U'▀';  // not in the font: drawn here
    page[0xDD] = U'▌';
    page[0x90] = U'Б';  // not in the font, no drawing of ours: blank and counted
    BiosFontResult r = make_bios_font(*font, page);
    EXPECT_EQ(r.missing, 1);
    EXPECT_EQ(r.font[0x41][0], 0xA0);
    EXPECT_EQ(r.font[0x80][0], 0xA2);
    EXPECT_EQ(r.font[0x90], Glyph{});
    EXPECT_EQ(r.font[0x00], Glyph{});
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(r.font[0xDF][y], y < 8 ? 0xFF : 0x00) << "row " << y;
        EXPECT_EQ(r.font[0xDD][y], 0xF0) << "row " << y;
    }

    std::string path = ::testing::TempDir() + "/font.fnt";
    ASSERT_TRUE(write_bios_font(r.font, path));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 4096u);
    // A byte's glyph starts at byte * 16, here 1040. The cast matters where char is signed: 0xA0
    // would read as -96.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0x41 * 16]), 0xA0);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0xDF * 16 + 7]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0xDF * 16 + 8]), 0x00);
}

}  // namespace
