// Writes a datafile of small objects of the given kinds, in order, for the start-up checks of
// datafiles short of objects or with one of the wrong kind:
//   datafile_of_kinds OUTPUT KIND...   (KIND: FONT, BMP, PAL or DATA)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "datafile_objects.h"

using namespace yolka::datagen;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: datafile_of_kinds OUTPUT KIND...\n");
        return 2;
    }
    std::vector<DatafileObject> objects;
    for (int i = 2; i < argc; ++i) {
        const std::string name = "D" + std::to_string(i - 2);
        if (std::strcmp(argv[i], "FONT") == 0) {
            objects.push_back(bios_font_object(name, BiosFont{}));
        } else if (std::strcmp(argv[i], "BMP") == 0) {
            objects.push_back(bitmap_object(name, RgbImage(16, 16, {255, 0, 0})));
        } else if (std::strcmp(argv[i], "PAL") == 0) {
            objects.push_back(palette_object(name, IndexedImage(16, 16)));
        } else if (std::strcmp(argv[i], "DATA") == 0) {
            objects.push_back(data_object(name, "not the texts of a card\n"));
        } else {
            std::fprintf(stderr, "datafile_of_kinds: unknown kind %s\n", argv[i]);
            return 2;
        }
    }
    const std::string bytes = pack_datafile(objects);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.flush() ? 0 : 1;
}
