// What the card maker needs beside a card, found where the build or the installation puts it.
#pragma once

#include <string>
#include <vector>

#include "card.h"

namespace yolka::card {

struct Resources {
    CardDefaults defaults;                 // the greeting's own text and song, the fonts
    std::string licenses;                  // the fonts' licence texts, a folder; empty: none found
    std::string windows_zip;               // the greeting's Windows zip; empty: none found
    std::string web_page;                  // the built single-file page; empty: none found
    std::string windows_where, web_where;  // where they were looked for, for the user
};

// Installed: PREFIX/bin/yolka-card reads PREFIX/share/yolka-card. In a build tree (the program
// in the build's bin folder) the same files come from the build, the Windows zip from the
// source tree's dist/ and the page from its build-web/.
Resources find_resources();

}  // namespace yolka::card
