#include "datafile_pack.h"

#include "lzss.h"

namespace yolka::datagen {

namespace {

// Every number in a datafile is big-endian.
void put32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
}

}  // namespace

std::string datafile_body(const std::vector<DatafileObject>& objects) {
    std::string out = "ALL.";
    put32(out, std::uint32_t(objects.size()));
    for (const DatafileObject& object : objects) {
        out += "propNAME";
        put32(out, std::uint32_t(object.name.size()));
        out += object.name;
        put32(out, object.type);
        // Its size twice: stored, and once unpacked (objects are never compressed one by one).
        put32(out, std::uint32_t(object.data.size()));
        put32(out, std::uint32_t(object.data.size()));
        out += object.data;
    }
    return out;
}

std::string pack_datafile(const std::vector<DatafileObject>& objects, LzssMemo* memo) {
    return "slh!" + lzss_compress(datafile_body(objects), memo);
}

}  // namespace yolka::datagen
