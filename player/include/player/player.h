// The module player's public interface: song records, file hooks and song operations.
// Usable from C and C++; one song plays at a time through one output engine.
#ifndef YOLKA_PLAYER_PLAYER_H
#define YOLKA_PLAYER_PLAYER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

typedef struct Module Module;
// The rules of a song's format (engine-side, opaque here).
struct ModuleFormat;

// Supplies the sound data of one sample instead of the file: writes byte_count bytes of plain
// signed data in the stored width (16-bit frames little-endian) into a zeroed buffer.
typedef void (*SampleLoadCallback)(void* buffer, uint32_t byte_count, int32_t bits,
                                   int32_t instrument_index, int32_t sample_index);

typedef struct EnvelopePoint {
    uint16_t tick;
    uint16_t value;
} EnvelopePoint;

typedef struct Sample {
    int16_t* data;  // length + 8 frames of room; the frame after the loop end is a guard frame
    uint32_t length;
    uint32_t loop_start;
    uint32_t loop_length;
    uint8_t volume;
    int8_t finetune;
    int32_t pan;
    uint8_t bits;
    uint8_t loop_mode;  // 1 none, 2 forward, 4 ping-pong
    int8_t relative_note;
    uint32_t base_rate;  // Hz of middle C where the format gives it (S3M's C2SPD); 0 for XM
} Sample;

typedef struct Instrument {
    int32_t sample_count;
    Sample* samples[16];
    uint8_t sample_map[96];
    EnvelopePoint volume_envelope[20];
    EnvelopePoint panning_envelope[20];
    uint8_t volume_point_count;
    uint8_t panning_point_count;
    uint8_t volume_sustain;
    uint8_t volume_loop_start;
    uint8_t volume_loop_end;
    uint8_t panning_sustain;
    uint8_t panning_loop_start;
    uint8_t panning_loop_end;
    uint8_t volume_flags;  // bit 0 on, bit 1 sustain, bit 2 loop
    uint8_t panning_flags;
    uint8_t vibrato_type;
    uint8_t vibrato_sweep;
    uint8_t vibrato_depth;
    uint8_t vibrato_rate;
    uint16_t fadeout;
} Instrument;

#pragma pack(push, 1)
typedef struct NoteCell {
    uint8_t note;  // 0 none, 1..96, 255 key off
    uint8_t instrument;
    uint8_t volume;
    uint8_t effect;
    uint8_t param;
} NoteCell;
#pragma pack(pop)

typedef struct Pattern {
    int32_t row_count;
    NoteCell* cells;  // row_count x channel_count, row by row (a pattern the file holds no
                      // cells for shares a block of empty cells: read them, never write them)
} Pattern;

struct Module {
    Pattern* patterns;
    Instrument* instruments;
    int32_t samples_to_tick;
    int32_t samples_per_tick;
    int16_t song_length;
    int16_t restart_position;
    int16_t channel_count;
    int32_t pattern_count;
    int32_t pattern_slots;
    int16_t instrument_count;
    uint16_t flags;  // bit 0: linear frequency table
    int16_t default_speed;
    int16_t default_bpm;
    uint8_t order_table[256];
    uint8_t initial_global_volume;
    int32_t global_volume;
    uint8_t global_volume_slide;
    int32_t tick;
    int32_t speed;
    int32_t bpm;
    int32_t row;
    int32_t order_position;
    int32_t pattern_delay_ticks;
    int32_t next_row;
    int32_t next_order;
    int32_t time_ms;
    void (*tick_callback)(Module* module);
    SampleLoadCallback sample_loader;
    // Chosen by the loader from the file's content; null plays the song as XM.
    const struct ModuleFormat* format;
    // What a format keeps of its header for the replay: its own song flags (S3M's), each track's
    // starting panning (0..255, 255 fully right) where the song gives it, and how many of its
    // instruments the player leaves silent (S3M's AdLib ones).
    uint16_t format_flags;
    uint8_t track_pans[32];
    int16_t adlib_instruments;
    // The format's own song records (one block, released with the song), or null.
    void* format_data;
};

// Shared placeholders with static lifetime, all zero, never freed.
extern Instrument empty_instrument;
extern Sample empty_sample;

// The file hooks through which the player reads songs; handles are opaque to the player.
typedef void* (*FileOpenHook)(const char* path);
typedef void (*FileCloseHook)(void* handle);
typedef int32_t (*FileReadHook)(void* buffer, int32_t size, void* handle);
typedef void (*FileSeekHook)(void* handle, int32_t position, int32_t mode);
typedef int32_t (*FileTellHook)(void* handle);

typedef struct FileCallbacks {
    FileOpenHook open;
    FileCloseHook close;
    FileReadHook read;
    FileSeekHook seek;
    FileTellHook tell;
} FileCallbacks;

// Installs all five hooks, or clears them all when any one is null.
void module_set_file_callbacks(FileOpenHook open, FileCloseHook close, FileReadHook read,
                               FileSeekHook seek, FileTellHook tell);

// Loads a song (XM, MOD, S3M, IT; the format is known from the content) through the installed
// hooks; null on failure. Release with module_free.
Module* module_load(const char* path, SampleLoadCallback sample_loader);
// Stops playback, then releases the song. False only for null.
bool module_free(Module* module);
// Plays the song from its start on the sound device; false without hooks or device.
bool module_play(Module* module);
// Stops whatever is playing. False only for null.
bool module_stop(Module* module);

#ifdef __cplusplus
}
#endif

#endif
