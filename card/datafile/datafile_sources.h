// demo2.dat's nine objects, made for a card: the header pictures say its
// year, initials and lettering, and the caption fonts hold Cyrillic letters when its captions
// use them. The greeting's own card gives the greeting's own data.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datafile_pack.h"
#include "header_art.h"
#include "truetype.h"

namespace yolka::datagen {

struct DatafileFonts {
    std::string console;     // 8x16 PSF with a Unicode table
    std::string sans_bold;   // captions, the word under them, the year
    std::string serif_bold;  // lettering and initials
    bool operator==(const DatafileFonts&) const = default;
};

struct DatafileCard {
    HeaderText header;
    bool cyrillic_captions = false;  // object 1 then covers Windows-1251 up to 0xFF
    bool cyrillic_under = false;     // object 0 likewise
    bool operator==(const DatafileCard&) const = default;
};

// The nine objects in index order (D0_TEAM_BMP ... D8_HEADER_LEFT_BMP, the names `dat` once gave
// them after their files); empty, with the reason, on failure. Given the nine objects of a card
// with the same fonts and the same two flags, only the header's pictures are drawn again.
std::optional<std::vector<DatafileObject>> make_datafile_objects(
    const DatafileFonts& fonts, const DatafileCard& card, std::string& error,
    const std::vector<DatafileObject>* same_fonts = nullptr);

// The faces the caption font (object 1) and the font of the word under them (object 0) are
// rendered from, to measure a card's texts by.
std::unique_ptr<TrueTypeFont> open_caption_face(const std::string& sans_bold);
std::unique_ptr<TrueTypeFont> open_under_face(const std::string& sans_bold);
std::unique_ptr<TrueTypeFont> open_lettering_face(const std::string& serif_bold);

}  // namespace yolka::datagen
