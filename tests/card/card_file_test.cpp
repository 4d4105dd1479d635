// Reading card descriptions.
#include <gtest/gtest.h>

#include "card_file.h"

namespace {

using yolka::card::parse_card_file;

TEST(CardFile, KeysValuesCommentsAndQuotes) {
    const auto card = parse_card_file(
        "\xEF\xBB\xBF[card]\n"
        "# a comment\n"
        "; another\n"
        "\n"
        "  year=2028  \r\n"
        "left = \xD0\x94\xD1\x8F\xD1\x82\xD0\xB5\xD0\xBB\n"  // Дятел
        "marquee1 = \"   KEEP  \"\n"
        "under =\n");
    EXPECT_TRUE(card.errors.empty());
    ASSERT_EQ(card.values.size(), 4u);
    EXPECT_EQ(card.values.at("year").text, U"2028");
    EXPECT_EQ(card.values.at("year").line, 5);
    EXPECT_EQ(card.values.at("year").column, 8);
    EXPECT_EQ(card.values.at("left").text, U"Дятел");
    EXPECT_EQ(card.values.at("left").column, 8);
    EXPECT_EQ(card.values.at("marquee1").text, U"   KEEP  ");
    EXPECT_EQ(card.values.at("marquee1").column, 13);  // inside the quotes
    // A key with nothing after the equals sign is kept as an empty value, distinct from a key not
    // given.
    EXPECT_EQ(card.values.at("under").text, U"");
}

// Each text holds exactly one fault, and what is well formed around it must add none. Columns
// count from 1 over the whole line: in "left = ab" the letters are at 8 and 9, so the bad byte is
// at 10. A sequence cut short is reported at its first byte.
TEST(CardFile, FaultsWithTheirLines) {
    struct {
        const char* text;
        int line;
        const char* message;
    } cases[] = {
        {"year = 2028\ncolour = red\n", 2, "unknown key \"colour\""},
        {"left = a\nleft = b\n", 2, "left: given twice (first on line 1)"},
        {"\n\nwish\n", 3, "not a `key = value` line"},
        {"wish = \"open\n", 1, "wish: the value's closing quote is missing"},
        {"left = ab\xFF\n", 1, "column 10: not UTF-8 text"},
        {"left = \xC3\n", 1, "column 8: not UTF-8 text"},          // cut short
        {"left = \xED\xA0\x80\n", 1, "column 8: not UTF-8 text"},  // a surrogate
        {"left = \xC0\xAF\n", 1, "column 8: not UTF-8 text"},      // overlong
        {"year = 1\n[other]\n", 2, "only one [card] section, before the keys, is known"},
    };
    for (const auto& c : cases) {
        const auto card = parse_card_file(c.text);
        ASSERT_EQ(card.errors.size(), 1u) << c.text;
        EXPECT_EQ(card.errors[0].line, c.line) << c.text;
        EXPECT_EQ(card.errors[0].message, c.message) << c.text;
    }
}

// One character of each UTF-8 length, from one byte to four.
TEST(CardFile, Utf8BothWays) {
    const std::u32string text = U"aЖ€😀";
    const std::string bytes = yolka::card::encode_utf8(text);
    EXPECT_EQ(bytes, "a\xD0\x96\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(yolka::card::decode_utf8(bytes, nullptr), text);
}

}  // namespace
