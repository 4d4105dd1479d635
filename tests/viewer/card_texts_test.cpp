// The card's texts: their datafile object, and the frame that shows them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_object.h"
#include "card_texts.h"
#include "frame.h"
#include "test_art.h"

namespace {

yolka::CardTexts english() {
    yolka::CardTexts t;
    t.left = "Ann", t.middle = "&", t.right = "Bob", t.under = "crew";
    t.wish = "Happy New Year!";
    t.marquee = {"  HELLO", "", "\xC4\xC0"};  // the last: "ДА"
    return t;
}

TEST(CardTexts, ObjectRoundTrip) {
    for (const yolka::CardTexts& texts : {yolka::builtin_card_texts(), english()}) {
        const auto back = yolka::parse_card_texts(yolka::card_texts_object(texts));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, texts);
    }
    EXPECT_EQ(yolka::builtin_card_texts().wish, yolka::greeting_line);
    EXPECT_EQ(yolka::builtin_card_texts().left, "Tolvene");
}

TEST(CardTexts, ObjectsThatAreNotCardTexts) {
    const std::string good = yolka::card_texts_object(english());
    std::vector<std::string> bad = {
        "",
        "yolka card texts 2\n" + good.substr(good.find('\n') + 1),
        good.substr(0, good.size() - 1),  // the last line unended
        good + "extra=1\n",
    };
    std::string swapped = good;  // keys out of their order
    swapped.replace(swapped.find("left="), 5, "rite=");
    bad.push_back(swapped);
    std::string with_nul = good;
    with_nul[with_nul.find("Ann")] = '\0';
    bad.push_back(with_nul);
    for (const std::string& object : bad)
        EXPECT_FALSE(yolka::parse_card_texts(object).has_value()) << object;
}

TEST(CardTexts, FoundOnlyAfterTheNineObjects) {
    int data = 0;
    std::string object = yolka::card_texts_object(english());
    auto datafile = [&](int objects, int tenth_type, void* tenth, long size) {
        std::vector<DATAFILE> entries(12, DATAFILE{&data, DAT_FONT, 0, nullptr});
        entries[objects] = {nullptr, DAT_END, 0, nullptr};
        if (objects > 9) entries[9] = {tenth, tenth_type, size, nullptr};
        return entries;
    };
    // Nine objects: the built-in texts, whatever lies past the end marker.
    auto nine = datafile(9, DAT_FONT, nullptr, 0);
    EXPECT_EQ(yolka::datafile_card_texts(nine.data()), yolka::builtin_card_texts());
    auto ten = datafile(10, DAT_DATA, object.data(), static_cast<long>(object.size()));
    EXPECT_EQ(yolka::datafile_card_texts(ten.data()), english());
    // A tenth object that is no card's texts is an error, not the built-in card.
    auto font = datafile(10, DAT_FONT, object.data(), static_cast<long>(object.size()));
    EXPECT_FALSE(yolka::datafile_card_texts(font.data()).has_value());
    auto cut = datafile(10, DAT_DATA, object.data(), static_cast<long>(object.size() - 1));
    EXPECT_FALSE(yolka::datafile_card_texts(cut.data()).has_value());
    // A short datafile (its own checks catch it) gives the built-in texts and no out-of-range read.
    auto short_one = datafile(3, DAT_FONT, nullptr, 0);
    EXPECT_EQ(yolka::datafile_card_texts(short_one.data()), yolka::builtin_card_texts());
}

TEST(CardTexts, FrameShowsTheCardsTexts) {
    yolka_test::use_headless_allegro(16);
    set_uformat(U_UTF8);  // what the first frame starts with
    yolka_test::TestGreeting art;
    yolka::Greeting& greeting = art.greeting;
    // Bytes above 0x7F are drawn as single bytes from the first frame on.
    greeting.texts = english();
    greeting.texts.left = "\xC0\xC1\xC2\xC3\xC4";  // АБВГД: five cells, not two-byte sequences
    yolka_test::BitmapPtr frame(create_bitmap(640, 600));
    yolka::compose_frame(greeting, frame.get());
    BITMAP* t = frame.get();
    const int white = makecol(255, 255, 255);
    // The block fonts draw every character but the space as a solid 8x16 cell.
    EXPECT_NE(getpixel(t, 5 + 5 * 8 - 1, 160), 0);
    EXPECT_EQ(getpixel(t, 5 + 5 * 8, 160), 0);
    EXPECT_NE(getpixel(t, 252, 160), 0);  // "&"
    EXPECT_EQ(getpixel(t, 252 + 8, 160), 0);
    EXPECT_NE(getpixel(t, 470 + 3 * 8 - 1, 160), 0);  // "Bob"
    EXPECT_EQ(getpixel(t, 470 + 3 * 8, 160), 0);
    EXPECT_EQ(getpixel(t, 540 + 4 * 8 - 1, 185), white);  // "crew"
    EXPECT_EQ(getpixel(t, 540 + 4 * 8, 185), 0);
    EXPECT_EQ(getpixel(t, 50 + 15 * 8 - 1, 220), white);  // "Happy New Year!"
    EXPECT_EQ(getpixel(t, 50 + 15 * 8, 220), 0);
}

}  // namespace
