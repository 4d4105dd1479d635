// Allegro 4 datafiles written by our own code: the objects in their order, each with its name
// as the only property, the whole file compressed as Allegro's packfiles are ("slh!").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lzss.h"

namespace yolka::datagen {

// An object type as Allegro spells it: four characters, "BMP ", "FONT", "PAL ", "DATA".
constexpr std::uint32_t datafile_type(const char (&id)[5]) {
    return std::uint32_t(std::uint8_t(id[0])) << 24 | std::uint32_t(std::uint8_t(id[1])) << 16 |
           std::uint32_t(std::uint8_t(id[2])) << 8 | std::uint32_t(std::uint8_t(id[3]));
}

struct DatafileObject {
    std::string name;  // the NAME property, e.g. D3_SHEET_BMP
    std::uint32_t type = 0;
    std::string data;  // the object's bytes in the datafile's own layout
};

// "ALL.", the count and the objects, uncompressed (what the compression is applied to).
std::string datafile_body(const std::vector<DatafileObject>& objects);

// The whole file as `load_datafile` reads it: "slh!" and the compressed body.
std::string pack_datafile(const std::vector<DatafileObject>& objects, LzssMemo* memo = nullptr);

}  // namespace yolka::datagen
