/*
 * Mixes the playing song one block at a time as floats, converts the block to 16 bits and puts it
 * in the ring at the index write_block names. module_stop is the one teardown path: attach_song
 * begins with it and also uses it to undo a failed allocation.
 */
#include "output_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "audio_device.h"
#include "default_instance.h"
#include "engine.h"
#include "mixer.h"

namespace yolka {

std::atomic<int32_t> write_block{0};
std::atomic<bool> stop_requested{false};
std::atomic<bool> filling{false};
std::atomic<bool> thread_finished{true};

namespace {

void* mix_allocation = nullptr;
float* mix_buffer = nullptr;  // mix_allocation moved up to 16 bytes

void release_buffers() {
    std::free(mix_allocation);
    mix_allocation = nullptr;
    mix_buffer = nullptr;
    std::free(engine::pcm_ring);
    engine::pcm_ring = nullptr;
}

}  // namespace

namespace engine {

Module* playing_song = nullptr;
std::unique_ptr<AudioDevice> device;
std::thread mixer;
int16_t* pcm_ring = nullptr;

bool allocate_buffers() {
    pcm_ring = static_cast<int16_t*>(std::calloc(ring_frames, 4));
    const size_t mix_bytes = static_cast<size_t>(ring_frames) * 2 * sizeof(float);
    mix_allocation = std::calloc(mix_bytes + 256, 1);
    // Whichever half was allocated stays in place here; the caller frees it through module_stop
    // and release_buffers.
    if (pcm_ring == nullptr || mix_allocation == nullptr) return false;
    const auto address = reinterpret_cast<uintptr_t>(mix_allocation);
    // Rounds up to the next multiple of 16: 0x1008 becomes 0x1010. The shift is at most 15 bytes,
    // which the extra 256 bytes cover. Only the unshifted pointer may go to free.
    mix_buffer = reinterpret_cast<float*>((address + 15) & ~static_cast<uintptr_t>(15));
    return true;
}

}  // namespace engine

using namespace engine;

const int16_t* pcm_ring_data() {
    return pcm_ring;
}

Module* playing_module() {
    return playing_song;
}

void fill_block() {
    Module* song = playing_song;
    if (song == nullptr || mix_buffer == nullptr || pcm_ring == nullptr) return;
    const int32_t b = write_block.load(std::memory_order_relaxed);
    float* mix = mix_buffer + static_cast<size_t>(b) * block_frames * 2;
    // This stretch still holds the block mixed one lap of the ring earlier.
    std::memset(mix, 0, static_cast<size_t>(block_frames) * 2 * sizeof(float));

    default_engine.song = song;
    mix_song(default_engine, mix, block_frames, [song](int32_t) {
        if (song->tick_callback != nullptr) song->tick_callback(song);
    });

    clip_to_pcm16(pcm_ring + static_cast<size_t>(b) * block_frames * 2, mix, block_frames);
    const int32_t next = b + 1;
    // With 100 blocks, index 99 is followed by 0. The release store comes after the samples are
    // written, so a thread that acquires the new index also sees the block.
    write_block.store(next == block_count ? 0 : next, std::memory_order_release);
}

int32_t played_block(uint32_t position_bytes) {
    // Four bytes make a stereo frame and the ring has 88400 frames: byte 360000 is frame 90000,
    // which wraps to 1600 and falls in block 1.
    const uint32_t frame = (position_bytes / 4) % static_cast<uint32_t>(ring_frames);
    return static_cast<int32_t>(frame / static_cast<uint32_t>(block_frames));
}

void refill_up_to(int32_t played) {
    // Stopping short of the played block keeps the fill from overwriting what is being heard.
    // Equal indexes mean nothing to do; from 98 with block 3 playing, it fills 98, 99, 0, 1 and 2.
    while (write_block.load(std::memory_order_relaxed) != played) {
        filling.store(true, std::memory_order_seq_cst);
        fill_block();
        filling.store(false, std::memory_order_release);
    }
}

bool attach_song(Module& module) {
    // The old buffers must be freed first, since allocate_buffers overwrites their pointers.
    module_stop(&module);
    playing_song = &module;
    if (!allocate_buffers()) {
        module_stop(&module);
        return false;
    }
    return true;
}

}  // namespace yolka

using namespace yolka;

// The argument is only checked for null: whichever song is playing stops.
extern "C" bool module_stop(Module* module) {
    if (module == nullptr) return false;
    stop_requested.store(true, std::memory_order_seq_cst);
    while (filling.load(std::memory_order_acquire)) {
    }
    if (mixer.joinable()) {
        while (!thread_finished.load(std::memory_order_acquire)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        mixer.join();
    }
    // The order matters: the mixer thread asks the device for its position, so it is joined before
    // the device goes, and the device reads the ring, so it is closed before the ring is freed.
    if (device != nullptr) {
        device->reset();
        device->close();
        device.reset();
    }
    release_buffers();
    playing_song = nullptr;
    write_block.store(0, std::memory_order_relaxed);
    return true;
}
