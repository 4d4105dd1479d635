// The card generator's entry points for the page: the files a description names are handed in
// one by one, then the card is made and its problems (as JSON) and files are read back.
#include <emscripten.h>

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>

#include "card_data.h"

using namespace yolka::card;

namespace {

std::map<std::string, std::string> named;
CardData made;
std::string problems_json;

// The embedded data of the web build (--embed-file in CMakeLists.txt).
CardDefaults defaults() {
    CardDefaults d;
    d.readme_path = "/yolka/ReadMe.txt";
    d.song_path = "/yolka/summer.xm";
    d.fonts = {"/yolka/fonts/Uni2-Terminus16.psf.gz", "/yolka/fonts/DejaVuSans-Bold.ttf",
               "/yolka/fonts/DejaVuSerif-Bold.ttf"};
    return d;
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;  // UTF-8 passes as it is
        }
    }
    return out + "\"";
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void maker_clear() {
    named.clear();
    made = {};
    problems_json.clear();
}

EMSCRIPTEN_KEEPALIVE void maker_add_file(const char* path, const char* bytes, std::size_t size) {
    named[path].assign(bytes, size);
}

// Makes the card from the description; the number of problems (0: the files are made). Unless
// packed, demo2.dat stays unpacked until maker_pack: a preview loads it as it is.
EMSCRIPTEN_KEEPALIVE int maker_make(const char* description, std::size_t size, int packed) {
    made = make_card_data(
        "card.ini", std::string(description, size), defaults(),
        [](const std::string& path, std::string& bytes, std::string& error) {
            auto it = named.find(path);
            if (it == named.end()) {
                error = "No such file or directory";
                return false;
            }
            bytes = it->second;
            return true;
        },
        packed ? DatafilePacking::packed : DatafilePacking::unpacked);
    problems_json = "[";
    for (const CardProblem& p : made.problems) {
        if (problems_json.size() > 1) problems_json += ",";
        problems_json +=
            "{\"field\":" + json_string(p.field) + ",\"file\":" + json_string(p.file) +
            ",\"line\":" + std::to_string(p.line) + ",\"column\":" + std::to_string(p.column) +
            ",\"message\":" + json_string(p.message) + ",\"text\":" + json_string(worded(p)) + "}";
    }
    problems_json += "]";
    return static_cast<int>(made.problems.size());
}

// The packed demo2.dat of an unpacked one (maker_make's unpacked), held until the next call.
EMSCRIPTEN_KEEPALIVE const char* maker_pack(const char* unpacked, std::size_t size,
                                            std::size_t* packed_size) {
    static std::string packed;
    packed = pack_card_datafile(std::string(unpacked, size));
    *packed_size = packed.size();
    return packed.data();
}

EMSCRIPTEN_KEEPALIVE const char* maker_problems() {
    return problems_json.c_str();
}

// A made file by name (demo2.dat, ReadMe.txt, summer.xm); null when there is none.
EMSCRIPTEN_KEEPALIVE const char* maker_file(const char* name, std::size_t* size) {
    auto it = made.files.find(name);
    if (it == made.files.end()) return nullptr;
    *size = it->second.size();
    return it->second.data();
}
}
