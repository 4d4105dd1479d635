// The card's texts as the greeting finds them in its datafile.
#ifndef YOLKA_VIEWER_CARD_OBJECT_H
#define YOLKA_VIEWER_CARD_OBJECT_H

#include <allegro.h>

#include <optional>

#include "card_texts.h"

namespace yolka {

// The texts of the object after the nine, or the built-in ones when the datafile ends after the
// nine; nullopt when that object is there but is not a card's texts.
std::optional<CardTexts> datafile_card_texts(const DATAFILE* datafile);

}  // namespace yolka

#endif
