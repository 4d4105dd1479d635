/*
 * Frees a song from the leaves up, because each array must be read for the blocks it owns before
 * it goes; null members of a partly filled Module are passed over.
 */
#include "song_records.h"

namespace yolka {

void song_release(Module* module) {
    if (module == nullptr) return;
    if (module->instruments) {
        for (int i = 0; i < module->instrument_count; ++i) {
            Instrument& ins = module->instruments[i];
            for (int j = 0; j < ins.sample_count && j < 16; ++j) {
                Sample* sample = ins.samples[j];
                // The placeholder is a static object shared between slots, so passing it to free
                // would be undefined.
                if (!sample || sample == &empty_sample) continue;
                song_free(sample->data);
                song_free(sample);
            }
        }
        song_free(module->instruments);
    }
    if (module->patterns) {
        for (int i = 0; i < module->pattern_slots; ++i) {
            const NoteCell* cells = module->patterns[i].cells;
            // Null cells pass this test too, and song_free ignores them.
            if (cells != empty_pattern_cells && cells != missing_pattern_cells) {
                song_free(module->patterns[i].cells);
            }
        }
        song_free(module->patterns);
    }
    song_free(module->format_data);
    song_free(module);
}

}  // namespace yolka
