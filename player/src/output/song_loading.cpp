#include "file_stream.h"
#include "output_engine.h"
#include "replay.h"
#include "song_loader.h"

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
    const LoadOutcome outcome = song_load(*module, stream);
    stream_close(stream);
    if (outcome != LoadOutcome::ok) {
        module_free(module);
        return nullptr;
    }
    module->tick_callback = module_tick;
    return module;
}

extern "C" bool module_free(Module* module) {
    if (!module) return false;

    // Nothing may go while the mixer thread is inside a block fill; then the engine stops,
    // whichever song it plays, before any of this song's memory is released.
    while (filling.load(std::memory_order_acquire)) {
    }
    module_stop(module);
    song_release(module);
    return true;
}
