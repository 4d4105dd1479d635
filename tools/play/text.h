// Text for the screen and the progress line.
#ifndef YOLKA_PLAY_TEXT_H
#define YOLKA_PLAY_TEXT_H

#include <cstdint>
#include <string>

#include "song_view.h"

namespace play {

// "m:ss", or "h:mm:ss" from an hour on; "--:--" for an unknown (negative) time.
std::string clock_text(int64_t ms);

// "C-4", "C#4", "===" (key off), "..." (none).
std::string note_text(uint8_t note);

// How much of a cell the pattern view shows.
enum class CellWidth { note = 3, note_instrument = 6, full = 13 };
// One cell in the given width: "C-4 01 40 A0F", "C-4 01" or "C-4".
std::string cell_text(const Cell& cell, CellWidth width);

// The line written once a second without a screen.
std::string progress_line(const SongFacts& facts, const Moment& moment);

}  // namespace play

#endif
