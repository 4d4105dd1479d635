// summer-composer OUT.xm: writes the greeting's song.
#include <cstdio>
#include <filesystem>
#include <string>

#include "song.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT.xm\n", argv[0]);
        return 2;
    }
    std::string path = argv[1];
    std::string temporary = path + ".tmp";
    // Written aside and renamed, so that a failed run never leaves half a song behind.
    if (!xmwriter::write_xm_file(summer::compose_song(), temporary)) {
        std::fprintf(stderr, "summer-composer: cannot write %s\n", temporary.c_str());
        return 1;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::fprintf(stderr, "summer-composer: cannot rename to %s\n", path.c_str());
        return 1;
    }
    return 0;
}
