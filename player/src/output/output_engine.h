// The output engine: a looping ring of 16-bit stereo that a background thread keeps full of
// music just ahead of the device's play position.
#ifndef YOLKA_PLAYER_OUTPUT_ENGINE_H
#define YOLKA_PLAYER_OUTPUT_ENGINE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "pcm16.h"
#include "player/player.h"
#include "settings.h"

namespace yolka {

// 20 ms of frames, rounded up to a multiple of 4.
inline constexpr int32_t block_frames = ((mix_rate * 20 / 1000) + 3) & ~3;
inline constexpr int32_t ring_frames = (buffer_ms / 20) * block_frames * 2;
inline constexpr int32_t block_count = ring_frames / block_frames;
inline constexpr uint32_t ring_bytes = static_cast<uint32_t>(ring_frames) * 4;
inline constexpr float frame_time = 1.0f / static_cast<float>(mix_rate);

// The next block to fill. Written by whichever thread fills (the caller while priming, the mixer
// thread while playing); read by tests.
extern std::atomic<int32_t> write_block;
// One writer each: the caller asks the thread to end; the thread marks a fill in progress and
// its own end.
extern std::atomic<bool> stop_requested;
extern std::atomic<bool> filling;
extern std::atomic<bool> thread_finished;

// Fills block write_block of the playing song's ring and advances write_block.
void fill_block();
// The mixer thread's body.
int mixer_thread();
// The block the device is playing, given its 32-bit byte count.
int32_t played_block(uint32_t position_bytes);
// Fills every block from write_block up to, not including, `played`, wrapping at the ring's end.
void refill_up_to(int32_t played);

// The ring the device plays (null when stopped), and the song it belongs to.
const int16_t* pcm_ring_data();
Module* playing_module();

// Offline use of the same engine, with no device and no thread: stops any playback, allocates
// the buffers and makes `module` the playing song without the resets. False when out of memory.
bool attach_song(Module& module);

class AudioDevice;

// The engine's state, shared by its two files (the playback start lives apart).
namespace engine {
extern Module* playing_song;
extern std::unique_ptr<AudioDevice> device;
extern std::thread mixer;
extern int16_t* pcm_ring;
// The ring and the aligned mix buffer, zeroed; false when out of memory.
bool allocate_buffers();
}  // namespace engine

enum class ThreadPriority { realtime, raised, normal };
// Raises the calling thread as far as the system lets it: a modest real-time priority, else a
// lower nice value, else nothing. A thread left without real-time priority may wake from its
// pauses up to 10 ms late. Never fails.
ThreadPriority raise_thread_priority();

}  // namespace yolka

#endif
