#include "file_stream.h"
#include "output_engine.h"
#include "xm_loader.h"

using namespace yolka;

extern "C" Module* module_load(const char* path, SampleLoadCallback sample_loader) {
    auto* module = static_cast<Module*>(song_alloc(sizeof(Module)));
    if (!module) return nullptr;
    FileStream* stream = stream_open(path);  // null as well when no hooks are installed
    if (!stream) {
        song_free(module);
        return nullptr;
    }
    module->sample_loader = sample_loader;
    const bool loaded = xm_load(*module, stream);
    stream_close(stream);
    if (!loaded) {
        module_free(module);
        return nullptr;
    }
    return module;
}

extern "C" bool module_free(Module* module) {
    if (!module) return false;

    // Nothing may go while the mixer thread is inside a block fill; then the engine stops,
    // whichever song it plays, before any of this song's memory is released.
    while (filling.load(std::memory_order_acquire)) {
    }
    module_stop(module);

    if (module->instruments) {
        for (int i = 0; i < module->instrument_count; ++i) {
            Instrument& ins = module->instruments[i];
            for (int j = 0; j < ins.sample_count && j < 16; ++j) {
                Sample* sample = ins.samples[j];
                if (!sample || sample == &empty_sample) continue;
                song_free(sample->data);
                song_free(sample);
            }
        }
        song_free(module->instruments);
    }
    if (module->patterns) {
        for (int i = 0; i < module->pattern_slots; ++i) song_free(module->patterns[i].cells);
        song_free(module->patterns);
    }
    song_free(module);
    return true;
}
