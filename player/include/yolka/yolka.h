/* Yolka: a tracker module player as a library: XM (FastTracker 2), MOD (ProTracker and its
 * kin) and S3M (ScreamTracker 3), the format known from the file's content.
 *
 * Load a song from memory or from a file into a player, then pull interleaved stereo frames
 * from it at the sample rate you chose. Each player is independent: any number of them may
 * load, render and seek at once, each from its own thread. One player must not be used from
 * two threads at the same time.
 *
 * The timeline. A song plays through once (one pass) until it comes back to a row it has
 * already played, outside a pattern loop that is still repeating (a jump back with Bxx, or the
 * end of the order list going on at the restart position); a song that never comes back plays
 * for at most YOLKA_LONGEST_PASS_MS. The repeat count says how many passes follow the first;
 * after the last one the song ends. Positions, durations and seek targets are measured along
 * this timeline from the first frame: milliseconds only grow, across passes as within one.
 *
 * Bad arguments never crash: every function says below what it returns for a null player, a
 * null buffer or a value out of range.
 */
#ifndef YOLKA_YOLKA_H
#define YOLKA_YOLKA_H

#include <stddef.h>
#include <stdint.h>

#if defined(YOLKA_STATIC)
#define YOLKA_API
#elif defined(_WIN32)
#if defined(YOLKA_BUILDING)
#define YOLKA_API __declspec(dllexport)
#else
#define YOLKA_API __declspec(dllimport)
#endif
#else
#define YOLKA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define YOLKA_VERSION_MAJOR 1
#define YOLKA_VERSION_MINOR 1
#define YOLKA_VERSION_PATCH 0

/* Rates a player renders at; 0 in the options means YOLKA_DEFAULT_RATE. */
#define YOLKA_MIN_RATE 8000
#define YOLKA_MAX_RATE 192000
#define YOLKA_DEFAULT_RATE 44100
/* A pass that never comes back to a played row is cut here (one hour). */
#define YOLKA_LONGEST_PASS_MS 3600000

typedef struct yolka_player yolka_player;

typedef enum yolka_status {
    YOLKA_OK = 0,
    YOLKA_ERROR_OPEN,      /* the file could not be opened (missing, no permission) */
    YOLKA_ERROR_READ,      /* the file opened but reading it failed */
    YOLKA_ERROR_FORMAT,    /* no format the player knows (none of their signatures) */
    YOLKA_ERROR_MEMORY,    /* out of memory */
    YOLKA_ERROR_ARGUMENT,  /* a null pointer or a value out of range */
    YOLKA_ERROR_UNREADABLE /* a song in a format the player knows that it cannot read (e.g. an XM
                            * of a version older than 1.02); yolka_load_error says why */
} yolka_status;

/* Options for loading. A null pointer, or a field of 0, takes the default.
 *   sample_rate   frames per second, YOLKA_MIN_RATE..YOLKA_MAX_RATE; default 44100.
 *                 At 44100 the output is the player's reference output, bit for bit; at other
 *                 rates pitch and tempo are the same (durations agree within one tick).
 *   repeat_count  passes after the first: 0 plays once, n plays n + 1 times, -1 forever.
 */
typedef struct yolka_options {
    int sample_rate;
    int repeat_count;
} yolka_options;

/* The library's version as "major.minor.patch"; never null. */
YOLKA_API const char* yolka_version(void);

/* A short English text for a status, e.g. "not an XM, MOD, S3M or IT song"; never null (an unknown
 * value gives "unknown status"). */
YOLKA_API const char* yolka_status_text(yolka_status status);

/* Loads a song from `size` bytes at `data`. The bytes are copied as needed: the caller may
 * free them once this returns. Returns a new player positioned at the start, or null with the
 * reason in *status (status may be null; on success it is set to YOLKA_OK). A truncated or
 * damaged song loads as far as it can be mended (missing data reads as silence); a wrong
 * signature gives YOLKA_ERROR_FORMAT, a song the player knows but cannot read
 * YOLKA_ERROR_UNREADABLE (yolka_load_error says what is wrong with it); null data (with any size),
 * or bad options, give YOLKA_ERROR_ARGUMENT. The player measures the song's duration while loading,
 * from the song's timing alone (without mixing it), so loading is quick also to only list songs. */
YOLKA_API yolka_player* yolka_load_memory(const void* data, size_t size,
                                          const yolka_options* options, yolka_status* status);

/* As yolka_load_memory, reading the whole file at `path` first. A file that cannot be opened
 * (missing, no permission, a folder) gives YOLKA_ERROR_OPEN; a read that fails part way gives
 * YOLKA_ERROR_READ; a null path gives YOLKA_ERROR_ARGUMENT. */
YOLKA_API yolka_player* yolka_load_file(const char* path, const yolka_options* options,
                                        yolka_status* status);

/* Why the last yolka_load_memory or yolka_load_file called on this thread failed, as a short
 * English text: what is wrong with the song where the player can tell (e.g. "XM version 1.01 is
 * older than the player reads (1.02 on)"), else the text of the status it gave. "" after a load
 * that succeeded, and before any. Never null; valid until the thread's next load. */
YOLKA_API const char* yolka_load_error(void);

/* Releases the player and everything it holds. Null is allowed and does nothing. */
YOLKA_API void yolka_free(yolka_player* player);

/* Renders up to `frames` stereo frames into `stereo` (2 * frames values, left first) and
 * returns how many it wrote. It writes all the frames asked for unless the song ends (its
 * repeats used up) first: then it returns the frames up to the end, and 0 from then on.
 * A null player or buffer, or 0 frames, returns 0 and writes nothing.
 * yolka_render_s16 gives 16-bit samples (clamped, rounded to nearest); yolka_render_f32 gives
 * the same mix as floats in -1.0..1.0 (the 16-bit scale divided by 32768, clamped). */
YOLKA_API size_t yolka_render_s16(yolka_player* player, int16_t* stereo, size_t frames);
YOLKA_API size_t yolka_render_f32(yolka_player* player, float* stereo, size_t frames);

/* ---- Song information ------------------------------------------------------------------- */

typedef enum yolka_frequency_table {
    YOLKA_FREQUENCIES_AMIGA = 0,
    YOLKA_FREQUENCIES_LINEAR = 1
} yolka_frequency_table;

/* What the song is. The strings belong to the player and live until yolka_free; each of the
 * file's fixed-width text fields ends at its first zero byte and loses its trailing spaces, other
 * bytes are kept as they are (old trackers wrote 8-bit code pages, not UTF-8). Counts are those
 * the player uses (channels at most 32, 64 for IT, orders at most 256, instruments at most 128). */
typedef struct yolka_song_info {
    const char* title;   /* "" when the song has none */
    const char* tracker; /* the tracker that wrote the file, as it says */
    int channels;        /* tracks */
    int orders;          /* entries of the order list that play */
    int restart_order;   /* where the song goes on after the last order */
    int patterns;        /* patterns the song holds */
    int instruments;
    int samples; /* samples of all instruments together */
    yolka_frequency_table frequency_table;
    int initial_speed; /* ticks per row */
    int initial_bpm;
    int64_t pass_ms;     /* duration of the first pass */
    int64_t duration_ms; /* duration of all passes the repeat count asks for; -1: forever */
    int sample_rate;     /* the player's output rate */
} yolka_song_info;

/* Fills *info. YOLKA_ERROR_ARGUMENT (and *info untouched) for a null player or info. */
YOLKA_API yolka_status yolka_get_song_info(const yolka_player* player, yolka_song_info* info);

/* The song's format, as its content shows: "XM", "MOD", "S3M" or "IT". Null for a null player;
 * otherwise a static string. The tracker that made the song is info.tracker: XM names it in its
 * header, MOD by its tag (e.g. "ProTracker" for M.K., "Soundtracker" for the 15-sample form), S3M
 * by its tracker number and version (e.g. "ScreamTracker 3.20"). */
YOLKA_API const char* yolka_song_format(const yolka_player* player);
/* What of the song the player leaves unplayed, in a sentence (e.g. "AdLib instruments are not
 * played: 3 of 12 stay silent."), or "" when it plays all of it. Null for a null player; valid
 * until yolka_free. */
YOLKA_API const char* yolka_song_warning(const yolka_player* player);
/* Name of instrument `instrument` (0-based, below info.instruments), or null when the player is
 * null or the index out of range. Valid until yolka_free. */
YOLKA_API const char* yolka_instrument_name(const yolka_player* player, int instrument);

/* Samples of one instrument (0..16); 0 when the player is null or the index out of range. */
YOLKA_API int yolka_instrument_sample_count(const yolka_player* player, int instrument);

/* Name of sample `sample` (0-based) of instrument `instrument`, or null when out of range. */
YOLKA_API const char* yolka_sample_name(const yolka_player* player, int instrument, int sample);

/* ---- Position ----------------------------------------------------------------------------- */

/* Where the next frame to be rendered lies: the song position whose tick plays at that frame,
 * and how far along the timeline it is. */
typedef struct yolka_position {
    int order;   /* position in the order list */
    int pattern; /* the pattern played there */
    int row;
    int tick;  /* tick within the row, 0 on the row's first */
    int speed; /* ticks per row at the moment */
    int bpm;
    int64_t time_ms; /* milliseconds rendered so far (frames * 1000 / rate, rounded down) */
    int64_t frame;   /* frames rendered so far */
    int pass;        /* 0 during the first pass, 1 during the first repeat, ... */
    int ended;       /* 1 once the song has ended: renders return 0 */
} yolka_position;

/* Fills *position. YOLKA_ERROR_ARGUMENT (and *position untouched) for null arguments. */
YOLKA_API yolka_status yolka_get_position(const yolka_player* player, yolka_position* position);

/* ---- Seeking ------------------------------------------------------------------------------ */

/* Moves to `ms` milliseconds along the timeline, to the frame ceil(ms * rate / 1000). Exact:
 * the frames rendered afterwards equal, bit for bit, those of an uninterrupted render from the
 * start at that frame (with the same repeat count). A time below 0 moves to the start; a time
 * at or past the end of the song (its repeats included) moves to the end, after which renders
 * return 0. Returns YOLKA_OK, YOLKA_ERROR_ARGUMENT for a null player, or YOLKA_ERROR_MEMORY
 * (position unchanged) when the player could not keep the song's snapshots. The first seek to a
 * part of the song not sought before plays the song silently up to there once, keeping
 * snapshots of it every few seconds; later seeks within that part take a fraction of that. */
YOLKA_API yolka_status yolka_seek_ms(yolka_player* player, int64_t ms);

/* Moves to the first time, in the first pass, at which row `row` of order position `order`
 * starts to play; the frames rendered afterwards are exactly those of an uninterrupted render
 * from there. YOLKA_ERROR_ARGUMENT (position unchanged) for a null player or a position the
 * first pass never plays (an order outside the song, a row the pattern lacks, a part skipped
 * by jumps). */
YOLKA_API yolka_status yolka_seek_order_row(yolka_player* player, int order, int row);

/* ---- Settings ----------------------------------------------------------------------------- */

/* Passes after the first: 0 plays once, n plays n + 1 times, -1 forever. Takes effect at once
 * (a player already past the new end has ended). YOLKA_ERROR_ARGUMENT for a null player or a
 * count below -1. */
YOLKA_API yolka_status yolka_set_repeat_count(yolka_player* player, int repeat_count);
/* The repeat count in force; 0 for a null player. */
YOLKA_API int yolka_repeat_count(const yolka_player* player);

/* Linear factor applied to the mix before it is clamped: 1.0 (the default) leaves the samples
 * untouched, 0.5 halves them, 0 silences. YOLKA_ERROR_ARGUMENT for a null player or a gain
 * that is negative, not finite or above 16. */
YOLKA_API yolka_status yolka_set_gain(yolka_player* player, float gain);
/* The gain in force; 0 for a null player. */
YOLKA_API float yolka_gain(const yolka_player* player);

/* Stereo separation in percent, 0..200: 100 (the default) plays the song's own panning (for
 * MOD the Amiga's hard left and right), 0 plays both sides alike (mono), 200 widens, each side
 * losing half of the other. Applied to the mix as it is handed out, like the gain: it takes
 * effect from the next frame. YOLKA_ERROR_ARGUMENT for a null player or a value outside 0..200. */
YOLKA_API yolka_status yolka_set_stereo_separation(yolka_player* player, int percent);
/* The separation in force; 0 for a null player. */
YOLKA_API int yolka_stereo_separation(const yolka_player* player);

/* The rules a song plays by. XM and the multi-channel MODs play by FastTracker 2's rules unless
 * asked for the greeting's: the compact XM rules that the greeting Yolka plays its own song by
 * (the MODs on the Amiga's PAL clock either way). The other formats have one set of rules each
 * and take either value without change. */
typedef enum yolka_rules {
    YOLKA_RULES_TRACKER = 0, /* the tracker's own (the default) */
    YOLKA_RULES_GREETING = 1 /* XM by the greeting's rules */
} yolka_rules;

/* Chooses the rules and puts the player back at the start of the song (as yolka_seek_ms(0)):
 * the new rules play from the start. Repeat count, gain, separation and muted channels stay.
 * YOLKA_ERROR_ARGUMENT for a null player or an unknown value. */
YOLKA_API yolka_status yolka_set_replay_rules(yolka_player* player, yolka_rules rules);
/* The rules in force; YOLKA_RULES_TRACKER for a null player. */
YOLKA_API yolka_rules yolka_replay_rules(const yolka_player* player);

/* Mutes (muted != 0) or unmutes one channel (0-based, below info.channels). A muted channel
 * goes on playing unheard, so unmuting brings it back in place; the notes it sent on in the
 * background (IT's new-note actions) are muted with it. The song is mixed 20 ms at a time, a
 * little ahead of what was handed out: the change is heard from the next 20 ms (at once before
 * the first frame is rendered, and a seek applies it at once). YOLKA_ERROR_ARGUMENT for a null
 * player or a channel out of range; YOLKA_ERROR_MEMORY if, before the first frame, the player
 * could not mix the start again (the change then takes effect 20 ms later). */
YOLKA_API yolka_status yolka_set_channel_mute(yolka_player* player, int channel, int muted);
/* 1 when the channel is muted; 0 when not, or for a null player or a channel out of range. */
YOLKA_API int yolka_channel_muted(const yolka_player* player, int channel);

/* ---- Patterns and channel levels, for displays ---------------------------------------------- */

/* One cell of a pattern, as the song stores it. In S3M songs: note 1..120 (1 is C-0, 49 C-4) or
 * 254 (note cut), the volume column 0x10 + the volume 0..64 (0 empty), the effect 1..26 for the
 * commands A..Z. In IT songs: note 1..120 (1 is C-0, 61 C-5), 255 note off, 254 note cut, 253
 * note fade; the volume column's byte plus one (0 empty); the effect 1..26 for A..Z. */
typedef struct yolka_cell {
    uint8_t note;       /* 0 none, 1..96 (1 is C-0, 49 is C-4), 97 key off; in MOD songs the
                           stored period's nearest note (ProTracker's C-1, period 856, is 37) */
    uint8_t instrument; /* 0 none, 1..128 */
    uint8_t volume;     /* the volume column's byte, 0 when empty */
    uint8_t effect;     /* 0..35: 0..9, then A..Z as 10..35 */
    uint8_t parameter;
} yolka_cell;

/* Rows of pattern `pattern` (0-based, below info.patterns); 0 for a null player or a pattern out
 * of range. */
YOLKA_API int yolka_pattern_rows(const yolka_player* player, int pattern);

/* Copies row `row` of pattern `pattern` into `cells`: one cell per channel, for the first
 * `count` channels (channels beyond the song's are left untouched). YOLKA_ERROR_ARGUMENT (and
 * nothing written) for a null player or cells, a negative count, or a pattern or row out of
 * range. Reading patterns does not disturb playback. */
YOLKA_API yolka_status yolka_get_pattern_row(const yolka_player* player, int pattern, int row,
                                             yolka_cell* cells, int count);

/* How loud each channel plays at the current position, for level meters: levels[i] in 0.0..1.0
 * is the volume of channel i's loudest sounding voice (the note fading out under a new one and
 * the notes it sent on in the background included), 1.0 being full volume; 0 for a muted channel
 * or one that plays nothing. Fills the first `count` entries (channels beyond the song's read 0).
 * YOLKA_ERROR_ARGUMENT (and nothing written) for a null player or levels, or a negative count. */
YOLKA_API yolka_status yolka_get_channel_levels(const yolka_player* player, float* levels,
                                                int count);

#ifdef __cplusplus
}
#endif

#endif
