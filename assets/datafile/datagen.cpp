// Makes the greeting's demo2.dat: one source file per object in a work folder, named so that
// `dat` (which names objects after their files) lists them in index order, then packed:
//   datagen CONSOLE_FONT SANS_BOLD_TTF SERIF_BOLD_TTF WORK_DIR DAT_TOOL OUTPUT
#include <cstdio>
#include <string>

#include "datafile_pack.h"
#include "datafile_sources.h"

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr,
                     "usage: datagen CONSOLE_FONT SANS_BOLD_TTF SERIF_BOLD_TTF WORK_DIR DAT_TOOL "
                     "OUTPUT\n");
        return 1;
    }
    std::string error;
    // The greeting's own card.
    auto sources =
        yolka::datagen::write_datafile_sources({argv[1], argv[2], argv[3]}, {}, argv[4], error);
    if (!sources || !yolka::datagen::pack_datafile(argv[5], argv[4], *sources, argv[6], error)) {
        std::fprintf(stderr, "datagen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
