/*
 * Chooses the card's texts: the built-in ones if the datafile ends at or before their index,
 * nullopt if no data is found there, and otherwise whatever parsing the object's bytes gives.
 */
#include "card_object.h"

#include <string_view>

#include "fatal_error.h"

namespace yolka {

std::optional<CardTexts> datafile_card_texts(const DATAFILE* datafile) {
    for (int i = 0; i < card_texts_index; ++i) {
        if (datafile[i].type == DAT_END) return builtin_card_texts();
    }
    if (datafile[card_texts_index].type == DAT_END) return builtin_card_texts();
    const void* bytes = datafile_object(datafile, card_texts_index, DAT_DATA);
    if (!bytes) return std::nullopt;
    return parse_card_texts(
        std::string_view(static_cast<const char*>(bytes), datafile[card_texts_index].size));
}

}  // namespace yolka
