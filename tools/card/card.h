// A card checked and made ready: everything its data files are made from, in the forms the
// greeting reads.
#pragma once

#include <string>
#include <vector>

#include "card_file.h"
#include "card_texts.h"
#include "datafile_sources.h"

namespace yolka::card {

struct Card {
    datagen::DatafileCard art;  // header pictures and the caption fonts' reach
    CardTexts texts;            // Windows-1251
    std::string readme;         // ReadMe.txt, Windows-1251, every line ended
    std::string song;           // summer.xm
};

// Where the card's missing parts and its measures come from.
struct CardDefaults {
    std::string readme_path;  // the greeting's own ReadMe.txt (Windows-1251)
    std::string song_path;    // the greeting's own summer.xm
    datagen::DatafileFonts fonts;
};

// Rooms of the texts, in pixels or characters.
inline constexpr int left_room = middle_caption_x - left_caption_x;
inline constexpr int middle_room = right_caption_x - middle_caption_x;
inline constexpr int right_room = 640 - right_caption_x;
inline constexpr int under_room = 640 - under_x;
inline constexpr int wish_room = (640 - wish_x) / 8;  // 8-pixel glyphs
inline constexpr int marquee_segment_limit = 1000;
inline constexpr int readme_line_room = 254;  // bytes the greeting keeps of a line

// Checks a parsed card (file is its path, as given, for messages and relative paths) and
// builds it; every fault found goes to errors, one per field, already worded for the user.
Card check_card(const std::string& file, const CardFile& parsed, const CardDefaults& defaults,
                std::vector<std::string>& errors);

}  // namespace yolka::card
