// Every tick of an S3M row after the first: the commands' later-tick part, or their first-tick
// part again where a repetition of a delayed row starts.
#include "engine.h"
#include "replay.h"
#include "s3m_rules.h"
#include "track_row.h"

namespace yolka {

void s3m_later_tick(Engine& engine) {
    Module& m = *engine.song;
    const NoteCell* cells = current_row_cells(m);
    if (cells == nullptr) return;
    const int tracks = tracks_in_use(m);
    for (int i = 0; i < tracks; ++i) {
        MusicChannel& ch = engine.channels[i];
        const NoteCell& c = cells[i];
        // The global volume may have moved, and the pitch comes back from an arpeggio or a
        // vibrato of the tick before.
        ch.update_flags = UPDATE_VOLUME | UPDATE_FREQUENCY;
        ch.volume_offset = 0;
        ch.period_offset = 0;
        // The row tick has put the parameter in its memory already: this only reads it back.
        S3mContext effect{m, ch, c, s3m_effect_param(ch, c), engine.rate, false};
        if (m.speed > 0 && m.tick % m.speed == 0) {
            // A repetition of a row that SEx holds starts as a first tick, without the note.
            s3m_effect_first_tick(effect);
        } else {
            s3m_effect_later_tick(effect);
        }
        ch.period_offset = s3m_heard_offset(m, ch.period, ch.period_offset);
        update_voice(ch, ch.sample, m, engine.steps);
    }
}

}  // namespace yolka
