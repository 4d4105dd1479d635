// FastTracker 2's rules table for XM: its own row and later ticks and voice update, the timing
// cells and the Amiga clock of the greeting's table.
#include "ft2_rules.h"

#include "xm_rules.h"

namespace yolka {

const ModuleFormat xm_ft2_format{.name = "XM",
                                 .row_tick = ft2_row_tick,
                                 .later_tick = ft2_later_tick,
                                 .decides_timing = xm_decides_timing,
                                 .timing_cell = xm_timing_cell,
                                 .amiga_clock = 14317056,
                                 .track_pan = nullptr,
                                 .loop_wins_over_jumps = true,
                                 .ft2_pattern_loops = true,
                                 .skips_missing_patterns = true};

}  // namespace yolka
