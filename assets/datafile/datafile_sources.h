// The source files of demo2.dat's nine objects, made for a card: the header pictures say its
// year, initials and lettering, and the caption fonts hold Cyrillic letters when its captions
// use them. The greeting's own card gives the greeting's own data.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "header_art.h"
#include "truetype.h"

namespace yolka::datagen {

struct DatafileFonts {
    std::string console;     // 8x16 PSF with a Unicode table
    std::string sans_bold;   // captions, the word under them, the year
    std::string serif_bold;  // lettering and initials
};

struct DatafileCard {
    HeaderText header;
    bool cyrillic_captions = false;  // object 1 then covers Windows-1251 up to 0xFF
    bool cyrillic_under = false;     // object 0 likewise
};

// One file for Allegro's `dat` tool and the kind it is grabbed as (its -t argument).
struct DatafileSource {
    std::string name;  // in the folder; `dat` names the object after it
    std::string kind;
};

// Writes the nine files into folder, in index order; empty, with the reason, on failure.
std::optional<std::vector<DatafileSource>> write_datafile_sources(const DatafileFonts& fonts,
                                                                  const DatafileCard& card,
                                                                  const std::string& folder,
                                                                  std::string& error);

// The faces the caption font (object 1) and the font of the word under them (object 0) are
// rendered from, to measure a card's texts by.
std::unique_ptr<TrueTypeFont> open_caption_face(const std::string& sans_bold);
std::unique_ptr<TrueTypeFont> open_under_face(const std::string& sans_bold);
std::unique_ptr<TrueTypeFont> open_lettering_face(const std::string& serif_bold);

}  // namespace yolka::datagen
