// Makes the greeting's demo2.dat:
//   datagen CONSOLE_FONT SANS_BOLD_TTF SERIF_BOLD_TTF OUTPUT
#include <cstdio>
#include <fstream>
#include <string>

#include "datafile_pack.h"
#include "datafile_sources.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: datagen CONSOLE_FONT SANS_BOLD_TTF SERIF_BOLD_TTF OUTPUT\n");
        return 1;
    }
    std::string error;
    // The greeting's own card.
    auto objects = yolka::datagen::make_datafile_objects({argv[1], argv[2], argv[3]}, {}, error);
    if (!objects) {
        std::fprintf(stderr, "datagen: %s\n", error.c_str());
        return 1;
    }
    // Written beside and renamed, so that a failure never leaves half a file.
    const std::string output = argv[4], partial = output + ".partial";
    const std::string bytes = yolka::datagen::pack_datafile(*objects);
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush() || (out.close(), std::rename(partial.c_str(), output.c_str()) != 0)) {
        std::fprintf(stderr, "datagen: cannot write %s\n", output.c_str());
        std::remove(partial.c_str());
        return 1;
    }
    return 0;
}
