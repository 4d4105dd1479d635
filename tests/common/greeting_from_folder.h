// A greeting put together headless from a folder of data files (demo2.dat, ReadMe.txt) by the
// start-up's own loading: the nine objects, the card's texts, the tinted glyph sheets and the
// panel's lines. For tests that compose the real data's frames into memory bitmaps.
#ifndef YOLKA_TESTS_COMMON_GREETING_FROM_FOLDER_H
#define YOLKA_TESTS_COMMON_GREETING_FROM_FOLDER_H

#include <allegro.h>

#include <string>

#include "frame.h"
#include "greeting_data.h"

namespace yolka_test {

class GreetingFromFolder {
  public:
    // Needs Allegro started (SYSTEM_NONE) and the colour depth set.
    explicit GreetingFromFolder(const std::string& folder);
    ~GreetingFromFolder();
    GreetingFromFolder(const GreetingFromFolder&) = delete;
    GreetingFromFolder& operator=(const GreetingFromFolder&) = delete;

    // Empty when the folder's data is complete and usable, else what is wrong.
    const std::string& error() const { return error_; }
    yolka::Greeting greeting;

    // Frame `frames` after start (1: the first), each composed into target in turn; the snow
    // starts from seed.
    void compose(BITMAP* target, int frames, unsigned seed);

  private:
    yolka::GreetingData data_;
    std::string error_;
};

}  // namespace yolka_test

#endif
