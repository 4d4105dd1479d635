#include "card_object.h"

#include <string_view>

namespace yolka {

std::optional<CardTexts> datafile_card_texts(const DATAFILE* datafile) {
    // Walk up to the index so a short datafile's end marker is never passed.
    for (int i = 0; i <= card_texts_index; ++i) {
        if (datafile[i].type == DAT_END) return builtin_card_texts();
    }
    const DATAFILE& object = datafile[card_texts_index];
    if (object.type != DAT_DATA || !object.dat) return std::nullopt;
    return parse_card_texts(std::string_view(static_cast<const char*>(object.dat), object.size));
}

}  // namespace yolka
