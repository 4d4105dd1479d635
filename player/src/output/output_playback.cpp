// Starting playback: the device, the priming of the ring and the mixer thread that keeps it full.
// Apart from the rest of the engine so that offline users never link the sound libraries.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "audio_device.h"
#include "file_stream.h"
#include "output_engine.h"
#include "playback_reset.h"

namespace yolka {

using namespace engine;

ThreadPriority raise_thread_priority() {
    // Modest, to stay below sound servers and kernel threads.
    sched_param param{};
    param.sched_priority = 10;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) {
        return ThreadPriority::realtime;
    }
    const auto tid = static_cast<id_t>(gettid());
    for (const int nice_value : {-10, -5}) {
        if (setpriority(PRIO_PROCESS, tid, nice_value) == 0) return ThreadPriority::raised;
    }
    return ThreadPriority::normal;
}

int mixer_thread() {
    thread_finished.store(false, std::memory_order_release);
    raise_thread_priority();
    while (!stop_requested.load(std::memory_order_acquire)) {
        refill_up_to(played_block(device->position_bytes()));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    thread_finished.store(true, std::memory_order_release);
    return 0;
}

}  // namespace yolka

using namespace yolka;

extern "C" bool module_play(Module* module) {
    if (module == nullptr) return false;
    module_stop(module);
    if (!file_hooks_installed()) return false;

    reset_playback(*module);
    playing_song = module;

    device = create_audio_device();
    if (!device->open()) {
        device.reset();
        return false;
    }
    // Without a ring or a thread nothing could be heard: report it as a failure to play.
    if (!allocate_buffers()) {
        module_stop(module);
        return false;
    }

    // Prime the whole ring here, before the device or the thread touches it.
    do {
        fill_block();
    } while (write_block.load(std::memory_order_relaxed) != 0);

    if (!device->play(pcm_ring, ring_bytes)) {
        module_stop(module);
        return false;
    }
    stop_requested.store(false, std::memory_order_release);
    try {
        mixer = std::thread(mixer_thread);
    } catch (const std::system_error&) {
        module_stop(module);
        return false;
    }
    return true;
}
