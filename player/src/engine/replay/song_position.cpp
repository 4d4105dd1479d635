#include "song_position.h"

#include <algorithm>

#include "channels.h"
#include "format.h"
#include "song_records.h"
#include "track_row.h"

namespace yolka {

namespace {

// After the last order the song goes on at the restart position; one outside the song (only a song
// built without the loader can have it) restarts at the first order.
int32_t order_after(const Module& module, int32_t order_position) {
    const int32_t next = order_position + 1;
    if (next < orders_in_use(module)) return next;
    const int32_t restart = module.restart_position;
    return restart >= 0 && restart < orders_in_use(module) ? restart : 0;
}

int32_t rows_of(const Module& module, int32_t order_position) {
    const Pattern* pattern = pattern_at(module, order_position);
    return pattern == nullptr ? 0 : pattern->row_count;
}

bool names_missing_pattern(const Module& module, int32_t order_position) {
    const Pattern* pattern = pattern_at(module, order_position);
    return pattern != nullptr && pattern->cells == missing_pattern_cells;
}

}  // namespace

void reset_song_position(Module& module, int32_t rate) {
    module.next_order = -1;
    module.next_row = -1;
    module.speed = module.default_speed;
    module.row = 0;
    module.order_position = 0;
    module.samples_to_tick = 0;
    module.tick = 0;
    module.pattern_delay_ticks = 0;
    set_bpm(module, module.default_bpm, rate);
}

void set_speed_or_tempo(Module& module, uint8_t value, int32_t rate) {
    if (value < 32) {
        module.speed = value;
    } else {
        set_bpm(module, value, rate);
    }
}

void slide_tempo(Module& module, int32_t by, int32_t rate) {
    set_bpm(module, std::clamp(module.bpm + by, format_of(module).lowest_slid_tempo, 255), rate);
}

// A break or a loop can name a row that the pattern lacks (a break row past the end of a shorter
// pattern, a loop start left from a longer one): play that pattern from its first row.
void take_pending_position(Module& module) {
    if (module.next_order >= 0) module.order_position = module.next_order;
    if (module.next_row >= 0) module.row = module.next_row;
    if (module.order_position < 0 || module.order_position >= 256) module.order_position = 0;
    if (format_of(module).skips_missing_patterns) {
        // Orders naming a pattern the file lacks are passed over; a song of nothing else stays
        // where it is.
        for (int32_t n = orders_in_use(module);
             n > 0 && names_missing_pattern(module, module.order_position); --n) {
            module.order_position = order_after(module, module.order_position);
            module.row = 0;
        }
    }
    if (module.row < 0 || module.row >= rows_of(module, module.order_position)) module.row = 0;
}

void plan_next_row(Module& module) {
    if (module.next_row != -1) return;
    module.next_row = module.row + 1;
    if (module.next_row >= rows_of(module, module.order_position)) {
        module.next_order = order_after(module, module.order_position);
        module.next_row = 0;
    }
}

void count_tick(Module& module) {
    // A speed of 0 without a delay makes every tick a row tick, as speed 1 does.
    module.tick += 1;
    if (module.tick >= module.speed + module.pattern_delay_ticks) {
        module.pattern_delay_ticks = 0;
        module.tick = 0;
    }
}

}  // namespace yolka
