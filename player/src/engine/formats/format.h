// A format's rules, chosen once when the song is loaded: which row tick and later tick the replay
// runs, which cells move the song position and how, and the clock of the Amiga period table. The
// channels, voices, envelopes and mixer are the same for every format.
//
// A format plugs in with a folder formats/<name>/ holding its loader (`<name>_load`, filling the
// Module and setting Module::format to its rules), its row tick and later ticks, and its rules
// table (a ModuleFormat); then one line in formats/song_loader.cpp detects it by content.
#ifndef YOLKA_PLAYER_FORMAT_H
#define YOLKA_PLAYER_FORMAT_H

#include <cstdint>

#include "player/player.h"

namespace yolka {
struct Engine;
}

struct ModuleFormat {
    const char* name;  // "XM", "MOD", ...
    // The first tick of a row (notes, instruments, tick-0 effects) and every later tick.
    void (*row_tick)(yolka::Engine& engine);
    void (*later_tick)(yolka::Engine& engine);
    // The cells that decide when rows start (jumps, breaks, loops, delays, speed and tempo), and
    // what one does to the song position: the replay's row tick and the timing walk both apply
    // `timing_cell`, so that durations and playback agree. `loop_row` and `loop_count` are the
    // track's pattern loop; `jump_seen` marks a position jump earlier in the row.
    bool (*decides_timing)(const NoteCell& cell);
    void (*timing_cell)(Module& module, const NoteCell& cell, int32_t& loop_row,
                        int32_t& loop_count, bool& jump_seen, int32_t rate);
    // Frequency in Hz = amiga_clock / period on the Amiga table (the linear table has no clock).
    int32_t amiga_clock;
    // The panning a track starts with (0..255, 0 fully left, 255 fully right), or null when the
    // instrument's sample brings the panning. The song may say it (S3M's channel settings).
    int32_t (*track_pan)(const Module& module, int track);
    // A tempo cell that has a memory (IT's Txx), on the row's first tick after `timing_cell`: sets
    // the tempo, or returns the change each later tick of the row makes (0 for none), the track's
    // memory updated. Null when the format's timing cells set the tempo. Playback and the timing
    // walk both apply it, the later ticks through slide_tempo.
    int32_t (*tempo_cell)(Module& module, const NoteCell& cell, uint8_t& memory,
                          int32_t rate) = nullptr;
    // The voice's gains for a volume at a panning (0..255), in 256ths of a level (the voice's
    // fine_gain), or null for XM's law in whole levels:
    // left = (255 - pan) * volume / 255, right = pan * volume / 255.
    void (*pan_gains)(int32_t pan, int32_t volume, int32_t& left, int32_t& right) = nullptr;
    // A tempo set on a row's first tick lasts from its second: the timing cell sets only
    // Module::bpm, and the format's ticks make it the tick length from the next tick on.
    bool tempo_after_first_tick = false;
    // Past its tracks the format plays background notes on the rest of the engine's channels
    // (IT): every channel and voice is in use. Otherwise the first channel_limit channels and
    // mixed_voice_count voices are.
    bool background_notes = false;
    // One pattern loop for the whole song (ScreamTracker 3): every track's loop cells work on the
    // first track's loop start and count.
    bool shared_pattern_loop = false;
    // The lowest tempo a tempo slide reaches (ScreamTracker 3's stop at 33, though T20 sets 32).
    int32_t lowest_slid_tempo = 32;
    // A pattern loop going back (the leftmost track's) wins over a jump or a break anywhere on
    // its row, which wait for the loop's last pass.
    bool loop_wins_over_jumps = false;
    // FastTracker 2's pattern loops in XM, with the above: one repeats at a time (the loop ends
    // of other tracks do nothing meanwhile); a loop going back beside a pattern delay (EEx)
    // lands on the row after its start; a jump or a break taken ends every loop's count.
    bool ft2_pattern_loops = false;
    // The multi-channel MOD's loops as openmpt123 plays them: of the loop ends going back on a
    // row the rightmost wins, and beside EEx it lands on the row after its start.
    bool mod_ft2_pattern_loops = false;
    // An order naming a pattern the file does not hold is passed over, as openmpt123 plays
    // FastTracker 2's songs; otherwise it plays 64 empty rows.
    bool skips_missing_patterns = false;
};

namespace yolka {

extern const ModuleFormat xm_format;

// The rules a song plays by: its loader's, or XM's for a song built without a loader.
inline const ModuleFormat& format_of(const Module& module) {
    return module.format != nullptr ? *module.format : xm_format;
}

}  // namespace yolka

#endif
