// The song's tick callback: one tick of music, and the rules by which order, row and tick move.
#include "replay.h"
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

// A break or a loop can name a row that the pattern lacks (a break row past the end of a shorter
// pattern, a loop start left from a longer one): play that pattern from its first row.
void take_pending_position(Module& module) {
    if (module.next_order >= 0) module.order_position = module.next_order;
    if (module.next_row >= 0) module.row = module.next_row;
    if (module.order_position < 0 || module.order_position >= 256) module.order_position = 0;
    if (module.row < 0 || module.row >= rows_of(module, module.order_position)) module.row = 0;
}

}  // namespace

void replay_tick(Engine& engine) {
    if (engine.song == nullptr) return;
    Module& m = *engine.song;

    if (m.tick != 0) {
        process_tick(engine);
    } else {
        take_pending_position(m);
        process_row(engine);
        if (m.next_row == -1) {
            m.next_row = m.row + 1;
            if (m.next_row >= rows_of(m, m.order_position)) {
                m.next_order = order_after(m, m.order_position);
                m.next_row = 0;
            }
        }
    }

    // A speed of 0 without a delay makes every tick a row tick, as speed 1 does.
    m.tick += 1;
    if (m.tick >= m.speed + m.pattern_delay_ticks) {
        m.pattern_delay_ticks = 0;
        m.tick = 0;
    }
}

}  // namespace yolka
