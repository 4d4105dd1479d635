// Makes the greeting's demo2.dat, which is the built-in card's: the card of an empty description.
//   datagen CONSOLE_FONT SANS_BOLD_TTF SERIF_BOLD_TTF README SONG OUTPUT
#include <cstdio>
#include <fstream>
#include <string>

#include "card_data.h"
#include "card_file.h"

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(
            stderr,
            "usage: datagen CONSOLE_FONT SANS_BOLD_TTF SERIF_BOLD_TTF README SONG OUTPUT\n");
        return 1;
    }
    yolka::card::CardDefaults defaults;
    defaults.fonts = {argv[1], argv[2], argv[3]};
    defaults.readme_path = argv[4];
    defaults.song_path = argv[5];
    const yolka::card::CardData card =
        yolka::card::make_card_data("", "", defaults, yolka::card::read_file);
    if (!card.problems.empty()) {
        for (const yolka::card::CardProblem& problem : card.problems)
            std::fprintf(stderr, "datagen: %s\n", yolka::card::worded(problem).c_str());
        return 1;
    }
    // Written beside and renamed, so that a failure never leaves half a file.
    const std::string output = argv[6], partial = output + ".partial";
    const std::string& bytes = card.files.at("demo2.dat");
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush() || (out.close(), std::rename(partial.c_str(), output.c_str()) != 0)) {
        std::fprintf(stderr, "datagen: cannot write %s\n", output.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
