// The three header pictures, painted as one winter night scene 640 pixels wide and cut where the
// greeting places them: the left maker's emblem at x = 0, the fir tree with the New Year
// lettering at x = 155, the right maker's emblem at x = 485.
#pragma once

#include <optional>
#include <string>

#include "image.h"

namespace yolka::datagen {

constexpr int header_height = 140;  // from y = 10 to just above the captions at y = 150
constexpr int header_left_width = 155, header_middle_width = 330, header_right_width = 155;

struct HeaderFonts {
    std::string serif_bold;  // the lettering and the makers' initials
    std::string sans_bold;   // the digits of the year
};

struct HeaderPictures {
    RgbImage left, middle, right;
};

// What the pictures say: the year's two halves stand on either side of the tree.
struct HeaderText {
    std::string year = "2027";  // four digits
    char32_t left_initial = U'T', right_initial = U'V';
    std::u32string lettering = U"С Новым Годом!";
    bool operator==(const HeaderText&) const = default;
};

// Pixel sizes of the lettering over the tree and of the initials.
constexpr int lettering_size = 25, initial_size = 44;
// The widest lettering that fits over the tree with its halo.
constexpr int lettering_room = header_middle_width - 2 * 6;

// Fails (empty) when a font cannot be opened.
std::optional<HeaderPictures> paint_header_pictures(const HeaderFonts& fonts,
                                                    const HeaderText& text = {});

}  // namespace yolka::datagen
