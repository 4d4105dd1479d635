// XM's rules table: FastTracker 2's row and later ticks, and its timing cells.
#include "format.h"
#include "replay.h"
#include "song_position.h"
#include "xm_rules.h"

namespace yolka {

namespace {

constexpr uint8_t position_jump = 11;
constexpr uint8_t pattern_break = 13;
constexpr uint8_t extended = 14;
constexpr uint8_t speed_or_tempo = 15;
constexpr uint8_t extended_loop = 6;
constexpr uint8_t extended_delay = 14;

}  // namespace

// Accepts just the cells xm_timing_cell can carry out, so the two must change together: effects
// 11, 13 and 15, and 14 with a param of 0x6y or 0xEy.
bool xm_decides_timing(const NoteCell& c) {
    if (c.effect == position_jump || c.effect == pattern_break || c.effect == speed_or_tempo) {
        return true;
    }
    return c.effect == extended &&
           ((c.param >> 4) == extended_loop || (c.param >> 4) == extended_delay);
}

// Expects a cell xm_decides_timing accepted, since the default branch takes the effect to be 14
// without checking. A position jump gets jump_seen by address and may set it; a pattern break is
// given only its value.
void xm_timing_cell(Module& m, const NoteCell& c, int32_t& loop_row, int32_t& loop_count,
                    bool& jump_seen, int32_t rate) {
    switch (c.effect) {
        case position_jump:
            request_position_jump(m, c.param, &jump_seen);
            break;
        case pattern_break:
            request_pattern_break(m, c.param, jump_seen);
            break;
        case speed_or_tempo:
            set_speed_or_tempo(m, c.param, rate);
            break;
        default:
            // 0xE3 asks for a delay of 3; 0x62 passes 2 to pattern_loop.
            if ((c.param >> 4) == extended_delay) {
                request_pattern_delay(m, c.param & 0x0F);
            } else {
                pattern_loop(m, loop_row, loop_count, c.param & 0x0F);
            }
            break;
    }
}

// FastTracker 2's Amiga table: 14317056 / period, the period in quarters of the Amiga's.
const ModuleFormat xm_format{"XM",           process_row, process_tick, xm_decides_timing,
                             xm_timing_cell, 14317056,    nullptr};

}  // namespace yolka
