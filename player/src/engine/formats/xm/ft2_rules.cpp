// FastTracker 2's rules table for XM: its own row and later ticks and voice update, the timing
// cells and the Amiga clock of the greeting's table.
#include "ft2_rules.h"

#include "song_position.h"
#include "xm_rules.h"

namespace yolka {

void ft2_timing_cell(Module& module, const NoteCell& cell, int32_t& loop_row, int32_t& loop_count,
                     bool& jump_seen, int32_t rate) {
    if (cell.effect == 14 && (cell.param >> 4) == 0xE) {
        request_pattern_delay_rows(module, cell.param & 0x0F);
        return;
    }
    if (cell.effect == 15 && cell.param == 0) return;
    xm_timing_cell(module, cell, loop_row, loop_count, jump_seen, rate);
}

const ModuleFormat xm_ft2_format{.name = "XM",
                                 .row_tick = ft2_row_tick,
                                 .later_tick = ft2_later_tick,
                                 .decides_timing = xm_decides_timing,
                                 .timing_cell = ft2_timing_cell,
                                 .amiga_clock = 14317056,
                                 .track_pan = nullptr,
                                 .loop_wins_over_jumps = true,
                                 .ft2_pattern_loops = true,
                                 .skips_missing_patterns = true};

}  // namespace yolka
