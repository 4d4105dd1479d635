// ReadMe.txt as the greeting's panel reads it: Windows-1251 lines ended by line feeds, each
// within the 254 bytes the reader holds, drawn byte by byte after the letters-only CP866 turn.
#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes Windows-1251 to UTF-8; false if any byte is not a Windows-1251 character.
bool decode_cp1251(const std::string& bytes, std::string& utf8) {
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    std::string out(bytes.size() * 3 + 4, '\0');
    char* in_ptr = const_cast<char*>(bytes.data());
    char* out_ptr = out.data();
    std::size_t in_left = bytes.size(), out_left = out.size();
    bool ok = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) != static_cast<std::size_t>(-1) &&
              in_left == 0;
    iconv_close(cd);
    out.resize(out.size() - out_left);
    utf8 = out;
    return ok;
}

class ReadMe : public ::testing::Test {
  protected:
    void SetUp() override {
        text_ = read_file(YOLKA_BIN_DIR "/ReadMe.txt");
        ASSERT_FALSE(text_.empty()) << "ReadMe.txt is missing or empty in " YOLKA_BIN_DIR;
        std::size_t start = 0;
        for (std::size_t nl; (nl = text_.find('\n', start)) != std::string::npos; start = nl + 1)
            lines_.push_back(text_.substr(start, nl - start));
        tail_ = text_.substr(start);
    }
    std::string text_, tail_;
    std::vector<std::string> lines_;
};

TEST_F(ReadMe, DecodesAsWindows1251BackToItsSource) {
    std::string utf8;
    ASSERT_TRUE(decode_cp1251(text_, utf8)) << "a byte is not a Windows-1251 character";
    EXPECT_EQ(utf8, read_file(YOLKA_SOURCE_DIR "/assets/readme/ReadMe.utf8.txt"));
}

TEST_F(ReadMe, LinesFitTheReaderAndThePanel) {
    EXPECT_GE(lines_.size(), 40u) << "long enough to need scrolling (18 lines show at once)";
    // The reader keeps only lines that end with a line feed.
    EXPECT_EQ(tail_, "") << "the last line has no line feed and would not be shown";
    // 8-pixel glyphs from x = 20 in a 640-pixel window: 77 characters are visible.
    const std::size_t visible = (640 - 20) / 8;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const std::string& line = lines_[i];
        EXPECT_LE(line.size(), 254u) << "line " << i + 1;
        EXPECT_LE(line.size(), visible) << "line " << i + 1 << " runs off the window";
        EXPECT_TRUE(line.empty() || line.back() != '\r') << "line " << i + 1;
    }
}

TEST_F(ReadMe, HoldsOnlyCharactersThePanelShowsAsThemselves) {
    // The panel turns only the Cyrillic letters into CP866; any other byte above 0x7F would
    // come out as a CP866 box-drawing or other symbol, control bytes as blanks.
    for (std::size_t i = 0; i < lines_.size(); ++i)
        for (unsigned char c : lines_[i]) {
            bool ascii = c >= 0x20 && c <= 0x7E;
            bool letter = c >= 0xC0 || c == 0xA8 || c == 0xB8;
            EXPECT_TRUE(ascii || letter) << "line " << i + 1 << " has byte " << int(c);
        }
}

}  // namespace
