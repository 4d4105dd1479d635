#include "card_data.h"

#include <mutex>
#include <string_view>

#include "card_file.h"
#include "datafile_objects.h"
#include "datafile_pack.h"
#include "lzss.h"

namespace yolka::card {

namespace {

// The maker page makes the card again at each pause in typing, mostly from the same pictures
// and fonts: the last card's nine objects are kept, and made again only when what they are
// made from changes.
std::mutex cache_mutex;

std::optional<std::vector<datagen::DatafileObject>> card_objects(
    const datagen::DatafileFonts& fonts, const datagen::DatafileCard& art, std::string& error) {
    static std::optional<std::pair<datagen::DatafileFonts, datagen::DatafileCard>> last_input;
    static std::vector<datagen::DatafileObject> last_objects;
    const std::lock_guard lock(cache_mutex);
    if (!last_input || last_input->first != fonts || last_input->second != art) {
        // A new header with the same fonts: the font objects are kept.
        const bool same_fonts = last_input && last_input->first == fonts &&
                                last_input->second.cyrillic_captions == art.cyrillic_captions &&
                                last_input->second.cyrillic_under == art.cyrillic_under;
        last_input.reset();
        auto made =
            datagen::make_datafile_objects(fonts, art, error, same_fonts ? &last_objects : nullptr);
        if (!made) return std::nullopt;
        last_objects = std::move(*made);
        last_input.emplace(fonts, art);
    }
    return last_objects;
}

// The texts object comes last, so the packer resumes from its state at the objects' end.
datagen::LzssMemo pack_memo;

}  // namespace

std::string card_datafile(const Card& card, const CardDefaults& defaults, std::string& error,
                          DatafilePacking packing) {
    auto objects = card_objects(defaults.fonts, card.art, error);
    if (!objects) return {};
    // The built-in texts need no object: the greeting shows them without one.
    if (card.texts != builtin_card_texts())
        objects->push_back(
            datagen::data_object("D9_CARD_TEXTS_TXT", card_texts_object(card.texts)));
    if (packing == DatafilePacking::unpacked) return "slh." + datagen::datafile_body(*objects);
    const std::lock_guard lock(cache_mutex);
    return datagen::pack_datafile(*objects, &pack_memo);
}

std::string pack_card_datafile(const std::string& unpacked) {
    if (!unpacked.starts_with("slh.")) return unpacked;
    const std::lock_guard lock(cache_mutex);
    return "slh!" + datagen::lzss_compress(std::string_view(unpacked).substr(4), &pack_memo);
}

CardData make_card_data(const std::string& name, const std::string& description,
                        const CardDefaults& defaults, const ReadNamedFile& read_named,
                        DatafilePacking packing) {
    CardData data;
    const Card card =
        check_card(name, parse_card_file(description), defaults, read_named, data.problems);
    if (!data.problems.empty()) return data;
    std::string error;
    std::string datafile = card_datafile(card, defaults, error, packing);
    if (datafile.empty()) {
        data.problems.push_back({"", "", 0, 0, error});
        return data;
    }
    data.files["demo2.dat"] = std::move(datafile);
    data.files["ReadMe.txt"] = card.readme;
    data.files["summer.xm"] = card.song;
    return data;
}

}  // namespace yolka::card
