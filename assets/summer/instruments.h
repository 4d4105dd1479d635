// The song's instruments, all drawn in code.
#ifndef YOLKA_ASSETS_SUMMER_INSTRUMENTS_H
#define YOLKA_ASSETS_SUMMER_INSTRUMENTS_H

#include <cstdint>
#include <vector>

#include "song.h"

namespace summer {

// Instrument numbers as the note cells name them (1-based), in the order make_instruments()
// returns them.
enum InstrumentNumber : uint8_t {
    CELESTA = 1,
    BELLS,
    LEAD,
    PAD,
    BASS,
    CHIP,
    KICK,
    SNARE,
    HAT,
    SLEIGH,
};

std::vector<SongInstrument> make_instruments();

}  // namespace summer

#endif
