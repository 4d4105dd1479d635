// The song's tick callback: one tick of music, moving order, row and tick by the rules of
// song_position.h.
#include "format.h"
#include "replay.h"
#include "song_position.h"

namespace yolka {

void replay_tick(Engine& engine) {
    if (engine.song == nullptr) return;
    Module& m = *engine.song;

    // The format's own rules, chosen at load; the rest of the driver is every format's.
    const ModuleFormat& format = format_of(m);
    if (m.tick != 0) {
        format.later_tick(engine);
    } else {
        take_pending_position(m);
        format.row_tick(engine);
        settle_pattern_delay(m);
        plan_next_row(m);
    }
    count_tick(m);
}

}  // namespace yolka
