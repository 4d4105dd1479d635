// The song's tick callback: one tick of music, moving order, row and tick by the rules of
// song_position.h.
#include "replay.h"
#include "song_position.h"

namespace yolka {

void replay_tick(Engine& engine) {
    if (engine.song == nullptr) return;
    Module& m = *engine.song;

    if (m.tick != 0) {
        process_tick(engine);
    } else {
        take_pending_position(m);
        process_row(engine);
        plan_next_row(m);
    }
    count_tick(m);
}

}  // namespace yolka
