// The texts a card may change: the three captions, the word under the right one, the wish and
// the marquee's three segments. A datafile may carry them in an object after the nine; without
// one the greeting shows its own. No Allegro here: the card maker writes the same object.
#ifndef YOLKA_CARD_TEXTS_H
#define YOLKA_CARD_TEXTS_H

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace yolka {

// All Windows-1251, as they are drawn.
struct CardTexts {
    std::string left, middle, right;  // captions at x = 5, 252 and 470
    std::string under;                // under the right caption
    std::string wish;                 // the greeting line
    std::array<std::string, 3> marquee;

    bool operator==(const CardTexts&) const = default;
};

// The New Year wish under the header, drawn byte for byte with object 6.
extern const std::string_view greeting_line;
// The marquee's stored segments, shown one after another, segment n from sheet n.
extern const std::array<std::string_view, 3> marquee_texts;

// Where the texts are drawn (top-left corners), in the window of 640 pixels.
inline constexpr int caption_y = 150;
inline constexpr int left_caption_x = 5, middle_caption_x = 252, right_caption_x = 470;
inline constexpr int under_x = 540, under_y = 180;
inline constexpr int wish_x = 50, wish_y = 215;

// The greeting's own texts.
const CardTexts& builtin_card_texts();

// The object's bytes for a card's texts, and back; nullopt for bytes that are not such an object.
std::string card_texts_object(const CardTexts& texts);
std::optional<CardTexts> parse_card_texts(std::string_view object);

// The datafile index of the object, right after the nine the greeting always has.
inline constexpr int card_texts_index = 9;

}  // namespace yolka

#endif
