// MOD's rules tables. The 4-channel forms play by ProTracker's rules, the multi-channel forms
// by FastTracker 2's (as it plays them), both on the Amiga's PAL clock. Every form pans its tracks
// hard left, right, right, left, as the Amiga's four voices were wired.
//
// Timing: ProTracker's Fxx sets the speed below 0x20 and the tempo (CIA timer) from 0x20; F00
// does nothing (ProTracker stopped the song there, but the players in use play on and the
// songs are written for them). The 15-sample Soundtracker form predates the CIA tempo: it is
// timed by the vertical blank, the tempo staying at 125, and its Fxx is a speed of 4 bits: the
// high digit counts for nothing (F40, like F00, does nothing; F1F is speed 15).
#include "format.h"
#include "ft2_rules.h"
#include "mod_effects.h"
#include "mod_loader.h"
#include "replay.h"
#include "song_position.h"
#include "xm_rules.h"

namespace yolka {

namespace {

constexpr uint8_t position_jump = 11;
constexpr uint8_t pattern_break = 13;
constexpr uint8_t extended = 14;
constexpr uint8_t speed_or_tempo = 15;

void timing(Module& m, const NoteCell& c, int32_t& loop_row, int32_t& loop_count, bool& jump_seen,
            int32_t rate, bool tempo) {
    switch (c.effect) {
        case position_jump:
            request_position_jump(m, c.param, &jump_seen);
            return;
        case pattern_break:
            request_pattern_break(m, c.param, jump_seen);
            // ProTracker's own: beside a pattern delay the break lands a row past its target.
            if (tempo && pending_delay_rows(m) > 0) ++m.next_row;
            return;
        case speed_or_tempo:
            if (!tempo) {
                if ((c.param & 0x0F) != 0) m.speed = c.param & 0x0F;
                return;
            }
            if (c.param == 0) return;
            if (c.param >= 0x20) {
                // The CIA timer takes the tempo after the row's first tick (mod_row_tick and
                // mod_later_tick make it the tick length).
                m.bpm = c.param;
                static_cast<void>(rate);
            } else {
                m.speed = c.param;
            }
            return;
        case extended:
            if ((c.param >> 4) == 0xE) {
                // A break met earlier in the row (and no jump) lands a row later too.
                const bool after_break = m.next_order >= 0 && m.next_row >= 0 && !jump_seen;
                if (tempo && after_break && (c.param & 0x0F) != 0 && pending_delay_rows(m) == 0) {
                    ++m.next_row;
                }
                request_pattern_delay_rows(m, c.param & 0x0F);
            } else if ((c.param >> 4) == 0x6) {
                pattern_loop(m, loop_row, loop_count, c.param & 0x0F);
            }
            return;
        default:
            return;
    }
}

// Paula's clock on a PAL Amiga: frequency = clock / period.
constexpr int32_t paula_pal_clock = 3546895;

int32_t amiga_pan(const Module&, int track) {
    return (track & 3) == 0 || (track & 3) == 3 ? 0 : 255;
}

}  // namespace

bool mod_decides_timing(const NoteCell& c) {
    if (c.effect == position_jump || c.effect == pattern_break || c.effect == speed_or_tempo) {
        return true;
    }
    return c.effect == extended && ((c.param >> 4) == 0x6 || (c.param >> 4) == 0xE);
}

void mod_timing_cell(Module& m, const NoteCell& c, int32_t& loop_row, int32_t& loop_count,
                     bool& jump_seen, int32_t rate) {
    timing(m, c, loop_row, loop_count, jump_seen, rate, true);
}

void mod_vblank_timing_cell(Module& m, const NoteCell& c, int32_t& loop_row, int32_t& loop_count,
                            bool& jump_seen, int32_t rate) {
    timing(m, c, loop_row, loop_count, jump_seen, rate, false);
}

const ModuleFormat mod_protracker_format{
    "MOD",           mod_row_tick, mod_later_tick, mod_decides_timing, mod_timing_cell,
    paula_pal_clock, amiga_pan,    nullptr,        tracker_pan_gains,  true};
const ModuleFormat mod_soundtracker_format{
    "MOD",           mod_row_tick, mod_later_tick, mod_decides_timing, mod_vblank_timing_cell,
    paula_pal_clock, amiga_pan,    nullptr,        tracker_pan_gains};
// FastTracker 2's Amiga table (periods in quarters) and its effects, XM's own functions, on the
// same PAL clock as the 4-channel forms: the song's pitch does not depend on its channel count.
const ModuleFormat mod_fasttracker_format{"MOD",
                                          process_row,
                                          process_tick,
                                          xm_decides_timing,
                                          xm_timing_cell,
                                          4 * paula_pal_clock,
                                          amiga_pan,
                                          nullptr,
                                          tracker_pan_gains};
// The library's: the XM table of FastTracker 2's own rules, on the PAL clock in quarter periods.
const ModuleFormat mod_ft2_format{.name = "MOD",
                                  .row_tick = ft2_row_tick,
                                  .later_tick = ft2_later_tick,
                                  .decides_timing = xm_decides_timing,
                                  .timing_cell = ft2_timing_cell,
                                  .amiga_clock = 4 * paula_pal_clock,
                                  .track_pan = amiga_pan,
                                  .loop_wins_over_jumps = true,
                                  .mod_ft2_pattern_loops = true};

}  // namespace yolka
