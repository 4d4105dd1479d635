// A card checked and made ready: everything its data files are made from, in the forms the
// greeting reads.
#pragma once

#include <functional>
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

// One fault of a card. The message is worded for the user and names the field first when there
// is one; file, line and column (0: none) say where, in the description or in the text file.
struct CardProblem {
    std::string field;  // the key, or empty when the fault is not one field's
    std::string file;   // empty when the fault has no place
    int line = 0, column = 0;
    std::string message;
};

// The problem as yolka-card prints it: "FILE:LINE:COLUMN: message", the place as far as known.
std::string worded(const CardProblem& problem);

// Reads a file the description names, by its path (relative ones joined to the description's
// folder); false, with the system's wording of the reason, when it cannot.
using ReadNamedFile =
    std::function<bool(const std::string& path, std::string& bytes, std::string& error)>;

// Checks a parsed card (file is its path, as given, for messages and relative paths) and
// builds it; every fault found goes to problems, one per field.
Card check_card(const std::string& file, const CardFile& parsed, const CardDefaults& defaults,
                const ReadNamedFile& read_named, std::vector<CardProblem>& problems);

}  // namespace yolka::card
