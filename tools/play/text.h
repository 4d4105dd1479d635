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
// How the song's own tracker writes cells: FastTracker 2 ("C-4 01 40 A0F"), or ProTracker for
// MOD ("C-1 01 C20": its octaves, which start two below FastTracker's, and no volume column).
enum class CellStyle { fasttracker, protracker, screamtracker, impulsetracker };
// Characters a cell takes in the given width and style.
int cell_columns(CellWidth width, CellStyle style);
// One cell in the given width: "C-4 01 40 A0F", "C-4 01" or "C-4" (ProTracker: "C-1 01 C20",
// "C-1 01", "C-1"; an empty cell "--- 00 000"; ScreamTracker: "C-4 01 32 D04", "^^^" for a note
// cut, the volume and the instrument in decimal; Impulse Tracker: "C-5 01 v64 D04", "===" note
// off, "^^^" cut, "~~~" fade, the volume column as a letter and two digits: v volume, p panning,
// a..h its commands).
std::string cell_text(const Cell& cell, CellWidth width, CellStyle style = CellStyle::fasttracker);

// Text from a song file made safe for the terminal: bytes outside printable ASCII become '?'
// (old trackers wrote 8-bit code pages; a control byte would move the cursor).
std::string song_text(const std::string& raw);
// A file name for the terminal: control bytes become '?', the rest (UTF-8 names) stays.
std::string file_text(const std::string& raw);

// The line written once a second without a screen.
std::string progress_line(const SongFacts& facts, const Moment& moment);

}  // namespace play

#endif
