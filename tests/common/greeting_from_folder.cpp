/*
 * Ties the greeting's data to the object's life: the constructor loads it, and the destructor
 * releases it even after a failed load. Composing reseeds the snow first, so equal seeds give
 * equal snow.
 */
#include "greeting_from_folder.h"

namespace yolka_test {

GreetingFromFolder::GreetingFromFolder(const std::string& folder) {
    // Set before loading, because Allegro converts bitmaps to the current colour depth as it reads
    // them.
    set_color_conversion(COLORCONV_TOTAL | COLORCONV_KEEP_TRANS);
    if (const char* missing = yolka::load_greeting_data(folder, greeting, data_)) {
        error_ = folder + ": " + missing;
    }
}

GreetingFromFolder::~GreetingFromFolder() {
    yolka::release_greeting_data(greeting, data_);
}

void GreetingFromFolder::compose(BITMAP* target, int frames, unsigned seed) {
    greeting.snow_random = yolka::SnowRandom(seed);
    for (int i = 0; i < frames; ++i) yolka::compose_frame(greeting, target);
}

}  // namespace yolka_test
