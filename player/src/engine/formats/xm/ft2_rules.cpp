// FastTracker 2's rules table for XM: its own row and later ticks and voice update, the timing
// cells and the Amiga clock of the greeting's table.
#include "ft2_rules.h"

#include "xm_rules.h"

namespace yolka {

const ModuleFormat xm_ft2_format{"XM",           ft2_row_tick, ft2_later_tick, xm_decides_timing,
                                 xm_timing_cell, 14317056,     nullptr};

}  // namespace yolka
